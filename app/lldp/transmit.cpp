#include "app/lldp/transmit.h"

#include <cinttypes>

#include "app/lldp/location.h"
#include "app/lldp/switches.h"
#include "app/lldp/tlv_builders.h"
#include "app/lldp/trace.h"

namespace gw::lldp {
namespace {

using enum TxState;

constexpr size_t kShortestFrame = 64;

// Nothing configures a location, so none is sent.
const Location lci;

TlvList mandatory_tlvs(const PortIdentity& port, uint16_t time_to_live) {
    TlvList tlvs;
    add_tlv(create_chassis_id_tlv(port), tlvs);
    add_tlv(create_port_id_tlv(port), tlvs);
    add_tlv(create_ttl_tlv(time_to_live), tlvs);
    return tlvs;
}

void write_frame(lldp_port& port, const TlvList& tlvs) {
    const Tlv end = create_end_of_lldpdu_tlv();
    ByteWriter out{port.tx.frame.room()};
    EthernetHeader{kLldpGroup, port.identity.mac, kEtherTypeLldp}.write(out);
    for (const Tlv& tlv : tlvs) {
        if (tlv.wire_size() + end.wire_size() > out.room()) continue;
        debug_lldp_printf(Trace::kNormal, "[NORMAL] >>> tlv->size=%zu, frame_offset=%zu\n", tlv.wire_size(),
                          out.size());
        flatten_tlv(tlv, out);
    }
    flatten_tlv(end, out);
    if (out.size() < kShortestFrame) out.fill(kShortestFrame - out.size());
    port.tx.frame.set_size(out.size());
}

bool may_transmit(const lldp_port& port) {
    return port.adminStatus == AdminStatus::kRxTx || port.adminStatus == AdminStatus::kTxOnly;
}

TxState after_initialize(const lldp_port& port) { return may_transmit(port) ? TX_IDLE : TX_LLDP_INITIALIZE; }

TxState after_idle(const lldp_port& port) {
    if (!may_transmit(port)) return TX_SHUTDOWN_FRAME;
    const bool due = port.tx.txTTR == 0 || port.tx.somethingChangedLocal;
    return port.tx.txDelayWhile == 0 && due ? TX_INFO_FRAME : TX_IDLE;
}

TxState after_shutdown(const lldp_port& port) {
    return port.tx.txShutdownWhile == 0 ? TX_LLDP_INITIALIZE : TX_SHUTDOWN_FRAME;
}

TxState after_info(const lldp_port&) { return TX_IDLE; }

void tx_do_tx_lldp_initialize(lldp_port& port) { txInitializeLLDP(port); }

void tx_do_tx_idle(lldp_port&) {}

// An action runs on every tick in its state; this one must act on the first alone.
void tx_do_tx_shutdown_frame(lldp_port& port) {
    if (port.tx.txShutdownWhile != 0) return;
    mibConstrShutdownLLDPDU(port);
    txFrame(port);
    port.tx.txShutdownWhile = port.tx.reinitDelay;
}

void tx_do_tx_info_frame(lldp_port& port) {
    mibConstrInfoLLDPDU(port);
    txFrame(port);
}

constexpr unsigned from(TxState state) { return 1U << raw(state); }

struct StateRow {
    const char* name;
    unsigned legal_from;
    void (*action)(lldp_port&);
    TxState (*next)(const lldp_port&);
};

constexpr StateRow kStates[] = {
    {"TX_LLDP_INITIALIZE", from(TX_SHUTDOWN_FRAME), tx_do_tx_lldp_initialize, after_initialize},
    {"TX_IDLE", from(TX_LLDP_INITIALIZE) | from(TX_INFO_FRAME), tx_do_tx_idle, after_idle},
    {"TX_SHUTDOWN_FRAME", from(TX_IDLE), tx_do_tx_shutdown_frame, after_shutdown},
    {"TX_INFO_FRAME", from(TX_IDLE), tx_do_tx_info_frame, after_info},
};

const StateRow& row_of(TxState state) { return kStates[raw(state)]; }

const char* txStateFromID(TxState state) { return row_of(state).name; }

void enter_idle(TxGroup& tx) {
    tx.txTTL = static_cast<uint16_t>(tx.msgTxInterval * tx.msgTxHold);
    tx.txTTR = tx.msgTxInterval;
    tx.somethingChangedLocal = false;
    tx.txDelayWhile = tx.txDelay;
}

void txGlobalStatemachineRun(lldp_port& port) {
    if (!port.portEnabled) {
        port.portEnabled = true;
        txChangeToState(port, TX_LLDP_INITIALIZE);
    }
    if (const TxState next = row_of(port.tx.state).next(port); next != port.tx.state) txChangeToState(port, next);
}

void tx_display_timers(const lldp_port& port) {
    if (port.tx.txTTR % 10 == 5)
        debug_lldp_printf(Trace::kNormal, "[TIMER] (%s) txTTR: %d\n", port.name(), port.tx.txTTR);
}

void tx_do_update_timers(lldp_port& port) {
    decrement_timer(port.tx.txShutdownWhile);
    decrement_timer(port.tx.txDelayWhile);
    decrement_timer(port.tx.txTTR);
    tx_display_timers(port);
}

}  // namespace

void txInitializeLLDP(lldp_port& port) {
    TxGroup& tx = port.tx;
    tx.somethingChangedLocal = false;
    tx.statsFramesOutTotal = 0;
    tx.reinitDelay = 2;
    tx.msgTxHold = 4;
    tx.msgTxInterval = 30;
    tx.txDelay = 2;
    tx.txShutdownWhile = 0;
}

void txChangeToState(lldp_port& port, TxState state) {
    const char* const old_name = txStateFromID(port.tx.state);
    debug_lldp_printf(Trace::kState, "%s -> %s\n", old_name, txStateFromID(state));

    const bool disabled = state == TX_LLDP_INITIALIZE && !port.portEnabled;
    if (!disabled && (row_of(state).legal_from & from(port.tx.state)) == 0) {
        debug_lldp_printf(Trace::kNormal, "[ERROR] Illegal Transition: [%s] %s -> %s\n", port.name(), old_name,
                          txStateFromID(state));
    }
    if (state == TX_IDLE) enter_idle(port.tx);
    port.tx.state = state;
}

void txStatemachineRun(lldp_port& port) {
    txGlobalStatemachineRun(port);
    row_of(port.tx.state).action(port);
    tx_do_update_timers(port);
}

void mibConstrInfoLLDPDU(lldp_port& port) {
    refreshInterfaceData(port);

    TlvList tlvs = mandatory_tlvs(port.identity, port.tx.txTTL);
    add_tlv(create_port_description_tlv(port.identity), tlvs);
    add_tlv(create_system_name_tlv(), tlvs);
    add_tlv(create_system_description_tlv(), tlvs);
    add_tlv(create_system_capabilities_tlv(), tlvs);
    add_tlv(create_management_address_tlv(port.identity), tlvs);
    if (g_ucLLDPMEDEnable != 0) {
        add_tlv(create_lldpmed_location_identification_tlv(lci), tlvs);
        add_tlv(create_ieee_mac_phy_config(), tlvs);
        add_tlv(create_tia_media_capabilities(), tlvs);
        add_tlv(create_tia_network_policy(), tlvs);
        add_tlv(create_tia_inventory_hardware_revision(), tlvs);
        add_tlv(create_tia_inventory_firmware_revision(), tlvs);
        add_tlv(create_tia_inventory_software_revision(), tlvs);
        add_tlv(create_tia_inventory_serial_number(), tlvs);
        add_tlv(create_tia_inventory_manufacture_name(), tlvs);
        add_tlv(create_tia_inventory_model_name(), tlvs);
        add_tlv(create_tia_inventory_asset_id(), tlvs);
    }
    write_frame(port, tlvs);
}

// The addresses are those of the last frame: the neighbour knows the port by them.
void mibConstrShutdownLLDPDU(lldp_port& port) {
    debug_lldp_printf(Trace::kNormal, "Would send shutdown!");
    write_frame(port, mandatory_tlvs(port.identity, 0));
}

void txFrame(lldp_port& port) {
    debug_lldp_printf(Trace::kNormal, "[NORMAL] %s():%d >>> lldp_port->tx.sendsize=%zu\n", __func__, __LINE__,
                      port.tx.frame.content().size());
    const ssize_t length = lldp_write(port);
    port.tx.frame.set_size(0);
    ++port.tx.statsFramesOutTotal;
    debug_lldp_printf(Trace::kInterface, "Sending LLDPDU on [%s] : FramesOutTotal=%" PRIu64 "\n", port.name(),
                      port.tx.statsFramesOutTotal);
    debug_lldp_printf(Trace::kNormal, "[NORMAL] %s():%d >>> lldp_write return length = %zd\n", __func__, __LINE__,
                      length);
}

}  // namespace gw::lldp
