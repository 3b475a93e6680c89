#include "app/core/ethernet_driver.h"

namespace gw::core {
namespace {

using platform::DriverResult;

constexpr unsigned kPriorityShift = 13;
constexpr uint16_t kVlanIdMask = 0x0FFF;

int result_code(DriverResult result, int no_socket, int refused) {
    if (result == DriverResult::kDone) return 0;
    return result == DriverResult::kNoSocket ? no_socket : refused;
}

template <typename Request>
int vlan_request(Interface interface, Request request) {
    if (interface != Interface::kEth0 && interface != Interface::kWan0) return -1;
    return result_code(request(interface_name(interface)), -2, -3);
}

}  // namespace

int getvlantag(Interface interface, VlanTag& tag) {
    uint16_t word = 0;
    const int result = vlan_request(interface, [&](const char* name) { return platform::get_vlan_tag(name, word); });
    if (result == 0) tag = {static_cast<uint8_t>(word >> kPriorityShift), static_cast<uint16_t>(word & kVlanIdMask)};
    return result;
}

int setvlantag(Interface interface, uint8_t priority, uint16_t id) {
    const auto word = static_cast<uint16_t>(priority << kPriorityShift | (id & kVlanIdMask));
    return vlan_request(interface, [word](const char* name) { return platform::set_vlan_tag(name, word); });
}

int resetvlantag(Interface interface) { return vlan_request(interface, platform::reset_vlan_tag); }

int setthreadname(std::string_view name) { return result_code(platform::register_this_thread(name), -1, -2); }

int delthreadname(uintptr_t thread) { return result_code(platform::unregister_thread(thread), -1, -2); }

int setrevision(std::string_view text) { return result_code(platform::set_revision(text), -1, -2); }

int getthreadname(unsigned index, platform::ThreadName& entry) {
    return result_code(platform::get_thread_name(index, entry), -2, -3);
}

int getmemorymspnotused(platform::MemoryRegion& region) {
    return result_code(platform::get_msp_memory(platform::MspMemory::MSP_MEM_NOT_USED, region), -100, -1);
}

int getmemorymspsmi(platform::MemoryRegion& region) {
    return result_code(platform::get_msp_memory(platform::MspMemory::MSP_MEM_SMI, region), -100, -1);
}

}  // namespace gw::core
