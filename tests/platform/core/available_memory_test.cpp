/*
 * Checks how the text of Linux's /proc/meminfo becomes a number of bytes, or no value when it
 * holds no usable figure. The text is passed in as an argument, so the rows give the same result
 * on any machine.
 */
#include "platform/core/available_memory.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>

namespace {

struct MeminfoCase
{
    const char *name;
    std::string meminfo;
    std::optional<std::size_t> bytes;
};

std::ostream &operator<<(std::ostream &out, const MeminfoCase &c)
{
    return out << c.name;
}

class AvailableMemoryIn : public testing::TestWithParam<MeminfoCase>
{
};

TEST_P(AvailableMemoryIn, ReadsTheMemAvailableLine)
{
    EXPECT_EQ(platform::availableMemoryIn(GetParam().meminfo), GetParam().bytes);
}

// The figure is in units of 1024 bytes: 4 kB gives 4096. The first row multiplies as std::size_t
// because 19141345280 doesn't fit a 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Meminfo, AvailableMemoryIn,
    testing::Values(MeminfoCase{"kernel_layout",
                                "MemTotal:       24678064 kB\nMemFree:         1234 kB\nMemAvailable:   18692720 kB\n",
                                std::size_t(18692720) * 1024},
                    MeminfoCase{"first_line", "MemAvailable: 4 kB\n", std::size_t(4096)},
                    MeminfoCase{"old_kernel_without_it", "MemTotal: 100 kB\nMemFree: 50 kB\n", std::nullopt},
                    MeminfoCase{"only_inside_another_name", "XMemAvailable: 7 kB\n", std::nullopt},
                    MeminfoCase{"no_number", "MemAvailable: kB\n", std::nullopt},
                    MeminfoCase{"too_large_for_bytes", "MemAvailable: 99999999999999999999 kB\n", std::nullopt}),
    [](const testing::TestParamInfo<MeminfoCase> &row) { return std::string(row.param.name); });

} // namespace
