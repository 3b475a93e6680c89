#include "app/core/trace_switches.h"

#include "app/core/config_store.h"

namespace gw::core {

std::atomic<bool> tr_bt_Flag;
std::atomic<bool> tr_l1_Flag;
std::atomic<bool> tr_l2_Flag;
std::atomic<bool> tr_l3_Flag;

void Mon_Init_TrFlag() {
    tr_bt_Flag = config_equals("BTENABLE", "YES");
    tr_l1_Flag = config_equals("L1ENABLE", "YES");
    tr_l2_Flag = config_equals("L2ENABLE", "YES");
    tr_l3_Flag = config_equals("L3ENABLE", "YES");
}

}  // namespace gw::core
