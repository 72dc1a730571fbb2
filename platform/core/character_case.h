#pragma once

namespace platform {

// The simple lowercase mapping of a character of the Basic Multilingual Plane (one character to one, whatever
// the locale), as the system's Unicode tables give it; a character without one is given back as it is.
char16_t simpleLowercase(char16_t character);

} // namespace platform
