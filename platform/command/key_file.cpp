/*
 * Brings the key in from the command line. keyOptions() only picks up the two option values and
 * judges nothing; readKey() checks them once the key is wanted, and either hands back the value of
 * -k or goes through readKeyFile(). Wrong usage leaves as an exception, while a file that cannot
 * be read ends as a message and an empty result.
 */
#include "platform/command/key_file.h"

#include "platform/command/byte_streams.h"
#include "platform/command/common_options.h"
#include "platform/command/file_messages.h"
#include "platform/core/file_access.h"

#include <array>
#include <string_view>

namespace platform {

std::string readKeyFile(const std::string &path, bool lineEndsAreBytes)
{
    constexpr std::size_t kLimit = std::size_t(1) << 20;
    InputStream file(path);
    std::string bytes;
    std::array<char, 4096> buffer{};
    for (;;) {
        const std::size_t got = file.read(buffer.data(), buffer.size());
        if (got == 0)
            break;
        const std::string_view piece(buffer.data(), got);
        // With npos the whole piece is taken and the loop runs on to the end of the file.
        const std::size_t lineEnd = lineEndsAreBytes ? piece.find_first_of("\r\n") : std::string_view::npos;
        bytes += piece.substr(0, lineEnd);
        // Counted after the cut at the line end, so what follows the first line in the same piece
        // does not matter; exactly 1 MiB still passes.
        if (bytes.size() > kLimit)
            throw FileError(FileError::Kind::TooLarge, 0);
        if (lineEnd != std::string_view::npos)
            break;
    }
    return bytes;
}

KeyOptions keyOptions(const CommandLine &line)
{
    return {line.value(options::kKey.name), line.value(options::kKeyFile.name)};
}

std::optional<std::string> readKey(const KeyOptions &key, const KeyWords &words, Diagnostics &diagnostics,
                                   bool lineEndsAreBytes)
{
    // Tests whether the options were given, not what they hold: an empty value counts as given.
    if (!key.value && !key.file)
        throw UsageError("no " + std::string(words.key) + " given: -k " + std::string(words.value) +
                         " or --key-file FILE");
    if (key.value && key.file)
        throw UsageError("-k and --key-file both give a " + std::string(words.key) + "; give one");
    if (key.value)
        return key.value;
    try {
        return readKeyFile(*key.file, lineEndsAreBytes);
    } catch (const FileError &error) {
        if (error.kind() == FileError::Kind::TooLarge)
            diagnostics.error("the key file " + inputLabel(*key.file) +
                              " holds more than 1 MiB before its first line end");
        else
            diagnostics.error(fileErrorMessage(error, inputLabel(*key.file)));
        return std::nullopt;
    }
}

} // namespace platform
