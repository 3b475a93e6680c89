#include <gtest/gtest.h>

#include <string_view>

#include "tests/support/sandbox.h"

int main(int argc, char** argv) {
    const bool only_listing = argc > 1 && std::string_view{argv[argc - 1]} == "--gtest_list_tests";
    if (!only_listing) gw::test::enter_sandbox(argv);

    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
