// Results of the DSP control stack. Besides these, a request that the DSP refuses gives its negated status word.
#pragma once

namespace gw::dspctl {

// The API and the request engine.
inline constexpr int DCTL_ERR_INVALID_DEVICE_ID = -68001;
inline constexpr int DCTL_ERR_INVALID_CONNID = -68002;
inline constexpr int DCTL_ERR_NO_MEMORY = -68003;
inline constexpr int DCTL_ERR_INVALID_PARAM = -68004;
inline constexpr int DCTL_ERR_NULL_POINTER = -68005;
inline constexpr int DCTL_ERR_TIMEOUT = -68006;
inline constexpr int DCTL_ERR_UNSUPPORTED = -68007;
inline constexpr int DCTL_ERR_DEVICE_EXISTS = -68008;
inline constexpr int DCTL_ERR_REGISTRY_INIT = -68009;
inline constexpr int DCTL_ERR_INVALID_IMAGE = -68010;
inline constexpr int DCTL_ERR_ALREADY_INITIALIZED = -68011;  // also: a device's interface cannot do what is asked
inline constexpr int DCTL_ERR_REQUEST_PENDING = -68012;      // no failure: the result follows through the callback
inline constexpr int DCTL_ERR_UNEXPECTED_RESPONSE = -68013;
inline constexpr int DCTL_ERR_INVALID_OPERATION = -68014;
inline constexpr int DCTL_ERR_NOT_INITIALIZED = -68015;
inline constexpr int DCTL_ERR_DEVICE_STATE = -68016;
inline constexpr int DCTL_ERR_DEVICE_NOT_UP = -68017;
inline constexpr int DCTL_ERR_DEVICE_IP_NOT_SET = -68018;
inline constexpr int DCTL_ERR_SRC_UDP_MISSING = -68019;
inline constexpr int DCTL_ERR_DEST_IP_UDP_MISSING = -68020;
inline constexpr int DCTL_ERR_IP_HEADER_NOT_SET = -68022;
inline constexpr int DCTL_ERR_INVALID_CONF_ID = -68023;
inline constexpr int DCTL_ERR_DUMP_DEVICE_STATE = -68024;
inline constexpr int DCTL_ERR_DUMP_MEMORY_INDEX = -68025;
inline constexpr int DCTL_ERR_DUMP_OFFSET = -68026;
inline constexpr int DCTL_ERR_CONN_DESTROYING = -68027;
inline constexpr int DCTL_ERR_SPU_FEATURE_DISABLED = -68029;
inline constexpr int DCTL_ERR_NO_RECORDING = -68032;
inline constexpr int DCTL_ERR_NO_PLAYING = -68033;
inline constexpr int DCTL_ERR_MASS_ASSIGN_FAILED = -68034;
inline constexpr int DCTL_ERR_BOOT_READY = -68035;
inline constexpr int DCTL_ERR_SUPERVISOR_READY = -68036;
inline constexpr int DCTL_ERR_T38_SWITCH_NOT_ALLOWED = -68037;
inline constexpr int DCTL_ERR_CHECKSUM = -68038;
inline constexpr int DCTL_ERR_MASS_ASSIGN_STATE = -68039;
inline constexpr int DCTL_ERR_NOT_CSME = -68040;
inline constexpr int DCTL_ERR_POS_BOOT = -68041;
inline constexpr int DCTL_ERR_DEVICE_ALREADY_OPEN = -68042;

// The DSP named a channel or conference that is out of range or in use.
inline constexpr int kErrorBadDspId = -1;

// The interface layer.
inline constexpr int GTL_ERR_NO_DEVICE = -66001;
inline constexpr int GTL_ERR_NO_MEMORY = -66003;
inline constexpr int GTL_ERR_NULL_POINTER = -66005;
inline constexpr int GTL_ERR_WRITE = -66008;
inline constexpr int GTL_ERR_ALREADY_INITIALIZED = -66009;
inline constexpr int GTL_ERR_ALREADY_OPEN = -66011;
inline constexpr int GTL_ERR_NOT_OPEN = -66012;
inline constexpr int GTL_ERR_NOT_INITIALIZED = -66014;
inline constexpr int GTL_ERR_INVALID_ITF_TYPE = -66016;
inline constexpr int GTL_ERR_NO_DEVICE_CONFIG = -66017;

// The Ethernet transport.
inline constexpr int TETH_ERR_START_FAILED = -69001;
inline constexpr int TETH_ERR_CLOSE_FAILED = -69002;
inline constexpr int TETH_ERR_ALREADY_STARTED = -69003;
inline constexpr int TETH_ERR_NOT_STARTED = -69004;
inline constexpr int TETH_ERR_NULL_POINTER = -69005;
inline constexpr int TETH_ERR_ADD_TARGET = -69006;
inline constexpr int TETH_ERR_TARGET = -69007;
inline constexpr int TETH_ERR_NO_MEMORY = -69008;
inline constexpr int TETH_ERR_UNKNOWN_MAC = -69009;

// Done, or on its way.
[[nodiscard]] constexpr bool accepted(int status) { return status == 0 || status == DCTL_ERR_REQUEST_PENDING; }

}  // namespace gw::dspctl
