#include "app/web/http/response.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "app/core/console/print.h"
#include "app/web/authentication.h"
#include "app/web/http/substitution.h"
#include "app/web/pages/log_view.h"
#include "app/web/paths.h"
#include "app/web/scanning.h"

namespace gw::web {
namespace {

using core::mt_printf;
using namespace std::chrono_literals;

constexpr std::string_view g_chDefaultPage = "index.htm";
constexpr std::string_view g_chPasswordPage = "password.htm";
constexpr size_t kLongestName = 116;

// A page announces this much more than its file holds. What its variables do not need of that is filler.
constexpr size_t kExpansion = 512;

// These hold a connection to about 40 KB a second, so that the calls do not notice a browser.
constexpr size_t kChunkSize = 2048;
constexpr auto kChunkPause = 50ms;
constexpr auto kEndPause = 10ms;
constexpr int kPassesAfterEnd = 6;

struct FileType {
    std::string_view extension;  // or its beginning
    const char* content_type;
    std::optional<char> filler;  // for the types that have variables
};

// To a browser, a NUL in a script is a syntax error.
constexpr std::array<FileType, 6> kFileTypes{{
    {"HTM", "text/html", '\0'},
    {"GIF", "image/gif"},
    {"JPG", "image/jpeg"},
    {"PNG", "image/png"},
    {"JS", "application/x-javascript", ' '},
    {"CSS", "text/css"},
}};
constexpr const FileType& kHtml = kFileTypes[0];

const FileType* type_of(std::string_view name) {
    const size_t dot = name.rfind('.');
    for (const FileType& type : kFileTypes) {
        if (dot != kNowhere && starts_with_any_case(name.substr(dot + 1), type.extension)) return &type;
    }
    return nullptr;
}

std::optional<std::string> read_at(const Descriptor& file, size_t offset, size_t length) {
    std::string bytes(length, '\0');
    const ssize_t count = ::pread(file.get(), bytes.data(), length, static_cast<off_t>(offset));
    if (count != static_cast<ssize_t>(length)) return std::nullopt;
    return bytes;
}

void begin_sending(HttpSocket& slot, HttpResponse response) {
    slot.request = {};
    slot.response = std::move(response);
    slot.hssState = HTTPSOCKETSTATE_SENDING;
    slot.keep_alive();
}

void start_file(HttpSocket& slot, Descriptor file, const char* content_type, std::optional<char> filler) {
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return close_with(slot, "Error! Http file not found\r\n");
    }
    const auto size = static_cast<size_t>(status.st_size);
    mt_printf("Http file size is %zu\r\n", size);
    if (!filler) return begin_sending(slot, {content_type, size, {}, std::move(file)});

    auto source = read_at(file, 0, size);
    if (!source) return close_with(slot, "Error! Http could not access file\r\n");

    std::string text = _HttpSubstVariables(std::move(*source));
    const size_t length = std::max(text.size(), size + kExpansion);
    if (length > text.size()) mt_printf("Sending %zu expansion filler bytes\r\n", length - text.size());
    text.resize(length, *filler);
    begin_sending(slot, {content_type, length, std::move(text)});
}

Descriptor open_page(std::string_view name) {
    if (name == kLogPage) {
        Descriptor page = make_log_page(std::nullopt);
        if (!page) mt_printf("_HttpStartSendFile : log html file Read fail \r\n");
        return page;
    }
    if (name.size() > kLongestName || !stays_in_directory(name)) return {};
    return Descriptor{::open(join_path(kPageDirectory, name).c_str(), O_RDONLY | O_CLOEXEC)};
}

std::string escape_html(std::string_view text) {
    std::string escaped;
    for (const char letter : text) {
        switch (letter) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&#39;"; break;
            default: escaped += letter;
        }
    }
    return escaped;
}

