// What the server leaves to the application: the values of page variables, the effect of forms, and uploaded files.
// All three callbacks run on the server's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/core/password.h"
#include "app/web/upgrade/download.h"
#include "common/bytes.h"
#include "platform/descriptor.h"

namespace gw::web {

// Of a variable's value and of a redirect's target; more is cut off.
inline constexpr size_t kLongestValue = 199;

struct HttpSubstVar {
    std::string name;
    std::string value;
};

// False for a name that it does not know.
using SubstCallback = bool (*)(HttpSubstVar& variable);

// A value may be a password, so it is wiped when its field goes.
struct FormField {
    FormField(std::string field_name, std::string field_value)
        : name(std::move(field_name)), value(std::move(field_value)) {}
    FormField(FormField&&) = default;
    FormField& operator=(FormField&&) = default;
    ~FormField() { core::wipe(value); }

    std::string name;
    std::string value;
};

struct HttpPostVars {
    static constexpr size_t kMostFields = 50;

    // From a peer that is not accepted, only those whose names begin with ".".
    std::vector<FormField> fields;

    // The callback's answer: where the client is sent, or with kSendFile the page that it gets.
    std::string redirect_page;
    platform::Descriptor response_file;
};

enum class PostResult : uint8_t {
    kNothing = 0,
    kRightPassword = 1,
    kWrongPassword = 2,
    kAuthenticationOn = 3,
    kAuthenticationOff = 4,
    kSendFile = 5,
};

using PostCallback = PostResult (*)(uint32_t peer, HttpPostVars& form);

enum class UploadType : uint8_t { kImage = 0, kVoicePrompts = 1 };

struct HttpUpload {
    UploadType type = UploadType::kImage;
    uint32_t prompt_number = 0;
    std::string file_name;

    // Of the piece at hand.
    bool first = true;
    bool last = false;

    // The callback's. It lies here so that a connection that ends early takes its download along.
    std::unique_ptr<Download> download;
};

// Gets the pieces of a file in order. Only the last one's result counts.
using UploadCallback = bool (*)(HttpUpload& upload, Bytes piece);

// Each gives the callback that was in force. Null is refused.
SubstCallback HttpSubstRegister(SubstCallback callback);
PostCallback HttpPostRegister(PostCallback callback);
UploadCallback HttpFileUploadRegister(UploadCallback callback);

// Call the ones in force.
[[nodiscard]] bool look_up_variable(HttpSubstVar& variable);
[[nodiscard]] PostResult deliver_form(uint32_t peer, HttpPostVars& form);
[[nodiscard]] bool deliver_piece(HttpUpload& upload, Bytes piece);

}  // namespace gw::web
