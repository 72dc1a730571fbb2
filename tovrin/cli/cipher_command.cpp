#include "tovrin/cli/cipher_command.h"

#include "platform/command/byte_streams.h"
#include "platform/command/console_output.h"
#include "platform/command/file_jobs.h"
#include "platform/command/file_messages.h"
#include "platform/command/text_recoding.h"
#include "tovrin/cli/cipher_text.h"
#include "tovrin/cli/find_key/prose_models.h"
#include "tovrin/cli/stored_input.h"
#include "tovrin/core/key_messages.h"
#include "tovrin/core/key_text.h"

#include <array>
#include <memory>
#include <optional>

namespace tovrin {

namespace {

using Direction = LineCipherStream::Direction;

constexpr platform::CommandOption kStrict{"strict", 0, false};
constexpr platform::CommandOption kRepair{"repair", 0, false};
constexpr platform::CommandOption kLossy{"lossy", 0, false};

namespace options = platform::options;

constexpr std::array kEncryptOptions{
    options::kKey, options::kKeyFile,  options::kOutput,       options::kForce,   kStrict,
    kLossy,        options::kLineEnds, options::kTextEncoding, options::kCodePage};
constexpr std::array kDecryptOptions{
    options::kKey, options::kKeyFile,  options::kOutput,       options::kForce,   kStrict, kRepair,
    kLossy,        options::kLineEnds, options::kTextEncoding, options::kCodePage};

std::string_view commandName(Direction direction)
{
    return direction == Direction::Encrypt ? "encrypt" : "decrypt";
}

// The 16-bit key of a key text, after the windows' checks and with their messages.
std::optional<std::uint16_t> cipherKey(const std::string &text, platform::Diagnostics &diagnostics)
{
    if (text.empty()) {
        diagnostics.error(std::string(messages::kKeyValueIsBad));
        return std::nullopt;
    }
    const std::optional<std::int32_t> value = StrToInt(text);
    if (!value) {
        diagnostics.error(messages::notAValidInteger(platform::printable(text)));
        return std::nullopt;
    }
    return sixteenBitKey(*value);
}

class CipherRun
{
public:
    CipherRun(const CipherCommandSettings &settings, const platform::CodePage &codePage, std::uint16_t key,
              platform::Diagnostics &diagnostics)
        : m_settings(settings), m_codePage(codePage), m_direction(settings.direction), m_key(key),
          m_diagnostics(diagnostics), m_strict(settings.strict), m_force(settings.output.force), m_lossy(settings.lossy)
    {
        // Prose is judged in every code page, as find-key judges it, unless --code-page fixes one.
        if (settings.repair)
            m_repairModels = repairModels(settings.codePage);
    }

