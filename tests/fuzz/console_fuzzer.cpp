// All that reads bytes for the maintenance console. The first byte chooses the reader; the commands do nothing.
#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "app/core/config_store.h"
#include "app/core/text.h"
#include "app/maint/cabinet/status.h"
#include "app/maint/commands/capture_report.h"
#include "app/maint/commands/ip_dialog.h"
#include "app/maint/input/line_reader.h"
#include "app/maint/lines/line_thread.h"
#include "sim/clock/clock.h"
#include "tests/fuzz/finding.h"
#include "tests/support/typist.h"

namespace gw::maint {
namespace {
using test::require;

void check_bounds(const ParArgs& args) { require(args.line.size() <= kMaxLine && args.argc() <= kMaxWords); }

void read_passwords(test::Typist& typist, std::string_view keys) {
    const std::atomic<bool> stop{false};
    typist.hold(keys);
    // A reading that ends in any way but kClosed still has its bounds checked, and the loop goes
    // on to the next.
    for (ParArgs args; lm_GetArguments(test::Typist::kLine, stop, args) != ReadResult::kClosed;) check_bounds(args);
}

// Without "S", which would save and restart.
void read_lines(test::Typist& typist, std::string keys) {
    constexpr T_MAINT_CMD kTable[] = {{"help", check_bounds, ""},
                                      {"helm", check_bounds, ""},
                                      {"nr", [](const ParArgs&) { uart_ConfigureSetting(); }, ""}};
    // Both cases go, wherever they stand, so a typed "Gus" reaches the reader as "Gu".
    std::erase_if(keys, [](char key) { return bt_tolower(key) == 's'; });
    typist.type(keys);

    CommandLine context{"> ", kTable};
    for (ParArgs args; PAR_GetArguments(context, 0, args) != ReadResult::kTimeout;) {
        check_bounds(args);
        // While the dialog is active it gets the whole line, and the command table is not
        // consulted.
        if (dialog_is_active()) {
            uart_IPCFG_ProcessCharacters(args);
        } else if (const auto unknown = run_command(context, args.line)) {
            // A line handed back as unknown must hold at least one word. The number at its start
            // then serves as a history index, so the input also picks which entry is recalled.
            require(unknown->argc() != 0);
            std::ignore = context.history.hist_get(leading_number(args[0]));
        }
    }
    context.history.hist_print();
    // The dialog's state is not part of this function's locals, so an input that stops in the
    // middle of a dialog must not leave it open for the next one.
    uart_IPCFG_Initialize();
}

void read_cabinet(Bytes bytes) {
    StatusFrame frame;
    // Kept across frames, so a later frame updates what the earlier ones stored.
    std::string store;
    for (const uint8_t byte : bytes) {
        if (frame.take(byte) == StatusFrame::Outcome::kComplete)
            require(mnt_UpdatePsuMonDb(store, frame.text()) <= 100);
    }
}

void decode_capture(ByteReader input) {
    const auto kind = static_cast<PayloadKind>(input.u8() % 4);
    // The text around the bytes is fixed and well formed, so a refusal by capture_report is a
    // finding whatever the packet holds.
    std::string text = core::format("ip=1 port=2 dest rx no dev_len= %d time= 1l 2l\n\rpacket:", input.u8());
    text += core::ConvertBufToHex(input.rest());
    require(capture_report(text, kind).has_value());
}

}  // namespace
}  // namespace gw::maint

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gw;
    // Runs on the first input alone; the clock is frozen and the configuration set up before the
    // typist exists.
    static test::Typist typist = [] {
        sim::clock::freeze();
        core::ConfigParamInit();
        return test::Typist{};
    }();

    ByteReader input{{data, size}};
    switch (input.u8() % 4) {
        case 0: maint::read_passwords(typist, core::as_text(input.rest())); break;
        case 1: maint::read_lines(typist, std::string{core::as_text(input.rest())}); break;
        case 2: maint::read_cabinet(input.rest()); break;
        default: maint::decode_capture(input); break;
    }
    return 0;
}
