#pragma once

#include "platform/command/command_line.h"

#include <optional>

namespace platform {

// The line end a command-line program writes after each line: CR LF, as Windows programs and both windows keep
// texts, or LF, as Unix programs do.
enum class LineEnd
{
    CrLf,
    Lf,
};

// The line end of --line-ends (lf or crlf), none when the option was not given. Throws UsageError for any other
// value.
std::optional<LineEnd> lineEndOption(const CommandLine &line);

} // namespace platform
