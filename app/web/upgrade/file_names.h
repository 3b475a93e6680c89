// The names under which images are taken and stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gw::web {

// Any two characters, the board's image code, then anything.
[[nodiscard]] std::string image_mask();

// In the mask "?" is any character and "*" any rest. Letter case does not count, nor does what follows the mask's end.
[[nodiscard]] bool _HttpFileNameCompare(std::string_view name, std::string_view mask);

// The first file of the directory that matches.
[[nodiscard]] std::optional<std::string> _HttpFileFind(const std::string& directory, std::string_view mask);

// Deletes the files in /home that match.
void _HttpMaskFileDelete(std::string_view mask);

// A client's file name without its drive, directories and quotes; none unless that has an extension.
[[nodiscard]] std::optional<std::string> _HttpGetFileName(std::string_view client_name);

}  // namespace gw::web
