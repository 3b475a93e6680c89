#include "app/dspctl/mspcmds/caller_id.h"

#include "app/dspctl/api/call.h"

namespace gw::dspctl {
namespace {

Step await_end_of_burst(VcoreRequest&) {
    return listen({Function::kCallerIdComplete}, stDCTLConfig_g.response_timeout_seconds,
                  [](VcoreRequest& told) { return finish(told.status); });
}

}  // namespace

int DCTL_StartCallerId(uint32_t connection, std::string_view text, CallerIdMode mode, uint32_t country,
                       DctlRequest request) {
    const auto tables = DMGR_GetCountryDefaults(country);
    ApiCall call{"DCTL_StartCallerId", request};
    const BuiltCommand burst = VCORE_CNDOnOffGen(mode, text_bytes(text));
    call.require(!text.empty() && burst, DCTL_ERR_INVALID_PARAM, "Invalid Caller Id Message String \n");
    call.find_connection(connection, "DCTL_StartCallerId: Invalid connection id\n");
    call.require_up("DCTL_StartCallerId: Device is not up\n");
    call.require(tables.has_value(), DCTL_ERR_INVALID_PARAM, "Invalid Country Code \n");
    if (!call.ok()) return call.status();

    const MspCommand set_up = VCORE_CNDSetp(tables->caller_id, tables->tones[tables->caller_id.alerting_tone], mode);
    const Handler generate = [burst](VcoreRequest&) { return send(burst, await_end_of_burst); };
    return call.run([=](VcoreRequest&) { return send(set_up, generate); });
}

int DCTL_StopCallerId(uint32_t connection, DctlRequest request) {
    ApiCall call{"DCTL_StopCallerId", request};
    call.find_connection(connection, "DCTL_StopCallerId: Invalid connection id\n");
    call.require_up("DCTL_StopCallerId: Device is not up\n");
    return call.run([](VcoreRequest&) { return send(VCORE_CNDStop()); });
}

int DCTL_EnableCIDDetection(uint32_t connection, uint32_t country, bool enable, DctlRequest request) {
    const auto tables = DMGR_GetCountryDefaults(country);
    ApiCall call{"DCTL_EnableCIDDetection", request};
    call.find_connection(connection, "DCTL_EnableCIDDetection: Invalid connection id\n");
    call.require_up("DCTL_EnableCIDDetection: Device is not up\n");
    call.require(call.ok() && call.device().settings.spu_features == SpuFeatures::kEnabled,
                 DCTL_ERR_SPU_FEATURE_DISABLED, "DCTL_EnableCIDDetection: SPU Feature not Enabled\n");
    call.require(tables.has_value(), DCTL_ERR_INVALID_PARAM, "Invalid Country Code \n");
    if (!call.ok()) return call.status();

    // The detector takes its settings only while it is off.
    const Handler switch_on = [set_up = VCORE_CIDDetectionSetp(tables->caller_id)](VcoreRequest&) {
        return send(set_up, [](VcoreRequest&) { return send(VCORE_CNDDETCtrlSend(true)); });
    };
    return call.run([=](VcoreRequest&) { return send(VCORE_CNDDETCtrlSend(false), enable ? switch_on : Handler{}); });
}

}  // namespace gw::dspctl
