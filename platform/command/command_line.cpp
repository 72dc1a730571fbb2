#include "platform/command/command_line.h"

#include <algorithm>
#include <charconv>
#include <getopt.h>
#include <mutex>

namespace platform {

namespace {

// The length of the well-formed UTF-8 character at the start of `text`, 0 when none starts there.
std::size_t utf8Length(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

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
    if (value >= kLongOptionBase)
        return options[static_cast<std::size_t>(value - kLongOptionBase)];
    return *findLetter(options, value);
}

// The words of a long option that getopt_long refused: unknown, or the start of several option names.
std::string refusedLongOption(std::span<const CommandOption> options, std::string_view argument)
{
    const std::string_view name = argument.substr(2, argument.find('=') - 2);
    if (name.empty())
        return "unknown option '" + printable(argument) + "'";
    std::string candidates;
    for (const CommandOption &option : options) {
        if (option.name.starts_with(name))
            candidates += (candidates.empty() ? "--" : ", --") + std::string(option.name);
    }
    if (candidates.find(',') != std::string::npos)
        return "option '--" + printable(name) + "' is ambiguous: " + candidates;
    return "unknown option '--" + printable(name) + "'";
}

// getopt_long keeps its place in global variables: one command line is read at a time.
std::mutex g_getoptMutex;

} // namespace

CommandLine::CommandLine(std::span<const std::string> arguments, std::span<const CommandOption> options)
    : m_table(options.begin(), options.end())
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
    longOptions.push_back({nullptr, 0, nullptr, 0});

    const std::lock_guard lock(g_getoptMutex);
    opterr = 0; // the mistakes are worded here
    optind = 0; // from the start, with getopt_long's state set up anew
    for (;;) {
        const int got = getopt_long(argc, argv.data(), letters.c_str(), longOptions.data(), nullptr);
        if (got == -1)
            break;
        if (got == 1) {
            m_operands.emplace_back(optarg);
            continue;
        }
        if (got == ':') {
            // BSD's getopt_long (mingw's on Windows) reports a value given to a flag the same way.
            if (optopt >= kLongOptionBase && !optionOf(options, optopt).takesValue)
                throw UsageError("option --" + std::string(optionOf(options, optopt).name) + " takes no value");
            throw UsageError("option " + optionLabel(optionOf(options, optopt)) + " needs a value");
        }
        if (got == '?') {
            if (optopt >= kLongOptionBase)
                throw UsageError("option --" + std::string(optionOf(options, optopt).name) + " takes no value");
            if (optopt != 0)
                throw UsageError("unknown option '-" + printable(std::string(1, static_cast<char>(optopt))) + "'");
            throw UsageError(refusedLongOption(options, argv[static_cast<std::size_t>(optind) - 1]));
        }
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
    const auto found = std::find_if(m_options.rbegin(), m_options.rend(),
                                    [name](const GivenOption &option) { return option.name == name; });
    if (found == m_options.rend())
        return std::nullopt;
    return found->value;
}

std::vector<std::string> inputsOf(const CommandLine &line)
{
    if (line.operands().empty())
        return {};
    return {line.operands().begin() + 1, line.operands().end()};
}

namespace {

bool holds(std::span<const CommandOption> options, std::string_view name)
{
    return std::any_of(options.begin(), options.end(),
                       [name](const CommandOption &option) { return option.name == name; });
}

} // namespace

std::vector<CommandOption> optionsOfCommands(std::initializer_list<std::span<const CommandOption>> commands)
{
    std::vector<CommandOption> all;
    for (const std::span<const CommandOption> own : commands) {
        for (const CommandOption &option : own) {
            if (!holds(all, option.name))
                all.push_back(option);
        }
    }
    return all;
}

void refuseOtherOptions(const CommandLine &line, std::span<const CommandOption> own, std::string_view command)
{
    for (const CommandOption &option : line.table()) {
        if (line.has(option.name) && !holds(own, option.name))
            throw UsageError("option --" + std::string(option.name) + " does not go with " + std::string(command));
    }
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
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > largest)
        return std::nullopt;
    return value;
}

std::string printable(std::string_view text)
{
    std::string result(text);
    for (std::size_t i = 0; i < result.size(); ++i) {
        const auto byte = static_cast<unsigned char>(result[i]);
        if (byte < 0x20 || byte == 0x7F) {
            result[i] = '?';
            continue;
        }
        if (byte < 0x80)
            continue;
        // A character of UTF-8 stays, but for those of the C1 range (U+0080 to U+009F, bytes C2 80 to C2 9F);
        // of a byte that begins no character, one from 0x80 to 0x9F is a C1 control to an 8-bit terminal.
        const std::size_t length = utf8Length(std::string_view(result).substr(i));
        if (length == 0) {
            if (byte <= 0x9F)
                result[i] = '?';
            continue;
        }
        if (byte == 0xC2 && static_cast<unsigned char>(result[i + 1]) <= 0x9F) {
            result.replace(i, 2, "?");
            continue;
        }
        i += length - 1;
    }
    return result;
}

} // namespace platform
