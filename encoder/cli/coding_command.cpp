#include "encoder/cli/coding_command.h"

#include "encoder/core/alphabet_square.h"
#include "platform/command/byte_streams.h"
#include "platform/command/command_line.h"
#include "platform/command/file_jobs.h"
#include "platform/command/file_messages.h"
#include "platform/command/text_recoding.h"
#include "platform/core/code_page.h"

#include <algorithm>
#include <array>
#include <memory>

namespace encoder {

namespace {

constexpr platform::CommandOption kEncoding{"encoding", 0, true};
constexpr platform::CommandOption kLossy{"lossy", 0, false};

constexpr std::array kOptions{platform::options::kKey,
                              platform::options::kKeyFile,
                              platform::options::kOutput,
                              platform::options::kForce,
                              kEncoding,
                              platform::options::kLineEnds,
                              kLossy};

// The canonical name of the encoding of --encoding (UTF-8 without it), none for Windows-1251 itself, whose bytes
// need no conversion.
std::optional<std::string> textEncoding(const platform::CommandLine &line)
{
    const std::optional<std::string> canonical =
        platform::encodingOption(line, kEncoding, "encoding").value_or(*platform::canonicalEncodingName("UTF-8"));
    if (canonical == platform::canonicalEncodingName("windows-1251"))
        return std::nullopt;
    return canonical;
}

// Characters that Windows-1251 lacks, made "?": a text that lost them fails the command, unless --lossy accepts
// such a loss; what was coded is written either way.
void reportSubstitutions(platform::Diagnostics &diagnostics, const std::string &label, std::size_t count, bool lossy)
{
    if (count == 0)
        return;
    const std::string message =
        label + ": " + platform::plural(count, "character", "characters") + " that Windows-1251 lacks became \"?\"";
    if (lossy)
        diagnostics.note(message + " (--lossy)");
    else
        diagnostics.error(message + "; the rest is written, and the command fails (--lossy accepts such a loss)");
}

// The key phrase of -k or --key-file in Windows-1251; exactly one of them must be given.
std::optional<std::string> keyPhrase(const platform::KeyOptions &key, const std::optional<std::string> &encoding,
                                     bool lossy, platform::Diagnostics &diagnostics)
{
    const std::optional<std::string> phrase = platform::readKey(
        key, {"key phrase", "PHRASE"}, diagnostics, !encoding || platform::splitsIntoLinesAtLfBytes(*encoding));
    // A phrase of -k is in the encoding of the texts, unless the system gives arguments as characters.
    const std::optional<std::string> phraseEncoding =
        !key.file && platform::argumentEncoding() ? platform::argumentEncoding() : encoding;
    if (!phrase || !phraseEncoding)
        return phrase;
    const std::string label = key.file ? platform::inputLabel(*key.file) : std::string("the key");
    const std::unique_ptr<platform::Recoder> recoder =
        platform::recoderToCodePage(*phraseEncoding, platform::CodePage::windows(1251));
    std::string converted;
    recoder->convert(*phrase, converted);
    recoder->finish(converted);
    if (key.file) // the first line alone, where only the converted text shows where it ends
        converted.resize(std::min(converted.size(), converted.find_first_of("\r\n")));
    reportSubstitutions(diagnostics, label, recoder->substituted(), lossy);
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

} // namespace

std::span<const platform::CommandOption> codingCommandOptions()
{
    return kOptions;
}

CodingCommandSettings readCodingCommand(const platform::CommandLine &line, Coding coding)
{
    CodingCommandSettings settings;
    settings.coding = coding;
    settings.encoding = textEncoding(line);
    settings.lineEnd = platform::lineEndOption(line);
    settings.inputs = platform::inputsOf(line);
    settings.key = platform::keyOptions(line);
    settings.output = platform::outputOptions(line);
    settings.lossy = line.has(kLossy.name);
    return settings;
}

int runCodingCommand(const CodingCommandSettings &settings, platform::Diagnostics &diagnostics)
{
    const std::vector<platform::FileJob> jobs = platform::planFileJobs(settings.inputs, settings.output.path, {});
    platform::refuseKeyAndTextOnStandardInput(settings.key.file, jobs, "key phrase");
    const std::optional<std::string> key = keyPhrase(settings.key, settings.encoding, settings.lossy, diagnostics);
    if (!key)
        return diagnostics.status();
    if (const std::optional<std::string> note = keyWithoutLetters(*key))
        diagnostics.note(*note);

    BuildAlphabetSquare();
    const CodeSettings code{settings.coding, *key, settings.encoding, 0, settings.lineEnd};
    platform::StandardOutput standardOutput;
    for (const platform::FileJob &job : jobs) {
        try {
            const std::unique_ptr<platform::JobFiles> files =
                platform::JobFiles::open(job, settings.output.force, standardOutput, diagnostics);
            if (!files)
                continue;
            reportSubstitutions(diagnostics, files->label(),
                                codeText(files->input(), files->output(), code).substituted, settings.lossy);
            files->keep();
        } catch (const platform::FileError &error) {
            platform::reportJobFailure(error, job, diagnostics);
        }
    }
    return diagnostics.status();
}

} // namespace encoder
