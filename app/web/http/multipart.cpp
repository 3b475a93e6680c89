#include "app/web/http/multipart.h"

#include "app/core/console/print.h"
#include "app/web/scanning.h"

namespace gw::web {
namespace {

using core::mt_printf;
using Stage = HttpMultipartInfo::Stage;

constexpr size_t kLongestBoundary = 77;
constexpr size_t kPieceSize = 1024;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr std::string_view kPromptField = "PMFPT_UPLOAD";

// What stays in a full buffer holds any delimiter that the buffer's end has cut.
static_assert(HttpMultipartInfo::kBufferSize - kPieceSize > kLongestBoundary + 4);

struct Part {
    FormField field;  // the value of a file is its name
    bool is_file = false;
    size_t length = 0;  // of the header, and for a field its value too
};

std::string parameter_value(std::string_view text) {
    if (text.starts_with('"')) return std::string{up_to(up_to(text.substr(1), '"'), '\0')};
    return std::string{up_to(text.substr(0, text.find_first_of("; \t\r\n")), '\0')};
}

// `text` begins behind a delimiter. None while the part's header, or a field's value, is not whole.
std::optional<Part> parse_part(std::string_view text, int socket) {
    const size_t header_length = text.find(kHeaderEnd);
    const auto disposition = text_behind(text.substr(0, header_length), "Content-Disposition: form-data; name=");
    if (header_length == kNowhere || !disposition) {
        mt_printf("Waiting for multipart header description on socket %d\r\n", socket);
        return std::nullopt;
    }

    const std::string name = parameter_value(*disposition);
    const size_t start = header_length + kHeaderEnd.size();
    if (const auto file = text_behind(*disposition, "filename="))
        return Part{{name, parameter_value(*file)}, true, start};

    const size_t end = text.find(kLineEnd, start);
    if (end == kNowhere) {
        mt_printf("Waiting for multipart variable value on socket %d\r\n", socket);
        return std::nullopt;
    }
    return Part{{name, std::string{up_to(text.substr(start, end - start), '\0')}}, false, end};
}

void take_part(HttpMultipartInfo& info, Part part, bool peer_accepted) {
    if (!peer_accepted && (part.is_file || !part.field.name.starts_with('.'))) {
        info.stage = part.is_file ? Stage::kRefusedFile : Stage::kFields;
        return;
    }
    info.stage = part.is_file ? Stage::kFile : Stage::kFields;
    if (part.is_file) {
        info.upload.file_name = part.field.value;
    } else if (part.field.name == kPromptField) {
        info.upload.type = UploadType::kVoicePrompts;
        info.upload.prompt_number = leading_number(part.field.value).value_or(0);
    }
    if (info.form.fields.size() < HttpPostVars::kMostFields) info.form.fields.push_back(std::move(part.field));
}

bool pass_on(HttpMultipartInfo& info, size_t length, bool last) {
    info.upload.last = last;
    const bool result = deliver_piece(info.upload, text_bytes(info.held).first(length));
    info.upload.first = false;
    return result;
}

void finish_file(HttpMultipartInfo& info, size_t length, int socket) {
    info.upload_succeeded = pass_on(info, length, true);
    mt_printf("Multipart file POST on socket %d complete\r\n", socket);
    mt_printf("File Upload %s\r\n", *info.upload_succeeded ? "Success" : "Fail");
}

bool is_full(const HttpMultipartInfo& info) { return info.held.size() >= HttpMultipartInfo::kBufferSize; }

}  // namespace

std::optional<HttpMultipartInfo> begin_multipart(std::string_view header, std::string_view body) {
    const std::string boundary = parameter_value(text_behind(header, "boundary=").value_or(""));
    if (boundary.empty() || boundary.size() > kLongestBoundary) return std::nullopt;
    return HttpMultipartInfo{"\r\n--" + boundary, body};
}

FormProgress parse_multipart(HttpMultipartInfo& info, bool peer_accepted, int socket) {
    for (size_t at = 0; (at = info.held.find(info.delimiter)) != kNowhere;) {
        if (info.stage == Stage::kFile) {
            finish_file(info, at, socket);
            return FormProgress::kComplete;
        }
        info.held.erase(0, at);

        const std::string_view rest = std::string_view{info.held}.substr(info.delimiter.size());
        if (rest.starts_with("--")) return FormProgress::kComplete;

        auto part = parse_part(rest, socket);
        if (!part) return is_full(info) ? FormProgress::kMalformed : FormProgress::kNeedsMore;
        info.held.erase(0, info.delimiter.size() + part->length);
        take_part(info, std::move(*part), peer_accepted);
    }

    if (!is_full(info)) return FormProgress::kNeedsMore;
    if (info.stage == Stage::kFields) return FormProgress::kMalformed;
    if (info.stage == Stage::kFile) pass_on(info, kPieceSize, false);
    info.held.erase(0, kPieceSize);
    return FormProgress::kNeedsMore;
}

}  // namespace gw::web
