#include "app/core/console/lines.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>

#include "app/core/guarded.h"
#include "platform/clock.h"

namespace gw::core {
namespace {

struct SerialLine {
    std::atomic<int> fd{-1};
    std::atomic<bool> off{false};

    std::mutex mutex;
    std::optional<uint8_t> held;  // read while looking for input, and not yet taken
};

std::array<SerialLine, kFirstPlugInLine> devSDC;
Guarded<std::array<std::optional<LineFunc>, kLastPlugInLine - kFirstPlugInLine + 1>> g_pLineFunc;

SerialLine* serial_line(int line) { return line >= 0 && line < kFirstPlugInLine ? &devSDC[line] : nullptr; }

bool is_plug_in(int line) { return line >= kFirstPlugInLine && line <= kLastPlugInLine; }

// Without operations when the line is free or no plug-in line.
LineFunc driver_of(int line) {
    if (!is_plug_in(line)) return {};
    return g_pLineFunc.update([line](auto& drivers) { return drivers[line - kFirstPlugInLine].value_or(LineFunc{}); });
}

std::optional<LineFunc> exchange_driver(int line, std::optional<LineFunc> driver) {
    if (!is_plug_in(line)) return std::nullopt;
    return g_pLineFunc.update([&](auto& drivers) { return std::exchange(drivers[line - kFirstPlugInLine], driver); });
}

// Under the line's mutex. It asks first, because standard input may be standing in, and that would block.
bool tty_kbhit(SerialLine& line) {
    uint8_t byte = 0;
    if (!line.held && platform::wait_readable(line.fd, {}) && ::read(line.fd, &byte, 1) == 1) line.held = byte;
    return line.held.has_value();
}

int tty_readch(SerialLine& line, uint8_t& byte) {
    const std::lock_guard lock{line.mutex};
    if (!tty_kbhit(line)) return -1;
    byte = *std::exchange(line.held, std::nullopt);
    return 1;
}

// Waits a little for a full UART. What flow control holds back for longer is lost, or the line monitor would stall.
void tty_write(const SerialLine& line, Bytes text) {
    constexpr std::chrono::milliseconds kPatience{250};
    while (!text.empty()) {
        const ssize_t count = ::write(line.fd, text.data(), text.size());
        pollfd writable{line.fd, POLLOUT, 0};
        if (count > 0) {
            text = text.subspan(static_cast<size_t>(count));
        } else if ((errno != EAGAIN && errno != EINTR) || platform::poll({&writable, 1}, kPatience) <= 0) {
            return;
        }
    }
}

void configure_uart(int fd) {
    termios settings{};
    settings.c_cflag = B115200 | CS8 | CREAD | CLOCAL | CRTSCTS;
    settings.c_iflag = ICRNL | IXOFF;
    settings.c_oflag = OPOST | ONLCR;
    settings.c_cc[VMIN] = 1;
    tcflush(fd, TCIFLUSH);
    tcsetattr(fd, TCSANOW, &settings);
}

}  // namespace

int COMM_Initialize() {
    const int fd = ::open("/dev/ttyS0", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const int error = fd < 0 ? errno : 0;

    SerialLine& console = devSDC[kConsoleLine];
    configure_uart(fd < 0 ? STDIN_FILENO : fd);
    console.fd = fd < 0 ? STDIN_FILENO : fd;
    console.off = false;
    g_pLineFunc.store({});
    return error;
}

void COMM_Uart_OnOff(int line, bool on) {
    if (SerialLine* serial = serial_line(line)) serial->off = !on;
}

int COMM_Get_PsuChar(uint8_t& byte) { return tty_readch(devSDC[kConsoleLine], byte); }

void COMM_Put_PsuChar(uint8_t byte) { tty_write(devSDC[kConsoleLine], bytes_of(byte)); }

int COMM_Get_Char(int line, uint8_t& byte) {
    if (SerialLine* serial = serial_line(line)) return serial->off ? -1 : tty_readch(*serial, byte);
    const LineFunc driver = driver_of(line);
    return driver.receive_char != nullptr ? driver.receive_char(byte, driver.data) : -1;
}

int COMM_Get_Char_Echo(int line, uint8_t& byte, bool line_feed_after_return) {
    const int result = COMM_Get_Char(line, byte);
    if (result == 1) COMM_Put_Char(line, byte);
    if (result == 1 && byte == '\r' && line_feed_after_return) COMM_Put_Char(line, '\n');
    return result;
}

int COMM_Get_String(int line, MutableBytes buffer) {
    if (const LineFunc driver = driver_of(line); driver.receive_packet != nullptr) {
        return driver.receive_packet(buffer, driver.data);
    }
    size_t count = 0;
    while (count < buffer.size() && COMM_Get_Char(line, buffer[count]) == 1) ++count;
    return static_cast<int>(count);
}

int COMM_Recv_Bytes(int line) {
    if (SerialLine* serial = serial_line(line)) {
        if (serial->off) return 0;
        const std::lock_guard lock{serial->mutex};
        return tty_kbhit(*serial) ? 1 : -1;
    }
    const LineFunc driver = driver_of(line);
    return driver.check_rx_bytes != nullptr ? driver.check_rx_bytes(driver.data) : -1;
}

void COMM_Reset_Receiver(int line) {
    for (uint8_t byte = 0; COMM_Get_Char(line, byte) == 1;) {
    }
}

int COMM_Put_Char(int line, uint8_t byte) {
    if (const SerialLine* serial = serial_line(line)) {
        if (!serial->off) tty_write(*serial, bytes_of(byte));
        return 0;
    }
    const LineFunc driver = driver_of(line);
    return driver.send_char != nullptr ? driver.send_char(byte, driver.data) : -EL2HLT;
}

int COMM_Put_String(int line, std::string_view text) {
    if (const SerialLine* serial = serial_line(line)) {
        if (!serial->off) tty_write(*serial, text_bytes(text));
        return static_cast<int>(text.size());
    }
    const LineFunc driver = driver_of(line);
    if (driver.send_packet != nullptr) return driver.send_packet(text_bytes(text), driver.data);
    if (driver.send_char == nullptr) return 0;
    for (const uint8_t byte : text_bytes(text)) driver.send_char(byte, driver.data);
    return static_cast<int>(text.size());
}

int COMM_Get_Line_Free() {
    const auto drivers = g_pLineFunc.load();
    for (int line = kFirstPlugInLine; line <= kLastPlugInLine; ++line) {
        if (!drivers[line - kFirstPlugInLine]) return line;
    }
    return -ESRCH;
}

bool COMM_Open_Line_IF(int line, const LineFunc& driver) {
    exchange_driver(line, driver);
    return is_plug_in(line);
}

void COMM_Close_Line_IF(int line) {
    const auto driver = exchange_driver(line, std::nullopt);
    if (driver && driver->close != nullptr) driver->close(driver->data);
}

void COMM_Reset_Line_IF(int line) { exchange_driver(line, std::nullopt); }

}  // namespace gw::core
