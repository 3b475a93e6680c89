// Text that waits in kernel memory until it is read.
#pragma once

#include <span>

#include "kmod/kernel/kernel.h"

namespace gw::proxy {

// It has no destructor, so that it can be static: its owner calls clear().
class TextQueue {
public:
    static constexpr size_t kPageSize = 4096;

    // A line is cut to fit a page, and never spans two. It is dropped when there is no memory.
    void append(const char* format, va_list arguments) GWK_PRINTF(2, 0);

    // Moves text of the oldest page to `out`, and gives its length.
    size_t take(std::span<char> out);

    // From the first line until take() has found nothing more.
    [[nodiscard]] bool in_use() const { return chain_ != nullptr; }

    void clear();

private:
    struct Page;
    struct Chain;

    Chain* chain_ = nullptr;
};

}  // namespace gw::proxy
