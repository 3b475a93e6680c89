// The device table and the interface layer, on a board without the interfaces that they name.
#include <sys/resource.h>

#include "app/dspctl/transport/device_table.h"
#include "tests/app/dspctl/fixture.h"

namespace gw::dspctl {
namespace {

// The address that a device is left with when its interface can't be read, which on this board is
// the case for all ten.
constexpr MacAddress kDefaultHostMac{0x00, 0x00, 0x0A, 0x01, 0xB7, 0xDA};

// What the enumeration logs, with at most `descriptors` open.
std::string enumerate(rlim_t descriptors = RLIM_INFINITY) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlimit lowered{std::min(limit.rlim_cur, descriptors), limit.rlim_max};
    // Capturing starts before the limit drops and is read after it is restored, because the
    // capture needs descriptors for its own temporary file.
    testing::internal::CaptureStdout();
    setrlimit(RLIMIT_NOFILE, &lowered);
    const std::vector<CsmeUserData> devices = USR_QueryDeviceEnumerate();
    setrlimit(RLIMIT_NOFILE, &limit);
    const std::string log = testing::internal::GetCapturedStdout();

    EXPECT_EQ(devices.size(), 10U);
    for (const CsmeUserData& device : devices) EXPECT_EQ(device.host_mac, kDefaultHostMac);
    return log;
}

TEST(DeviceTable, AHostMacThatCannotBeReadIsLoggedByItsCause) {
    EXPECT_TRUE(test::contains(enumerate(), "GetHostMac: IOCTL:No such device"));

    // dup() returns the lowest free number, and a limit of n allows descriptors 0 to n - 1. If 5
    // is free, a limit of 5 makes the next socket fail with errno 24, before any ioctl is tried.
    const int lowest_free = dup(0);
    close(lowest_free);
    const std::string log = enumerate(lowest_free);
    EXPECT_TRUE(test::contains(log, "GetHostMac: Socket:Too many open files errno = 24")) << log;
    EXPECT_FALSE(test::contains(log, "IOCTL"));
}

TEST(DeviceTable, QueriesNameTheUnknownDevice) {
    ASSERT_EQ(DCTL_Init(), 0);
    GtlDeviceInfo info;
    testing::internal::CaptureStdout();
    // The table has ten devices, so 10 is the first number past its end.
    EXPECT_EQ(GTL_QueryInterface(10, info), GTL_ERR_NO_DEVICE);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "GTL_QueryInterface : Device 10 does not exist\n");
}

}  // namespace
}  // namespace gw::dspctl
