#include "encoder_cli.h"

#include "alphabet_square.h"
#include "byte_streams.h"
#include "code_page.h"
#include "code_text.h"
#include "command_line.h"
#include "command_program.h"
#include "diagnostics.h"
#include "file_jobs.h"
#include "file_messages.h"
#include "key_file.h"
#include "program_info.h"
#include "text_recoding.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>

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
    R"(Usage: encoder-cli encode (-k PHRASE | --key-file FILE) [OPTION]... [INPUT]...
  or:  encoder-cli decode (-k PHRASE | --key-file FILE) [OPTION]... [INPUT]...
Encode or decode text with Encoder's alphabet square and a key phrase.  Every
line of an input is one message, coded as the Encoder window codes its field;
line ends (LF or CR LF) stay as they are.  With no INPUT, or when INPUT is -,
read standard input.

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
                              that Windows-1251 lacks become "?"
  -h, --help                display this help and exit
      --version             output version information and exit

Long options may be shortened to any start that names one option alone.

Exit status:
 0  if all went well,
 1  if a file failed,
 2  if the command was wrong.
)";

// The canonical name of the encoding of --encoding, none for Windows-1251 itself, whose bytes need no conversion.
std::optional<std::string> textEncoding(const platform::CommandLine &line)
{
    const std::string given = line.value("encoding").value_or("UTF-8");
    const std::optional<std::string> canonical = platform::canonicalEncodingName(given);
    if (!canonical)
        throw platform::UsageError("unknown encoding '" + platform::printable(given) + "'");
    if (canonical == platform::canonicalEncodingName("windows-1251"))
        return std::nullopt;
    return canonical;
}

void noteSubstitutions(platform::Diagnostics &diagnostics, const std::string &label, std::size_t count)
{
    if (count > 0)
        diagnostics.note(label + ": " + platform::plural(count, "character", "characters") +
                         " that Windows-1251 lacks became \"?\"");
}

// The key phrase of -k or --key-file in Windows-1251; exactly one of them must be given.
std::optional<std::string> keyPhrase(const platform::CommandLine &line, const std::optional<std::string> &encoding,
                                     platform::Diagnostics &diagnostics)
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
            phrase = platform::readKeyFile(*keyFile, !encoding || platform::splitsIntoLinesAtLfBytes(*encoding));
        } catch (const platform::FileError &error) {
            if (error.kind() == platform::FileError::Kind::TooLarge)
                diagnostics.error("the key file " + label + " holds more than 1 MiB before its first line end");
            else
                diagnostics.error(platform::fileErrorMessage(error, label));
            return std::nullopt;
        }
    }
    // A phrase of -k is in the encoding of the texts, unless the system gives arguments as characters.
    const std::optional<std::string> phraseEncoding =
        key && platform::argumentEncoding() ? platform::argumentEncoding() : encoding;
    if (!phraseEncoding)
        return phrase;
    const std::unique_ptr<platform::Recoder> recoder =
        platform::recoderToCodePage(*phraseEncoding, platform::CodePage::windows(1251));
    std::string converted;
    recoder->convert(phrase, converted);
    recoder->finish(converted);
    if (keyFile) // the first line alone, where only the converted text shows where it ends
        converted.resize(std::min(converted.size(), converted.find_first_of("\r\n")));
    noteSubstitutions(diagnostics, label, recoder->substituted());
    return converted;
}

// What a key phrase (Windows-1251) without a Russian letter does to the text, or nothing for one with a letter:
// the coding then changes no letter.
std::optional<std::string> keyWithoutLetters(std::string_view phrase)
{
    const auto letter = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0xC0 || byte == 0xA8 || byte == 0xB8; // А to я, Ё and ё
    };
    if (std::any_of(phrase.begin(), phrase.end(), letter))
        return std::nullopt;
    if (phrase.empty())
        return "the key phrase is empty: the text is left as it is, in small letters";
    if (phrase.find(' ') == std::string_view::npos)
        return "the key phrase holds no Russian letter or space: the text is left as it is, in small letters";
    return "the key phrase holds no Russian letter: the letters and spaces of the text are left as they are, in "
           "small letters";
}

int runCoding(const platform::CommandLine &line, Coding coding, const std::vector<std::string> &inputs,
              platform::Diagnostics &diagnostics)
{
    const std::optional<std::string> encoding = textEncoding(line);
    const std::vector<platform::FileJob> jobs =
        platform::planFileJobs(inputs, line.value("output"), [](std::string_view name) { return std::string(name); });
    platform::refuseKeyAndTextOnStandardInput(line.value("key-file"), jobs, "key phrase");
    const std::optional<std::string> key = keyPhrase(line, encoding, diagnostics);
    if (!key)
        return diagnostics.status();
    if (const std::optional<std::string> note = keyWithoutLetters(*key))
        diagnostics.note(*note);

    BuildAlphabetSquare();
    const CodeSettings settings{coding, *key, encoding, 0};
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
    const platform::CommandProgram program{kProgram, program_info::fileVersion, kHelp, kOptions, "encode or decode"};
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
