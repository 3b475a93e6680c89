/*
 * Builds the file tree that a board process lives in and then confines the process to it. Host
 * folders, device nodes and the console are bind-mounted below the new root first, because after
 * chroot() their host paths can no longer be named.
 */
#include "sim/board/file_system.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>

#include <fstream>

#include "sim/host/namespaces.h"

namespace gw::sim {
namespace {

namespace fs = std::filesystem;

// A bind mount needs a target of the same kind as its source: a folder gets a folder, anything
// else an empty file.
void bind_mount(const fs::path& from, const fs::path& to) {
    if (fs::is_directory(from)) {
        fs::create_directories(to);
    } else {
        std::ofstream{to};  // NOLINT(bugprone-unused-raii): makes the file
    }
    check(mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr), "mounting " + to.string());
}

void lend_programs(const fs::path& root) {
    for (const fs::path folder : {"/usr", "/bin", "/sbin", "/lib", "/lib64"}) {
        const fs::path place = root / folder.relative_path();
        if (fs::is_symlink(folder)) {
            // copy_symlink() fails on an existing name, so a link that is already in the root
            // stays.
            if (!fs::is_symlink(place)) fs::copy_symlink(folder, place);
        } else if (fs::exists(folder)) {
            bind_mount(folder, place);
            // The bind mount itself cannot make its target read-only, so a second call does.
            // AT_RECURSIVE covers the submounts that MS_REC brought along.
            mount_attr read_only{MOUNT_ATTR_RDONLY};
            check(mount_setattr(AT_FDCWD, place.c_str(), AT_RECURSIVE, &read_only, sizeof read_only),
                  "making " + place.string() + " read-only");
        }
    }
}

}  // namespace

void enter_root(const fs::path& root, const fs::path& console, std::vector<std::string> devices) {
    check(unshare(CLONE_NEWNS | CLONE_NEWIPC), "making the board's namespaces");

    // Kernels before 6.9 refuse this to an ordinary user; the queues then keep their default size.
    write_setting("/proc/sys/kernel/msgmnb", "1048576");

    lend_programs(root);
    bind_mount("/proc", root / "proc");
    for (const char* folder : {"dev", "tmp", "var/run"}) fs::create_directories(root / folder);
    devices.insert(devices.end(), {"null", "zero", "urandom"});
    for (const std::string& node : devices) {
        if (const fs::path source = "/dev/" + node; fs::exists(source)) bind_mount(source, root / "dev" / node);
    }
    bind_mount(console, root / "dev/ttyS0");

    check(chroot(root.c_str()), "chroot");
    // chroot() leaves the working directory where it was, and relative paths would still lead
    // outside the root.
    check(chdir("/"), "chdir");
    setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
    setenv("TZ", "UTC", 1);
}

}  // namespace gw::sim
