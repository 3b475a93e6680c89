#include "kmod/netfwd/proxy/diagnostics/text_queue.h"

#include <array>

#include "kmod/netfwd/relay/list.h"

namespace gw::proxy {

struct TextQueue::Page {
    Page* next = nullptr;
    size_t read = 0;
    size_t written = 0;
    std::array<char, kPageSize> text{};
};

struct TextQueue::Chain {
    relay::List<Page> pages;
    std::array<char, kPageSize> line{};  // too large for a kernel's stack
};

void TextQueue::append(const char* format, va_list arguments) {
    if (chain_ == nullptr) chain_ = kernel::create<Chain>();
    if (chain_ == nullptr) return;
    const size_t length = gwk_vsnprintf(chain_->line.data(), chain_->line.size(), format, arguments);
    if (length == 0) return;

    Page* page = chain_->pages.back();
    if (page == nullptr || length > kPageSize - page->written) {
        page = kernel::create<Page>();
        if (page == nullptr) return;
        chain_->pages.append(page);
    }
    __builtin_memcpy(&page->text[page->written], chain_->line.data(), length);
    page->written += length;
}

size_t TextQueue::take(std::span<char> out) {
    Page* const page = chain_ == nullptr ? nullptr : chain_->pages.front();
    if (page == nullptr) {
        clear();
        return 0;
    }
    const size_t unread = page->written - page->read;
    const size_t length = out.size() < unread ? out.size() : unread;
    __builtin_memcpy(out.data(), &page->text[page->read], length);
    page->read += length;
    if (length == unread) chain_->pages.erase(page);
    return length;
}

void TextQueue::clear() {
    if (chain_ == nullptr) return;
    chain_->pages.clear();
    kernel::destroy(chain_);
    chain_ = nullptr;
}

}  // namespace gw::proxy
