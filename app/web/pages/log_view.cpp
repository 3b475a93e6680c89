#include "app/web/pages/log_view.h"

#include <fcntl.h>

#include <cerrno>

#include "app/core/console/print.h"
#include "app/core/fault_log.h"
#include "app/core/files.h"
#include "app/core/text.h"
#include "app/web/paths.h"

namespace gw::web {
namespace {

using core::mt_printf;
using platform::Descriptor;

constexpr char kGeneratedPage[] = "/home/http/logview.tmp";
constexpr size_t kLongestTemplate = 2048;
constexpr size_t kLongestRawLine = 255;

std::optional<std::string> _HttpLoadFile(std::string_view name) {
    const std::string path = join_path(kPageDirectory, name);
    auto text = core::read_file(path);
    const bool fits = text && text->size() <= kLongestTemplate;
    mt_printf("wad file %s = [%s]\r\n",
              fits   ? "read success"
              : text ? "size too big error"
                     : "open error",
              path.c_str());
    return fits ? text : std::nullopt;
}

// The template is no print format: any other "%" stays as it is.
std::string fill_template(std::string_view text, size_t record_count, const LogOptions& options) {
    const auto box = [](bool checked) {
        return std::pair<std::string_view, std::string>{"%s", checked ? "checked" : ""};
    };
    const std::array<std::pair<std::string_view, std::string>, 4> conversions{{{"%d", std::to_string(record_count)},
                                                                               box(options.raw_file),
                                                                               box(options.newest_only),
                                                                               box(options.stack_dumps)}};

    std::string page;
    for (size_t next = 0; !text.empty();) {
        size_t used = 2;
        if (text.starts_with("%%")) {
            page += '%';
        } else if (next < conversions.size() && text.starts_with(conversions[next].first)) {
            page += conversions[next++].second;
        } else {
            page += text.front();
            used = 1;
        }
        text.remove_prefix(used);
    }
    return page;
}

std::vector<std::string> read_records(bool with_dumps) {
    return core::getfaultlog(with_dumps).value_or(std::vector<std::string>{});
}

// The log's lines end in LF CR, which puts the CR at the front of the next.
void list_record(std::string& html, size_t number, std::string_view record) {
    html += core::format("index(%zu)<BR>", number) + std::string(60, '*') + "<BR>";
    while (!record.empty()) {
        const std::string_view line = core::take_line(record);
        const size_t start = line.find_first_not_of('\r');
        if (start != std::string_view::npos) html.append(line.substr(start)).append("<BR>");
    }
}

std::string list_raw_file() {
    const auto file = core::read_file(core::kFaultLogPath);
    if (!file) return "No S/W fault log<BR>";

    std::string html;
    for (std::string_view rest = *file; !rest.empty();) {
        std::string_view window = rest.substr(0, kLongestRawLine);
        const std::string_view line = core::take_line(window);
        html.append(line).append("<BR>");
        rest.remove_prefix(line.size());
    }
    return html;
}

// A new file each time, since an older page may still be on its way to another client, which has its own descriptor
// of it.
Descriptor open_new_page() {
    if (Descriptor older{::open(kGeneratedPage, O_RDONLY | O_CLOEXEC)}) {
        mt_printf("close file[%d]\r\n", older.get());
        older.reset();
        mt_printf("remove file[%d]\r\n", ::unlink(kGeneratedPage));
    }
    Descriptor file{::open(kGeneratedPage, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
    mt_printf("merge file open[%d]\r\n", file.get());
    return file;
}

bool write_text(const Descriptor& file, std::string_view text) { return core::write_all(file.get(), text_bytes(text)); }

std::string list_records(const LogOptions& options) {
    const std::vector<std::string> records = read_records(options.stack_dumps);
    std::string html;
    for (size_t i = 0; i < records.size(); ++i) {
        if (!options.newest_only || i + 1 == records.size()) list_record(html, i + 1, records[i]);
    }
    return html;
}

}  // namespace

bool Http_Reset_Log(const LogOptions& options, int fd) {
    const unsigned bits =
        (options.stack_dumps ? 1U : 0U) | (options.newest_only ? 2U : 0U) | (options.raw_file ? 4U : 0U);
    mt_printf("Http_Reset_Log = [fd=%d, opt=%x]\r\n", fd, bits);
    const std::string html = options.raw_file ? list_raw_file() : list_records(options);
    return core::write_all(fd, text_bytes(html));
}

Descriptor make_log_page(const std::optional<LogOptions>& listing) {
    Descriptor page = open_new_page();
    const auto head = _HttpLoadFile(kLogPage);
    if (!page || !head) return {};

    const bool written =
        write_text(page, fill_template(*head, read_records(false).size(), listing.value_or(LogOptions{}))) &&
        (!listing || Http_Reset_Log(*listing, page.get())) && write_text(page, "</FORM></FONT></BODY></HTML>");
    return written ? std::move(page) : Descriptor{};
}

PostResult LogView(HttpPostVars& form) {
    LogOptions options;
    for (size_t i = 1; i < form.fields.size(); ++i) {
        const std::string& name = form.fields[i].name;
        if (name == "STACK_OPT") options.stack_dumps = true;
        if (name == "LAST_OPT") options.newest_only = true;
        if (name == "FILEDUMP_OPT") options.raw_file = true;
        if (name == "LOG_CLEAR") core::clear_fault_log();
    }

    form.response_file = make_log_page(options);
    if (form.response_file) return PostResult::kSendFile;

    mt_printf("reset log html file Read fail \r\n");
    form.redirect_page = kLogPage;
    return PostResult::kNothing;
}

}  // namespace gw::web
