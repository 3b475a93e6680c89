// The console's pages of the board's own LLDP values.
#pragma once

namespace gw::lldp {

void mnt_lldp_basic_management_show();
void mnt_lldp_optional_show();
void mnt_lldp_optional();  // the same page
void mnt_lldp_or_802_3_show();
void mnt_lldp_or_tia_med_show();

}  // namespace gw::lldp
