#include "encoder_cli.h"

#include "alphabet_square.h"
#include "byte_streams.h"
#include "code_page.h"
#include "code_text.h"
#include "command_files.h"
#include "command_line.h"
#include "command_program.h"
#include "text_recoding.h"

#include <array>
#include <cstdio>
#include <memory>
#include <optional>

#ifndef ENCODER_FILE_VERSION
#error "ENCODER_FILE_VERSION must name the program's file version"
#endif

namespace encoder {

namespace {

constexpr std::string_view kProgram = "encoder-cli";

constexpr std::array<platform::CommandOption, 7> kOptions = {{
    {"key", 'k', true},
    {"key-file", 0, true},
    {"output", 'o', true},
    {"force", 'f', false},
    {"encoding", 0, true},
    {"help", 'h', false},
    {"version", 0, false},
}};

constexpr std::string_view kHelp =
    R"(Usage: encoder-cli encode (-k PHRASE | --key-file FILE) [OPTION...] [INPUT...]
       encoder-cli decode (-k PHRASE | --key-file FILE) [OPTION...] [INPUT...]

Encodes or decodes text with Encoder's alphabet square and a key phrase. Every line of an input is one
message, coded as the Encoder window codes its field; line ends (LF or CR LF) stay as they are. With no INPUT,
or where INPUT is -, reads standard input.

Options:
  -k, --key=PHRASE          the key phrase
      --key-file=FILE       read the key phrase from the first line of FILE, out of other users' sight
  -o, --output=OUT          write the result to the file OUT instead of standard output; where OUT is a
                            folder, or with several INPUTs, write each result into the folder OUT under its
                            input's name
  -f, --force               replace output files that exist
      --encoding=NAME       the encoding of inputs, outputs and the key: utf-8 (the default), in which
                            characters that Windows-1251 lacks become "?", or cp1251
  -h, --help                show this help and exit
      --version             show the version and exit

Exit status: 0 when all went well, 1 when a file failed, 2 for a mistake in the command.
)";

// True for UTF-8, false for Windows-1251.
bool utf8Encoding(const platform::CommandLine &line)
{
    const std::optional<std::string> given = line.value("encoding");
    if (!given)
        return true;
    std::string name = *given;
    for (char &c : name)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (name == "utf-8" || name == "utf8")
        return true;
    if (name == "cp1251" || name == "windows-1251")
        return false;
    throw platform::UsageError("--encoding is utf-8 or cp1251, not '" + platform::printable(*given) + "'");
}

std::string plural(std::size_t count, std::string_view one, std::string_view many)
{
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

void noteSubstitutions(platform::Diagnostics &diagnostics, const std::string &label, std::size_t count)
{
    if (count > 0)
        diagnostics.note(label + ": " + plural(count, "character that ", "characters that ") +
                         "Windows-1251 lacks became \"?\"");
}

// The key phrase of -k or --key-file in Windows-1251; exactly one of them must be given.
std::optional<std::string> keyPhrase(const platform::CommandLine &line, bool utf8, platform::Diagnostics &diagnostics)
{
    const std::optional<std::string> key = line.value("key");
    const std::optional<std::string> keyFile = line.value("key-file");
    if (!key && !keyFile)
        throw platform::UsageError("no key phrase given: -k PHRASE or --key-file FILE");
    if (key && keyFile)
        throw platform::UsageError("-k and --key-file both give a key phrase; give one");
    std::string phrase;
    std::string label = "the key";
    if (key) {
        phrase = *key;
    } else {
        label = platform::inputLabel(*keyFile);
        try {
            phrase = platform::readKeyFile(*keyFile);
        } catch (const platform::FileError &error) {
            if (error.kind() == platform::FileError::Kind::TooLarge)
                diagnostics.error("the key file " + label + " holds more than 1 MiB before its first line end");
            else
                diagnostics.error(platform::fileErrorMessage(error, label));
            return std::nullopt;
        }
    }
    if (!utf8)
        return phrase;
    const std::unique_ptr<platform::Recoder> recoder =
        platform::recoderToCodePage("UTF-8", platform::CodePage::windows(1251));
    std::string converted;
    recoder->convert(phrase, converted);
    recoder->finish(converted);
    noteSubstitutions(diagnostics, label, recoder->substituted());
    return converted;
}

int runCoding(const platform::CommandLine &line, Coding coding, const std::vector<std::string> &inputs,
              platform::Diagnostics &diagnostics)
{
    const bool utf8 = utf8Encoding(line);
    const std::vector<platform::FileJob> jobs =
        platform::planFileJobs(inputs, line.value("output"), [](std::string_view name) { return std::string(name); });
    if (const std::optional<std::string> keyFile = line.value("key-file");
        keyFile && platform::isStandardInput(*keyFile)) {
        for (const platform::FileJob &job : jobs) {
            if (platform::isStandardInput(job.input))
                throw platform::UsageError("standard input cannot hold both the key phrase and the text");
        }
    }
    const std::optional<std::string> key = keyPhrase(line, utf8, diagnostics);
    if (!key)
        return diagnostics.status();

    BuildAlphabetSquare();
    const CodeSettings settings{coding, *key, utf8, 0};
    platform::StandardOutput standardOutput;
    platform::runFileJobs(jobs, line.has("force"), standardOutput, diagnostics,
                          [&](platform::ByteSource &input, platform::ByteSink &output, const std::string &label) {
                              noteSubstitutions(diagnostics, label, codeText(input, output, settings).substituted);
                              return true;
                          });
    return diagnostics.status();
}

} // namespace

int runEncoderCli(const std::vector<std::string> &arguments)
{
    const platform::CommandProgram program{kProgram, ENCODER_FILE_VERSION, kHelp, kOptions, "encode or decode"};
    return platform::runCommandProgram(program, arguments,
                                       [](const platform::CommandLine &line, const std::string &command,
                                          const std::vector<std::string> &inputs,
                                          platform::Diagnostics &diagnostics) -> std::optional<int> {
                                           if (command == "encode")
                                               return runCoding(line, Coding::Encode, inputs, diagnostics);
                                           if (command == "decode")
                                               return runCoding(line, Coding::Decode, inputs, diagnostics);
                                           return std::nullopt;
                                       });
}

} // namespace encoder
