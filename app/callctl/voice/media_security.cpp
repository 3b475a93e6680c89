#include "app/callctl/voice/media_security.h"

#include <utility>

#include "app/callctl/log.h"
#include "app/callctl/voice/dsp_srtp.h"
#include "app/callctl/voice/relay_path.h"
#include "app/core/console/print.h"
#include "common/abi/netfwd_crypto.h"
#include "common/abi/netfwd_srtp.h"

namespace gw::callctl {
namespace {

constexpr int32_t kDesBlockSize = 8;
constexpr unsigned kSrtpTagSize = 10;
constexpr uint16_t kSrtpReplayWindow = 128;

struct SavedEsp {
    Endpoint destination;
    EspKey key;

    bool operator==(const SavedEsp&) const = default;
};

PerPort<PerLeg<std::optional<SavedEsp>>> g_dwIPSecSPI_Rx;
PerPort<PerLeg<std::optional<SavedEsp>>> g_dwIPSecSPI_Tx;

// By port, leg and direction.
using SrtpTable = PerPort<PerLeg<std::array<std::optional<SrtpLegRec>, 2>>>;
SrtpTable SavedSrtp;
SrtpTable SavedConfSrtp;

bool is_transmit(Stream stream) { return stream.direction == Direction::kTransmit; }
const char* direction_text(Stream stream) { return is_transmit(stream) ? "TX" : "RX"; }

std::optional<SavedEsp>& saved_esp(Port port, Stream stream) {
    return (is_transmit(stream) ? g_dwIPSecSPI_Tx : g_dwIPSecSPI_Rx)[port][index_of(stream.leg)];
}

std::optional<SrtpLegRec>& saved_srtp(SrtpTable& table, Port port, Stream stream) {
    return table[port][index_of(stream.leg)][index_of(stream.direction)];
}

// As it stands, without an algorithm, the record deletes the association.
abi::esp_sa_req esp_record(Stream stream, const SavedEsp& esp, Flow flow) {
    abi::esp_sa_req request{.flags = is_transmit(stream) ? abi::kEspTransmit : 0};
    request.association.local = {esp.destination.address, static_cast<uint16_t>(esp.destination.port + raw(flow))};
    request.association.spi = esp.key.spi;
    return request;
}

bool delete_association(Stream stream, const SavedEsp& esp, Flow flow) {
    return relay_command(abi::IOCTL_SET_ESP, esp_record(stream, esp, flow)) == 0;
}

bool add_association(Stream stream, const SavedEsp& esp, Flow flow) {
    abi::esp_sa_req request = esp_record(stream, esp, flow);
    if (esp.key.in_udp) request.flags |= abi::kEspInUdp;
    if (esp.destination.address == 0) request.flags |= abi::kEspNat;

    abi::EspAssociation& association = request.association;
    const Bytes key = Bytes{esp.key.material}.first(esp.key.triple_des ? 24 : 8);
    association.algorithm = (esp.key.triple_des ? abi::kAlgorithm3Des : abi::kAlgorithmDes) | abi::kAlgorithmCbc;
    association.key_length = static_cast<int32_t>(copy_bytes(association.key, key));
    association.iv_length = kDesBlockSize;
    return relay_command(abi::IOCTL_SET_ESP, request) == 0;
}

enum class SrtpOperation : uint8_t { kDelete, kAdd };

int send_srtp_record(Stream stream, const SrtpLegRec& leg, SrtpOperation operation) {
    abi::srtp_sa_req request{.flags =
                                 (is_transmit(stream) ? abi::kSrtpTransmit : 0) | (leg.ssrc ? abi::kSrtpSsrcGiven : 0)};
    abi::SrtpContext& context = request.context;
    context.destination = {leg.destination.address, leg.destination.port};
    context.ssrc = leg.ssrc.value_or(0);
    if (operation == SrtpOperation::kAdd) {
        context.add = 1;
        context.cipher = abi::kSrtpCipherCounter;
        context.authentication = abi::kSrtpAuthenticationHmacSha1;
        context.family_marker = abi::kSrtpFamilyMarker;
        context.family = abi::kSrtpFamilyAes;
        context.key_length = sizeof leg.key.master_key;
        context.salt_length = sizeof leg.key.master_salt;
        context.tag_length = kSrtpTagSize;
        context.window = kSrtpReplayWindow;
        copy_bytes(context.key, leg.key.master_key);
        copy_bytes(context.salt, leg.key.master_salt);
    }
    const int status = relay_command(abi::IOCTL_SET_SRTP, request);
    if (status != 0 && operation == SrtpOperation::kAdd) log_trace("errRtp = %d\n", status);
    return status;
}

// A refused add is not remembered: the context that stands in its way is somebody else's.
int change_context(std::optional<SrtpLegRec>& saved, Stream stream, const SrtpLegRec& leg, SrtpOperation operation) {
    const int status = send_srtp_record(stream, leg, operation);
    saved = operation == SrtpOperation::kAdd && status == 0 ? std::optional{leg} : std::nullopt;
    return status;
}

int vm_CallSrtpSetup(Port port, Stream stream, SrtpLegRec leg, SrtpOperation operation) {
    const int status = change_context(saved_srtp(SavedSrtp, port, stream), stream, leg, operation);
    log_trace("[SRTP] (%d/%d) : %s, %s, ip=%x, rport=%d, ssrc=%08x, errRtp=%d, errRtcp=%d\n\r", port, raw(stream.leg),
              direction_text(stream), operation == SrtpOperation::kAdd ? "ADD" : "DEL", leg.destination.address,
              leg.destination.port, leg.ssrc.value_or(0), status, 0);
    return status;
}

struct Deletion {
    int status = 0;
    uint32_t ssrc = 0;
};

// None when the stream has no context. Each caller logs it with the number of its own step, which tells the reader
// of a log what has caused the delete.
std::optional<Deletion> delete_context(Port port, Stream stream) {
    const std::optional<SrtpLegRec> saved = saved_srtp(SavedSrtp, port, stream);
    if (!saved) return std::nullopt;
    return Deletion{vm_CallSrtpSetup(port, stream, *saved, SrtpOperation::kDelete), saved->ssrc.value_or(0)};
}

void delete_for_connect(Port port, Stream stream) {
    if (const auto deleted = delete_context(port, stream)) {
        log_trace("%d = 31. vm_CallSrtpSetup(port(%d/%d), %s, ssrc(%x), SRTP_DELETE)\n", deleted->status, port,
                  raw(stream.leg), direction_text(stream), deleted->ssrc);
    }
}

constexpr int kStepFirstAdd = 30;
constexpr int kStepRenewal = 31;

// Whether the stream's context has to be renewed.
bool CheckSrtpParam(Port port, Stream stream, const SrtpLegRec& wanted) {
    return saved_srtp(SavedSrtp, port, stream) != wanted;
}

bool CheckConfSrtpParam(Port port, Stream stream, const std::optional<SrtpLegRec>& wanted) {
    return saved_srtp(SavedConfSrtp, port, stream) != wanted;
}

bool change_conference_context(Port port, Stream stream, SrtpLegRec leg, SrtpOperation operation) {
    const int status = change_context(saved_srtp(SavedConfSrtp, port, stream), stream, leg, operation);
    log_trace("[Conf SRTP]  : P(%d/%d) %s, %s, ip=%x, rport=%d, ssrc=%08x, errRtp=%d, errRtcp=%d\n\r", port,
              raw(stream.leg), direction_text(stream), operation == SrtpOperation::kAdd ? "ADD" : "DEL",
              leg.destination.address, leg.destination.port, leg.ssrc.value_or(0), status, 0);
    return status == 0;
}

int direction_mask(SrtpTable& table, Port port, Leg leg) {
    int mask = 0;
    for (const Direction direction : kDirections) {
        if (saved_srtp(table, port, {leg, direction})) mask |= raw(direction);
    }
    return mask;
}

}  // namespace

void init_media_security() {
    for (const uint32_t list : {uint32_t{0}, abi::kSrtpTransmit}) {
        (void)relay_command(abi::IOCTL_DEL_SRTP, abi::srtp_del_req{.flags = list});
    }
    g_dwIPSecSPI_Rx = g_dwIPSecSPI_Tx = {};
    SavedSrtp = SavedConfSrtp = {};
}

bool va_SetupIpsec(Port port, Stream stream, Endpoint destination, const EspKey& key) {
    const SavedEsp wanted{destination, key};
    if (saved_esp(port, stream) == wanted) return true;
    remove_ipsec(port, stream);
    if (key.spi == 0) return true;

    if (!add_association(stream, wanted, Flow::kRtp)) return false;
    if (!add_association(stream, wanted, Flow::kRtcp)) {
        delete_association(stream, wanted, Flow::kRtp);
        return false;
    }
    saved_esp(port, stream) = wanted;
    return true;
}

// netfwd refuses a delete only when it has no such association, so there is nothing to try again later.
void remove_ipsec(Port port, Stream stream) {
    const std::optional<SavedEsp> saved = std::exchange(saved_esp(port, stream), std::nullopt);
    if (!saved) return;

    delete_association(stream, *saved, Flow::kRtp);
    if (!delete_association(stream, *saved, Flow::kRtcp))
        core::mt_printf("%s delete Error!!!\r\n", direction_text(stream));
}

int freeCryptAll() {
    g_dwIPSecSPI_Rx = g_dwIPSecSPI_Tx = {};
    const int received = relay_command(abi::IOCTL_DEL_ESP, abi::esp_del_req{});
    const int sent = relay_command(abi::IOCTL_DEL_ESP, abi::esp_del_req{.flags = abi::kEspTransmit});
    return received != 0 ? received : sent;
}

bool set_up_srtp(Port port, Stream stream, const SrtpLegRec& wanted) {
    const bool renewal = saved_srtp(SavedSrtp, port, stream).has_value();
    if (renewal) {
        const bool changed = CheckSrtpParam(port, stream, wanted);
        log_trace("if (%d) is 0, do not update srtp info\n", changed);
        if (!changed) return true;
        delete_for_connect(port, stream);
    }

    // A new context counts from roll-over 0 (RFC 3711 section 3.3.1), and so must the DSP.
    if (is_transmit(stream)) DCTL_RTP_Seq_Set(port);
    const int status = vm_CallSrtpSetup(port, stream, wanted, SrtpOperation::kAdd);
    log_trace("%d = %d. vm_CallSrtpSetup(port(%d/%d), %s, ssrc(%x)SRTP_ADD)\n", status,
              renewal ? kStepRenewal : kStepFirstAdd, port, raw(stream.leg), direction_text(stream),
              wanted.ssrc.value_or(0));
    return status == 0;
}

void remove_srtp_context(Port port, Stream stream) { delete_for_connect(port, stream); }

void remove_srtp(Port port, Leg leg, SrtpRemoval reason) {
    const Stream receive{leg, Direction::kReceive};
    const Stream transmit{leg, Direction::kTransmit};
    if (reason == SrtpRemoval::kTearDown) {
        for (const Stream stream : {receive, transmit}) {
            if (const auto deleted = delete_context(port, stream)) {
                log_trace("%d = 33. vm_CallSrtpSetup(port(%d/%d), %s, ssrc(%x), SRTP_DELETE)\n", deleted->status, port,
                          raw(leg), direction_text(stream), deleted->ssrc);
            }
        }
        return;
    }

    log_trace("SavedSrtp[%d][%zu].UseFlag= %d\n", port, index_of(leg), direction_mask(SavedSrtp, port, leg));
    // Scripts look for these two as they stand, the receive one with its two spaces.
    if (const auto deleted = delete_context(port, receive)) {
        log_trace("%d = 43. vm_CallSrtpSetup(port(%d/%d),  RX, ssrc(%x), SRTP_DELETE)\n", deleted->status, port,
                  raw(leg), deleted->ssrc);
    }
    if (const auto deleted = delete_context(port, transmit)) {
        log_trace("%d = 44. vm_CallSrtpSetup(port(%d/%d), TX, ssrc(%x), SRTP_DELETE)\n", deleted->status, port,
                  raw(leg), deleted->ssrc);
    }
}

bool vm_ConfSrtpSetup(Port port, Stream stream, const std::optional<SrtpLegRec>& wanted) {
    log_trace("IN vm_ConfSrtpSetup SavedConfSrtp[%d].UseFlag = %d/%d\n", port,
              direction_mask(SavedConfSrtp, port, Leg::kFirst), direction_mask(SavedConfSrtp, port, Leg::kSecond));
    if (!CheckConfSrtpParam(port, stream, wanted)) return true;

    if (const auto& saved = saved_srtp(SavedConfSrtp, port, stream)) {
        change_conference_context(port, stream, *saved, SrtpOperation::kDelete);
    }
    return !wanted || change_conference_context(port, stream, *wanted, SrtpOperation::kAdd);
}

}  // namespace gw::callctl
