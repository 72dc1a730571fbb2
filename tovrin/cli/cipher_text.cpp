#include "tovrin/cli/cipher_text.h"

#include "platform/command/background_spool.h"
#include "platform/command/line_pipeline.h"
#include "platform/core/byte_search.h"
#include "tovrin/cli/framed_lines.h"
#include "tovrin/cli/repaired_text.h"
#include "tovrin/core/line_cipher.h"
#include "tovrin/core/line_cipher_batch.h"
#include "tovrin/core/stored_text/file_line_splitter.h"
#include "tovrin/core/stored_text/stored_text_writer.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace tovrin {

namespace {

// Memory for the first megabytes of a trailer's records or cut bytes, a temporary file for the rest: a trailer
// holds what the text before it lacks, some seventh of an enciphered text, and of a text of many zero bytes nearly
// all of it.
class SpillingStore final : public ByteStore
{
public:
    explicit SpillingStore(std::size_t inMemory) : m_inMemory(inMemory) {}

    void append(std::string_view bytes) override { append(std::string(bytes)); }
    void append(std::string &&bytes) override
    {
        // The first megabytes stay in memory as they came, never copied whole; what comes after them goes to the
        // temporary file as it comes, so that no burst of writing holds up the text.
        m_size += bytes.size();
        // What the memory holds is what the strings took, which may be more than their bytes.
        if (!m_spool && m_inMemory - m_held >= bytes.capacity()) {
            m_held += bytes.capacity();
            m_pieces.push_back(std::move(bytes));
            return;
        }
        if (!m_spool)
            m_spool = std::make_unique<platform::BackgroundSpool>(kSpoolBacklog);
        m_spool->write(std::move(bytes));
    }
    std::uint64_t size() const override { return m_size; }
    // What the temporary file holds.
    std::uint64_t spooled() const { return m_spool ? m_spool->size() : 0; }
    void readBack(const std::function<void(std::string_view)> &sink) override
    {
        for (const std::string &piece : m_pieces)
            sink(piece);
        if (m_spool) {
            // The trailer's last use: what has been read back is let go of meanwhile.
            Forward forward(sink);
            m_spool->moveTo(m_output ? *m_output : static_cast<platform::ByteSink &>(forward));
        }
    }
    // The output that readBack()'s sink writes to: the temporary file's bytes go to it directly, where the system
    // can copy them from file to file without their passing through the program.
    void readBackInto(platform::ByteSink &output) { m_output = &output; }

private:
    class Forward final : public platform::ByteSink
    {
    public:
        explicit Forward(const std::function<void(std::string_view)> &sink) : m_sink(sink) {}
        void write(std::string_view bytes) override { m_sink(bytes); }

    private:
        const std::function<void(std::string_view)> &m_sink;
    };

    // Written on a thread of its own: the thread that writes the text goes on with it meanwhile.
    static constexpr std::size_t kSpoolBacklog = std::size_t(1) << 20;

    std::size_t m_inMemory;
    std::vector<std::string> m_pieces;
    std::size_t m_held = 0; // memory that m_pieces takes
    std::unique_ptr<platform::BackgroundSpool> m_spool;
    platform::ByteSink *m_output = nullptr;
    std::uint64_t m_size = 0;
};

// A block's trailer part and the CRC-32 of the bytes it wrote, as a worker hands them to the writing thread.
struct TrailerNotes final : public platform::LineNotes
{
    TrailerPart part;
    std::uint32_t crc = 0;
    std::uint32_t restsCrc = 0;
};

// What was done ahead on a piece of a long line read by the reading rules: its first `size` bytes, which hold no
// zero, CR or LF byte, ciphered in place from `from`. Deciphering knows the state from the bytes before the piece,
// which `after` then follows; enciphering guesses it, and the bytes are set right once the true one is known.
struct AheadNotes final : public platform::LineNotes
{
    std::size_t size = 0;
    std::uint16_t from = 0;
    std::uint16_t after = 0;
};

// How the pipeline's text holds its lines: the file's own bytes by the reading rules, or lines of any bytes in
// the framing of framed_lines.h.
enum class Input
{
    ByTheRules,
    Framed,
};

// Enciphers or deciphers texts of whole lines, as the pipeline hands them over, and writes them in their stored
// form.
class TextCipher final : public platform::LineWorker
{
public:
    TextCipher(const CipherSettings &settings, Input input)
        : m_settings(settings), m_input(input), m_stream(settings.direction, settings.key)
    {
    }

    void begin(bool) override {}

    void takeAhead(std::unique_ptr<platform::LineNotes> ahead) override
    {
        m_ahead.reset(static_cast<AheadNotes *>(ahead.release()));
    }

