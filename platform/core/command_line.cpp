#include "command_line.h"

#include <algorithm>
#include <charconv>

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

const CommandOption *findLong(std::span<const CommandOption> options, std::string_view name)
{
    const auto found = std::find_if(options.begin(), options.end(),
                                    [name](const CommandOption &option) { return option.name == name; });
    return found == options.end() ? nullptr : &*found;
}

const CommandOption *findLetter(std::span<const CommandOption> options, char letter)
{
    const auto found = std::find_if(options.begin(), options.end(),
                                    [letter](const CommandOption &option) { return option.letter == letter; });
    return found == options.end() ? nullptr : &*found;
}

} // namespace

CommandLine::CommandLine(std::span<const std::string> arguments, std::span<const CommandOption> options)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        const auto nextValue = [&](const CommandOption &option) {
            if (i + 1 >= arguments.size())
                throw UsageError("option " + optionLabel(option) + " needs a value");
            return arguments[++i];
        };

        if (argument == "--") {
            m_operands.insert(m_operands.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                              arguments.end());
            return;
        }
        if (argument.starts_with("--")) {
            const std::string_view body = std::string_view(argument).substr(2);
            const std::size_t equals = body.find('=');
            const std::string_view name = body.substr(0, equals);
            const CommandOption *option = findLong(options, name);
            if (!option)
                throw UsageError("unknown option '--" + printable(name) + "'");
            if (equals != std::string_view::npos) {
                if (!option->takesValue)
                    throw UsageError("option --" + std::string(name) + " takes no value");
                m_options.push_back({option->name, std::string(body.substr(equals + 1))});
            } else {
                m_options.push_back({option->name, option->takesValue ? nextValue(*option) : std::string()});
            }
            continue;
        }
        if (argument.size() > 1 && argument[0] == '-') {
            // Grouped letters: each takes no value, except the last one given, which may take the rest of the
            // argument or the next one.
            for (std::size_t at = 1; at < argument.size(); ++at) {
                const CommandOption *option = findLetter(options, argument[at]);
                if (!option)
                    throw UsageError("unknown option '-" + printable(std::string_view(&argument[at], 1)) + "'");
                if (!option->takesValue) {
                    m_options.push_back({option->name, {}});
                    continue;
                }
                m_options.push_back(
                    {option->name, at + 1 < argument.size() ? argument.substr(at + 1) : nextValue(*option)});
                break;
            }
            continue;
        }
        m_operands.push_back(argument);
    }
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

std::string withFullStop(std::string message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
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
