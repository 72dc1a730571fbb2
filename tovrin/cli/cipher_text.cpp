#include "cipher_text.h"

#include "file_lines.h"
#include "line_cipher_batch.h"
#include "line_pipeline.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tovrin {

namespace {

// Enciphers or deciphers texts of whole lines, as the pipeline hands them over.
class TextCipher final : public platform::LineWorker
{
public:
    explicit TextCipher(const CipherSettings &settings)
        : m_settings(settings), m_stream(settings.direction, settings.key)
    {
    }

    void begin(bool) override {}

    // Ciphers a piece of the text in place.
    void piece(char *bytes, std::size_t size, std::string &out) override
    {
        m_segments.clear();
        const std::string_view view(bytes, size);
        m_splitter.split(view, m_segments);

        // Whole lines go through the batch cipher side by side; a line that crosses pieces goes on its own.
        m_whole.clear();
        for (const FileLineSplitter::Segment &segment : m_segments) {
            if (segment.startsLine && segment.endsLine && !segment.bytes.empty())
                m_whole.emplace_back(mutableBytes(bytes, view, segment), segment.bytes.size());
        }
        if (m_settings.direction == LineCipherStream::Direction::Encrypt)
            EncryptLines(std::span<const std::span<char>>(m_whole), m_settings.key);
        else
            DecryptLines(std::span<const std::span<char>>(m_whole), m_settings.key);

        for (const FileLineSplitter::Segment &segment : m_segments) {
            if (!(segment.startsLine && segment.endsLine)) {
                if (segment.startsLine)
                    m_stream.restart();
                m_stream.process(segment.bytes, mutableBytes(bytes, view, segment));
            }
            m_writer.addPiece(segment.bytes, out);
            if (segment.endsLine)
                endLine(out);
        }
    }

    void finish(std::string &out) override
    {
        if (m_splitter.finish())
            endLine(out);
    }

    std::size_t lines() const { return m_lines; }
    std::size_t linesNotReadBack() const { return m_writer.linesNotReadBack(); }

private:
    static char *mutableBytes(char *bytes, std::string_view view, const FileLineSplitter::Segment &segment)
    {
        return bytes + (segment.bytes.data() - view.data());
    }

    void endLine(std::string &out)
    {
        m_writer.endLine(out);
        ++m_lines;
    }

    const CipherSettings &m_settings;
    LineCipherStream m_stream;
    FileLineSplitter m_splitter;
    FileLineWriter m_writer;
    std::vector<FileLineSplitter::Segment> m_segments;
    std::vector<std::span<char>> m_whole;
    std::size_t m_lines = 0;
};

class TextCipherWork final : public platform::LineWork
{
public:
    explicit TextCipherWork(const CipherSettings &settings) : m_settings(settings) {}

    std::size_t afterLastLine(std::string_view bytes) const override
    {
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
        return *m_workers.emplace_back(std::make_unique<TextCipher>(m_settings));
    }

    CipherReport report() const
    {
        CipherReport report;
        for (const std::unique_ptr<TextCipher> &worker : m_workers) {
            report.lines += worker->lines();
            report.linesNotReadBack += worker->linesNotReadBack();
        }
        return report;
    }

private:
    const CipherSettings &m_settings;
    std::vector<std::unique_ptr<TextCipher>> m_workers;
};

} // namespace

CipherReport cipherText(platform::ByteSource &source, platform::ByteSink &sink, const CipherSettings &settings)
{
    TextCipherWork work(settings);
    platform::PipelineOptions options;
    options.endsAtZero = true;
    if (settings.direction == LineCipherStream::Direction::Encrypt)
        options.input = settings.recoder;
    else
        options.output = settings.recoder;
    options.workers = settings.workers;
    platform::runLinePipeline(source, sink, work, options);
    CipherReport report = work.report();
    if (settings.recoder)
        report.substituted = settings.recoder->substituted();
    return report;
}

} // namespace tovrin
