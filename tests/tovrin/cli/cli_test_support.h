#pragma once

// What the tests of tovrin-cli share: the program run as a process, what the window would save for a text, and
// texts to try it on.

#include "platform/command/command_line.h"
#include "platform/command/text_recoding.h"
#include "platform/core/code_page.h"
#include "tests/support/environment.h"
#include "tests/support/run_process.h"
#include "tests/support/stored_pieces.h"
#include "tests/support/temporary_folder.h"
#include "tovrin/core/key_text.h"
#include "tovrin/core/line_cipher.h"
#include "tovrin/core/stored_text/reading_rules.h"
#include "tovrin/core/stored_text/stored_text_reader.h"
#include "tovrin/core/stored_text/stored_text_writer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <string>
#include <vector>
#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tovrin_cli_test {

using testing_support::exists;
using testing_support::isOneLineHint;
using testing_support::namesIn;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::readBytes;
using testing_support::runProcess;
using testing_support::TemporaryFolder;
using testing_support::writeBytes;
using namespace std::string_literals;

inline const std::string kProgram = TOVRIN_CLI;

inline ProcessResult tovrin(const std::vector<std::string> &arguments, const ProcessOptions &options = {})
{
    return runProcess(kProgram, arguments, options);
}

using Pieces = std::vector<std::string>;

// The pieces between a file's line breaks as the window opens it: exactly where its trailer matches, else by the
// reading rules.
inline Pieces opened(const std::string &file)
{
    return tovrin::readStoredText(file).pieces;
}

inline std::string storedFile(const Pieces &pieces)
{
    return tovrin::storeText(pieces);
}

// What opening the bytes into an area, pressing the command and saving the other area gives, built from the
// core's reading and writing: the lines of the area text, each through the cipher, every one followed by CR LF,
// in the stored form.
struct Expected
{
    std::string bytes;
    bool trailer = false;
};

inline Expected cipherAsTheWindow(const std::string &file, std::uint16_t key, bool encrypt)
{
    Pieces lines = opened(file);
    if (lines.back().empty())
        lines.pop_back(); // a text that ends with a line break has no line after it
    Pieces result;
    for (const std::string &line : lines)
        result.push_back(encrypt ? tovrin::EncryptLine(line, key) : tovrin::DecryptLine(line, key));
    result.emplace_back();
    const std::string bytes = storedFile(result);
    return {bytes, bytes.find('\0') != std::string::npos};
}

inline std::string randomText(std::mt19937 &random, std::size_t lines, std::size_t longest, const std::string &alphabet)
{
    std::string text;
    const char *breaks[] = {"\r\n", "\n", "\r"};
    for (std::size_t i = 0; i < lines; ++i) {
        const std::size_t length = random() % (longest + 1);
        for (std::size_t j = 0; j < length; ++j)
            text += alphabet[random() % alphabet.size()];
        text += breaks[random() % 3];
    }
    return text;
}

inline std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    for (std::size_t from = 0, end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2)
        lines.push_back(text.substr(from, end - from));
    return lines;
}

// A key, from `start` on, under which every line enciphers to bytes that need no trailer, so that a test of
// something else gets the file older copies wrote.
inline std::uint16_t cleanKey(const std::vector<std::string> &lines, std::uint16_t start)
{
    for (std::uint16_t key = start;; ++key) {
        bool clean = true;
        for (const std::string &line : lines)
            clean = clean && !tovrin::needsTrailer(tovrin::EncryptLine(line, key));
        if (clean)
            return key;
    }
}

inline const std::string kProse = "abcdefghijklmnopqrstuvwxyz     ABCDEFGHIJ,.;'!?0123456789";

class TovrinCli : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.valid()); }
    std::string path(const std::string &name) const { return m_folder / name; }

    TemporaryFolder m_folder;
};

// The bytes of a text in Windows-1251, from its UTF-8: a character the code page lacks becomes "?".
inline std::string cp1251(const std::string &utf8Text)
{
    std::string bytes;
    const platform::CodePage &cp = platform::CodePage::windows(1251);
    for (std::size_t i = 0; i < utf8Text.size();) {
        const auto lead = static_cast<unsigned char>(utf8Text[i]);
        char32_t c = lead;
        std::size_t length = 1;
        if (lead >= 0xE0) {
            c = ((lead & 0x0Fu) << 12) | ((utf8Text[i + 1] & 0x3Fu) << 6) | (utf8Text[i + 2] & 0x3Fu);
            length = 3;
        } else if (lead >= 0xC0) {
            c = ((lead & 0x1Fu) << 6) | (utf8Text[i + 1] & 0x3Fu);
            length = 2;
        }
        bytes += static_cast<char>(cp.fromUnicode(static_cast<char16_t>(c)).value_or('?'));
        i += length;
    }
    return bytes;
}

} // namespace tovrin_cli_test
