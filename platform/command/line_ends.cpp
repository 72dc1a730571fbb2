/*
 * Matches the value of --line-ends exactly, so "LF" is refused; a refused value goes through
 * printable() before it is quoted in the error.
 */
#include "platform/command/line_ends.h"

#include <string>

namespace platform {

std::optional<LineEnd> lineEndOption(const CommandLine &line)
{
    const std::optional<std::string> given = line.value("line-ends");
    if (!given)
        return std::nullopt;
    if (*given == "lf")
        return LineEnd::Lf;
    if (*given == "crlf")
        return LineEnd::CrLf;
    throw UsageError("--line-ends takes lf or crlf, not '" + printable(*given) + "'");
}

} // namespace platform
