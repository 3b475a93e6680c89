#include "app/isdn/l1l2/lapd/layer2.h"

#include <cstdio>

#include "app/core/clock.h"
#include "app/core/ethernet_driver.h"
#include "app/isdn/l1l2/lapd/i_queue.h"
#include "app/isdn/l1l2/lapd/receive.h"
#include "app/isdn/l1l2/lapd/state_machine.h"
#include "app/isdn/l1l2/lapd/tei_management.h"
#include "app/isdn/l1l2/lapd/tei_network_side.h"
#include "app/isdn/l1l2/lapd/tei_user_side.h"
#include "app/isdn/l1l2/lapd/transmit.h"
#include "app/isdn/l1l2/lines.h"
#include "app/isdn/l1l2/trace.h"
#include "app/isdn/l1l2/transceiver.h"

namespace gw::isdn {
namespace {

using abi::L1Primitive;

constexpr uint32_t kPassMs = 10;

void serve_management_event(uint8_t line) {
    const auto primitive = BRI_Get4ByteFromHDLCQueue(MDLTOL2Q[line]);
    if (!primitive) return;
    const uint8_t tei = (*primitive)[1];
    if (DataLink* link = COM_IS_T_Interface(line) ? &first_link(line) : L2_GetMyCB(line, tei)) {
        dispatch(*link, L2_EVENT{(*primitive)[2]});
    } else {
        L2_Printf("chn=%d, Illegal DLCI from MDL(SAPI:%d, TEI:%d)\r\n", line, kCallControlSapi, tei);
    }
}

void L2_ProcItselfPrimitive(uint8_t line) {
    const auto primitive = BRI_Get4ByteFromHDLCQueue(L2TOITSELFQ[line]);
    if (!primitive) return;
    const uint8_t tei = (*primitive)[1];
    if (DataLink* link = L2_GetMyCB(line, tei)) {
        dispatch(*link, L2_EVENT{(*primitive)[2]});
    } else {
        L2_Printf("id=%d, Critical Error: L2_ProcItselfPrimitive(%d)\r\n", line, tei);
    }
}

// ---- Timers

void link_timer_expired(const COM_TIMER_CELL& timer, L2_EVENT event) {
    DataLink* link = L2_GetMyCB(timer.channel, timer.tei);
    if (link == nullptr) {
        L2_Printf("timerb.id=%d, Unknown TEI Timeout\r\n", timer.channel);
        return;
    }
    L2_Printf("timerb.tid=%d, TEI :%d Timeout\n", raw(timer.id), timer.tei);
    dispatch(*link, event);
}

// A management timer ends the round; the rest wait for the next line's turn.
void L2_TimeoutManagement() {
    while (const auto timer = take_expired_timer(L2_TmrBlk)) {
        switch (timer->id) {
            case TimerId::T200: link_timer_expired(*timer, L2_EVENT::kT200Expiry); break;
            case TimerId::T203: link_timer_expired(*timer, L2_EVENT::kT203Expiry); break;
            case TimerId::T201: t201_expired(*timer); return;
            case TimerId::T202: t202_expired(*timer); return;
            default: return;
        }
    }
}

// ---- Layer 1

void activated(uint8_t line) {
    L2_FixedTEIAssignment(line);
    L2_SetL1Activated(line);
    L2_TxSavedMessageToL1(line);
}

// The network side keeps its lines active.
void deactivated(uint8_t line) {
    if (COM_IS_T_Interface(line)) {
        dispatch(first_link(line), L2_EVENT::kPersistentDeactivation);
        L2_ClearL1Activated(line);
        return;
    }
    if (L2_IsL1Activated(line)) {
        for (DataLink& link : links_of(line)) {
            if (link.state != LinkState::Tu) dispatch(link, L2_EVENT::kPersistentDeactivation);
        }
        L2_ClearL1Activated(line);
    }
    L2_SendPrimitiveToL1(line, L1Request::PH_AR);
}

enum class Source : uint8_t { kDriver, kLayer1Thread };

void serve_layer1_primitive(uint8_t line, L1Primitive primitive, Source source) {
    const bool from_driver = source == Source::kDriver;
    const char* tag = from_driver ? "" : "[task]";
    switch (primitive) {
        case L1Primitive::PH_AI:
            if (from_driver) {
                L2_Printf("chn=%d, PH-AI[PEB]\r\n", line);
            } else {
                L2_Printf("chn=%d, PH-AI[task]\r\n", line);
            }
            activated(line);
            break;
        case L1Primitive::PH_DI:
            L2_Printf("chn=%d, PH-DI%s\r\n", line, tag);
            if (from_driver) L2_InitPEBTxBuffer(line);
            deactivated(line);
            break;
        case L1Primitive::MPH_DI: L2_Printf("chn=%d, MPH-DI%s\r\n", line, tag); break;
        default: break;
    }
}

void serve_layer1(uint8_t line) {
    if (const auto code = read_report(line, abi::PEB_RD_L1_PRIMITIVE)) {
        serve_layer1_primitive(line, L1Primitive{*code}, Source::kDriver);
    }
    if (const auto primitive = BRI_Get4ByteFromHDLCQueue(L1TOL2Q[line])) {
        serve_layer1_primitive(line, L1Primitive{(*primitive)[1]}, Source::kLayer1Thread);
    }
}

// ---- Layer 3

void serve_layer3_request(const ISDN_MAILBOX& request) {
    const uint8_t line = request.line;
    if (line >= core::MAX_LINE_NUM) {
        L2_Printf("chn=%d, unacceptable port#\r\n", line);
    } else if (request.id < MailboxId::DL_ESTABLISH_REQUEST || request.id > MailboxId::L3_EXTENDED_PRIMITIVE) {
        L2_Printf("chn=%d, Unknown primitive from L3 (%02d)#\r\n", line, raw(request.id));
    } else if (request.id == MailboxId::L3_EXTENDED_PRIMITIVE) {
        L2_SendPrimitiveToL1(line, L1Request::L1_BUS_MODE_CLEAR);
    } else if (request.tei == kBroadcastTei) {
        L2_BroadcastInformationTransfer(line, request.bytes());
    } else if (DataLink* link = L2_GetMyCB(line, request.tei)) {
        dispatch(*link, {.event = L2_EVENT{raw(request.id)}, .information = request.bytes()});
    } else {
        L2_Printf("chn=%d, Received unknown TEI from L3(%d)\r\n", line, request.tei);
    }
}

void serve_layer3(uint8_t line) {
    ISDN_MAILBOX request;
    if (COM_DeleteQ(L3TOL2Q[line], request)) serve_layer3_request(request);
}

}  // namespace

void start_layer2() {
    init_management_entities();
    init_data_links();
    L2_InitIQUpSiqQueue();
    for (uint8_t line = 0; line < core::MAX_PORT_NUM; ++line) {
        L2_InitPEBTxBuffer(line);
        L2_ClearL1Activated(line);
    }
    L2_InitFixedTEI();
    for (uint8_t line = 0; line < core::MAX_PORT_NUM; ++line) {
        if (!COM_IS_T_Interface(line)) L2_SendPrimitiveToL1(line, L1Request::PH_AR);
    }
}

void layer2_pass() {
    if (core::g_bDownloading) return;
    for (uint8_t line = 0; line < core::MAX_LINE_NUM; ++line) {
        serve_management_event(line);
        L2_MdlProcessL2Primitive(line);
        receive_d_frame(line);
        L2_TimeoutManagement();
        serve_i_frame_signal();
        serve_layer1(line);
        serve_layer3(line);
        L2_ProcItselfPrimitive(line);
    }
}

void _lapd_2() {
    std::printf("_lapd start !\r\n");
    core::setthreadname("_lapd_2");
    start_layer2();
    for (;;) {
        layer2_pass();
        core::msleep(kPassMs);
    }
}

}  // namespace gw::isdn
