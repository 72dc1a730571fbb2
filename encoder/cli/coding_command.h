#pragma once

#include "encoder/cli/code_text.h"
#include "platform/command/command_line.h"
#include "platform/command/common_options.h"
#include "platform/command/diagnostics.h"
#include "platform/command/key_file.h"
#include "platform/command/line_ends.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace encoder {

// encoder-cli encode and decode: every line of every input coded with the key phrase of -k or --key-file, and
// written to standard output or the files of -o, as --help says.

// What one run of encode or decode is to do, read from its command line.
struct CodingCommandSettings
{
    Coding coding = Coding::Encode;
    std::vector<std::string> inputs;
    platform::KeyOptions key;
    platform::OutputOptions output;
    // The encoding of texts and key phrase (canonical name), none for Windows-1251 itself, whose bytes need no
    // conversion.
    std::optional<std::string> encoding;
    std::optional<platform::LineEnd> lineEnd; // none: every line end stays as it is
    bool lossy = false;                       // characters made "?" are a note, not a failure
};

// The options encode and decode take.
std::span<const platform::CommandOption> codingCommandOptions();

// The settings of the line, whose first operand is encode or decode. Throws platform::UsageError for a mistake in
// its options.
CodingCommandSettings readCodingCommand(const platform::CommandLine &line, Coding coding);

// Runs encode or decode. Throws platform::UsageError for a mistake in the command that shows only now (its inputs
// and outputs, the key phrase); gives the exit status.
int runCodingCommand(const CodingCommandSettings &settings, platform::Diagnostics &diagnostics);

} // namespace encoder
