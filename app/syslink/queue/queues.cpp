#include "app/syslink/queue/queues.h"

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "app/syslink/address_info.h"
#include "app/syslink/queue/backend.h"

namespace gw::syslink {
namespace {

struct QueueObject {
    std::string_view name;
    size_t max_messages;
};
constexpr std::array<QueueObject, kQueueObjects> kObjects{{
    {"/msg/appmain", 80},
    {"/msg/appsub1", 40},
    {"/msg/appsub2", 40},
    {"/msg/appsub3", 40},
    {"/msg/prottx", 60},
    {"/msg/protrx", 20},
    {"/msg/prottmr", 20},
}};

constexpr size_t kModes = 4;
constexpr unsigned kUsualPriority = 16;
constexpr unsigned kHighestPriority = 32;

struct OpenQueue {
    int id = -1;
    std::array<bool, kModes> modes{};

    [[nodiscard]] bool has_receiver() const { return modes[PT_MSGQ_MODE_RCV] || modes[PT_MSGQ_MODE_RCV_NB]; }
};

std::mutex g_mutex;
bool g_initialised = false;
std::array<OpenQueue, kQueueObjects> g_open;

int refuse() {
    errno = EINVAL;
    return -1;
}

std::optional<OpenQueue> look_up(PtMsgQHandle handle) {
    const size_t object = static_cast<uint32_t>(handle) >> 16;
    const size_t mode = handle & 0xFFFF;
    const std::lock_guard lock{g_mutex};
    if (object >= kQueueObjects || mode >= kModes || !g_open[object].modes[mode]) return std::nullopt;
    return g_open[object];
}

template <typename Param>
int build_and_send(PtMsgQHandle handle, uint8_t sender, PtMessage code, size_t (*write)(PtMsgQBuffer&, const Param&),
                   const Param& param) {
    PtMsgQBuffer message;
    const size_t length = write(message, param);
    if (length == 0 || !ptMsgQWriteHeaderAll(message, sender, code, length - ptMsgQGetHeaderLength())) return refuse();
    return ptMsgQSend(handle, Bytes{message}.first(length));
}

}  // namespace

void ptMsgQInitialize() {
    const std::lock_guard lock{g_mutex};
    g_initialised = true;
}

void ptMsgQTerminate() {
    const std::lock_guard lock{g_mutex};
    g_initialised = false;
    g_open.fill({});
}

PtMsgQHandle ptMsgQOpen(PtMsgQObject object, PtMsgQMode mode) {
    const std::lock_guard lock{g_mutex};
    if (!g_initialised || object >= kQueueObjects || mode >= kModes) return refuse();

    OpenQueue& queue = g_open[object];
    const bool receiving = mode == PT_MSGQ_MODE_RCV || mode == PT_MSGQ_MODE_RCV_NB;
    if (receiving && queue.has_receiver()) return refuse();

    if (queue.id < 0) {
        queue.id = mq::mq_open(kObjects[object].name, mq::Attributes{kObjects[object].max_messages, kMaxQueueMessage});
        if (queue.id < 0) return refuse();
    }
    queue.modes[mode] = true;
    return object << 16 | mode;
}

int ptMsgQClose(PtMsgQHandle /*handle*/) { return refuse(); }

bool ptMsgQCheckRcvMsgQOpened(PtMsgQObject object) {
    const std::lock_guard lock{g_mutex};
    return object < kQueueObjects && g_open[object].has_receiver();
}

size_t queue_room(PtMsgQHandle handle) {
    const auto queue = look_up(handle);
    if (!queue) return 0;
    return mq::mq_getattr(queue->id).value_or(mq::Status{}).room;
}

int ptMsgQSendPrio(PtMsgQHandle handle, Bytes message, unsigned priority) {
    const auto queue = look_up(handle);
    const auto header = ptMsgQReadHeaderAll(message.first(std::min(message.size(), kMaxQueueMessage)));
    if (!queue || !queue->has_receiver() || !header || priority > kHighestPriority) return refuse();
    return mq::mq_send(queue->id, message.first(ptMsgQGetHeaderLength() + header->ParamLen), priority);
}

int ptMsgQSend(PtMsgQHandle handle, Bytes message) { return ptMsgQSendPrio(handle, message, kUsualPriority); }

int ptMsgQReceivePrio(PtMsgQHandle handle, MutableBytes buffer, unsigned* priority) {
    const auto queue = look_up(handle);
    if (!queue || buffer.size() < ptMsgQGetHeaderLength()) return refuse();
    return mq::mq_receive(queue->id, buffer, priority);
}

int ptMsgQReceive(PtMsgQHandle handle, MutableBytes buffer) { return ptMsgQReceivePrio(handle, buffer, nullptr); }

int ptMsgQSendType0Msg(PtMsgQHandle handle, uint8_t sender, PtMessage code, Bytes data) {
    return build_and_send(handle, sender, code, ptMsgQWriteParamType0, {data});
}

int ptMsgQSendType1Msg(PtMsgQHandle handle, uint8_t sender, PtMessage code, uint32_t sub, Bytes data) {
    return build_and_send(handle, sender, code, ptMsgQWriteParamType1, {sub, data});
}

int ptMsgQSendType2Msg(PtMsgQHandle handle, uint8_t sender, PtMessage code, uint32_t sub, uint32_t value1,
                       uint32_t value2) {
    return build_and_send(handle, sender, code, ptMsgQWriteParamType2, {sub, value1, value2});
}

int ptMsgQSendType3Msg(PtMsgQHandle handle, uint8_t sender, PtMessage code, uint32_t sub, Bytes part1, Bytes part2) {
    return build_and_send(handle, sender, code, ptMsgQWriteParamType3, {sub, part1, part2});
}

int ptMsgQSendType4Msg(PtMsgQHandle handle, uint8_t sender, PtMessage code, uint32_t sub, uint32_t value, Bytes data) {
    return build_and_send(handle, sender, code, ptMsgQWriteParamType4, {sub, value, data});
}

int ptMsgQSendMPPPEvtMC(PtMsgQHandle handle, uint8_t sender, Bytes payload) {
    return ptMsgQSendType3Msg(handle, sender, PtMessage::MPPPEvt, PT_SUBMSG_TX_MC, ptPktTxMakeAddrInfoMC().bytes(),
                              payload);
}

}  // namespace gw::syslink
