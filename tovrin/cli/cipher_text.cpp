#include "tovrin/cli/cipher_text.h"

#include "platform/command/background_spool.h"
#include "platform/command/line_pipeline.h"
#include "platform/core/byte_search.h"
#include "tovrin/cli/framed_lines.h"
#include "tovrin/cli/repaired_lines.h"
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
    void readBack(const std::function<void(std::string_view)> &sink) override
    {
        for (const std::string &piece : m_pieces)
            sink(piece);
        if (m_spool && m_output) {
            m_spool->copyTo(*m_output);
        } else if (m_spool) {
            Forward forward(sink);
            m_spool->copyTo(forward);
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

    // Ciphers a piece of the text in place.
    void piece(char *bytes, std::size_t size, std::string &out) override
    {
        const std::size_t written = out.size();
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
        RepairedLines lines(input.stream, settings.key, *settings.repairModels);
        FramedLines framed(lines);
        run(framed, Input::Framed);
        report.zeroAt = lines.zeroAt();
        report.joinedPairs = lines.joined();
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
