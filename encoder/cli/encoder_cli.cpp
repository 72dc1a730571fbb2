/*
 * Turns an argument list into an exit status. runEncoderCli parses the arguments against the
 * joined option list; runCommand then answers help or version, or picks the coding direction from
 * the command word and hands the settings on to runCodingCommand. Mistakes thrown while parsing,
 * reading settings or coding travel to the one handler in runEncoderCli, so the steps between need
 * no error codes of their own.
 */
#include "encoder/cli/encoder_cli.h"

#include "encoder/cli/coding_command.h"
#include "platform/command/command_line.h"
#include "platform/command/command_program.h"
#include "platform/command/common_options.h"
#include "platform/command/diagnostics.h"
#include "program_info.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace encoder {

namespace {

// Written by hand, apart from the option tables, so a change to codingCommandOptions or to the
// exit statuses needs the same change here.
constexpr std::string_view kHelp =
    R"(Usage: encoder-cli encode (-k PHRASE | --key-file FILE) [OPTION]... [INPUT]...
  or:  encoder-cli decode (-k PHRASE | --key-file FILE) [OPTION]... [INPUT]...
Encode or decode text with Encoder's alphabet square and a key phrase.  Every
line of an input is one message, coded as the Encoder window codes its field;
line ends (LF or CR LF) stay as they are, unless --line-ends says otherwise.
With no INPUT, or when INPUT is -, read standard input.

The square holds the space and the 33 Russian letters, capitals counting as
small letters.  Any other character is coded as the letter or space before
it in its line (after a space the code shows the key phrase's letter at its
place), and passes unchanged until the first.  An empty key phrase, or one
without a Russian letter or space, leaves the text as it is, in small
letters; one of spaces alone leaves its letters and spaces so.

Options:
  -k, --key=PHRASE          the key phrase
      --key-file=FILE       read the key phrase from the first line of FILE,
                              out of other users' sight
  -o, --output=OUT          write the result to the file OUT instead of
                              standard output; where OUT is a folder, or
                              with several INPUTs, write each result into
                              OUT under its input's name
  -f, --force               replace output files that exist
      --encoding=NAME       the encoding of inputs, outputs and the key
                              phrase, any that ICU knows, such as utf-8
                              (the default), koi8-r or cp1251; characters
                              that Windows-1251 lacks become "?", and the
                              command fails, but for --lossy
      --line-ends=END       make every line end lf or crlf; by default each
                              stays as it is, since the window codes one
                              line and has no line ends of its own
      --lossy               accept characters made "?" as a note, as older
                              copies did; without it they fail the command,
                              and what was coded is still written
  -h, --help                display this help and exit
      --version             output version information and exit

Long options may be shortened to any start that names one option alone.

Exit status:
 0  if all went well,
 1  if a file failed, or a text lost characters,
 2  if the command was wrong.
)";

constexpr platform::CommandProgram kProgram{"encoder-cli", program_info::fileVersion, kHelp, "encode or decode"};

constexpr std::array kProgramOptions{platform::options::kHelp, platform::options::kVersion};

// The line is parsed before its command is known, so the parser needs the options of the commands
// and of the program in one list. It is built at the first call and kept until the program ends.
const std::vector<platform::CommandOption> &everyOption()
{
    static const std::vector<platform::CommandOption> options =
        platform::optionsOfCommands({codingCommandOptions(), kProgramOptions});
    return options;
}

int runCommand(const platform::CommandLine &line, platform::Diagnostics &diagnostics)
{
    // Asked before the command is looked up, so that a line with --help and no command can be
    // answered. The test is for a status being there, not for its value: 0 ends the run too.
    if (const std::optional<int> status = platform::answerHelpOrVersion(kProgram, line, diagnostics))
        return *status;
    const std::string &command = platform::commandOf(kProgram, line);
    // The settings are read in full before runCodingCommand starts, so a mistake in the options is
    // thrown before anything is coded.
    if (command == "encode")
        return runCodingCommand(readCodingCommand(line, Coding::Encode), diagnostics);
    if (command == "decode")
        return runCodingCommand(readCodingCommand(line, Coding::Decode), diagnostics);
    throw platform::unknownCommand(kProgram, command);
}

} // namespace

int runEncoderCli(const std::vector<std::string> &arguments)
{
    // Stands outside the try so that the handler can still report through it.
    platform::Diagnostics diagnostics{std::string(kProgram.name)};
    try {
        return runCommand(platform::CommandLine(arguments, everyOption()), diagnostics);
    } catch (...) {
        // The exception is not passed along: it is the current one only while this handler runs,
        // so the call has to stay inside it.
        return platform::statusOfFailure(kProgram, diagnostics);
    }
}

} // namespace encoder
