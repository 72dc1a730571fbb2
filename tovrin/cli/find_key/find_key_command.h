#pragma once

#include "platform/command/command_line.h"
#include "platform/command/diagnostics.h"
#include "platform/core/code_page.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace tovrin {

// tovrin-cli find-key: lists the keys that most plausibly enciphered one input, best first, each with the code
// page its text reads best in and the start of the first line it deciphers.

// What one run of find-key is to do, read from its command line.
struct FindKeySettings
{
    std::string input = "-"; // standard input without one
    std::size_t top = 10;
    std::optional<std::string> startsWith;
    // The code page the keys' texts are read and shown in, where the user fixed it; else the one each reads best in.
    const platform::CodePage *codePage = nullptr;
    // The encoding the start of the first line is shown in (canonical name); none for the locale's.
    std::optional<std::string> textEncoding;
};

// The options find-key takes.
std::span<const platform::CommandOption> findKeyOptions();

// The settings of the line, whose first operand is find-key. Throws platform::UsageError for a mistake in its
// options.
FindKeySettings readFindKeyCommand(const platform::CommandLine &line);

// Runs find-key; gives the exit status.
int runFindKey(const FindKeySettings &settings, platform::Diagnostics &diagnostics);

} // namespace tovrin
