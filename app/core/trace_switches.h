#pragma once

#include <atomic>

namespace gw::core {

extern std::atomic<bool> tr_bt_Flag;  // GWLNK messages, in and out
extern std::atomic<bool> tr_l1_Flag;
extern std::atomic<bool> tr_l2_Flag;
extern std::atomic<bool> tr_l3_Flag;

// Sets the four from the configuration.
void Mon_Init_TrFlag();

}  // namespace gw::core