    void run(const std::vector<platform::FileJob> &jobs)
    {
        // Under --strict standard output gets everything or nothing, so it is held back until all is done.
        platform::StandardOutput standardOutput;
        std::unique_ptr<platform::Spool> spool;
        if (m_strict && platform::writesStandardOutput(jobs)) {
            try {
                spool = std::make_unique<platform::Spool>();
            } catch (const platform::FileError &error) {
                m_diagnostics.error(platform::fileErrorMessage(error, platform::Spool::folder()));
                return;
            }
        }
        for (const platform::FileJob &job : jobs) {
            try {
                const std::unique_ptr<platform::JobFiles> files = platform::JobFiles::open(
                    job, m_force, spool ? static_cast<platform::ByteSink &>(*spool) : standardOutput, m_diagnostics);
                if (files && cipher(files->input(), files->output(), files->label()))
                    files->keep();
            } catch (const platform::FileError &error) {
                platform::reportJobFailure(error, job, m_diagnostics);
            }
        }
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
    bool cipher(platform::InputStream &input, platform::ByteSink &output, const std::string &label)
    {
        std::unique_ptr<platform::Recoder> recoder;
        if (m_settings.textEncoding) {
            recoder = m_direction == Direction::Encrypt
                          ? platform::recoderToCodePage(*m_settings.textEncoding, m_codePage)
                          : platform::recoderFromCodePage(m_codePage, *m_settings.textEncoding);
        }
        CipherSettings settings{m_direction, m_key, recoder.get()};
        settings.repairModels = m_repairModels ? &*m_repairModels : nullptr;
        settings.lineEnd = m_settings.lineEnd;
        // A converted input is no stored text, and is read as it comes.
        std::unique_ptr<StoredInput> stored;
        if (!(recoder && m_direction == Direction::Encrypt)) {
            try {
                stored = std::make_unique<StoredInput>(input);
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
        bool lost = tellHowItWasRead(report, label, recoder && m_direction == Direction::Encrypt);

        if (report.substituted > 0) {
            const std::string codePage = "code page " + std::to_string(m_codePage.number());
            lost = tellLoss(label + ": " +
                            (m_direction == Direction::Encrypt
                                 ? platform::plural(report.substituted, "character that ", "characters that ") +
                                       codePage + " lacks became \"?\""
                                 : platform::plural(report.substituted, "character", "characters") +
                                       " could not be converted from " + codePage + " to " + *m_settings.textEncoding +
                                       " and became \"?\"")) ||
                   lost;
        }
        // Under --strict nothing is kept of a result that lost part of its text; else what could be read is.
        if (lost && m_strict)
            return false;
        if (report.linesNeedingTrailer == 0)
            return true;
        const bool lf = m_settings.lineEnd == platform::LineEnd::Lf;
        const std::string lines =
            platform::plural(report.linesNeedingTrailer, "line of the result holds", "lines of the result hold") +
            (lf ? " an LF byte" : " a zero, CR or LF byte");
        if (lf) {
            const std::string loss = label + ": " + lines + ", which a text with LF line ends cannot keep";
            if (m_strict)
                m_diagnostics.error(loss + "; nothing written (--strict)");
            else
                m_diagnostics.note(loss + ": such a line will read back as two");
            return !m_strict;
        }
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

    // Says how an input that was not read exactly was read instead; true when part of its text was lost.
    bool tellHowItWasRead(const CipherReport &report, const std::string &label, bool converted)
    {
        if (report.inputTrailer == TrailerState::Used && m_repairModels)
            m_diagnostics.note(label + " holds its lines exactly and needs no --repair");
        if (report.joinedPairs > 0)
            m_diagnostics.note(label + ": " +
                               platform::plural(report.joinedPairs, "CR LF pair read as two bytes of its line",
                                                "CR LF pairs read as two bytes of their lines") +
                               " (--repair)");
        if (report.inputTrailer == TrailerState::Mismatch)
            return tellLoss(label + ": the trailer after its text does not match the text (the file was changed or "
                                    "cut short, or is of a later version); read up to its first zero byte by the "
                                    "reading rules");
        if (report.zeroAt && converted)
            return tellLoss(label + ": a zero byte (byte " + std::to_string(*report.zeroAt) +
                            " of the text in code page " + std::to_string(m_codePage.number()) +
                            ") ends its text; what comes after it is not read");
        // A file of another program that holds a zero byte reads as the window reads it.
        if (report.zeroAt)
            m_diagnostics.note(label + ": its text ends at a zero byte (byte " + std::to_string(*report.zeroAt) +
                               ") that no trailer of Tovrin's follows; what comes after it is not read");
        return false;
    }

    // A result that lost part of its input's text is a failure, unless --lossy accepts it; gives whether it lost.
    bool tellLoss(const std::string &message)
    {
        if (m_lossy)
            m_diagnostics.note(message + " (--lossy)");
        else
            m_diagnostics.error(message + (m_strict ? "; nothing written (--strict)"
                                                    : "; the rest is written, and the command fails (--lossy "
                                                      "accepts such a loss)"));
        return !m_lossy;
    }

    const CipherCommandSettings &m_settings;
    const platform::CodePage &m_codePage;
    Direction m_direction;
    std::uint16_t m_key;
    platform::Diagnostics &m_diagnostics;
    bool m_strict;
    bool m_force;
    bool m_lossy;
    std::optional<std::vector<TextModel>> m_repairModels;
};

} // namespace

std::span<const platform::CommandOption> cipherCommandOptions(Direction direction)
{
    if (direction == Direction::Encrypt)
        return kEncryptOptions;
    return kDecryptOptions;
}

CipherCommandSettings readCipherCommand(const platform::CommandLine &line, Direction direction)
{
    const std::string command(commandName(direction));
    CipherCommandSettings settings;
    settings.direction = direction;
    settings.codePage = platform::codePageOption(line);
    settings.textEncoding = platform::encodingOption(line, options::kTextEncoding, "text encoding");
    const std::optional<platform::LineEnd> lineEnd = platform::lineEndOption(line);
    settings.lineEnd = lineEnd.value_or(platform::LineEnd::CrLf);
    // Those of find-key first, then --repair, which goes with decrypt alone.
    platform::refuseOtherOptions(line, kDecryptOptions, command);
    platform::refuseOtherOptions(line, cipherCommandOptions(direction), command);
    if (direction == Direction::Encrypt && lineEnd == platform::LineEnd::Lf)
        throw platform::UsageError("--line-ends lf goes with decrypt: enciphered text is stored with CR LF line ends");
    settings.strict = line.has(kStrict.name);
    settings.repair = line.has(kRepair.name);
    settings.lossy = line.has(kLossy.name);
    if (settings.codePage && !settings.textEncoding && !settings.repair)
        throw platform::UsageError("--code-page converts only with --text-encoding; " + command +
                                   " passes bytes as they are without it");
    settings.inputs = platform::inputsOf(line);
    settings.key = platform::keyOptions(line);
    settings.output = platform::outputOptions(line);
    return settings;
}

int runCipherCommand(const CipherCommandSettings &settings, platform::Diagnostics &diagnostics)
{
    const Direction direction = settings.direction;
    const platform::ResultNames names{direction == Direction::Encrypt ? platform::ResultNames::Change::Add
                                                                      : platform::ResultNames::Change::TakeOff,
                                      ".vkf"};
    const std::vector<platform::FileJob> jobs = platform::planFileJobs(settings.inputs, settings.output.path, names);
    platform::refuseKeyAndTextOnStandardInput(settings.key.file, jobs, "key");
    // Enciphered bytes hold control characters that would garble a terminal.
    if (direction == Direction::Encrypt && platform::writesStandardOutput(jobs) && platform::isTerminal(1) &&
        !settings.output.force)
        throw platform::UsageError("enciphered text is not written to a terminal; use -o, a pipe or --force");

    const std::optional<std::string> text = platform::readKey(settings.key, {"key", "KEY"}, diagnostics);
    if (!text)
        return diagnostics.status();
    const std::optional<std::uint16_t> key = cipherKey(*text, diagnostics);
    if (!key)
        return diagnostics.status();

    const platform::CodePage &codePage =
        settings.codePage ? *settings.codePage : platform::CodePage::windows(platform::systemAnsiCodePage());
    CipherRun(settings, codePage, *key, diagnostics).run(jobs);
    return diagnostics.status();
}

} // namespace tovrin
