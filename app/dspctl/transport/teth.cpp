#include "app/dspctl/transport/teth.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <utility>

#include "app/core/guarded.h"
#include "app/core/net/interface.h"
#include "app/core/text.h"
#include "app/core/ut/threads.h"
#include "app/dspctl/log.h"
#include "app/dspctl/transport/records.h"
#include "platform/clock.h"

namespace gw::dspctl {
namespace {

using platform::CsmeMessageType;
using Records = std::array<platform::CsmeCmdRecord, platform::kCsmeMaxRecords>;

// Also the longest that a shutdown waits for the thread.
constexpr std::chrono::seconds kReceiveWait{3};

constexpr uint8_t kMassAssign = 0x1B;

struct MacHash {
    size_t operator()(const MacAddress& mac) const { return (load_be16(&mac[2]) ^ load_be16(&mac[4])) & 0x3FF; }
};
using DevicesByMac = std::unordered_map<MacAddress, uint32_t, MacHash>;

// These three change only while the thread does not run.
int iSockFd_g = -1;
GtlReadCallback gtl_read_cb = nullptr;
core::UT_Thread pstCbThread_g;

std::atomic<bool> bStartedCbThread_g;
auto& apstEthTable =
    *new core::Guarded<DevicesByMac>;  // never destroyed: the thread still runs while the program exits

bool started() { return iSockFd_g >= 0; }

// An address that is known already keeps its device.
void add_eth_deviceId(const MacAddress& mac, uint32_t device) {
    apstEthTable.update([&](DevicesByMac& devices) { devices.emplace(mac, device); });
}

std::optional<uint32_t> eth_deviceId_lookup(const MacAddress& mac) {
    return apstEthTable.update([&](const DevicesByMac& devices) -> std::optional<uint32_t> {
        const auto found = devices.find(mac);
        if (found == devices.end()) return std::nullopt;
        return found->second;
    });
}

void rem_all_devices() { apstEthTable.store({}); }

void printMessage(const GtlMsg& message) {
    constexpr size_t kMaxTracedBytes = 30;
    if (!message.host_layout() || !core::log_enabled(kTransportLog, kTrace)) return;

    UT_VxLog(kTransportLog, kTrace, "msg_id:%04x, param1:%04x, param2:%04x, param3:%04x\n", message.msg_id,
             message.param1, message.param2, message.param3);
    const std::vector<uint8_t> body = with_keys_masked(message);
    for (const uint8_t byte : Bytes{body}.first(std::min(body.size(), kMaxTracedBytes))) {
        UT_VxLog(kTransportLog, kTrace, "%02x ", byte);
    }
    UT_VxLog(kTransportLog, kTrace, "\n\n");
}

std::optional<uint16_t> message_id(CsmeMessageType type, const platform::CsmeCmdRecord& first) {
    switch (type) {
        case CsmeMessageType::kCommand: return from_boot_loader(first) ? kCommandChannel : kLibraryMessage;
        case CsmeMessageType::kOtherHostLayout: return kHostLayout;
        case CsmeMessageType::kOtherRawLayout: return 0;
    }
    return std::nullopt;
}

void TETH_RcvThread() {
    const TransportTrace trace{"TETH_RcvThread"};
    while (bStartedCbThread_g) {
        if (platform::wait_readable(iSockFd_g, kReceiveWait)) TETH_RcvHandler(iSockFd_g);
    }
}

int TETH_Open(uint32_t device, const CsmeItfData& data, TransportHandle& handle) {
    const TransportTrace trace{"TETH_Open"};
    if (!started()) {
        UT_ErrorLog(kTransportLog, " TETH_Open : CSME Not Started.....\n");
        return TETH_ERR_NOT_STARTED;
    }
    const auto interface = core::ipconfig(data.interface_name.c_str());
    if (!interface) {
        UT_ErrorLog(kTransportLog, " TETH_Open : Can not get Interface Mac\n");
        return TETH_ERR_TARGET;
    }

    const auto index = static_cast<uint32_t>(interface->index);
    handle = {.interface_index = index, .destination = data.device_mac, .source = interface->mac};
    add_eth_deviceId(data.device_mac, device);

    const platform::CSME_ADD_TARGET target{
        .mac = data.device_mac, .interface_index = index, .no_acknowledgement = !data.acknowledge};
    if (!platform::csme_add_target(iSockFd_g, target)) {
        UT_ErrorLog(kTransportLog, "TETH_Open :cannot set  CSME socket option\n");
        return TETH_ERR_TARGET;
    }
    return 0;
}

// The kernel has no call that removes a target, so the device stays known until the shutdown.
int TETH_Close(TransportHandle& handle) {
    const TransportTrace trace{"TETH_Close"};
    handle = {};
    return 0;
}

// Ethernet has no reset line.
int TETH_Reset(const TransportHandle&) {
    const TransportTrace trace{"TETH_Reset"};
    return 0;
}

int TETH_Write(const TransportHandle& handle, const GtlMsg& message) {
    const TransportTrace trace{"TETH_Write"};
    const auto first = first_command(message);
    if (!first) {
        UT_ErrorLog(kTransportLog, "TETH_Write : GTL Message is NULL \n");
        return TETH_ERR_NULL_POINTER;
    }

    platform::SockaddrCsme to = handle;
    to.channel = message.param2;
    if (!message.host_layout() && first->cmdtype == kMassAssign) {
        UT_VxLog(kTransportLog, kTrace, "Mass Assign Command \n");
        to.destination = kBroadcastMac;
    }

    Records records;
    const size_t count = to_records(message, records);
    printMessage(message);
    UT_VxLog(kTransportLog, kTrace, "TETH_Write: Calling sendmsg\n");
    if (count == 0 || !platform::csme_send(iSockFd_g, to, std::span{records}.first(count))) {
        UT_ErrorLog(kTransportLog, "TETH_Write: sendmsg Failed\n");
        return GTL_ERR_WRITE;
    }
    return 0;
}

int TETH_Shutdown() {
    const TransportTrace trace{"TETH_Shutdown"};
    if (!started()) {
        UT_ErrorLog(kTransportLog, "TETH_Shutdown : CSME Not Started.....\n");
        return TETH_ERR_NOT_STARTED;
    }

    // The thread ends first: the number of a closed socket may be reused while it still waits on it.
    bStartedCbThread_g = false;
    core::UT_ThreadJoin(pstCbThread_g);
    rem_all_devices();
    gtl_read_cb = nullptr;
    if (!platform::csme_close(std::exchange(iSockFd_g, -1))) {
        UT_ErrorLog(kTransportLog, "TETH_Shutdown : CSME Sock close Failed\n");
        return TETH_ERR_CLOSE_FAILED;
    }
    UT_VxLog(kTransportLog, kDebug, "TETH_Shutdown : CSME  Shutdown Successful .....\n");
    return 0;
}

}  // namespace

int TETH_Init(GtlReadCallback callback, GtlItfOps& operations) {
    const TransportTrace trace{"TETH_Init"};
    if (started()) {
        UT_ErrorLog(kTransportLog, " TETH_Init : CSME Already Started.....\n");
        return TETH_ERR_ALREADY_STARTED;
    }
    if (callback == nullptr) {
        UT_ErrorLog(kTransportLog, " TETH_Init : GTL Call back is NULL.\n");
        return TETH_ERR_NULL_POINTER;
    }
    iSockFd_g = platform::csme_open();
    if (!started()) {
        UT_ErrorLog(kTransportLog, "TETH_Init : CSME Start failed\n");
        return TETH_ERR_START_FAILED;
    }

    gtl_read_cb = callback;
    operations = {TETH_Open, TETH_Close, TETH_Reset, TETH_Write, TETH_Shutdown};
    bStartedCbThread_g = true;
    pstCbThread_g = core::UT_ThreadCreate(TETH_RcvThread);
    if (!pstCbThread_g) {
        UT_ErrorLog(kTransportLog, "TETH_Init : Thread creation FAILED\n");
        TETH_Shutdown();
        return TETH_ERR_START_FAILED;
    }
    UT_VxLog(kTransportLog, kTrace, "TETH_Init : CSME  Started .....\n");
    return 0;
}

void print_devinfo(const CsmeItfData& data) {
    UT_VxLog(kTransportLog, kDebug, "Device MAC: %s, acknowledged: %d\n", core::mac_to_text(data.device_mac).c_str(),
             data.acknowledge);
}

void TETH_RcvHandler(int socket) {
    const TransportTrace trace{"TETH_RcvHandler"};
    platform::SockaddrCsme from;
    Records records;
    const size_t count = platform::csme_receive(socket, from, records);
    if (count == 0) return;

    const auto device = eth_deviceId_lookup(from.source);
    if (!device) {
        UT_ErrorLog(kTransportLog, "TETH_RcvHandler : Unable to lookup device MAC \n");
        return;
    }
    const auto id = message_id(from.type, records[0]);
    std::optional<std::vector<uint8_t>> body;
    if (id && count <= records.size()) body = to_body(std::span{records}.first(count), (*id & kHostLayout) != 0);
    if (!body) {
        UT_ErrorLog(kTransportLog, "Invalid Message from MSP\n");
        return;
    }

    const GtlMsg message = make_message(*id, from.channel, *body);
    UT_VxLog(kTransportLog, kTrace, "TETH_RcvHandler : Rcv Messge:\n");
    printMessage(message);
    if (gtl_read_cb != nullptr) gtl_read_cb(*device, message);
}

}  // namespace gw::dspctl
