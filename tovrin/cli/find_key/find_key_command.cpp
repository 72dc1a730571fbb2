#include "tovrin/cli/find_key/find_key_command.h"

#include "platform/command/byte_streams.h"
#include "platform/command/common_options.h"
#include "platform/command/file_messages.h"
#include "platform/command/text_recoding.h"
#include "tovrin/cli/find_key/key_finder.h"
#include "tovrin/cli/find_key/key_ranking.h"
#include "tovrin/cli/saved_line_splitter.h"
#include "tovrin/cli/stored_input.h"
#include "tovrin/core/line_cipher.h"
#include "tovrin/core/stored_text/stored_text_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace tovrin {

namespace {

constexpr std::size_t kShown = 64; // bytes of the first line shown

constexpr platform::CommandOption kTop{"top", 0, true};
constexpr platform::CommandOption kStartsWith{"starts-with", 0, true};

constexpr std::array kOptions{platform::options::kTextEncoding, platform::options::kCodePage, kTop, kStartsWith};

// A text of the user's encoding in a code page, or none where it has a character the code page lacks.
std::optional<std::string> inCodePage(const std::string &text, const std::string &encoding,
                                      const platform::CodePage &codePage)
{
    const std::unique_ptr<platform::Recoder> recoder = platform::recoderToCodePage(encoding, codePage);
    std::string converted;
    recoder->convert(text, converted);
    recoder->finish(converted);
    if (recoder->substituted() > 0)
        return std::nullopt;
    return converted;
}

class FindKey
{
public:
    FindKey(std::vector<ProseModel> models, std::string encoding, platform::Diagnostics &diagnostics)
        : m_finder(std::move(models)), m_encoding(std::move(encoding)), m_diagnostics(diagnostics)
    {
    }

    int run(const std::string &path, std::size_t top, const std::optional<std::string> &startsWith)
    {
        // The start of the first line, in each code page of the models.
        std::map<int, std::string> starts;
        if (startsWith) {
            for (std::size_t m = 0; m < m_finder.modelCount(); ++m) {
                const int number = m_finder.model(m).codePage;
                if (const auto converted = inCodePage(*startsWith, m_encoding, platform::CodePage::windows(number)))
                    starts.emplace(number, *converted);
            }
            for (const auto &[number, start] : starts)
                m_kept = std::max(m_kept, start.size());
        }
        const std::string label = platform::inputLabel(path);
        try {
            platform::InputStream input(path);
            StoredInput stored(input);
            // A file with its trailer is read as decrypt reads it, every line exactly; any other one as saved.
            if (const StoredLayout layout = examineStoredFile(stored); layout.trailer == TrailerState::Used)
                readStored(stored, layout);
            else
                read(stored.stream());
        } catch (const platform::FileError &error) {
            m_diagnostics.error(platform::fileErrorMessage(error, label));
            return m_diagnostics.status();
        } catch (const StoredFileChanged &) {
            m_diagnostics.error(label + " changed while it was read");
            return m_diagnostics.status();
        }
        if (m_finder.keyBytes() == 0) {
            m_diagnostics.error(label + " holds no enciphered byte, and every key deciphers it alike");
            return m_diagnostics.status();
        }

        const std::vector<KeyScore> scores = m_finder.keyScores();
        std::function<bool(std::uint16_t)> admitted;
        if (startsWith) {
            const auto shorter = [this](const auto &entry) { return entry.second.size() > m_firstLine.size(); };
            if (starts.empty() || std::all_of(starts.begin(), starts.end(), shorter)) {
                m_diagnostics.error("no key deciphers the first line of " + label + " to a text beginning with '" +
                                    platform::printable(*startsWith) + "'" +
                                    (starts.empty() ? "" : ": the line is shorter"));
                return m_diagnostics.status();
            }
            // A key is admitted where its text, in the code page it reads best in, begins so.
            admitted = [this, &starts, &scores](std::uint16_t key) {
                const auto found = starts.find(m_finder.model(scores[key].model).codePage);
                if (found == starts.end() || found->second.size() > m_firstLine.size())
                    return false;
                return DecryptLine(std::string_view(m_firstLine).substr(0, found->second.size()), key) == found->second;
            };
        }
        const std::vector<std::vector<RankedKey>> families = rankKeys(scores, top, admitted);
        if (families.empty()) {
            m_diagnostics.error("no key deciphers the first line of " + label + " to a text beginning with '" +
                                platform::printable(*startsWith) + "'");
            return m_diagnostics.status();
        }
        print(families);
        return m_diagnostics.status();
    }

private:
    // Takes the pieces of the enciphered lines as they come.
    template <typename Segment> void take(std::vector<Segment> &segments)
    {
        for (const Segment &segment : segments) {
            m_finder.addPiece(segment.bytes);
            // The first line that holds a byte is the one shown.
            if (!m_firstLineDone && m_firstLine.size() < m_kept)
                m_firstLine += segment.bytes.substr(0, m_kept - m_firstLine.size());
            if (segment.endsLine) {
                m_finder.endLine();
                m_firstLineDone = m_firstLineDone || !m_firstLine.empty();
            }
        }
        segments.clear();
    }

