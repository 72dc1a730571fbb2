#include "platform/command/common_options.h"

#include "platform/command/text_recoding.h"

#include <stdexcept>

namespace platform {

OutputOptions outputOptions(const CommandLine &line)
{
    return {line.value(options::kOutput.name), line.has(options::kForce.name)};
}

const CodePage *codePageOption(const CommandLine &line)
{
    const std::optional<std::string> given = line.value(options::kCodePage.name);
    if (!given)
        return nullptr;
    const std::optional<unsigned long> number = positiveNumber(*given, 99999);
    try {
        if (number)
            return &CodePage::windows(static_cast<int>(*number));
    } catch (const std::invalid_argument &) {
    }
    throw UsageError("code page '" + printable(*given) + "' is none of the Windows code pages 874 and 1250 to 1258");
}

std::optional<std::string> encodingOption(const CommandLine &line, const CommandOption &option, std::string_view words)
{
    const std::optional<std::string> given = line.value(option.name);
    if (!given)
        return std::nullopt;
    std::optional<std::string> canonical = canonicalEncodingName(*given);
    if (!canonical)
        throw UsageError("unknown " + std::string(words) + " '" + printable(*given) + "'");
    return canonical;
}

} // namespace platform
