#include "app/web/ftpcli/dialogue.h"

#include <cerrno>

#include "app/core/board.h"
#include "app/core/console/print.h"
#include "app/core/settings.h"
#include "app/web/ftpcli/data_connection.h"
#include "app/web/scanning.h"
#include "app/web/upgrade/order.h"

namespace gw::web {
namespace {

using core::mt_printf;
using namespace std::chrono_literals;

constexpr uint16_t kServerPort = 21;
constexpr uint16_t kOwnControlPort = 6790;

// Named for what is awaited. The numbers appear in a console message.
enum class State : uint8_t {
    kGreeting,
    kUserAccepted,
    kLoggedIn,
    kTypeSetActive,
    kTypeSetPassive,
    kPortAccepted,
    kPassiveAddress,
    kTransferStart,
    kTransferEnd,
    kFarewell,
    kDone,
};

// The client's state for one control dialogue.
struct strFTPCliSocket {
    bool passive = false;
    Descriptor control;
    std::string received;
    ActivityTimer activity;
    State state = State::kGreeting;
    FtpData data;
    InstallResult result = InstallResult::kFailed;
};

// The next state; none when the step has failed.
using Next = std::optional<State>;

Next send(strFTPCliSocket& session, const std::string& command, State next) {
    return _SendData_NonBlock(session.control, command + "\r\n") ? Next{next} : std::nullopt;
}

Next send_user(strFTPCliSocket& session, const FtpReply& /*reply*/) {
    return send(session, "USER user " + _FTPGetMACAddress(), State::kUserAccepted);
}

Next send_password(strFTPCliSocket& session, const FtpReply& /*reply*/) {
    const auto password = core::setting("upgrade_ftp_password");
    return password ? send(session, "PASS " + *password, State::kLoggedIn) : std::nullopt;
}

Next send_type(strFTPCliSocket& session, const FtpReply& /*reply*/) {
    return send(session, "TYPE I", session.passive ? State::kTypeSetPassive : State::kTypeSetActive);
}

Next send_port(strFTPCliSocket& session, const FtpReply& /*reply*/) {
    const uint32_t address = _FTPGetIPAddress();
    if (address == 0 || !_MakeDataListenSocket(session.data, address)) {
        mt_printf("FTP %s Fail \r\n", address == 0 ? "Get IP Address" : "Make Listen Socket");
        return std::nullopt;
    }
    std::string host = core::ipv4_inet_htoa(address);
    std::replace(host.begin(), host.end(), '.', ',');
    constexpr int kPort = FtpData::kActivePort;
    return send(session, core::format("PORT %s,%d,%d", host.c_str(), kPort >> 8, kPort & 0xFF), State::kPortAccepted);
}

Next send_pasv(strFTPCliSocket& session, const FtpReply& /*reply*/) {
    return send(session, "PASV", State::kPassiveAddress);
}

Next send_retr(strFTPCliSocket& session, const FtpReply& /*reply*/) {
    return send(session, core::format("RETR %s", core::FTP_ROM_FILENAME), State::kTransferStart);
}

Next take_address(strFTPCliSocket& session, const FtpReply& reply) {
    const auto server = _FTPGetDataServInfo(reply.text);
    if (!server) return std::nullopt;
    session.data.server = *server;
    return send_retr(session, reply);
}

Next take_size(strFTPCliSocket& session, const FtpReply& reply) {
    session.data.expected_size = leading_number(reply.text).value_or(0);
    session.data.activity.refresh();
    return State::kTransferEnd;
}

// After a success the board restarts without waiting for the answer.
State quit(strFTPCliSocket& session) {
    const bool installed = session.result == InstallResult::kInstalled;
    const Next next =
        send(session, installed ? "QUIT TRUE" : "QUIT FALSE", installed ? State::kDone : State::kFarewell);
    session.activity.refresh();
    return next.value_or(State::kDone);
}

// `error_number` tells, on the console, at which point a short file or a failed write was noticed.
void install_file(strFTPCliSocket& session, int error_number) {
    FtpData& data = session.data;
    if (!data.file || (data.expected_size != 0 && !data.has_expected_size())) {
        mt_printf("FTP Receive Fail [Err %d] \r\n", error_number);
        return;
    }
    // A disk too full for the rest of the image must not read as a bad image.
    const size_t held = data.file->held();
    if (!data.file->write(held)) {
        mt_printf(error_number == 2 ? "FTP Invalid ROM Image Write Operation2 \r\n"
                                    : "FTP Invalid ROM Image Write Operation3 \r\n");
        return;
    }
    mt_printf("FTP Write 2 [%zu] Addr [0x%zX]\r\n", held, data.file->written());
    session.result = _IsValidAppImage(*data.file);
    if (session.result == InstallResult::kInstalled) {
        clear_upgrade_order();
        mt_printf("FTP Receive File Success \r\n");
    } else {
        mt_printf("FTP Rom Image is not Valid \r\n");
    }
}

// The server has sent all, but the board may not have read it yet.
Next complete_transfer(strFTPCliSocket& session, const FtpReply& /*reply*/) {
    while (!session.data.has_expected_size() && _FTPCliDataSocketProcess(session.data)) {
    }
    install_file(session, 3);
    return quit(session);
}

Next take_farewell(strFTPCliSocket& /*session*/, const FtpReply& /*reply*/) {
    mt_printf("FTP Control End Msg Receive \r\n");
    return State::kDone;
}

struct Step {
    const char* expected_code;
    Next (*act)(strFTPCliSocket&, const FtpReply&);
};

// clang-format off
constexpr std::array<Step, raw(State::kDone)> kSteps{{
    /* kGreeting       */ {"220", send_user},
    /* kUserAccepted   */ {"331", send_password},
    /* kLoggedIn       */ {"230", send_type},
    /* kTypeSetActive  */ {"200", send_port},
    /* kTypeSetPassive */ {"200", send_pasv},
    /* kPortAccepted   */ {"200", send_retr},
    /* kPassiveAddress */ {"227", take_address},
    /* kTransferStart  */ {"150", take_size},
    /* kTransferEnd    */ {"226", complete_transfer},
    /* kFarewell       */ {"220", take_farewell},
}};
// clang-format on

State act_on_reply(strFTPCliSocket& session, const FtpReply& reply) {
    mt_printf("FTP << %s \r\n", reply.line.c_str());
    session.activity.refresh();

    const Step& step = kSteps[raw(session.state)];
    if (reply.code == step.expected_code) {
        if (const Next next = step.act(session, reply)) return *next;
        mt_printf("FTP Receive Fail [Err 1] \r\n");
        return quit(session);
    }
    if (session.state != State::kFarewell) {
        mt_printf("FTP Control Return Value Mismatch %d[%s:%s] \r\n", raw(session.state), step.expected_code,
                  reply.code.c_str());
        quit(session);
    }
    return State::kDone;
}

State await_reply(strFTPCliSocket& session) {
    const bool transferring = session.state == State::kTransferEnd;
    if (platform::wait_readable(session.control.get(), transferring ? 0s : 1s)) {
        if (receive_into(session.control, session.received, kLongestFtpReply)) return session.state;
        mt_printf("Connection Closed by peer! \r\n");
        if (transferring && session.data.has_expected_size()) install_file(session, 3);
        return State::kDone;
    }
    if (transferring) {
        if (_FTPCliDataSocketProcess(session.data)) return session.state;
        install_file(session, 2);
        return quit(session);
    }
    if (!session.activity.expired()) return session.state;
    mt_printf("FTP timeout 1 \r\n");
    return State::kDone;
}

void _FTPCLI_ProcessCMD(strFTPCliSocket& session) {
    session.activity.refresh();
    while (session.state != State::kDone) {
        const auto reply = take_reply(session.received);
        session.state = reply ? act_on_reply(session, *reply) : await_reply(session);
    }
}

bool connect_control(strFTPCliSocket& session, uint32_t server) {
    const uint32_t own_address = _FTPGetIPAddress();
    mt_printf("My IP Addr %s \r\n", core::ipv4_inet_htoa(own_address).c_str());
    session.control = bound_socket(own_address, kOwnControlPort);
    if (session.control) return _FTPNonBlockConnect(session.control, {server, kServerPort});

    mt_printf("Make Control Socket [err = %d]\r\n", errno);
    return false;
}

void _FTPCliSocketClose(strFTPCliSocket& session) {
    const auto close = [](Descriptor& socket, const char* message) {
        if (!socket) return;
        mt_printf(message, socket.get());
        close_connection(socket);
    };
    close(session.data.socket, "FTP data socket [%d] close \r\n");
    close(session.data.listener, "FTP datalisten socket [%d] close \r\n");
    close(session.control, "FTP control socket close [%d] \r\n");
}

}  // namespace

InstallResult upgrade_from_ftp_server(uint32_t server, bool passive) {
    strFTPCliSocket session;
    session.passive = passive;
    session.data.server.address = server;
    if (server != 0 && connect_control(session, server)) _FTPCLI_ProcessCMD(session);
    _FTPCliSocketClose(session);
    return session.result;
}

}  // namespace gw::web
