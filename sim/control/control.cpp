/*
 * Finds the handler for the first word of a line and calls it with the words after it. The mutex
 * guards the map alone.
 */
#include "sim/control/control.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

namespace gw::sim::control {
namespace {

std::mutex mutex;
std::map<std::string, Handler> handlers;

Handler handler_of(const std::string& model) {
    const std::lock_guard lock{mutex};
    const auto found = handlers.find(model);
    // Returns a copy, so the handler runs without the lock and may itself call add() or run().
    return found == handlers.end() ? Handler{} : found->second;
}

}  // namespace

void add(const std::string& model, Handler handler) {
    const std::lock_guard lock{mutex};
    // A second handler for the same name replaces the first.
    handlers[model] = std::move(handler);
}

std::optional<std::string> run(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream in{std::string{line}};
    for (std::string word; in >> word;) words.push_back(word);

    const Handler handler = words.empty() ? Handler{} : handler_of(words[0]);
    if (!handler) return std::nullopt;
    return handler(Words{words}.subspan(1));
}

std::optional<uint32_t> number(Words words, size_t index) {
    if (index >= words.size()) return std::nullopt;
    char* end = nullptr;
    const unsigned long value = std::strtoul(words[index].c_str(), &end, words[index].starts_with("0x") ? 16 : 10);
    // The whole word has to be a number: "0x1F" gives 31 and "010" gives 10, but "12a" is refused.
    if (*end != '\0') return std::nullopt;
    return static_cast<uint32_t>(value);
}

}  // namespace gw::sim::control
