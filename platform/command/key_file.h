#pragma once

#include "platform/command/command_line.h"
#include "platform/command/diagnostics.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The first line of a key file (up to its first CR or LF); reading stops there, so a pipe that stays open after
// the key does not keep the program waiting. With `lineEndsAreBytes` false, for an encoding whose line ends are no
// bytes of their own (UTF-16), the whole file is read instead, for the caller to find the first line once it is
// converted. Throws FileError: CannotOpen, ReadFailed, TooLarge for more than a mebibyte.
std::string readKeyFile(const std::string &path, bool lineEndsAreBytes = true);

// Where a key comes from, as the line gives it: the value of -k or the file of --key-file, of which exactly one is
// needed (readKey() says so, when the key is wanted).
struct KeyOptions
{
    std::optional<std::string> value;
    std::optional<std::string> file;
};

KeyOptions keyOptions(const CommandLine &line);

// How a program names its key in messages: "key" and KEY, or "key phrase" and PHRASE.
struct KeyWords
{
    std::string_view key;
    std::string_view value;
};

// The key's text: the value of -k, or the first line of the file of --key-file (see readKeyFile()). Throws
// UsageError where neither or both are given; a key file that cannot be read is said in `diagnostics`, and gives
// none.
std::optional<std::string> readKey(const KeyOptions &key, const KeyWords &words, Diagnostics &diagnostics,
                                   bool lineEndsAreBytes = true);

} // namespace platform
