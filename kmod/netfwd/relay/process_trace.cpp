#include "kmod/netfwd/relay/process_trace.h"

#include <optional>

#include "common/abi/netfwd_trace.h"
#include "kmod/kernel/scoped.h"

namespace gw::relay {
namespace {

constexpr size_t kLongestText = 16384;
constexpr uintptr_t kPageSize = 4096;
constexpr unsigned kWordsPerLine = 8;
constexpr int kNoMemory = -12;

// From r15 down to r0.
constexpr const char* kRegisterNames[GWK_REGISTER_COUNT] = {"PC", "LR", "SP", "IP", "FP", "R10", "R9", "R8",
                                                            "R7", "R6", "R5", "R4", "R3", "R2",  "R1", "R0"};

// The ARM procedure call standard's frame, as distances below the frame pointer.
constexpr uintptr_t kSavedLr = 4;
constexpr uintptr_t kSavedFp = 12;

// "stmfd sp!" of registers below r10: where a function sets up its frame with this, it begins one instruction earlier.
constexpr bool is_push_to_stack(uint32_t instruction) { return instruction >> 10 == 0x3A4B40; }

struct Text {
    std::span<char> buffer;
    size_t length = 0;

    [[nodiscard]] bool full() const { return length + 1 >= buffer.size(); }
};

GWK_PRINTF(2, 3) void u_printk(Text& text, const char* format, ...) {
    if (text.full()) return;
    va_list arguments;
    va_start(arguments, format);
    text.length += gwk_vsnprintf(&text.buffer[text.length], text.buffer.size() - text.length, format, arguments);
    va_end(arguments);
}

std::optional<uint32_t> peek(uintptr_t address) {
    uint32_t word = 0;
    if (!gwk_peek_user(address, &word)) return std::nullopt;
    return word;
}

void dump_registers(Text& text, const gwk_task_state& task) {
    const auto value = [&task](size_t position) -> unsigned long { return task.registers[GWK_REGISTER_PC - position]; };
    for (size_t i = 0; i < GWK_REGISTER_COUNT; i += 2) {
        u_printk(text, "%s:%08lx       %s:%08lx\n\r", kRegisterNames[i], value(i), kRegisterNames[i + 1], value(i + 1));
    }
}

// To the end of the page.
void dump_stack(Text& text, uintptr_t stack_pointer) {
    if (stack_pointer == 0) {
        u_printk(text, " no stack dump\n\r\n\r");
        return;
    }
    unsigned count = 0;
    for (uintptr_t at = stack_pointer; at / kPageSize == stack_pointer / kPageSize; at += sizeof(uint32_t)) {
        const auto word = peek(at);
        if (!word) break;
        u_printk(text, "%08x %s", *word, ++count % kWordsPerLine == 0 ? "\n\r" : "");
    }
    if (count % kWordsPerLine != 0) u_printk(text, "\n\r");
}

// The chain must climb the stack, so the walk always ends.
void u_backtrace(Text& text, uintptr_t frame) {
    while (frame != 0 && !text.full()) {
        const auto saved_pc = peek(frame);
        const auto return_address = peek(frame - kSavedLr);
        if (!saved_pc || !return_address) return;

        const uint32_t setup = *saved_pc - gwk_stored_pc_offset();
        const auto instruction = peek(setup);
        if (!instruction) return;
        u_printk(text, "[<%08x>] from [<%08x>]\n\r", is_push_to_stack(*instruction) ? setup - 4 : setup,
                 *return_address);

        const auto caller = peek(frame - kSavedFp);
        if (!caller || *caller <= frame) return;
        frame = *caller;
    }
}

}  // namespace

size_t describe_task(const gwk_task_state& task, std::span<char> buffer) {
    Text text{buffer};
    u_printk(text, "comm:%s\n\r", task.name);
    dump_registers(text, task);
    u_printk(text, "SP-dump Start:\n\r");
    dump_stack(text, task.registers[GWK_REGISTER_SP]);
    u_printk(text, "SP-dump End:\n\r");
    u_printk(text, "Back-trace Start:\n\r");
    u_backtrace(text, task.registers[GWK_REGISTER_FP]);
    u_printk(text, "Back-trace End:\n\r");
    return text.length;
}

int if_proc_trace(uintptr_t record) {
    auto header = kernel::read_user<abi::ProcTraceHeader>(record);
    gwk_task_state task{};
    if (!gwk_task_snapshot(header.pid, &task)) return abi::kProcTraceNoTask;
    if (header.size < abi::kProcTraceMinimumText) return abi::kProcTraceTextTooSmall;

    const size_t size = header.size < kLongestText ? header.size : kLongestText;
    auto* const text = static_cast<char*>(gwk_alloc(size));
    if (text == nullptr) return kNoMemory;

    header.size = static_cast<uint32_t>(describe_task(task, {text, size}));
    kernel::write_user(record, header);
    gwk_copy_to_user(record + sizeof header, text, header.size);
    gwk_free(text);
    return 0;
}

}  // namespace gw::relay
