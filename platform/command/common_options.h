#pragma once

#include "platform/command/command_line.h"
#include "platform/core/code_page.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The options both command-line programs take, or one takes for several of its commands, and the readers of
// their values. Each command lists the options it takes (a program reads its line with all of them, see
// optionsOfCommands()), and reads its settings from the line with these readers before it runs.
namespace options {

inline constexpr CommandOption kKey{"key", 'k', true};
inline constexpr CommandOption kKeyFile{"key-file", 0, true};
inline constexpr CommandOption kOutput{"output", 'o', true};
inline constexpr CommandOption kForce{"force", 'f', false};
inline constexpr CommandOption kLineEnds{"line-ends", 0, true};
inline constexpr CommandOption kTextEncoding{"text-encoding", 0, true};
inline constexpr CommandOption kCodePage{"code-page", 0, true};
inline constexpr CommandOption kHelp{"help", 'h', false};
inline constexpr CommandOption kVersion{"version", 0, false};

} // namespace options

// Where the results go: the value of -o (none for standard output), and whether --force replaces files that exist.
struct OutputOptions
{
    std::optional<std::string> path;
    bool force = false;
};

OutputOptions outputOptions(const CommandLine &line);

// The Windows code page of --code-page, none where it is not given. Throws UsageError for a number that is none
// of the code pages 874 and 1250 to 1258.
const CodePage *codePageOption(const CommandLine &line);

// The canonical name of the encoding an option gives (such as --text-encoding), none where it is not given.
// Throws UsageError "unknown <words> 'NAME'" for a name ICU does not know.
std::optional<std::string> encodingOption(const CommandLine &line, const CommandOption &option, std::string_view words);

} // namespace platform