    // Ciphers a piece of the text in place.
    void piece(char *bytes, std::size_t size, std::string &out) override
    {
        const std::size_t written = out.size();
        if (const std::unique_ptr<AheadNotes> ahead = std::move(m_ahead)) {
            // The bytes done ahead continue the current line, or start one.
            if (m_splitter.textEnded())
                return;
            takeCipheredAhead(bytes, *ahead, out);
            bytes += ahead->size;
            size -= ahead->size;
        }
        if (m_input == Input::Framed) {
            m_segments.clear();
            m_framedSplitter.split(bytes, size, m_segments);
            cipherSegments(out);
        } else {
            // Runs of empty lines go through whole, between the segments of the lines around them.
            std::string_view rest(bytes, size);
            while (!rest.empty()) {
                m_segments.clear();
                rest.remove_prefix(m_splitter.splitToEmptyLine(rest, m_segments));
                cipherSegments(out);
                if (rest.empty() || m_splitter.textEnded())
                    break;
                std::size_t lines = 0;
                rest.remove_prefix(m_splitter.takeEmptyLines(rest, lines));
                if (lfLineEnds())
                    out.append(lines, '\n');
                else
                    m_writer.addEmptyLines(lines, out);
                m_lines += lines;
            }
        }
        m_crc = stored_format::crc32Of(m_crc, std::string_view(out).substr(written));
    }

    void finish(std::string &out) override
    {
        const std::size_t written = out.size();
        m_segments.clear();
        const bool open = m_input == Input::Framed ? m_framedSplitter.finish(m_segments) : m_splitter.finish();
        // What is left of the text's last line, which goes on from the piece before.
        for (const TextSegment &segment : m_segments) {
            if (segment.startsLine)
                m_stream.restart();
            m_stream.process(segment.bytes, mutableBytes(segment));
            addPiece(segment.bytes, out);
        }
        if (open)
            endLine(out);
        m_crc = stored_format::crc32Of(m_crc, std::string_view(out).substr(written));
    }

    std::unique_ptr<platform::LineNotes> takeNotes() override
    {
        auto notes = std::make_unique<TrailerNotes>();
        notes->part = m_writer.takePart();
        notes->part.linesNeedingTrailer += std::exchange(m_linesWithLf, 0);
        notes->crc = m_crc;
        notes->restsCrc = stored_format::crc32Of(0, notes->part.rests);
        m_crc = 0;
        return notes;
    }

    std::size_t lines() const { return m_lines; }

private:
    void takeCipheredAhead(char *piece, const AheadNotes &ahead, std::string &out)
    {
        const TextSegment segment = m_splitter.takePlainBytes(std::string_view(piece, ahead.size));
        if (segment.startsLine)
            m_stream.restart();
        char *const bytes = mutableBytes(segment);
        if (m_settings.direction == LineCipherStream::Direction::Encrypt) {
            LineCipherStream::reencipher(bytes, ahead.size, ahead.from, m_stream.state());
            m_stream.skipTo(LineCipherStream::stateAfter(m_stream.state(), segment.bytes));
        } else if (m_stream.state() == ahead.from) {
            m_stream.skipTo(ahead.after);
        } else {
            // Not the state the bytes before gave: enciphering from it again gives the bytes back.
            encryptLineInto(segment.bytes, bytes, ahead.from);
            m_stream.process(segment.bytes, bytes);
        }
        addPiece(segment.bytes, out);
    }

    // Ciphers the segments in place and writes them.
    void cipherSegments(std::string &out)
    {
        // Whole lines go through the batch cipher side by side; a line that crosses pieces goes on its own.
        m_whole.clear();
        for (const TextSegment &segment : m_segments) {
            if (segment.startsLine && segment.endsLine && !segment.bytes.empty())
                m_whole.emplace_back(mutableBytes(segment), segment.bytes.size());
        }
        if (m_settings.direction == LineCipherStream::Direction::Encrypt)
            EncryptLines(std::span<const std::span<char>>(m_whole), m_settings.key);
        else
            DecryptLines(std::span<const std::span<char>>(m_whole), m_settings.key);

        for (const TextSegment &segment : m_segments) {
            if (!(segment.startsLine && segment.endsLine)) {
                if (segment.startsLine)
                    m_stream.restart();
                m_stream.process(segment.bytes, mutableBytes(segment));
            }
            addPiece(segment.bytes, out);
            if (segment.endsLine)
                endLine(out);
        }
    }

    // The segments point into the piece, which the worker may change.
    static char *mutableBytes(const TextSegment &segment) { return const_cast<char *>(segment.bytes.data()); }

    bool lfLineEnds() const { return m_settings.lineEnd == platform::LineEnd::Lf; }

