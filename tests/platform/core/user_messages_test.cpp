// The messages' full-stop rule, which the windows' error box and the command-line programs share.

#include "platform/core/user_messages.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// One row of the table: its text goes through withFullStop and must come out as `shown`, while
// `name` only labels the test.
struct StopCase
{
    const char *name;
    const char *message;
    const char *shown;
};

class FullStop : public testing::TestWithParam<StopCase>
{
};

TEST_P(FullStop, FollowsTheErrorBoxesRule)
{
    EXPECT_EQ(platform::messages::withFullStop(GetParam().message), GetParam().shown);
}

// A stop is added after a letter, a slash or a non-ASCII character, but not after a stop, a
// closing bracket or a quote, and an empty message stays empty. The NonAscii row ends in a byte
// above 0x7F, which is negative where char is signed, so the check of the last character must cope
// with that.
INSTANTIATE_TEST_SUITE_P(Table, FullStop,
                         testing::Values(StopCase{"Letter", "Stream write error", "Stream write error."},
                                         StopCase{"FullStop", "Retype key.", "Retype key."},
                                         StopCase{"Bracket", "exists (see)", "exists (see)"},
                                         StopCase{"Quote", "'x' is bad'", "'x' is bad'"},
                                         StopCase{"Slash", "Cannot open file dir/", "Cannot open file dir/."},
                                         StopCase{"NonAscii", "Cannot open file \xD1\x8F",
                                                  "Cannot open file \xD1\x8F."},
                                         StopCase{"Empty", "", ""}),
                         [](const testing::TestParamInfo<StopCase> &row) { return std::string(row.param.name); });

} // namespace
