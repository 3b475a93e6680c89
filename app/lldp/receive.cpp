#include "app/lldp/receive.h"

#include "app/lldp/msap_cache.h"
#include "app/lldp/received_frame.h"
#include "app/lldp/trace.h"

namespace gw::lldp {
namespace {

using enum RxState;

void rxChangeToState(lldp_port& port, RxState state);

// The ways out of each state. Where two apply, both are taken, and only the second one's action runs.

void leave_wait_port_operational(lldp_port& port) {
    if (port.rx.rxInfoAge) rxChangeToState(port, DELETE_AGED_INFO);
    if (port.portEnabled) rxChangeToState(port, RX_LLDP_INITIALIZE);
}

void leave_initialize(lldp_port& port) {
    if (port.adminStatus == AdminStatus::kRxTx || port.adminStatus == AdminStatus::kRxOnly) {
        rxChangeToState(port, RX_WAIT_FOR_FRAME);
    }
}

void leave_wait_for_frame(lldp_port& port) {
    if (port.rx.rxInfoAge) rxChangeToState(port, DELETE_INFO);
    if (port.rx.rcvFrame) rxChangeToState(port, RX_FRAME);
}

void leave_frame(lldp_port& port) {
    if (port.rx.rxTTL == 0) {
        rxChangeToState(port, DELETE_INFO);
    } else {
        rxChangeToState(port, port.rxChanges ? UPDATE_INFO : RX_WAIT_FOR_FRAME);
    }
}

template <RxState kNext>
void always_to(lldp_port& port) {
    rxChangeToState(port, kNext);
}

// The actions. That of the present state is done on every run.

void do_nothing(lldp_port&) {}

void do_update_info(lldp_port& port) { port.rx.somethingChangedRemote = true; }

void do_delete_info(lldp_port& port) {
    mibDeleteObjects(port);
    port.rx.somethingChangedRemote = true;
}

void do_delete_aged_info(lldp_port& port) {
    do_delete_info(port);
    port.rx.rxInfoAge = false;
}

void do_wait_for_frame(lldp_port& port) {
    port.rx.rxInfoAge = false;
    port.rx.somethingChangedRemote = false;
}

void do_frame(lldp_port& port) {
    port.rxChanges = false;
    port.rx.rcvFrame = false;
    rxProcessFrame(port, port.rx.frame.content());
    port.rx.frame.set_size(0);
}

constexpr unsigned from(RxState state) { return 1U << raw(state); }
constexpr unsigned kFromAnywhere = ~0U;

struct StateRow {
    const char* name;
    unsigned legal_from;
    void (*action)(lldp_port&);
    void (*leave)(lldp_port&);
};

constexpr StateRow kStates[] = {
    {"LLDP_WAIT_PORT_OPERATIONAL", kFromAnywhere, do_nothing, leave_wait_port_operational},
    {"DELETE_AGED_INFO", from(LLDP_WAIT_PORT_OPERATIONAL), do_delete_aged_info, always_to<LLDP_WAIT_PORT_OPERATIONAL>},
    {"RX_LLDP_INITIALIZE", from(LLDP_WAIT_PORT_OPERATIONAL), rxInitializeLLDP, leave_initialize},
    {"RX_WAIT_FOR_FRAME", from(RX_LLDP_INITIALIZE) | from(RX_FRAME) | from(DELETE_INFO) | from(UPDATE_INFO),
     do_wait_for_frame, leave_wait_for_frame},
    {"RX_FRAME", from(RX_WAIT_FOR_FRAME), do_frame, leave_frame},
    {"DELETE_INFO", from(RX_WAIT_FOR_FRAME) | from(RX_FRAME), do_delete_info, always_to<RX_WAIT_FOR_FRAME>},
    {"UPDATE_INFO", from(RX_FRAME), do_update_info, always_to<RX_WAIT_FOR_FRAME>},
};

const StateRow& row_of(RxState state) { return kStates[raw(state) - raw(LLDP_WAIT_PORT_OPERATIONAL)]; }

const char* rxStateFromID(RxState state) { return row_of(state).name; }

void rxChangeToState(lldp_port& port, RxState state) {
    const char* const old_name = rxStateFromID(port.rx.state);
    debug_lldp_printf(Trace::kState, "[%s] %s -> %s\n", port.name(), old_name, rxStateFromID(state));
    if ((row_of(state).legal_from & from(port.rx.state)) == 0) {
        debug_lldp_printf(Trace::kNormal, "[ERROR] Illegal Transition: [%s] %s -> %s\n", port.name(), old_name,
                          rxStateFromID(state));
    }
    port.rx.state = state;
}

void rxGlobalStatemachineRun(lldp_port& port) {
    if (!port.rx.rxInfoAge && !port.portEnabled) rxChangeToState(port, LLDP_WAIT_PORT_OPERATIONAL);
    row_of(port.rx.state).leave(port);
}

void rx_do_update_timers(lldp_port& port) {
    if (!port.tick) return;
    age_neighbours(port);
    rx_display_timers(port);
}

}  // namespace

void rxInitializeLLDP(lldp_port& port) {
    port.rx.rcvFrame = false;
    port.rx.tooManyNeighbors = false;
    port.rx.rxInfoAge = false;
    mibDeleteObjects(port);
}

void rxStatemachineRun(lldp_port& port) {
    rxGlobalStatemachineRun(port);
    row_of(port.rx.state).action(port);
    rx_do_update_timers(port);
}

}  // namespace gw::lldp