    void addPiece(std::string_view bytes, std::string &out)
    {
        if (!lfLineEnds()) {
            m_writer.addPiece(bytes, out);
            return;
        }
        out.append(bytes);
        m_lineHoldsLf = m_lineHoldsLf || bytes.find('\n') != std::string_view::npos;
    }

    void endLine(std::string &out)
    {
        if (lfLineEnds()) {
            out += '\n';
            m_linesWithLf += std::exchange(m_lineHoldsLf, false) ? 1 : 0;
        } else {
            m_writer.endLine(out);
        }
        ++m_lines;
    }

    const CipherSettings &m_settings;
    Input m_input;
    LineCipherStream m_stream;
    std::unique_ptr<AheadNotes> m_ahead; // for the next piece
    FileLineSplitter m_splitter;
    FramedLineSplitter m_framedSplitter;
    StoredTextWriter m_writer;
    std::uint32_t m_crc = 0;
    std::vector<TextSegment> m_segments;
    std::vector<std::span<char>> m_whole;
    std::size_t m_lines = 0;
    // With LF line ends: whether the current line holds an LF byte, and the lines since the last notes that did.
    bool m_lineHoldsLf = false;
    std::size_t m_linesWithLf = 0;
};

class TextCipherWork final : public platform::LineWork
{
    static constexpr std::size_t kLeastAhead = 4096;
    static constexpr std::size_t kStateBytes = 16; // the state is a sum of this many bytes before

public:
    TextCipherWork(const CipherSettings &settings, Input input, bool withoutTrailer)
        : m_settings(settings), m_input(input), m_withoutTrailer(withoutTrailer)
    {
    }

    std::size_t afterLastLine(std::string_view bytes) const override
    {
        if (m_input == Input::Framed) {
            // After the last CR LF: only it ends a line there.
            for (std::size_t end = bytes.size();;) {
                const char *found = platform::lastByte(bytes.data(), '\n', end);
                if (!found)
                    return 0;
                const auto lf = static_cast<std::size_t>(found - bytes.data());
                if (lf > 0 && bytes[lf - 1] == '\r')
                    return lf + 1;
                end = lf;
            }
        }
        // A CR at the very end may yet be joined by an LF.
        std::size_t end = bytes.size();
        if (end > 0 && bytes[end - 1] == '\r')
            --end;
        const auto after = [&](char c) -> std::size_t {
            const char *found = platform::lastByte(bytes.data(), c, end);
            return found ? static_cast<std::size_t>(found - bytes.data()) + 1 : 0;
        };
        return std::max(after('\r'), after('\n'));
    }

    std::unique_ptr<platform::LineNotes> workAhead(char *bytes, std::size_t size,
                                                   std::string_view before) const override
    {
        // A piece of a line that the reading rules cut: up to its first line break, or its end.
        if (m_input != Input::ByTheRules)
            return nullptr;
        const std::size_t plain = std::min(findZeroOrLineBreak(std::string_view(bytes, size)), size);
        if (plain < kLeastAhead)
            return nullptr;
        // Where the line starts within the bytes before, the state follows from the key; else from the bytes.
        const std::size_t lineBreak = before.find_last_of("\r\n");
        const bool lineStarts = lineBreak != std::string_view::npos || before.empty();
        const std::string_view lineBefore = lineStarts && !before.empty() ? before.substr(lineBreak + 1) : before;
        const bool encrypt = m_settings.direction == LineCipherStream::Direction::Encrypt;
        if (!encrypt && !lineStarts && before.size() < kStateBytes)
            return nullptr;
        auto ahead = std::make_unique<AheadNotes>();
        ahead->size = plain;
        const std::string_view piece(bytes, plain);
        if (encrypt) {
            // The plain bytes before give no state (but where the line starts with the piece): the key is a guess
            // as good as any.
            ahead->from = m_settings.key;
            encryptLineInto(piece, bytes, ahead->from);
        } else {
            ahead->from = LineCipherStream::stateAfter(m_settings.key, lineBefore);
            ahead->after = LineCipherStream::stateAfter(ahead->from, piece);
            decryptLineInto(piece, bytes, ahead->from);
        }
        return ahead;
    }

    platform::LineWorker &newWorker() override
    {
        return *m_workers.emplace_back(std::make_unique<TextCipher>(m_settings, m_input));
    }

