// The commands that change and read the relay's tables. Each gives 0 or its own negative code, and a command that
// fails changes nothing.
#pragma once

#include "common/abi/netfwd.h"

namespace gw::relay {

// These get their record from the control device, which holds the packet lock for them.
[[nodiscard]] int add_relay(const abi::relay_add_req& request);
[[nodiscard]] int delete_relay(const int32_t& descriptor);
[[nodiscard]] int join_group(const abi::relay_mc_add_req& request);
[[nodiscard]] int leave_group(const abi::relay_mc_del_req& request);
[[nodiscard]] int add_node(const abi::relay_node_req& request);
[[nodiscard]] int delete_node(const abi::relay_node_del_req& request);
[[nodiscard]] int set_relay(const abi::relay_set_req& request);
[[nodiscard]] int free_relay(const abi::relay_target_req& request);
[[nodiscard]] int set_ssrc(const abi::relay_ssrc_req& request);
[[nodiscard]] int change_discard_list(const abi::relay_dssrc_req& request);
[[nodiscard]] int set_source_lock(const abi::relay_lock_req& request);

[[nodiscard]] int find_relay(const abi::relay_target_req& request);
[[nodiscard]] int get_relay(abi::relay_get_req& record);
[[nodiscard]] int get_nat_count(uint32_t& count);
[[nodiscard]] int get_remote(abi::relay_nat_info& record);
[[nodiscard]] int get_port_statistics(abi::relay_stat_port_req& record);
[[nodiscard]] int get_statistics(abi::relay_stat_req& record);

// These have records of any length: they get the caller's address, and take the lock themselves.
[[nodiscard]] int set_port_map(uintptr_t record);
[[nodiscard]] int get_nat_info(uintptr_t record);
[[nodiscard]] int get_rtp_trace(uintptr_t record);

}  // namespace gw::relay
