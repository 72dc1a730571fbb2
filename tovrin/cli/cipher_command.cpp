#include "cipher_command.h"

#include "byte_streams.h"
#include "cipher_text.h"
#include "code_page.h"
#include "command_line.h"
#include "command_program.h"
#include "console_output.h"
#include "diagnostics.h"
#include "file_jobs.h"
#include "file_messages.h"
#include "find_key_command.h"
#include "key_file.h"
#include "key_search.h"
#include "key_text.h"
#include "line_cipher.h"
#include "prose_models.h"
#include "stored_input.h"
#include "stored_text_reader.h"
#include "text_recoding.h"
#include "user_messages.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace tovrin {

namespace {

using Direction = LineCipherStream::Direction;

struct Settings
{
    const platform::CommandLine &line;
    const platform::CodePage &codePage;
    std::optional<std::string> textEncoding; // canonical name
};

void refuseOptions(const platform::CommandLine &line, std::string_view command,
                   std::initializer_list<std::string_view> names)
{
    for (const std::string_view name : names) {
        if (line.has(name))
            throw platform::UsageError("option --" + std::string(name) + " does not go with " + std::string(command));
    }
}

// The key text of -k or --key-file; exactly one of them must be given.
std::optional<std::string> keyText(const platform::CommandLine &line, platform::Diagnostics &diagnostics)
{
    const std::optional<std::string> key = line.value("key");
    const std::optional<std::string> keyFile = line.value("key-file");
    if (!key && !keyFile)
        throw platform::UsageError("no key given: -k KEY or --key-file FILE");
    if (key && keyFile)
        throw platform::UsageError("-k and --key-file both give a key; give one");
    if (key)
        return key;
    try {
        return platform::readKeyFile(*keyFile);
    } catch (const platform::FileError &error) {
        if (error.kind() == platform::FileError::Kind::TooLarge)
            diagnostics.error("the key file " + platform::inputLabel(*keyFile) +
                              " holds more than 1 MiB before its first line end");
        else
            diagnostics.error(platform::fileErrorMessage(error, platform::inputLabel(*keyFile)));
        return std::nullopt;
    }
}

// The 16-bit key of a key text, after the windows' checks and with their messages.
std::optional<std::uint16_t> cipherKey(const std::string &text, platform::Diagnostics &diagnostics)
{
    if (text.empty()) {
        diagnostics.error(std::string(platform::messages::kKeyValueIsBad));
        return std::nullopt;
    }
    const std::optional<std::int32_t> value = StrToInt(text);
    if (!value) {
        diagnostics.error(platform::messages::notAValidInteger(platform::printable(text)));
        return std::nullopt;
    }
    return sixteenBitKey(*value);
}

std::string outputName(Direction direction, std::string_view inputName)
{
    if (direction == Direction::Encrypt)
        return std::string(inputName) + ".vkf";
    constexpr std::string_view extension = ".vkf";
    if (inputName.size() > extension.size()) {
        std::string ending(inputName.substr(inputName.size() - extension.size()));
        for (char &c : ending)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (ending == extension)
            return std::string(inputName.substr(0, inputName.size() - extension.size()));
    }
    return std::string(inputName);
}

class CipherRun
{
public:
    CipherRun(const Settings &settings, Direction direction, std::uint16_t key, platform::Diagnostics &diagnostics)
        : m_settings(settings), m_direction(direction), m_key(key), m_diagnostics(diagnostics),
          m_strict(settings.line.has("strict")), m_force(settings.line.has("force"))
    {
        if (settings.line.has("repair"))
            m_repairModels = byteModels(settings.codePage);
    }

