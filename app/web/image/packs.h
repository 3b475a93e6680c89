// Packs of files: the web pages inside an image, and the voice prompts. A failure ends the unpacking; the files before
// it stay.
#pragma once

#include <cstdint>
#include <string>

namespace gw::web {

// Into /home/http.
[[nodiscard]] bool _HttpCommonHtmlProcess(const std::string& pack_path);

// Into /nand1/ppt/NUMBER, which must exist. Deletes the pack.
[[nodiscard]] bool PMFPromptProcess(uint32_t prompt_number, const std::string& pack_path);

}  // namespace gw::web
