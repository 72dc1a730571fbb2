#pragma once

#include "platform/command/text_recoding.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The encodings beyond UTF-8 and the single-byte tables, as each system converts them: through ICU on Linux,
// through the converters of unicode_recoders.h on Windows. text_recoding.cpp comes here for them.
namespace platform::system_recoding {

std::optional<std::string> canonicalName(std::string_view name);
bool splitsIntoLines(std::string_view encoding);
std::string localeEncoding();
// Throw std::invalid_argument for an encoding that canonicalName() does not know.
std::unique_ptr<Recoder> toCodePage(std::string_view encoding, const CodePage &codePage);
std::unique_ptr<Recoder> fromCodePage(const CodePage &codePage, std::string_view encoding);

} // namespace platform::system_recoding
