// The way in to the models of a running board: one line of text in, one text out.
//
//     gpio switch 1
//     flash fail-writes 1
//
// The first word names the model. gwsim's state directory has a socket, `control`, that takes such lines.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace gw::sim::control {

using Words = std::span<const std::string>;

// Gets the words behind the model's name, on any thread. None: it does not understand them.
using Handler = std::function<std::optional<std::string>(Words words)>;

void add(const std::string& model, Handler handler);

// None when no model understands the line.
[[nodiscard]] std::optional<std::string> run(std::string_view line);

// The word at `index` as a number, decimal or with 0x.
[[nodiscard]] std::optional<uint32_t> number(Words words, size_t index);

}  // namespace gw::sim::control
