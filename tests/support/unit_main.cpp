// The firmware's state is global and a frozen clock stays frozen, so every case gets a process and a sandbox of its
// own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/sandbox.h"

namespace gw::test {
namespace {

bool passes_alone(std::vector<char*> arguments, const testing::TestInfo& test) {
    std::string filter = std::string{"--gtest_filter="} + test.test_suite_name() + "." + test.name();
    arguments.insert(arguments.end(), {filter.data(), nullptr});

    const pid_t child = fork();
    if (child == 0) enter_sandbox(arguments.data());
    int status = 0;
    return waitpid(child, &status, 0) == child && status == 0;
}

// Called once the filter has been applied, and not for a mere listing.
class Isolation : public testing::EmptyTestEventListener {
public:
    explicit Isolation(std::vector<char*> arguments) : arguments_(std::move(arguments)) {}

    void OnTestProgramStart(const testing::UnitTest& all) override {
        if (in_sandbox()) return;

        int failed = 0;
        for (int suite = 0; suite < all.total_test_suite_count(); ++suite) {
            for (int index = 0; index < all.GetTestSuite(suite)->total_test_count(); ++index) {
                const testing::TestInfo& test = *all.GetTestSuite(suite)->GetTestInfo(index);
                if (test.should_run() && !passes_alone(arguments_, test)) ++failed;
            }
        }
        std::printf("%d passed, %d failed\n", all.test_to_run_count() - failed, failed);
        std::fflush(stdout);
        std::_Exit(failed == 0 ? EXIT_SUCCESS : EXIT_FAILURE);
    }

private:
    std::vector<char*> arguments_;
};

}  // namespace
}  // namespace gw::test

int main(int argc, char** argv) {
    std::vector<char*> arguments{argv, argv + argc};
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new gw::test::Isolation{std::move(arguments)});
    return RUN_ALL_TESTS();
}
