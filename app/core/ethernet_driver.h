// The Ethernet driver's private services: the VLAN tag, the thread-name registry and the DSP's memory regions.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/core/net/interface.h"
#include "platform/ethernet_driver.h"

namespace gw::core {

struct VlanTag {
    uint8_t priority = 0;
    uint16_t id = 0;
};

// 0; -1 bad interface; -2 no socket; -3 refused, which for the first means that the port is untagged.
[[nodiscard]] int getvlantag(Interface interface, VlanTag& tag);
[[nodiscard]] int setvlantag(Interface interface, uint8_t priority, uint16_t id);
[[nodiscard]] int resetvlantag(Interface interface);

// 0; -1 no socket; -2 refused. Only the console's thread list depends on them.
int setthreadname(std::string_view name);
int delthreadname(uintptr_t thread = 0);
int setrevision(std::string_view text);

// The index-th entry, from 0: 0; -2 no socket; -3 no such entry.
[[nodiscard]] int getthreadname(unsigned index, platform::ThreadName& entry);

// 0; -100 no socket; -1 refused.
[[nodiscard]] int getmemorymspnotused(platform::MemoryRegion& region);
[[nodiscard]] int getmemorymspsmi(platform::MemoryRegion& region);

}  // namespace gw::core
