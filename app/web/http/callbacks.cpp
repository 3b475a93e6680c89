#include "app/web/http/callbacks.h"

#include <atomic>

#include "app/web/pages/forms.h"
#include "app/web/pages/variables.h"

namespace gw::web {
namespace {

bool DefaultWebFileUploadCallback(HttpUpload& /*upload*/, Bytes /*piece*/) { return false; }

std::atomic<SubstCallback> g_pfnSubst{DefaultWebSubstCallback};
std::atomic<PostCallback> g_pfnPost{DefaultWebPostCallback};
std::atomic<UploadCallback> g_pfnFileUpload{DefaultWebFileUploadCallback};

template <typename Callback>
Callback replace(std::atomic<Callback>& in_force, Callback callback) {
    return callback != nullptr ? in_force.exchange(callback) : in_force.load();
}

}  // namespace

SubstCallback HttpSubstRegister(SubstCallback callback) { return replace(g_pfnSubst, callback); }
PostCallback HttpPostRegister(PostCallback callback) { return replace(g_pfnPost, callback); }
UploadCallback HttpFileUploadRegister(UploadCallback callback) { return replace(g_pfnFileUpload, callback); }

bool look_up_variable(HttpSubstVar& variable) { return g_pfnSubst.load()(variable); }
PostResult deliver_form(uint32_t peer, HttpPostVars& form) { return g_pfnPost.load()(peer, form); }
bool deliver_piece(HttpUpload& upload, Bytes piece) { return g_pfnFileUpload.load()(upload, piece); }

}  // namespace gw::web