    void write(std::string_view bytes, std::unique_ptr<platform::LineNotes> notes, platform::ByteSink &sink) override
    {
        sink.write(bytes);
        auto &trailerNotes = static_cast<TrailerNotes &>(*notes);
        // A converted text, or one with LF line ends, keeps no trailer; its lines that would need one are only counted.
        if (m_withoutTrailer)
            m_linesNeedingTrailer += trailerNotes.part.linesNeedingTrailer;
        else
            m_trailer.add(std::move(trailerNotes.part), trailerNotes.crc, trailerNotes.restsCrc);
        // What waits in the temporary file is written after the text: where it is most of the file (a long line
        // cut early), the file may make room for it meanwhile, while the text is written little by little.
        if (const std::uint64_t spooled = m_rests.spooled();
            spooled >= m_expected + kExpectStep && spooled > m_trailer.textLength()) {
            sink.expect(spooled);
            m_expected = spooled;
        }
    }

    void finishOutput(platform::ByteSink &sink) override
    {
        m_records.readBackInto(sink);
        m_rests.readBackInto(sink);
        m_trailer.finish([&sink](std::string_view bytes) { sink.write(bytes); });
    }

    void report(CipherReport &report) const
    {
        for (const std::unique_ptr<TextCipher> &worker : m_workers)
            report.lines += worker->lines();
        report.linesNeedingTrailer = m_withoutTrailer ? m_linesNeedingTrailer : m_trailer.linesNeedingTrailer();
        report.trailerWritten = m_trailer.needed();
    }

private:
    const CipherSettings &m_settings;
    Input m_input;
    bool m_withoutTrailer;
    std::vector<std::unique_ptr<TextCipher>> m_workers;
    SpillingStore m_records{std::size_t(512) << 10};
    SpillingStore m_rests{std::size_t(1) << 20};
    TrailerBuilder m_trailer{m_records, m_rests};
    std::size_t m_linesNeedingTrailer = 0;
    static constexpr std::uint64_t kExpectStep = std::uint64_t(4) << 20;
    std::uint64_t m_expected = 0; // told the sink
};

} // namespace

CipherReport cipherText(const CipherInput &input, platform::ByteSink &sink, const CipherSettings &settings)
{
    const bool encrypt = settings.direction == LineCipherStream::Direction::Encrypt;
    platform::PipelineOptions options;
    options.workers = settings.workers;
    if (encrypt)
        options.input = settings.recoder;
    else
        options.output = settings.recoder;
    // Only a text in the code page can be a stored text with a trailer.
    StoredBytes *const stored = options.input ? nullptr : input.stored;

    CipherReport report;
    const auto run = [&](platform::ByteSource &source, Input kind) {
        // A converted text and one with LF line ends keep no trailer.
        TextCipherWork work(settings, kind, options.output != nullptr || settings.lineEnd == platform::LineEnd::Lf);
        const platform::PipelineResult result = platform::runLinePipeline(source, sink, work, options);
        work.report(report);
        return result;
    };
    StoredLayout layout = stored ? trailerFrame(*stored) : StoredLayout{};
    bool readWithTrailer = false;
    if (layout.trailer == TrailerState::Used && !settings.recoder && sink.canStartOver()) {
        // The check of the trailer reads the whole file, which would come before the first line: the text is
        // read with its trailer while another thread checks it, and what was written is taken back should the
        // trailer not match.
        std::future<bool> check;
        try {
            check = std::async(std::launch::async, trailerConfirmed, std::ref(*stored), std::cref(layout));
        } catch (const std::system_error &) {
        }
        if (check.valid()) {
            bool readFits = true;
            try {
                FramedTextSource framed(*stored, layout);
                run(framed, Input::Framed);
            } catch (const StoredFileChanged &) {
                readFits = false; // the records do not fit the text: changed, or never its trailer
            }
            const bool matches = check.get();
            if (matches && !readFits)
                throw StoredFileChanged();
            readWithTrailer = matches;
            if (!matches) {
                sink.startOver();
                report = CipherReport();
                layout = StoredLayout{TrailerState::Mismatch};
            }
        }
    }
    if (layout.trailer == TrailerState::Used && !readWithTrailer && !trailerConfirmed(*stored, layout))
        layout = StoredLayout{TrailerState::Mismatch};
    report.inputTrailer = layout.trailer;
    if (layout.trailer == TrailerState::Used) {
        if (!readWithTrailer) {
            FramedTextSource framed(*stored, layout);
            run(framed, Input::Framed);
        }
    } else if (settings.repairModels && stored) {
        RepairedText text(input.stream, settings.key, *settings.repairModels, settings.workers);
        run(text, Input::Framed);
        report.zeroAt = text.zeroAt();
        report.joinedPairs = text.joined();
    } else {
        options.endsAtZero = true;
        report.zeroAt = run(input.stream, Input::ByTheRules).zeroAt;
    }
    if (report.zeroAt && stored && report.inputTrailer == TrailerState::None)
        report.inputTrailer = trailerAfterZero(*stored, *report.zeroAt);
    if (settings.recoder)
        report.substituted = settings.recoder->substituted();
    return report;
}

} // namespace tovrin
