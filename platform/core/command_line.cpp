/*
 * Parses a command line with getopt_long and words its mistakes as UsageError. The constructor
 * translates the option table into getopt's two forms, a letter string and an array of long
 * options, and collects options and operands in the order they come. has() and value() then search
 * what was collected. The functions at the end check numbers and prepare text for messages.
 */
#include "command_line.h"

#include <algorithm>
#include <charconv>
#include <getopt.h>
#include <mutex>

namespace platform {

namespace {

// getopt_long gives each long option this value plus its place in the table.
constexpr int kLongOptionBase = 0x100;

const CommandOption *findLetter(std::span<const CommandOption> options, int letter)
{
    const auto found = std::find_if(options.begin(), options.end(),
                                    [letter](const CommandOption &option) { return option.letter == letter; });
    return found == options.end() ? nullptr : &*found;
}

const CommandOption &optionOf(std::span<const CommandOption> options, int value)
{
    // The base lies above any letter's value, so the two kinds cannot collide: the long option at
    // index 2 comes back as 0x102. A smaller value must be a letter of the table, as the lookup's
    // result is dereferenced unchecked.
    if (value >= kLongOptionBase)
        return options[static_cast<std::size_t>(value - kLongOptionBase)];
    return *findLetter(options, value);
}

// The words of a long option that getopt_long refused: unknown, or the start of several option names.
std::string refusedLongOption(std::span<const CommandOption> options, std::string_view argument)
{
    // For "--out=x" the '=' is at 5, which leaves 3 characters, "out". Without '=', npos minus 2
    // is still longer than the word, so the rest is taken.
    const std::string_view name = argument.substr(2, argument.find('=') - 2);
    if (name.empty())
        return "unknown option '" + printable(argument) + "'";
    std::string candidates;
    for (const CommandOption &option : options) {
        if (option.name.starts_with(name))
            candidates += (candidates.empty() ? "--" : ", --") + std::string(option.name);
    }
    // A comma is there just when at least two names matched.
    if (candidates.find(',') != std::string::npos)
        return "option '--" + printable(name) + "' is ambiguous: " + candidates;
    return "unknown option '--" + printable(name) + "'";
}

// getopt_long keeps its place in global variables: one command line is read at a time.
std::mutex g_getoptMutex;

} // namespace

CommandLine::CommandLine(std::span<const std::string> arguments, std::span<const CommandOption> options)
{
    // getopt_long reorders the words it is given, so it gets copies, after a stand-in for the program's name.
    std::vector<std::string> words{"program"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    // "-": operands come back in their place among the options, whatever POSIXLY_CORRECT says; ":": a missing
    // value is told from an unknown option.
    std::string letters = "-:";
    std::vector<std::string> names;
    // longOptions keeps pointers into these strings. Without the reserve, growing the vector could
    // move them and leave earlier pointers dangling.
    names.reserve(options.size());
    std::vector<option> longOptions;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const CommandOption &given = options[i];
        names.emplace_back(given.name);
        longOptions.push_back({names.back().c_str(), given.takesValue ? required_argument : no_argument, nullptr,
                               kLongOptionBase + static_cast<int>(i)});
        if (given.letter != 0)
            letters += given.takesValue ? std::string{given.letter, ':'} : std::string{given.letter};
    }
    // getopt_long finds the end of the array by this entry of zeros.
    longOptions.push_back({nullptr, 0, nullptr, 0});

    const std::lock_guard lock(g_getoptMutex);
    opterr = 0; // the mistakes are worded here
    optind = 0; // from the start, with getopt_long's state set up anew
    for (;;) {
        const int got = getopt_long(argc, argv.data(), letters.c_str(), longOptions.data(), nullptr);
        if (got == -1)
            break;
        // The leading "-" in the letters makes getopt_long return 1 for an operand.
        if (got == 1) {
            m_operands.emplace_back(optarg);
            continue;
        }
        if (got == ':')
            throw UsageError("option " + optionLabel(optionOf(options, optopt)) + " needs a value");
        if (got == '?') {
            // The long option was recognised but given a value it does not take, as in
            // "--force=1"; optopt then holds its table value.
            if (optopt >= kLongOptionBase)
                throw UsageError("option --" + std::string(optionOf(options, optopt).name) + " takes no value");
            if (optopt != 0)
                throw UsageError("unknown option '-" + printable(std::string(1, static_cast<char>(optopt))) + "'");
            // For a refused long option optopt is 0, and optind has already moved past the word,
            // which is therefore one back.
            throw UsageError(refusedLongOption(options, argv[static_cast<std::size_t>(optind) - 1]));
        }
        // An option without a value is stored with an empty string, so value() tells it from an
        // option not given at all.
        m_options.push_back({optionOf(options, got).name, optarg ? std::string(optarg) : std::string()});
    }
    // After "--", everything is an operand.
    for (int i = optind; i < argc; ++i)
        m_operands.emplace_back(argv[static_cast<std::size_t>(i)]);
}

bool CommandLine::has(std::string_view name) const
{
    return std::any_of(m_options.begin(), m_options.end(),
                       [name](const GivenOption &option) { return option.name == name; });
}

std::optional<std::string> CommandLine::value(std::string_view name) const
{
    // Searched from the end, so the last one given wins: "-o a -o b" yields "b".
    const auto found = std::find_if(m_options.rbegin(), m_options.rend(),
                                    [name](const GivenOption &option) { return option.name == name; });
    if (found == m_options.rend())
        return std::nullopt;
    return found->value;
}

std::string optionLabel(const CommandOption &option)
{
    std::string label;
    if (option.letter != 0)
        label = std::string("-") + option.letter + "/";
    return label + "--" + std::string(option.name);
}

std::optional<unsigned long> positiveNumber(std::string_view text, unsigned long largest)
{
    // The digit test refuses signs, spaces and anything after the number; from_chars below adds
    // the check for overflow.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > largest)
        return std::nullopt;
    return value;
}

std::string withFullStop(std::string message)
{
    // Letters, digits and bytes of UTF-8 sequences lie above '.' (0x2E) and get a full stop; a
    // closing ")" (0x29) or "!" (0x21) does not. The cast keeps bytes from 0x80 up from counting
    // as negative.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

std::string printable(std::string_view text)
{
    std::string result(text);
    for (char &c : result) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are kept, so UTF-8 text stays readable, while line breaks and escape
        // characters cannot disturb the message.
        if (byte < 0x20 || byte == 0x7F)
            c = '?';
    }
    return result;
}

} // namespace platform
