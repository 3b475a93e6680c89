#include "app/callctl/voice/user_data_trace.h"

#include <utility>

#include "app/callctl/log.h"
#include "app/callctl/voice/channel.h"
#include "app/callctl/voice/pass_through.h"

namespace gw::callctl {
namespace {

using enum Template;

PerPort<bool> g_udsetch;  // armed on the present connection

bool begin_arming(Port port) {
    if (!g_udtrace[port]) return false;
    g_udsetch[port] = true;
    Set_PassThru_Cmd(port, kVoicePathOff);
    Set_PassThru_Redirect(g_ud_dir);
    return true;
}

void redirect_both_sides(Port port) {
    Set_PassThru_Cmd(port, kTdmTraceOn);
    Set_PassThru_Cmd(port, kTdmTrace2On);
    log_trace("UD_TDM_REDIRECT_CSMENCAPS >>> \r\n");
    Set_PassThru_Cmd(port, kPacketTraceOn);
    Set_PassThru_Cmd(port, kPacketTrace2On);
    log_trace("UD_PACKET_REDIRECT_CSMENCAPS >>> \r\n");
}

void switch_trace_points(Port port, bool on) {
    for (const Template point : {kTracePoint0, kTracePoint1, kTracePoint2, kTracePoint3}) {
        DspCommand command = template_command(point);
        command.parameters[0] = on ? 1 : 0;
        Set_PassThru_Cmd(port, command);
    }
}

}  // namespace

PerPort<std::atomic<bool>> g_udtrace;
std::atomic<Redirect> g_ud_dir{Redirect::kRawEthernet};

void arm_trace(Port port) {
    if (!begin_arming(port)) return;
    Set_PassThru_Cmd(port, kDiagnosticReportOn);
    redirect_both_sides(port);
    switch_trace_points(port, true);
    Set_PassThru_Cmd(port, kVoicePathOn);
}

void arm_fax_trace(Port port) {
    if (!begin_arming(port)) return;
    redirect_both_sides(port);
    Set_PassThru_Cmd(port, kDiagnosticReportOn);
    log_trace("UD_DIAG_REPORTCMD_ENABLE >>> \r\n");
}

void disarm_trace(Port port) {
    if (!std::exchange(g_udsetch[port], false) && !g_udtrace[port]) return;
    Set_PassThru_Cmd(port, kTdmTraceOff);
    Set_PassThru_Cmd(port, kTdmTrace2Off);
    log_always("UD_TDM_REDIRECT >>> DISABLE\r\n");
    Set_PassThru_Cmd(port, kPacketTraceOff);
    Set_PassThru_Cmd(port, kPacketTrace2Off);
    log_always("UD_PACKET_REDIRECT >>> DISABLE\r\n");
    switch_trace_points(port, false);
    Set_PassThru_Cmd(port, kDiagnosticReportOff);
}

}  // namespace gw::callctl
