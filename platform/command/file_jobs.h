#pragma once

#include "platform/command/byte_streams.h"
#include "platform/command/diagnostics.h"
#include "platform/command/signals.h"
#include "platform/core/file_access.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One input and where its result goes.
struct FileJob
{
    std::string input;                 // a path, or "-" for standard input
    std::optional<std::string> output; // a path; none for standard output
};

// How a result that goes into a folder is named after its input's file name.
struct ResultNames
{
    enum class Change
    {
        None,    // the input's name as it is
        Add,     // with `extension` added
        TakeOff, // without `extension` (given in small letters), in any case of its letters, where the name ends
                 // with it and holds more
    };
    Change change = Change::None;
    std::string_view extension;
};

// The jobs for the inputs given (none: standard input) and the value of -o: without -o (or with "-o -") every
// result goes to standard output, one after the other; with -o naming an existing folder each result goes into
// it under its input's file name, changed as `names` says; otherwise -o names the one output file of the one
// input. Throws UsageError for several inputs without a folder to put them in, standard input given twice or
// bound for a folder (it has no name), or two inputs that would get the same output.
std::vector<FileJob> planFileJobs(std::vector<std::string> inputs, const std::optional<std::string> &output,
                                  const ResultNames &names);

// Whether any job's result goes to standard output.
bool writesStandardOutput(const std::vector<FileJob> &jobs);

// Refuses a key file that is standard input when a job reads its text from standard input too: throws UsageError
// "standard input cannot hold both the <key> and the text".
void refuseKeyAndTextOnStandardInput(const std::optional<std::string> &keyFile, const std::vector<FileJob> &jobs,
                                     std::string_view key);

// The files of one job, open: its input, and where its result goes, a file written whole or not at all, or
// standard output. A file that is not kept is not written at all.
class JobFiles
{
public:
    // Opens the job's input, then its output file, which replaces an existing one only when `replace`; a job
    // without an output file writes to `standardOutput`. An output that is the input itself is refused before
    // anything is written: said in `diagnostics`, and none given. Throws FileError, for reportJobFailure().
    static std::unique_ptr<JobFiles> open(const FileJob &job, bool replace, ByteSink &standardOutput,
                                          Diagnostics &diagnostics);

    InputStream &input() { return m_input; }
    ByteSink &output() { return m_file ? static_cast<ByteSink &>(*m_file) : m_standardOutput; }
    // The input as messages name it.
    const std::string &label() const { return m_label; }
    // Puts the whole output file in place. Throws FileError.
    void keep();

private:
    JobFiles(const FileJob &job, ByteSink &standardOutput);

    std::string m_label;
    InputStream m_input;
    ByteSink &m_standardOutput;
    std::optional<FileOutput> m_file;
    std::optional<TemporaryFileWatch> m_watch;
};

// Says the failure of a job's file with the windows' message for it, naming the input where it was read and the
// output where it was written.
void reportJobFailure(const FileError &error, const FileJob &job, Diagnostics &diagnostics);

} // namespace platform
