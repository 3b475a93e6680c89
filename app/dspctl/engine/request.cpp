#include "app/dspctl/engine/request.h"

namespace gw::dspctl {

Step send(const BuiltCommand& command, Handler then, Handler otherwise) {
    const Bytes bytes = command ? command->bytes() : Bytes{};
    return send_body(kLibraryMessage, {bytes.begin(), bytes.end()}, std::move(then), std::move(otherwise));
}

Step send_together(std::initializer_list<BuiltCommand> commands, Handler then) {
    std::vector<uint8_t> body;
    for (const BuiltCommand& command : commands) {
        if (!command) return finish(DCTL_ERR_INVALID_PARAM);
        const Bytes bytes = command->bytes();
        body.insert(body.end(), bytes.begin(), bytes.end());
    }
    return send_body(kLibraryMessage, std::move(body), std::move(then));
}

Step send_body(uint16_t msg_id, std::vector<uint8_t> body, Handler then, Handler otherwise) {
    return step::Send{msg_id, std::move(body), std::move(then), std::move(otherwise)};
}

}  // namespace gw::dspctl
