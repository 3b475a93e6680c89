// The body of a multipart/form-data form (RFC 7578): fields, then at most one file, which ends the form. It is parsed
// as it comes, within a buffer of fixed size, and the file goes to the upload callback piece by piece.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/core/password.h"
#include "app/web/http/callbacks.h"

namespace gw::web {

struct HttpMultipartInfo {
    static constexpr size_t kBufferSize = 2000;

    enum class Stage : uint8_t { kFields, kRefusedFile, kFile };

    // A field may be a password, so the bytes held are in room that never grows, and wiped when the form goes.
    HttpMultipartInfo(std::string form_delimiter, std::string_view body) : delimiter(std::move(form_delimiter)) {
        held.reserve(kBufferSize);
        held = body;
    }
    HttpMultipartInfo(HttpMultipartInfo&&) = default;
    HttpMultipartInfo& operator=(HttpMultipartInfo&&) = default;
    ~HttpMultipartInfo() { core::wipe(held); }

    std::string delimiter;  // CR LF, "--" and the boundary
    std::string held;       // received and not yet used
    Stage stage = Stage::kFields;
    HttpPostVars form;
    HttpUpload upload;
    std::optional<bool> upload_succeeded;  // once the file has ended
};

// `header` is the request up to the line end of its last line, and `body` all from there on. None without a boundary.
[[nodiscard]] std::optional<HttpMultipartInfo> begin_multipart(std::string_view header, std::string_view body);

enum class FormProgress : uint8_t { kNeedsMore, kComplete, kMalformed };

// Uses what it can of the bytes held. With kNeedsMore the buffer has room.
[[nodiscard]] FormProgress parse_multipart(HttpMultipartInfo& info, bool peer_accepted, int socket);

}  // namespace gw::web
