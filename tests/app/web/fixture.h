#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "app/core/config_store.h"
#include "app/core/files.h"
#include "app/core/settings.h"
#include "sim/clock/clock.h"
#include "tests/support/bytes.h"
#include "tests/support/console_capture.h"
#include "tests/support/images.h"

namespace gw::test {

// A board's files, with a key that it trusts.
class WebFixture : public testing::Test {
protected:
    WebFixture() {
        core::load_settings();
        core::ConfigParamInit();
    }

    static std::string content(const std::string& path) { return core::read_file(path).value_or("(missing)"); }
    static void put(const std::string& path, const std::string& bytes) {
        std::ofstream{path, std::ios::binary} << bytes;
    }
    static bool exists(const std::string& path) { return std::filesystem::exists(path); }

    const packer::SigningKey key = trust_new_key();
    ConsoleCapture console;
};

}  // namespace gw::test
