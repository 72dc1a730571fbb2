#pragma once

namespace platform {

// Gives each of the standard descriptors 0, 1 and 2 that is closed a stand-in, so that no file the program opens
// takes its number (and is read as the input, or gets the messages): /dev/null opened the wrong way round, so
// that reading standard input or writing standard output and standard error still fails as on a closed one.
// False when there is no /dev/null to open.
bool fillClosedStandardDescriptors();

} // namespace platform
