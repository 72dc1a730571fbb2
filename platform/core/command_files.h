#pragma once

#include "file_access.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What the command-line programs share about their inputs, outputs and messages.

// One input and where its result goes.
struct FileJob
{
    std::string input;                 // a path, or "-" for standard input
    std::optional<std::string> output; // a path; none for standard output
};

// The jobs for the inputs given (none: standard input) and the value of -o: without -o (or with "-o -") every
// result goes to standard output, one after the other; with -o naming an existing folder each result goes into
// it under the name `outputName` makes of its input's file name; otherwise -o names the one output file of the
// one input. Throws UsageError for several inputs without a folder to put them in, standard input given twice
// or bound for a folder (it has no name), or two inputs that would get the same output.
std::vector<FileJob> planFileJobs(std::vector<std::string> inputs, const std::optional<std::string> &output,
                                  const std::function<std::string(std::string_view)> &outputName);

// Whether the path names a folder (or a link to one).
bool isFolder(const std::string &path);

// How a file is named in a message: the path as given, "standard input" for "-".
std::string inputLabel(const std::string &path);

// The windows' message for a failed read or write of the file at `path` (its input or output label), followed by
// the system's reason where there is one: "Cannot open file notes.txt: No such file or directory".
std::string fileErrorMessage(const FileError &error, const std::string &label);

// Messages on standard error, each on one line after the program's name, with the windows' full-stop rule;
// remembers whether an error was among them.
class Diagnostics
{
public:
    explicit Diagnostics(std::string program) : m_program(std::move(program)) {}

    // A failure: the program ends with status 1.
    void error(const std::string &message);
    // Something the user should know, which is no failure.
    void note(const std::string &message);

    bool failed() const { return m_failed; }
    int status() const { return m_failed ? 1 : 0; }
    const std::string &program() const { return m_program; }

private:
    std::string m_program;
    bool m_failed = false;
};

class ByteSink;
class ByteSource;

// What a program does with one input: reads `input`, writes its result to `output`, and says whether the
// result may be kept (a file that is not kept is not written at all). `label` names the input in messages.
using FileWork = std::function<bool(ByteSource &input, ByteSink &output, const std::string &label)>;

// Runs `work` on every job in turn: opens its input, then its output (a file written whole or not at all, which
// replaces an existing one only when `replace`; or `standardOutput`), and reports a failure with the windows'
// message for it, going on with the next job. An output that is the input itself is refused before anything is
// written.
void runFileJobs(const std::vector<FileJob> &jobs, bool replace, ByteSink &standardOutput, Diagnostics &diagnostics,
                 const FileWork &work);

// Prepares a command-line program for the signals that end it: a temporary file of an output still being written
// is removed when SIGINT, SIGTERM, SIGHUP or SIGQUIT ends the program (signals the program was started to ignore
// stay ignored), and a file larger than the file-size limit fails as a write error, instead of ending the program
// by SIGXFSZ.
void prepareForSignals();

// Gives each of the standard descriptors 0, 1 and 2 that is closed a stand-in, so that no file the program opens
// takes its number (and is read as the input, or gets the messages): /dev/null opened the wrong way round, so
// that reading standard input or writing standard output and standard error still fails as on a closed one.
// False when there is no /dev/null to open.
bool fillClosedStandardDescriptors();

// The first line of a key file (up to its first CR or LF); reading stops there, so a pipe that stays open after
// the key does not keep the program waiting. Throws FileError: CannotOpen, ReadFailed, TooLarge for a first line
// of more than a mebibyte.
std::string readKeyFile(const std::string &path);

} // namespace platform
