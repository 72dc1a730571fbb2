#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The command-line programs' shared ways of reading their arguments and wording their messages.

// A mistake in how a program was called. The program reports it on one line with a hint to --help and ends
// with status 2, before it has read or written anything.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// An option a program takes: its long name (without "--"), its one-letter form (0 for none) and whether it
// takes a value.
struct CommandOption
{
    std::string_view name;
    char letter = 0;
    bool takesValue = false;
};

struct GivenOption
{
    std::string_view name; // the long name, whichever form was given
    std::string value;     // empty for an option without a value
};

// The arguments after the program's name, sorted into options and operands.
class CommandLine
{
public:
    // Reads the arguments with the system's getopt_long, the way GNU programs do: options may stand anywhere
    // before "--", as "--name=value", "--name value", "-x value", "-xvalue" or grouped letters ("-fk 5"); a long
    // name may be shortened to any start that names one option alone ("--ke" is --key only when no other option
    // begins so); a value is taken as it is, even when it begins with "-" ("-k -5"); "-" alone is an operand
    // (standard input); everything after "--" is an operand. Throws UsageError for an unknown or ambiguous
    // option, a missing value or a value given to an option that takes none.
    CommandLine(std::span<const std::string> arguments, std::span<const CommandOption> options);

    bool has(std::string_view name) const;
    // The value given last for an option, none when it was not given.
    std::optional<std::string> value(std::string_view name) const;
    // The options in the order given, repeated ones as often as given.
    const std::vector<GivenOption> &options() const { return m_options; }
    const std::vector<std::string> &operands() const { return m_operands; }

private:
    std::vector<GivenOption> m_options;
    std::vector<std::string> m_operands;
};

// How an option is named in a message: "--name", or "-x/--name" where it has a letter.
std::string optionLabel(const CommandOption &option);

// A positive whole number from 1 to `largest` in plain decimal digits, or none.
std::optional<unsigned long> positiveNumber(std::string_view text, unsigned long largest);

// A text safe to print on a terminal inside a message: control characters, which could move the cursor or
// change the terminal's state, become "?": those of C0 (bytes below 32, and 127) and of C1 (U+0080 to U+009F in
// UTF-8, and the bytes 0x80 to 0x9F that are no part of a UTF-8 character). Every other character of UTF-8
// stays as it is.
std::string printable(std::string_view text);

// The encoding in which the system gives a program its arguments where it gives them as characters: UTF-8 on
// Windows (made from its UTF-16); none on other systems, whose arguments are the bytes as typed.
inline std::optional<std::string> argumentEncoding()
{
#ifdef _WIN32
    return "UTF-8";
#else
    return std::nullopt;
#endif
}

} // namespace platform
