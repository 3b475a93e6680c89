/*
 * Turns the command line into options and applies them in steps that the caller places around
 * entering the board's root. Anything that cannot be applied ends the program through fail(),
 * except for the network commands, whose result is ignored.
 */
#include "sim/board/power_up.h"

#include <fcntl.h>

#include <bit>

#include "app/core/config_store.h"
#include "app/core/text.h"
#include "platform/boot_environment.h"
#include "sim/control/control.h"
#include "sim/host/board_link.h"
#include "sim/host/check.h"
#include "sim/host/process.h"

namespace gw::sim {
namespace {

// What the address client, which is not part of the firmware, gets for a board in DHCP mode.
constexpr platform::AddressSet kLease{ipv4(10, 10, 10, 200), ipv4(10, 10, 10, 1), ipv4(255, 255, 255, 0)};

constexpr char kNotByHand[] = "this program is started by gwsim";

}  // namespace

PowerUp parse_power_up(int argc, char** argv) {
    // The state directory, the console, the lines and the speed come first. A count of lines that
    // is no number becomes 4, and such a speed becomes 1.
    const std::vector<std::string> words{argv + 1, argv + argc};
    if (words.size() < 4) fail(kNotByHand);

    BoardOptions options{words[0], core::parse_number(words[2]).value_or(4), core::parse_number(words[3]).value_or(1)};
    // The step depends on the word at the old position: with "set K V model L" it goes from 4 to 7
    // and then to 9. A group that is cut short makes at() throw.
    for (size_t at = 4; at < words.size(); at += words[at] == "set" ? 3 : 2) {
        if (words[at] == "set") {
            options.config.emplace_back(words.at(at + 1), words.at(at + 2));
        } else {
            options.models.push_back(words.at(at + 1));
        }
    }
    return {options, words[1]};
}

void take_descriptors_of_world() {
    for (const int fd : {kWireNamespaceFd, kLinesFd, kControlFd, kPoweredFd}) {
        // This is also the test that the descriptor is open, since fcntl() fails on one that is
        // not. Close-on-exec matters for kPoweredFd: a copy in a child would keep it open after
        // main() has closed it.
        if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) fail(kNotByHand);
    }
}

void configure_eth0() {
    const int environment = platform::open_boot_environment();
    platform::AddressSet set;
    MacAddress mac{};
    if (platform::get_address_set(environment, set) != 0 || platform::get_mac(environment, mac) != 0) {
        fail("the boot environment cannot be read");
    }
    // The lease replaces the whole set, netmask and gateway included.
    if (set.address == 0) set = kLease;

    // Like a boot script, it goes on when the kernel refuses what someone has stored.
    std::ignore =
        run_shell(core::format("ip link set eth0 address %s; ip link set eth0 up; ip address add %s/%d brd + dev eth0; "
                               "ip route add default via %s",
                               core::mac_to_text(mac).c_str(), core::ipv4_inet_htoa(set.address).c_str(),
                               std::popcount(set.netmask), core::ipv4_inet_htoa(set.gateway).c_str()));
}

void store_keys(const BoardOptions& options) {
    // Without keys, an existing configuration stays as the last run left it.
    if (options.config.empty() && std::filesystem::exists("/home/config1")) return;
    core::ConfigParamInit();
    for (const auto& [key, value] : options.config) {
        if (core::ConfigSetParam(key, value) != core::ConfigStatus::kDone) fail("cannot store the key " + key);
    }
    // Written once, after the last key; a key that is refused ends the program before anything is
    // committed.
    if (core::ConfigCommit() != 0) fail("cannot write the configuration");
}

void tell_models(const BoardOptions& options) {
    for (const std::string& line : options.models) {
        if (!control::run(line)) fail("no model understands: " + line);
    }
}

}  // namespace gw::sim
