#include "platform/command/signals.h"

#include <csignal>

namespace platform {

// On Windows the temporary file of an output being written is one the system removes itself when the program
// ends before the file is put in place (it is marked to go with its last handle), and Ctrl+C and Ctrl+Break
// wait while it is put in place (see SafeFileWriter::commit()): nothing is left to do when one ends the program.

void prepareForSignals()
{
}

TemporaryFileWatch::TemporaryFileWatch(const std::string &)
{
}

TemporaryFileWatch::~TemporaryFileWatch() = default;

} // namespace platform
