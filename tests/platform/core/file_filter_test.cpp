/*
 * Feeds filter strings, in which bars separate descriptions from pattern lists and semicolons
 * separate patterns, to the parser and compares the entries it returns, order included, with those
 * expected.
 */
#include "platform/core/file_filter.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

using platform::FileFilterEntry;

struct FilterCase
{
    const char *name;
    std::string filter;
    // Compared as a whole, so an extra entry, a missing one or a changed order of patterns fails
    // the row.
    std::vector<FileFilterEntry> entries;
};

// A row shows as its name, not as the bytes of its fields.
void PrintTo(const FilterCase &row, std::ostream *out)
{
    *out << row.name;
}

class ParseFileFilter : public testing::TestWithParam<FilterCase>
{
};

TEST_P(ParseFileFilter, GivesEntriesInOrder)
{
    EXPECT_EQ(platform::parseFileFilter(GetParam().filter), GetParam().entries);
}

// Pieces between bars are taken in pairs: Texts|*.txt|Orphan has three, so the third finds no
// patterns and gives no entry. Spaces are trimmed around patterns but kept in descriptions.
INSTANTIATE_TEST_SUITE_P(
    Filters, ParseFileFilter,
    testing::Values(FilterCase{"Empty", "", {}},
                    FilterCase{"OriginalTexts",
                               "All Text Files|*.txt;*.rtf|All Files|*.*",
                               {{"All Text Files", {"*.txt", "*.rtf"}}, {"All Files", {"*.*"}}}},
                    FilterCase{"OneEntry", "Vudavoda Files|*.vkf", {{"Vudavoda Files", {"*.vkf"}}}},
                    FilterCase{"SpacesAroundPatterns", "Texts| *.txt ; *.doc ", {{"Texts", {"*.txt", "*.doc"}}}},
                    FilterCase{"EmptyPatternsDropped", "Texts|*.txt;;", {{"Texts", {"*.txt"}}}},
                    FilterCase{"DescriptionKeptAsIs", " Texts (plain) |*.txt", {{" Texts (plain) ", {"*.txt"}}}},
                    FilterCase{"LastDescriptionWithoutPatterns", "Texts|*.txt|Orphan", {{"Texts", {"*.txt"}}}}),
    [](const testing::TestParamInfo<FilterCase> &row) { return std::string(row.param.name); });

} // namespace