void send_header(HttpSocket& slot) {
    const std::string header = core::format(
        "HTTP/1.0 200 OK\r\n"
        "Cache-control: no-cache\r\n"
        "Pragma: no-cache\r\n"
        "Expires: \"Mon, 06 Jan 1990 00:00:01 GMT\"\r\n"
        "Content-length: %zu\r\n"
        "Content-type: %s\r\n\r\n",
        slot.response.content_length, slot.response.content_type);

    const int socket = slot.iSocket.get();
    const ssize_t sent = _HttpSafeSend(socket, header);
    if (sent != static_cast<ssize_t>(header.size())) {
        return close_with(slot, "Http failed to send header on %d, %zd of %zu sent (errno %d)\r\n", socket, sent,
                          header.size(), errno);
    }
    mt_printf("Http header sent on socket %d\r\n", socket);
    slot.response.header_sent = true;
}

std::optional<std::string> _HttpLoadFileChunk(const HttpResponse& response) {
    const size_t length = std::min(kChunkSize, response.content_length - response.body_sent);
    if (response.file) return read_at(response.file, response.body_sent, length);
    return response.text.substr(response.body_sent, length);
}

void send_chunk(HttpSocket& slot) {
    const auto chunk = _HttpLoadFileChunk(slot.response);
    if (!chunk) return close_with(slot, "Error! Http could not access file\r\n");

    const ssize_t sent = _HttpSafeSend(slot.iSocket.get(), *chunk);
    if (sent < 0) return _HttpCloseSocket(slot);
    mt_printf("Http sent %zd bytes of %s on socket %d\r\n", sent, slot.response.bRawDataSend ? "raw data" : "file",
              slot.iSocket.get());
    slot.response.body_sent += static_cast<size_t>(sent);
    slot.keep_alive();
}

bool all_sent(const HttpResponse& response) {
    return response.header_sent && response.body_sent == response.content_length;
}

void send_next(HttpSocket& slot) { slot.response.header_sent ? send_chunk(slot) : send_header(slot); }

void _HttpSendRawDataChunk(HttpSocket& slot) { all_sent(slot.response) ? _HttpCloseSocket(slot) : send_next(slot); }

void _HttpSendFileChunk(HttpSocket& slot) {
    if (!all_sent(slot.response)) {
        send_next(slot);
        if (slot.hssState == HTTPSOCKETSTATE_SENDING) platform::sleep(kChunkPause);
    } else if (++slot.response.passes_after_end < kPassesAfterEnd) {
        platform::sleep(kEndPause);
    } else {
        _HttpCloseSocket(slot);
    }
}

}  // namespace

void _HttpStartSendFile(HttpSocket& slot, std::string_view name) {
    if (name.empty()) name = g_chDefaultPage;
    mt_printf("Http GET for file %s on socket %d\r\n", std::string{name}.c_str(), slot.iSocket.get());

    const FileType* type = type_of(name);
    if (type == nullptr) return close_with(slot, "Unknown file type :%s\r\n", std::string{name}.c_str());

    if (name == "logout.htm") {
        log_out(slot.peer);
        name = g_chDefaultPage;
    }
    if (type == &kHtml && !_HttpCheckAuthentication(slot.peer)) name = g_chPasswordPage;

    mt_printf("_HttpStartSendFile normal html file \r\n");
    start_file(slot, open_page(name), type->content_type, type->filler);
}

void start_generated_page(HttpSocket& slot, Descriptor page) {
    start_file(slot, std::move(page), kHtml.content_type, std::nullopt);
}

void _HttpRedirect(HttpSocket& slot, std::string_view target) {
    std::string url{target.substr(0, kLongestValue)};
    mt_printf("Http redirection to file %s on socket %d\r\n", url.c_str(), slot.iSocket.get());

    // Anyone may name the target, and a variable may be any configuration key.
    if (_HttpCheckAuthentication(slot.peer)) url = _HttpSubstVariables(std::move(url));

    std::string page = core::format(
        "<html><head>\r\n"
        "<meta http-equiv=\"refresh\" content=\"0; URL=%s\">\r\n"
        "<title></title></head><body></body></html>\r\n",
        escape_html(url).c_str());
    const size_t length = page.size();
    begin_sending(slot, {kHtml.content_type, length, std::move(page), {}, true});
}

void continue_response(HttpSocket& slot) {
    slot.response.bRawDataSend ? _HttpSendRawDataChunk(slot) : _HttpSendFileChunk(slot);
}

}  // namespace gw::web
