/*
 * Tells the host about changes below the state directory by comparing listings of modification
 * times. A detached thread sends the files that are new or changed since its last pass, then the
 * names that have gone, and sleeps for 250 ms. The first listing is made on the caller's thread,
 * and what it holds counts as known and is not sent. power_down() leaves a status, and the thread
 * ends the process with it.
 */
#include <atomic>
#include <cstdio>
#include <map>
#include <thread>

#include "app/core/files.h"
#include "sim/qemu/guest/guest.h"

namespace gw::sim {
namespace {

namespace fs = std::filesystem;

using Listing = std::map<std::string, fs::file_time_type>;

// No status given to power_down() may have this value, or the thread would run on.
constexpr int kRunning = -1;
std::atomic<int> final_status{kRunning};

Listing list_files(const fs::path& state) {
    Listing files;
    std::error_code vanished;
    for (fs::recursive_directory_iterator at{state, vanished}; at != fs::end(at); at.increment(vanished)) {
        if (!fs::is_regular_file(at->symlink_status(vanished))) continue;
        files[at->path().lexically_relative(state)] = at->last_write_time(vanished);
    }
    return files;
}

[[noreturn]] void mirror(const fs::path& state, Tunnel& tunnel, Listing known) {
    for (;;) {
        // Read before the listing, so that a status seen here is older than the pass and files
        // written before power_down() are in it. Read after the sends, it could end the process
        // with the last changes unsent.
        const int status = final_status;
        Listing now = list_files(state);
        for (const auto& [name, changed] : now) {
            // Taking each name out leaves in the old listing just the files that have gone.
            const auto old = known.extract(name);
            if (old && old.mapped() == changed) continue;
            const std::string message = name + '\0' + core::read_file(state / name).value_or("");
            tunnel.send(Tunnel::Kind::kFile, text_bytes(message));
        }
        for (const auto& gone : known) tunnel.send(Tunnel::Kind::kFileRemoved, text_bytes(gone.first));
        known = std::move(now);

        std::this_thread::sleep_for(std::chrono::milliseconds{250});
        if (status != kRunning) std::_Exit(status);
    }
}

}  // namespace

void start_file_mirror(const fs::path& state, Tunnel& tunnel) {
    std::thread{mirror, state, std::ref(tunnel), list_files(state)}.detach();
}

void power_down(int status) {
    // The thread ends the process with std::_Exit(), which need not flush stdio.
    std::fflush(stdout);
    final_status = status;
}

}  // namespace gw::sim
