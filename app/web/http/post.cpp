#include "app/web/http/post.h"

#include "app/core/console/print.h"
#include "app/web/authentication.h"
#include "app/web/http/response.h"
#include "app/web/scanning.h"

namespace gw::web {
namespace {

using core::mt_printf;

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeaderEnd = "\r\n\r\n";

void change_authentication(uint32_t peer, PostResult result) {
    switch (result) {
        case PostResult::kRightPassword: log_in(peer); break;
        case PostResult::kWrongPassword:
            mt_printf("Http authentication fail! (%s NOT authenticated)\r\n", core::ipv4_inet_htoa(peer).c_str());
            drop_login();
            break;
        case PostResult::kAuthenticationOn:
        case PostResult::kAuthenticationOff:
            g_bAuthenticationOn = result == PostResult::kAuthenticationOn;
            mt_printf("Http authentication %s\r\n", g_bAuthenticationOn ? "on" : "off");
            break;
        default: break;
    }
}

void _HttpNotifyPostVars(HttpSocket& slot, HttpPostVars form) {
    const PostResult result = form.fields.empty() ? PostResult::kNothing : deliver_form(slot.peer, form);
    if (result == PostResult::kSendFile) return start_generated_page(slot, std::move(form.response_file));

    change_authentication(slot.peer, result);
    _HttpRedirect(slot, form.redirect_page.empty() ? "/" : form.redirect_page);
}

// The text ends at a "%" that is cut off, and at a NUL. It may be a password, so it is made in room that never grows.
std::string url_decode(std::string_view encoded) {
    std::string text;
    text.reserve(encoded.size());
    for (size_t at = 0; at < encoded.size(); ++at) {
        if (encoded[at] != '%') {
            text += encoded[at] == '+' ? ' ' : encoded[at];
        } else if (encoded.size() - at < 3) {
            break;
        } else if (const auto byte = core::parse_number(encoded.substr(at + 1, 2), 16)) {
            text += static_cast<char>(*byte);
            at += 2;
        } else {
            text += '%';
        }
    }
    text.resize(up_to(text, '\0').size());
    return text;
}

HttpPostVars _HttpProcessPostVars(std::string_view body, bool peer_accepted) {
    HttpPostVars form;
    body = up_to(body, '\0');
    while (form.fields.size() < HttpPostVars::kMostFields) {
        const std::string_view item = up_to(body, '&');
        body.remove_prefix(std::min(item.size() + 1, body.size()));
        const size_t equals = item.find('=');
        if (equals == kNowhere) break;

        FormField field{std::string{item.substr(0, equals)}, url_decode(item.substr(equals + 1))};
        if (peer_accepted || field.name.starts_with('.')) {
            form.fields.push_back(std::move(field));
        } else {
            mt_printf("Http POST var [%s]=[%s] skipped - not authenticated\r\n", field.name.c_str(),
                      printable_value(field.name, field.value.c_str()));
        }
    }
    return form;
}

// A form with a file is answered by the upload's result alone.
void finish_multipart(HttpSocket& slot) {
    HttpMultipartInfo info = std::move(*slot.pxMultipartInfo);
    slot.pxMultipartInfo.reset();
    mt_printf("Multipart POST on socket %d complete!\r\n", slot.iSocket.get());

    if (!info.upload_succeeded) return _HttpNotifyPostVars(slot, std::move(info.form));
    _HttpRedirect(slot, *info.upload_succeeded ? "upsuccess.htm" : "upfail.htm");
}

void use_multipart_bytes(HttpSocket& slot) {
    slot.keep_alive();
    switch (parse_multipart(*slot.pxMultipartInfo, _HttpCheckAuthentication(slot.peer), slot.iSocket.get())) {
        case FormProgress::kNeedsMore: break;
        case FormProgress::kComplete: finish_multipart(slot); break;
        case FormProgress::kMalformed: _HttpCloseSocket(slot); break;
    }
}

void start_multipart(HttpSocket& slot, std::string_view header, std::string_view body) {
    const int socket = slot.iSocket.get();
    mt_printf("Http multipart POST received on socket %d\r\n", socket);
    slot.pxMultipartInfo = begin_multipart(header, body);
    if (slot.pxMultipartInfo) return use_multipart_bytes(slot);

    close_with(slot, "Error! Http multipart POST header recvd on socket %d does not contain a boundary value\r\n",
               socket);
}

}  // namespace

void _HttpProcessPost(HttpSocket& slot) {
    const std::string_view request = slot.request;
    const std::string_view header = request.substr(0, request.find(kHeaderEnd));
    const bool multipart = text_behind(header, "multipart/form-data").has_value();
    if (header.size() == request.size()) {
        if (multipart) {
            mt_printf("Http multipart POST on socket %d waiting for additional header info\r\n", slot.iSocket.get());
        }
        return;
    }

    // A form without a length is left to its time-out.
    const auto length = leading_number(text_behind(header, "Content-Length:").value_or("0"));
    if (!length) return close_with(slot, "Error! Http bad content length\r\n");
    if (*length == 0) return;

    // With the line end of the empty line, the first delimiter looks like the others.
    if (multipart) return start_multipart(slot, header, request.substr(header.size() + kLineEnd.size()));

    const std::string_view body = request.substr(header.size() + kHeaderEnd.size());
    if (body.size() < *length) return;
    _HttpNotifyPostVars(slot, _HttpProcessPostVars(body.substr(0, *length), _HttpCheckAuthentication(slot.peer)));
}

void _HttpProcessMultipartPost(HttpSocket& slot) {
    std::string& held = slot.pxMultipartInfo->held;
    const auto count = receive_into(slot.iSocket, held, HttpMultipartInfo::kBufferSize - held.size());
    if (!count) return close_with(slot, "Socket closed by peer\r\n");
    if (*count != 0) use_multipart_bytes(slot);
}

}  // namespace gw::web