    void run(const std::vector<platform::FileJob> &jobs)
    {
        // Under --strict standard output gets everything or nothing, so it is held back until all is done.
        platform::StandardOutput standardOutput;
        std::unique_ptr<platform::Spool> spool;
        const bool toStandardOutput =
            std::any_of(jobs.begin(), jobs.end(), [](const platform::FileJob &job) { return !job.output; });
        if (m_strict && toStandardOutput) {
            try {
                spool = std::make_unique<platform::Spool>();
            } catch (const platform::FileError &error) {
                m_diagnostics.error(platform::fileErrorMessage(error, platform::Spool::folder()));
                return;
            }
        }
        platform::runFileJobs(jobs, m_force, spool ? static_cast<platform::ByteSink &>(*spool) : standardOutput,
                              m_diagnostics,
                              [this](platform::ByteSource &input, platform::ByteSink &output,
                                     const std::string &label) { return cipher(input, output, label); });
        if (!spool)
            return;
        if (m_diagnostics.failed()) {
            m_diagnostics.note("nothing written to standard output (--strict)");
            return;
        }
        try {
            spool->copyTo(standardOutput);
        } catch (const platform::FileError &error) {
            m_diagnostics.error(platform::fileErrorMessage(error, "standard output"));
        }
    }

private:
    // True when the result may be kept.
    bool cipher(platform::ByteSource &input, platform::ByteSink &output, const std::string &label)
    {
        std::unique_ptr<platform::Recoder> recoder;
        if (m_settings.textEncoding) {
            recoder = m_direction == Direction::Encrypt
                          ? platform::recoderToCodePage(*m_settings.textEncoding, m_settings.codePage)
                          : platform::recoderFromCodePage(m_settings.codePage, *m_settings.textEncoding);
        }
        CipherSettings settings{m_direction, m_key, recoder.get()};
        settings.repairModels = m_repairModels ? &*m_repairModels : nullptr;
        // A converted input is no stored text, and is read as it comes.
        std::unique_ptr<StoredInput> stored;
        if (!(recoder && m_direction == Direction::Encrypt)) {
            try {
                stored = std::make_unique<StoredInput>(dynamic_cast<platform::InputStream &>(input));
            } catch (const platform::FileError &error) {
                if (error.kind() == platform::FileError::Kind::ReadFailed)
                    throw;
                // The temporary file that was to keep a pipe's text.
                m_diagnostics.error(platform::fileErrorMessage(error, platform::Spool::folder()));
                return false;
            }
        }
        CipherReport report;
        try {
            report = cipherText({stored ? stored->stream() : input, stored.get()}, output, settings);
        } catch (const StoredFileChanged &) {
            m_diagnostics.error(label + " changed while it was read; nothing kept of it");
            return false;
        }
        tellHowItWasRead(report, label);

        if (report.substituted > 0) {
            const std::string codePage = "code page " + std::to_string(m_settings.codePage.number());
            m_diagnostics.note(label + ": " +
                               (m_direction == Direction::Encrypt
                                    ? platform::plural(report.substituted, "character that ", "characters that ") +
                                          codePage + " lacks became \"?\""
                                    : platform::plural(report.substituted, "character", "characters") +
                                          " could not be converted from " + codePage + " to " +
                                          *m_settings.textEncoding + " and became \"?\""));
        }
        if (report.linesNeedingTrailer == 0)
            return true;
        const std::string lines =
            platform::plural(report.linesNeedingTrailer, "line of the result holds", "lines of the result hold") +
            " a zero, CR or LF byte";
        if (m_strict) {
            m_diagnostics.error(label + ": " + lines +
                                (report.trailerWritten
                                     ? ", which only the stored form's trailer keeps and older copies of Tovrin do "
                                       "not read; nothing written (--strict)"
                                     : ", which a converted text cannot keep; nothing written (--strict)"));
            return false;
        }
        if (!report.trailerWritten)
            m_diagnostics.note(label + ": " + lines + ", which a text converted to " + *m_settings.textEncoding +
                               " cannot keep: such a line will not read back unchanged");
        return true;
    }

    // Says how an input that was not read exactly was read instead.
    void tellHowItWasRead(const CipherReport &report, const std::string &label)
    {
        if (report.inputTrailer == TrailerState::Used && m_repairModels)
            m_diagnostics.note(label + " holds its lines exactly and needs no --repair");
        if (report.joinedPairs > 0)
            m_diagnostics.note(label + ": " +
                               platform::plural(report.joinedPairs, "CR LF pair read as two bytes of its line",
                                                "CR LF pairs read as two bytes of their lines") +
                               " (--repair)");
        if (report.inputTrailer == TrailerState::Mismatch)
            m_diagnostics.note(label +
                               ": the trailer after its text does not match the text (the file was changed or cut "
                               "short, or is of a later version); read up to its first zero byte by the reading "
                               "rules");
        else if (report.zeroAt)
            m_diagnostics.note(label + ": its text ends at a zero byte (byte " + std::to_string(*report.zeroAt) +
                               ") that no trailer of Tovrin's follows; what comes after it is not read");
    }

    const Settings &m_settings;
    Direction m_direction;
    std::uint16_t m_key;
    platform::Diagnostics &m_diagnostics;
    bool m_strict;
    bool m_force;
    std::optional<std::vector<TextModel>> m_repairModels;
};

} // namespace

int runCipherCommand(const platform::CommandLine &line, Direction direction, std::string_view command,
                     const std::vector<std::string> &inputs, const platform::CodePage &codePage,
                     const std::optional<std::string> &textEncoding, platform::Diagnostics &diagnostics)
{
    const Settings settings{line, codePage, textEncoding};
    refuseOptions(line, command, {"top", "starts-with"});
    if (direction == Direction::Encrypt)
        refuseOptions(line, command, {"repair"});
    if (line.has("code-page") && !line.has("text-encoding") && !line.has("repair"))
        throw platform::UsageError("--code-page converts only with --text-encoding; " + std::string(command) +
                                   " passes bytes as they are without it");
    const std::vector<platform::FileJob> jobs = platform::planFileJobs(
        inputs, line.value("output"), [direction](std::string_view name) { return outputName(direction, name); });
    platform::refuseKeyAndTextOnStandardInput(line.value("key-file"), jobs, "key");
    // Enciphered bytes hold control characters that would garble a terminal.
    const bool toStandardOutput =
        std::any_of(jobs.begin(), jobs.end(), [](const platform::FileJob &job) { return !job.output; });
    if (direction == Direction::Encrypt && toStandardOutput && platform::isTerminal(1) && !line.has("force"))
        throw platform::UsageError("enciphered text is not written to a terminal; use -o, a pipe or --force");

    const std::optional<std::string> text = keyText(line, diagnostics);
    if (!text)
        return diagnostics.status();
    const std::optional<std::uint16_t> key = cipherKey(*text, diagnostics);
    if (!key)
        return diagnostics.status();

    CipherRun(settings, direction, *key, diagnostics).run(jobs);
    return diagnostics.status();
}

} // namespace tovrin
