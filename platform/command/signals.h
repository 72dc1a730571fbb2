#pragma once

#include <string>

namespace platform {

// Prepares a command-line program for the signals that end it: a temporary file of an output still being written
// is removed when SIGINT, SIGTERM, SIGHUP or SIGQUIT ends the program (signals the program was started to ignore
// stay ignored), and a file larger than the file-size limit fails as a write error, instead of ending the program
// by SIGXFSZ.
void prepareForSignals();

// Makes the temporary file of an output being written known to the handler of those signals while it exists.
class TemporaryFileWatch
{
public:
    explicit TemporaryFileWatch(const std::string &path);
    ~TemporaryFileWatch();
    TemporaryFileWatch(const TemporaryFileWatch &) = delete;
    TemporaryFileWatch &operator=(const TemporaryFileWatch &) = delete;
};

} // namespace platform
