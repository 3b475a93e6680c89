// Between a message and the CSME socket's buffers, which hold one command each.
#pragma once

#include <optional>
#include <vector>

#include "app/dspctl/message.h"
#include "platform/csme.h"

namespace gw::dspctl {

// Fills a buffer for each command and returns their number; 0 when the message has none, or more than fit.
[[nodiscard]] size_t to_records(const GtlMsg& message, std::span<platform::CsmeCmdRecord> records);

// Whether received records are the boot loader's, which has no Length and does not use the host layout.
[[nodiscard]] bool from_boot_loader(const platform::CsmeCmdRecord& first);

// The body that received records make up; nothing when a Length or a word count cannot be true.
[[nodiscard]] std::optional<std::vector<uint8_t>> to_body(std::span<const platform::CsmeCmdRecord> records,
                                                          bool host_layout);

}  // namespace gw::dspctl
