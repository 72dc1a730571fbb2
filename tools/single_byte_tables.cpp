// Writes platform/core/single_byte_tables.cpp: the tables of the single-byte encodings, read from ICU.
//
// The programs show and store every byte of a code page the same way on every system. Windows' own tables leave
// other bytes undefined than ICU's do (874, 1253, 1255), and the Windows build has no ICU, so both builds read
// these tables, made once here from the ICU that the Linux build uses; a Linux test checks them against it.
//
//   build/dev/bin/single_byte_tables > platform/core/single_byte_tables.cpp

#include "platform/core/single_byte_tables.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unicode/ucnv.h>
#include <vector>

namespace {

struct Table
{
    const char *name;  // a name ICU knows it by
    int windowsNumber; // its Windows code page, 0 for none of the ANSI code pages
};

// The ANSI code pages, the other Windows and DOS code pages users still meet, and the ISO and Mac tables.
const Table tables[] = {
    {"windows-874", 874},   {"windows-1250", 1250}, {"windows-1251", 1251}, {"windows-1252", 1252},
    {"windows-1253", 1253}, {"windows-1254", 1254}, {"windows-1255", 1255}, {"windows-1256", 1256},
    {"windows-1257", 1257}, {"windows-1258", 1258}, {"KOI8-R", 0},          {"KOI8-U", 0},
    {"IBM437", 0},          {"IBM850", 0},          {"IBM852", 0},          {"IBM855", 0},
    {"IBM866", 0},          {"US-ASCII", 0},        {"ISO-8859-1", 0},      {"ISO-8859-2", 0},
    {"ISO-8859-3", 0},      {"ISO-8859-4", 0},      {"ISO-8859-5", 0},      {"ISO-8859-6", 0},
    {"ISO-8859-7", 0},      {"ISO-8859-8", 0},      {"ISO-8859-9", 0},      {"ISO-8859-10", 0},
    {"ISO-8859-11", 0},     {"ISO-8859-13", 0},     {"ISO-8859-14", 0},     {"ISO-8859-15", 0},
    {"macintosh", 0},       {"x-mac-cyrillic", 0},
};

struct ConverterCloser
{
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

[[noreturn]] void die(const std::string &message)
{
    std::fprintf(stderr, "single_byte_tables: %s\n", message.c_str());
    std::exit(1);
}

Converter open(const char *name)
{
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name, &status));
    if (U_FAILURE(status))
        die(std::string("ICU has no table for ") + name);
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status) || ucnv_getMaxCharSize(converter.get()) != 1)
        die(std::string(name) + " is no single-byte encoding");
    return converter;
}

} // namespace

int main()
{
    std::printf("// Made by tools/single_byte_tables from ICU %s: do not edit, run it again.\n\n", U_ICU_VERSION);
    std::printf("#include \"single_byte_tables.h\"\n\nnamespace platform {\n\nnamespace {\n\n");
    std::vector<std::string> entries;
    int index = 0;
    for (const Table &table : tables) {
        const Converter converter = open(table.name);
        UErrorCode status = U_ZERO_ERROR;
        const std::string canonical = ucnv_getName(converter.get(), &status);

        std::printf("constexpr const char *names%d[] = {", index);
        const int aliases = ucnv_countAliases(canonical.c_str(), &status);
        for (int i = 0; i < aliases; ++i) {
            status = U_ZERO_ERROR;
            std::printf("%s\"%s\"", i ? ", " : "", ucnv_getAlias(canonical.c_str(), static_cast<uint16_t>(i), &status));
        }
        std::printf("};\n");

        char16_t toUnicode[256];
        for (int byte = 0; byte < 256; ++byte) {
            const char in = static_cast<char>(byte);
            UChar out[4];
            status = U_ZERO_ERROR;
            ucnv_resetToUnicode(converter.get());
            const int32_t length = ucnv_toUChars(converter.get(), out, 4, &in, 1, &status);
            toUnicode[byte] = U_FAILURE(status) || length != 1 ? platform::singleByteUndefined : out[0];
            if (!U_FAILURE(status) && length == 1 && out[0] == platform::singleByteUndefined)
                die(canonical + " maps a byte to U+FFFF");
        }
        // Where ICU encodes a character otherwise than the first byte that decodes to it.
        std::vector<std::pair<unsigned, int>> exceptions;
        for (unsigned c = 0; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            int reversed = -1;
            for (int byte = 0; byte < 256 && reversed < 0; ++byte) {
                if (toUnicode[byte] == c && c != platform::singleByteUndefined)
                    reversed = byte;
            }
            const UChar in = static_cast<UChar>(c);
            char out[8];
            status = U_ZERO_ERROR;
            ucnv_resetFromUnicode(converter.get());
            const int32_t length = ucnv_fromUChars(converter.get(), out, 8, &in, 1, &status);
            const int encoded = U_FAILURE(status) || length != 1 ? -1 : static_cast<unsigned char>(out[0]);
            if (encoded != reversed)
                exceptions.emplace_back(c, encoded);
        }
        if (!exceptions.empty()) {
            std::printf("constexpr SingleByteException exceptions%d[] = {", index);
            for (std::size_t i = 0; i < exceptions.size(); ++i)
                std::printf("%s{0x%04X, %d}", i ? ", " : "", exceptions[i].first, exceptions[i].second);
            std::printf("};\n");
        }

        std::string entry = "    {\"" + canonical + "\", names" + std::to_string(index) + ", " +
                            std::to_string(table.windowsNumber) + ",\n     {";
        for (int byte = 0; byte < 256; ++byte) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(toUnicode[byte]));
            entry += std::string(byte == 0 ? "" : byte % 8 == 0 ? ",\n      " : ", ") + hex;
        }
        entry += "},\n     ";
        entry += exceptions.empty() ? "{}" : "exceptions" + std::to_string(index);
        entry += "},\n";
        entries.push_back(entry);
        ++index;
    }
    std::printf("\n} // namespace\n\nconst SingleByteEncoding singleByteEncodingTables[] = {\n");
    for (const std::string &entry : entries)
        std::printf("%s", entry.c_str());
    std::printf("};\n\nconst std::size_t singleByteEncodingCount = std::size(singleByteEncodingTables);\n\n");
    std::printf("} // namespace platform\n");
}
