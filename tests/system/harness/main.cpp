/*
 * Enters the simulation's namespaces and ignores SIGPIPE before the tests run; a mere listing of
 * them skips the namespaces.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string_view>

#include "sim/host/namespaces.h"

int main(int argc, char** argv) {
    const bool only_listing = argc > 1 && std::string_view{argv[argc - 1]} == "--gtest_list_tests";
    if (!only_listing) gw::sim::enter_namespaces();
    std::signal(SIGPIPE, SIG_IGN);

    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
