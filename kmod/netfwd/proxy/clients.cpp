#include "kmod/netfwd/proxy/clients.h"

#include "kmod/netfwd/proxy/diagnostics/trace.h"

namespace gw::proxy {
namespace {

constexpr unsigned kLoadDigits = 5;

constinit List<prx_sigcap> _proxy_sigcap;

// Gives the epoch in which the session is counted.
uint32_t raise(Load& load) {
    ++load.serviced;
    if (++load.busy > load.peak) load.peak = load.busy;
    return load.epoch;
}

void lower(Load& load, uint32_t epoch) {
    if (load.epoch == epoch) --load.busy;
}

uint32_t weight_of(const prx_sigcap& capture) {
    return prx_loadval(capture.load.busy, capture.max_sessions, kLoadDigits);
}

void trace_weight(const char* kind, const Client& client) {
    const prx_sigcap& capture = *client.capture;
    trc_printf(kTraceDetail, "   ->: %scli[%08x, weight=%u(%u/%d)]\n\r", kind, capture.address, weight_of(capture),
               capture.load.busy, capture.max_sessions);
}

}  // namespace

prx_sigcap* prx_sigcap_target(uint32_t address) {
    return _proxy_sigcap.find([address](const prx_sigcap& capture) { return capture.address == address; });
}

void prx_sigcap_add(prx_sigcap* capture) { _proxy_sigcap.append(capture); }

void prx_sigcap_del(prx_sigcap* capture) { _proxy_sigcap.erase(capture); }

void prx_sigcap_release() { _proxy_sigcap.clear(); }

bool cap_sig_port(uint16_t port) {
    return _proxy_sigcap.find([port](const prx_sigcap& capture) { return cap_sig_capport(capture, port); }) != nullptr;
}

bool Client::join(const Host& place, const ClientTerms& terms) {
    host = place;
    direction = terms.direction;
    order = terms.order;
    capture = prx_sigcap_target(place.endpoint.address);
    if (capture != nullptr) return true;

    capture = kernel::create<prx_sigcap>();
    if (capture == nullptr) return false;
    capture->address = place.endpoint.address;
    capture->max_sessions = terms.max_sessions;
    prx_sigcap_add(capture);
    return true;
}

void Client::rejoin(const ClientTerms& terms) {
    load.forget_sessions();
    direction = terms.direction;
    order = terms.order;
    capture->blocked = false;
    capture->max_sessions = terms.max_sessions;
}

const char* direction_name(ClientDirection direction) {
    switch (direction) {
        case ClientDirection::kRx: return "rx";
        case ClientDirection::kTx: return "tx";
        default: return "txrx";
    }
}

void Seizure::seize(Client& client) {
    release();
    client_ = &client;
    client_epoch_ = raise(client.load);
    capture_epoch_ = raise(client.capture->load);
    trc_printf(kTraceMain, "   ->: %08x, services=%u, busy=%u\n\r", client.host.endpoint.address, client.load.serviced,
               client.load.busy);
}

void Seizure::release() {
    if (client_ == nullptr) return;
    lower(client_->load, client_epoch_);
    lower(client_->capture->load, capture_epoch_);
    client_ = nullptr;
}

uint32_t prx_loadval(uint32_t busy, uint32_t maximum, unsigned digits) {
    uint32_t scale = 1;
    for (; digits != 0; --digits) scale *= 10;
    return maximum == 0 ? 0 : busy * (scale / maximum);
}

bool ClientChoice::consider(Client& client) {
    if (first_ == nullptr) first_ = &client;
    const prx_sigcap& capture = *client.capture;
    if (client.direction == ClientDirection::kTx || capture.blocked) return false;

    if (first_fit_ && capture.load.busy < capture.max_sessions) {
        best_ = &client;
        return true;
    }
    trace_weight("", client);
    const uint32_t load = weight_of(capture);
    if (load <= lowest_load_) {
        best_ = &client;
        lowest_load_ = load;
    }
    return load == 0;
}

Client* ClientChoice::result() const {
    Client* const chosen = best_ != nullptr ? best_ : first_;
    if (chosen != nullptr) trace_weight(best_ != nullptr ? "final " : "null ", *chosen);
    return chosen;
}

}  // namespace gw::proxy