    void read(platform::ByteSource &input)
    {
        SavedLineSplitter splitter;
        std::vector<SavedLineSplitter::Segment> segments;
        std::string buffer(std::size_t(256) << 10, '\0');
        while (!splitter.textEnded()) {
            const std::size_t got = input.read(buffer.data(), buffer.size());
            if (got == 0)
                break;
            splitter.split(std::string_view(buffer.data(), got), segments);
            take(segments);
        }
        splitter.finish(segments);
        take(segments);
        m_finder.endLine();
    }

    void readStored(StoredInput &file, const StoredLayout &layout)
    {
        StoredTextReader reader(file, layout);
        std::vector<TextSegment> segments;
        while (reader.read(segments))
            take(segments);
        take(segments);
        m_finder.endLine();
    }

    // The start of the first line as a key deciphers it, in the user's encoding: control characters and what
    // the encoding cannot show become "?". In the code page only the bytes below 0x20 and 0x7F are controls
    // (0x80 to 0x9F are letters and marks there, or undefined); after the conversion a C1 control can still
    // come from an undefined byte, and UTF-8 shows it as one.
    std::string shown(std::uint16_t key, int codePage)
    {
        std::unique_ptr<platform::Recoder> &recoder = m_recoders[codePage];
        if (!recoder)
            recoder = platform::recoderFromCodePage(platform::CodePage::windows(codePage), m_encoding);
        std::string bytes = DecryptLine(std::string_view(m_firstLine).substr(0, kShown), key);
        for (char &c : bytes) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = '?';
        }
        std::string text;
        recoder->convert(bytes, text);
        recoder->finish(text);
        return m_encoding == "UTF-8" ? platform::printable(text) : text;
    }

    void print(const std::vector<std::vector<RankedKey>> &families)
    {
        std::string listing;
        for (const std::vector<RankedKey> &family : families) {
            if (!listing.empty())
                listing += '\n';
            for (const RankedKey &ranked : family) {
                const int codePage = m_finder.model(ranked.score.model).codePage;
                std::array<char, 32> score{};
                std::snprintf(score.data(), score.size(), "%.2f", m_finder.bitsPerByte(ranked.score));
                listing += std::to_string(ranked.key) + "\t" + std::to_string(codePage) + "\t" + score.data() + "\t" +
                           shown(ranked.key, codePage) + "\n";
            }
        }
        try {
            platform::StandardOutput().write(listing);
        } catch (const platform::FileError &error) {
            m_diagnostics.error(platform::fileErrorMessage(error, "standard output"));
        }
    }

    KeyFinder m_finder;
    std::string m_encoding;
    platform::Diagnostics &m_diagnostics;
    std::string m_firstLine; // its first enciphered bytes
    bool m_firstLineDone = false;
    std::size_t m_kept = kShown;
    std::map<int, std::unique_ptr<platform::Recoder>> m_recoders;
};

} // namespace

std::span<const platform::CommandOption> findKeyOptions()
{
    return kOptions;
}

FindKeySettings readFindKeyCommand(const platform::CommandLine &line)
{
    FindKeySettings settings;
    settings.codePage = platform::codePageOption(line);
    settings.textEncoding = platform::encodingOption(line, platform::options::kTextEncoding, "text encoding");
    platform::refuseOtherOptions(line, kOptions, "find-key");
    const std::vector<std::string> inputs = platform::inputsOf(line);
    if (inputs.size() > 1)
        throw platform::UsageError("find-key reads one enciphered file");
    if (!inputs.empty())
        settings.input = inputs.front();
    if (const std::optional<std::string> given = line.value(kTop.name)) {
        const std::optional<unsigned long> number = platform::positiveNumber(*given, SingleByteSearch::kKeys);
        if (!number)
            throw platform::UsageError("--top needs a number of keys from 1 to 65536, not '" +
                                       platform::printable(*given) + "'");
        settings.top = *number;
    }
    settings.startsWith = line.value(kStartsWith.name);
    if (settings.startsWith && settings.startsWith->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        throw platform::UsageError("--starts-with takes a text within one line");
    return settings;
}

int runFindKey(const FindKeySettings &settings, platform::Diagnostics &diagnostics)
{
    std::vector<ProseModel> models = settings.codePage ? proseModels(*settings.codePage) : proseModelsOfEveryCodePage();
    const std::string encoding = settings.textEncoding ? *settings.textEncoding : platform::localeEncoding();
    return FindKey(std::move(models), encoding, diagnostics).run(settings.input, settings.top, settings.startsWith);
}

} // namespace tovrin
