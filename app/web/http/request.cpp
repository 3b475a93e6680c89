#include "app/web/http/request.h"

#include "app/core/console/print.h"
#include "app/web/http/post.h"
#include "app/web/http/response.h"
#include "app/web/scanning.h"

namespace gw::web {
namespace {

constexpr size_t kReadSize = 200;
constexpr size_t kLongestRequest = 1800;

// A token counts only once a separator follows it.
std::optional<std::string> take_token(std::string_view& text) {
    const size_t end = text.find_first_of(" ?");
    if (end == kNowhere) return std::nullopt;
    std::string token{text.substr(0, end)};
    text.remove_prefix(end + 1);
    return token;
}

// A GET is answered on its first line alone.
void process_get(HttpSocket& slot, std::string_view behind_method) {
    const auto path = take_token(behind_method);
    if (!path) return close_with(slot, "Error! Http get without a filename\r\n");
    _HttpStartSendFile(slot, std::string_view{*path}.substr(path->starts_with('/') ? 1 : 0));
}

// A form may carry a password, so the request's room never grows, which would free a copy.
void read_request(HttpSocket& slot) {
    slot.request.reserve(kLongestRequest);
    const size_t room = kLongestRequest - slot.request.size();
    if (room == 0) return close_with(slot, "Error! Http max buffer size reached\r\n");

    const auto count = receive_into(slot.iSocket, slot.request, std::min(kReadSize, room));
    if (!count) return _HttpCloseSocket(slot);
    if (*count == 0) return;

    std::string_view rest = slot.request;
    const auto method = take_token(rest);
    core::mt_printf("Http read %zu TokLen %zu\r\n", *count, method ? method->size() : 0);
    if (!method) return close_with(slot, "Error! Http unable to decode request\r\n");

    if (starts_with_any_case(slot.request, "GET ")) return process_get(slot, rest);
    if (starts_with_any_case(slot.request, "POST ")) return _HttpProcessPost(slot);
    close_with(slot, "Error! Http unknown request %s\r\n", method->c_str());
}

}  // namespace

void _HttpProcessSocket(HttpSocket& slot) {
    if (slot.hssState == HTTPSOCKETSTATE_SENDING) return continue_response(slot);
    slot.pxMultipartInfo ? _HttpProcessMultipartPost(slot) : read_request(slot);
}

}  // namespace gw::web
