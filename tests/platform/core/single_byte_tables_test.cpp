// The single-byte tables kept in the tree are ICU's, in both directions and under all of ICU's names for them:
// made from it once by tools/single_byte_tables, they must not drift from the ICU the Linux build uses.

#include "platform/core/single_byte_tables.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unicode/ucnv.h>

namespace {

using platform::SingleByteEncoding;

// Deleter for the std::unique_ptr that owns the ICU converter, so that it is closed on every way
// out of the test, including the early return of a failed ASSERT. A null pointer from a failed
// open never reaches it, as std::unique_ptr skips its deleter then.
struct ConverterCloser
{
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};

class SingleByteTables : public testing::TestWithParam<const SingleByteEncoding *>
{
};

// Runs once for each table and takes the live converter's answers as the expected ones: first all
// 256 bytes to UTF-16, then every 16-bit code unit but the surrogates back to a byte.
TEST_P(SingleByteTables, AreIcusInBothDirections)
{
    const SingleByteEncoding &table = *GetParam();
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(table.canonicalName, &status));
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    // ucnv_open takes an alias as well, so this checks that the table holds ICU's own name for the
    // converter.
    EXPECT_STREQ(ucnv_getName(converter.get(), &status), table.canonicalName);
    // By default ICU puts a substitute for what it cannot map and reports success; with the STOP
    // callbacks such input fails instead, which is what tells undefined entries from real ones
    // below.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    for (int byte = 0; byte < 256; ++byte) {
        const char in = static_cast<char>(byte);
        UChar out[4];
        // ICU functions do nothing when handed a failed status, so one undefined byte would spoil
        // all later ones without this.
        status = U_ZERO_ERROR;
        ucnv_resetToUnicode(converter.get());
        const int32_t length = ucnv_toUChars(converter.get(), out, 4, &in, 1, &status);
        const char16_t expected = U_FAILURE(status) || length != 1 ? platform::singleByteUndefined : out[0];
        EXPECT_EQ(table.toUnicode[static_cast<std::size_t>(byte)], expected) << "byte " << byte;
    }
    // The counter is wider than 16 bits, since a char16_t would wrap from 0xFFFF to 0 and never
    // end the loop.
    for (unsigned c = 0; c < 0x10000; ++c) {
        // A surrogate alone is no character.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const UChar in = static_cast<UChar>(c);
        char out[8];
        status = U_ZERO_ERROR;
        ucnv_resetFromUnicode(converter.get());
        const int32_t length = ucnv_fromUChars(converter.get(), out, 8, &in, 1, &status);
        const std::optional<unsigned char> expected =
            U_FAILURE(status) || length != 1 ? std::nullopt : std::optional<unsigned char>(out[0]);
        // ASSERT rather than EXPECT: a wrong table stops at its first mismatch instead of
        // reporting up to 63488 of them.
        ASSERT_EQ(table.fromUnicode(static_cast<char16_t>(c)), expected) << "U+" << std::hex << c;
    }
}

TEST_P(SingleByteTables, AreFoundUnderEveryNameIcuKnowsThemBy)
{
    const SingleByteEncoding &table = *GetParam();
    UErrorCode status = U_ZERO_ERROR;
    const int aliases = ucnv_countAliases(table.canonicalName, &status);
    ASSERT_GT(aliases, 0);
    for (int i = 0; i < aliases; ++i) {
        status = U_ZERO_ERROR;
        const std::string alias = ucnv_getAlias(table.canonicalName, static_cast<uint16_t>(i), &status);
        // Compares addresses: an alias must lead to this very table, not to one with equal
        // contents.
        EXPECT_EQ(platform::singleByteEncodingNamed(alias), &table) << alias;
        // As ICU compares names: case, dashes and leading zeros aside.
        std::string changed;
        for (const char c : alias)
            changed += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(platform::singleByteEncodingNamed(changed), &table) << changed;
    }
}

// The pointers are used long after this returns, so the tables must stay in place for the whole
// run.
std::vector<const SingleByteEncoding *> allTables()
{
    std::vector<const SingleByteEncoding *> tables;
    for (const SingleByteEncoding &table : platform::singleByteEncodings())
        tables.push_back(&table);
    return tables;
}

INSTANTIATE_TEST_SUITE_P(Icu, SingleByteTables, testing::ValuesIn(allTables()),
                         [](const testing::TestParamInfo<const SingleByteEncoding *> &row) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so "windows-1251" would become "windows_1251".
                             std::string name;
                             for (const char c : std::string(row.param->canonicalName))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(SingleByteTables, KnowNoOtherNames)
{
    EXPECT_EQ(platform::singleByteEncodingNamed("klingon"), nullptr);
    EXPECT_EQ(platform::singleByteEncodingNamed(""), nullptr);
    EXPECT_EQ(platform::singleByteEncodingNamed("UTF-8"), nullptr);
    // One digit more than 1251: a name must match whole, not by its beginning.
    EXPECT_EQ(platform::singleByteEncodingNamed("windows-12510"), nullptr);
    EXPECT_EQ(platform::singleByteEncodingNamed("Windows-01251"), platform::windowsCodePageTable(1251));
}

} // namespace
