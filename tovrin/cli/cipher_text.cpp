#include "cipher_text.h"

#include "file_lines.h"
#include "framed_lines.h"
#include "line_cipher_batch.h"
#include "line_pipeline.h"
#include "repaired_lines.h"
#include "stored_text.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tovrin {

namespace {

using stored_format::appendLittleEndian;
using stored_format::readLittleEndian;

// Memory for the first few megabytes of a trailer's records or cut bytes, a temporary file for the rest.
class SpillingStore final : public ByteStore
{
public:
    void append(std::string_view bytes) override
    {
        if (!m_spool && m_memory.size() + bytes.size() > kInMemory) {
            m_spool = std::make_unique<platform::Spool>();
            m_spool->write(m_memory);
            std::string().swap(m_memory);
        }
        if (m_spool)
            m_spool->write(bytes);
        else
            m_memory += bytes;
        m_size += bytes.size();
    }
    std::uint64_t size() const override { return m_size; }
    void readBack(const std::function<void(std::string_view)> &sink) override
    {
        if (!m_spool) {
            sink(m_memory);
            return;
        }
        Forward forward(sink);
        m_spool->copyTo(forward);
    }

private:
    static constexpr std::size_t kInMemory = std::size_t(8) << 20;

    class Forward final : public platform::ByteSink
    {
    public:
        explicit Forward(const std::function<void(std::string_view)> &sink) : m_sink(sink) {}
        void write(std::string_view bytes) override { m_sink(bytes); }

    private:
        const std::function<void(std::string_view)> &m_sink;
    };

    std::string m_memory;
    std::unique_ptr<platform::Spool> m_spool;
    std::uint64_t m_size = 0;
};

// A block's trailer part and the CRC-32 of the bytes it wrote, as a worker hands them to the writing thread.
std::string notesOf(std::uint32_t crc, const TrailerPart &part)
{
    std::string notes;
    appendLittleEndian(notes, crc, 4);
    appendLittleEndian(notes, part.textLength, 8);
    appendLittleEndian(notes, part.linesNeedingTrailer, 8);
    notes += part.firstPosition ? '\1' : '\0';
    appendLittleEndian(notes, static_cast<std::uint64_t>(part.firstPosition.value_or(0)), 8);
    notes += static_cast<char>(part.firstKind);
    appendLittleEndian(notes, static_cast<std::uint64_t>(part.lastPosition), 8);
    appendLittleEndian(notes, part.records.size(), 8);
    notes += part.records;
    notes += part.rests;
    return notes;
}

TrailerPart partOf(std::string_view notes, std::uint32_t &crc)
{
    const auto number = [&notes](std::size_t bytes) {
        const std::uint64_t value = readLittleEndian(notes.substr(0, bytes));
        notes.remove_prefix(bytes);
        return value;
    };
    TrailerPart part;
    crc = static_cast<std::uint32_t>(number(4));
    part.textLength = number(8);
    part.linesNeedingTrailer = static_cast<std::size_t>(number(8));
    const bool hasRecords = number(1) != 0;
    const auto firstPosition = static_cast<std::int64_t>(number(8));
    if (hasRecords)
        part.firstPosition = firstPosition;
    part.firstKind = static_cast<unsigned>(number(1));
    part.lastPosition = static_cast<std::int64_t>(number(8));
    const auto recordsLength = static_cast<std::size_t>(number(8));
    part.records = notes.substr(0, recordsLength);
    part.rests = notes.substr(recordsLength);
    return part;
}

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
        m_segments.clear();
        if (m_input == Input::Framed)
            m_framedSplitter.split(bytes, size, m_segments);
        else
            m_splitter.split(std::string_view(bytes, size), m_segments);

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
            m_writer.addPiece(segment.bytes, out);
            if (segment.endsLine)
                endLine(out);
        }
        m_crc = stored_format::crc32Of(m_crc, std::string_view(out).substr(written));
    }

    void finish(std::string &out) override
    {
        const bool open = m_input == Input::Framed ? m_framedSplitter.finish() : m_splitter.finish();
        if (open) {
            const std::size_t written = out.size();
            endLine(out);
            m_crc = stored_format::crc32Of(m_crc, std::string_view(out).substr(written));
        }
    }

    std::string takeNotes() override
    {
        std::string notes = notesOf(m_crc, m_writer.takePart());
        m_crc = 0;
        return notes;
    }

    std::size_t lines() const { return m_lines; }

private:
    // The segments point into the piece, which the worker may change.
    static char *mutableBytes(const TextSegment &segment) { return const_cast<char *>(segment.bytes.data()); }

    void endLine(std::string &out)
    {
        m_writer.endLine(out);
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
};

class TextCipherWork final : public platform::LineWork
{
public:
    TextCipherWork(const CipherSettings &settings, Input input, bool outputConverted)
        : m_settings(settings), m_input(input), m_outputConverted(outputConverted)
    {
    }

    std::size_t afterLastLine(std::string_view bytes) const override
    {
        if (m_input == Input::Framed) {
            const void *found = memrchr(bytes.data(), '\n', bytes.size());
            return found ? static_cast<std::size_t>(static_cast<const char *>(found) - bytes.data()) + 1 : 0;
        }
        // A CR at the very end may yet be joined by an LF.
        std::size_t end = bytes.size();
        if (end > 0 && bytes[end - 1] == '\r')
            --end;
        const auto after = [&](char c) -> std::size_t {
            const void *found = memrchr(bytes.data(), c, end);
            return found ? static_cast<std::size_t>(static_cast<const char *>(found) - bytes.data()) + 1 : 0;
        };
        return std::max(after('\r'), after('\n'));
    }

    platform::LineWorker &newWorker() override
    {
        return *m_workers.emplace_back(std::make_unique<TextCipher>(m_settings, m_input));
    }

    void write(std::string_view bytes, std::string &notes, platform::ByteSink &sink) override
    {
        sink.write(bytes);
        std::uint32_t crc = 0;
        const TrailerPart part = partOf(notes, crc);
        // A converted text keeps no trailer; its lines that would need one are only counted.
        if (m_outputConverted)
            m_linesNeedingTrailer += part.linesNeedingTrailer;
        else
            m_trailer.add(part, crc);
    }

    void finishOutput(platform::ByteSink &sink) override
    {
        m_trailer.finish([&sink](std::string_view bytes) { sink.write(bytes); });
    }

    void report(CipherReport &report) const
    {
        for (const std::unique_ptr<TextCipher> &worker : m_workers)
            report.lines += worker->lines();
        report.linesNeedingTrailer = m_outputConverted ? m_linesNeedingTrailer : m_trailer.linesNeedingTrailer();
        report.trailerWritten = m_trailer.needed();
    }

private:
    const CipherSettings &m_settings;
    Input m_input;
    bool m_outputConverted;
    std::vector<std::unique_ptr<TextCipher>> m_workers;
    SpillingStore m_records;
    SpillingStore m_rests;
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
        TextCipherWork work(settings, kind, options.output != nullptr);
        const platform::PipelineResult result = platform::runLinePipeline(source, sink, work, options);
        work.report(report);
        return result;
    };
    const StoredLayout layout = stored ? examineStoredFile(*stored) : StoredLayout{};
    report.inputTrailer = layout.trailer;
    if (layout.trailer == TrailerState::Used) {
        StoredTextReader lines(*stored, layout);
        FramedLines framed(lines);
        run(framed, Input::Framed);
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
