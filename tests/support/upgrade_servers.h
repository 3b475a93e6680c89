// Sockets with which a test plays an upgrade server, line by line. Every wait is bounded, in real time.
#pragma once

#include <arpa/inet.h>
#include <poll.h>

#include <string>

#include "platform/descriptor.h"
#include "tests/support/images.h"

namespace gw::test {

class ScriptedSocket {
public:
    ScriptedSocket(int type, const std::string& address, uint16_t port)
        : socket_(::socket(AF_INET, type | SOCK_CLOEXEC, 0)) {
        const int reuse = 1;
        setsockopt(socket_.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        const sockaddr_in local = endpoint(address, port);
        if (bind(socket_.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) std::abort();
    }

    static ScriptedSocket listener(const std::string& address, uint16_t port) {
        ScriptedSocket made{SOCK_STREAM, address, port};
        listen(made.socket_.get(), 2);
        return made;
    }

    static sockaddr_in endpoint(const std::string& address, uint16_t port) {
        return {AF_INET, htons(port), {inet_addr(address.c_str())}, {}};
    }

    bool connect(const sockaddr_in& to) {
        return ::connect(socket_.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    }

    ScriptedSocket accept() {
        return ScriptedSocket{ready() ? accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC) : -1};
    }

    void send(std::string_view bytes) { ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL); }

    // A datagram, or what has come of a stream; empty at its end.
    std::string receive(size_t most = 4096) {
        std::string bytes(most, '\0');
        socklen_t size = sizeof sender;
        const ssize_t count =
            ready() ? recvfrom(socket_.get(), bytes.data(), most, 0, reinterpret_cast<sockaddr*>(&sender), &size) : 0;
        return bytes.erase(std::max<ssize_t>(count, 0));
    }

    // Says something, and gives the next line that comes without its end.
    std::string exchange(std::string_view said) {
        send(said);
        std::string line;
        for (std::string byte; !(byte = receive(1)).empty() && byte != "\n";) line += byte;
        return line.substr(0, line.find('\r'));
    }

    [[nodiscard]] bool ready(int milliseconds = 60'000) const {
        pollfd wanted{socket_.get(), POLLIN, 0};
        return socket_ && poll(&wanted, 1, milliseconds) > 0;
    }
    void close() { socket_.reset(); }

    sockaddr_in sender{};  // of the last datagram

private:
    explicit ScriptedSocket(int socket) : socket_(socket) {}

    platform::Descriptor socket_;
};

// A DATA packet of the KORB's TFTP variant; its CRC is worked out bit by bit.
inline std::string tftp_block(uint16_t number, const std::string& payload) {
    uint32_t crc = 0;
    for (const char byte : payload) {
        crc ^= uint32_t{static_cast<uint8_t>(byte)} << 24;
        for (int bit = 0; bit < 8; ++bit) crc = crc << 1 ^ (crc >> 31) * 0x04C11DB7;
    }
    return big_endian(3, 2) + big_endian(number, 2) + big_endian(crc, 4) + payload;
}

inline std::string tftp_ack(uint16_t number) { return big_endian(4, 2) + big_endian(number, 2); }

}  // namespace gw::test
