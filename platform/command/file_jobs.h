#pragma once

#include "diagnostics.h"

#include <functional>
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

// The jobs for the inputs given (none: standard input) and the value of -o: without -o (or with "-o -") every
// result goes to standard output, one after the other; with -o naming an existing folder each result goes into
// it under the name `outputName` makes of its input's file name; otherwise -o names the one output file of the
// one input. Throws UsageError for several inputs without a folder to put them in, standard input given twice
// or bound for a folder (it has no name), or two inputs that would get the same output.
std::vector<FileJob> planFileJobs(std::vector<std::string> inputs, const std::optional<std::string> &output,
                                  const std::function<std::string(std::string_view)> &outputName);

// Refuses a key file that is standard input when a job reads its text from standard input too: throws UsageError
// "standard input cannot hold both the <key> and the text".
void refuseKeyAndTextOnStandardInput(const std::optional<std::string> &keyFile, const std::vector<FileJob> &jobs,
                                     std::string_view key);

class ByteSink;
class InputStream;

// What a program does with one input: reads `input`, writes its result to `output`, and says whether the
// result may be kept (a file that is not kept is not written at all). `label` names the input in messages.
using FileWork = std::function<bool(InputStream &input, ByteSink &output, const std::string &label)>;

// Runs `work` on every job in turn: opens its input, then its output (a file written whole or not at all, which
// replaces an existing one only when `replace`; or `standardOutput`), and reports a failure with the windows'
// message for it, going on with the next job. An output that is the input itself is refused before anything is
// written.
void runFileJobs(const std::vector<FileJob> &jobs, bool replace, ByteSink &standardOutput, Diagnostics &diagnostics,
                 const FileWork &work);

} // namespace platform
