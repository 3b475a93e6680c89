#include "app/core/settings.h"

#include <cstdio>
#include <map>

#include "app/core/files.h"
#include "app/core/guarded.h"
#include "app/core/text.h"

namespace gw::core {
namespace {

constexpr char kPath[] = "/etc/gateway.conf";

using Settings = std::map<std::string, std::string, std::less<>>;
Guarded<Settings> settings;

}  // namespace

void load_settings() {
    const auto file = read_file(kPath);
    if (!file) std::printf("%s cannot be read\r\n", kPath);

    Settings loaded;
    for (std::string_view rest = file ? *file : std::string_view{}; !rest.empty();) {
        std::string_view line = take_line(rest);
        line = line.substr(0, line.find_first_of("\r\n"));
        const size_t equals = line.find('=');
        if (line.starts_with('#') || equals == std::string_view::npos) continue;
        loaded.insert_or_assign(std::string{line.substr(0, equals)}, line.substr(equals + 1));
    }
    settings.store(std::move(loaded));
}

std::optional<std::string> setting(std::string_view name) {
    std::string value = settings.update([name](const Settings& all) {
        const auto found = all.find(name);
        return found == all.end() ? std::string{} : found->second;
    });
    if (!value.empty()) return value;

    std::printf("%s lacks the setting %.*s\r\n", kPath, static_cast<int>(name.size()), name.data());
    return std::nullopt;
}

}  // namespace gw::core
