#pragma once

// What users read when the line cipher tool refuses a key, in the window's words: the window and tovrin-cli take
// them from here. The messages both programs share are in platform/core/user_messages.h.

#include <string>
#include <string_view>

namespace tovrin::messages {

// An empty key field.
inline constexpr std::string_view kKeyValueIsBad = "Key value is bad. Retype key.";
// A key text that is no integer.
std::string notAValidInteger(std::string_view text); // "'<text>' is not a valid integer value"

} // namespace tovrin::messages
