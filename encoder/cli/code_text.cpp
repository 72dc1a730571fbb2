#include "encoder/cli/code_text.h"

#include "encoder/core/coding.h"
#include "platform/command/line_pipeline.h"
#include "platform/command/text_recoding.h"
#include "platform/core/byte_mapping.h"
#include "platform/core/code_page.h"

#include <memory>
#include <optional>
#include <vector>

namespace encoder {

namespace {

// Codes texts of whole lines, as the pipeline hands them over; converts them too, where `converts`. A text in a
// single-byte encoding whose bytes the coders take as they stand (`textBytes`) needs no conversion.
class LineCoder final : public platform::LineWorker
{
public:
    LineCoder(const CodeSettings &settings, bool converts, const platform::ByteMapping *textBytes)
        : m_coding(settings.coding), m_encoder(encoderFor(settings, textBytes)),
          m_decoder(decoderFor(settings, textBytes)), m_lineEnd(settings.lineEnd)
    {
        if (converts) {
            const platform::CodePage &cp1251 = platform::CodePage::windows(1251);
            m_input = platform::recoderToCodePage(*settings.encoding, cp1251);
            m_output = platform::recoderFromCodePage(cp1251, *settings.encoding);
        }
    }

    void begin(bool textStart) override
    {
        if (m_input)
            m_input->setAtTextStart(textStart);
        startMessage();
    }

    void piece(char *bytes, std::size_t size, std::string &out) override
    {
        if (!m_input) {
            codePiece(bytes, size, out);
            return;
        }
        m_converted.clear();
        m_input->convert(std::string_view(bytes, size), m_converted);
        codePiece(m_converted.data(), m_converted.size(), out);
    }

    // A CR still held back is part of the last message.
    void finish(std::string &out) override
    {
        if (m_input) {
            m_converted.clear();
            m_input->finish(m_converted);
            codePiece(m_converted.data(), m_converted.size(), out);
        }
        if (m_heldCr) {
            m_heldCr = false;
            char cr = '\r';
            codeMessage(&cr, 1);
            write(std::string_view(&cr, 1), out);
        }
    }

    std::size_t substituted() const
    {
        return m_input ? m_input->substituted() : m_encoder.lacking() + m_decoder.lacking();
    }

private:
    static MessageEncoder encoderFor(const CodeSettings &settings, const platform::ByteMapping *textBytes)
    {
        const std::string key = settings.coding == Coding::Encode ? settings.key : std::string();
        return textBytes ? MessageEncoder(key, *textBytes) : MessageEncoder(key);
    }

    static MessageDecoder decoderFor(const CodeSettings &settings, const platform::ByteMapping *textBytes)
    {
        const std::string key = settings.coding == Coding::Decode ? settings.key : std::string();
        return textBytes ? MessageDecoder(key, *textBytes) : MessageDecoder(key);
    }

    // Codes bytes in place (Windows-1251, or the text's own where the coders map them) and writes them out, all
    // but a CR at their end, which may be the start of a line end.
    void codePiece(char *bytes, std::size_t size, std::string &out)
    {
        if (size == 0)
            return;
        std::size_t from = 0; // the piece's bytes that go out after the line end before them
        if (m_heldCr) {
            m_heldCr = false;
            if (bytes[0] == '\n' && m_lineEnd) {
                writeCoded("\r\n", out);
                from = 1;
            } else if (bytes[0] == '\n') {
                write("\r", out);
            } else {
                char cr = '\r';
                codeMessage(&cr, 1);
                write(std::string_view(&cr, 1), out);
            }
        }
        // The coders tell the lines apart themselves; a CR at the end may be the start of a line end.
        std::size_t end = size;
        if (bytes[end - 1] == '\r') {
            m_heldCr = true;
            --end;
        }
        codeLines(bytes, end);
        writeCoded(std::string_view(bytes + from, end - from), out);
    }

    // Writes coded bytes with their line ends as they are, or each made the one asked for.
    void writeCoded(std::string_view coded, std::string &out)
    {
        if (!m_lineEnd) {
            write(coded, out);
            return;
        }
        const std::string_view lineEnd = *m_lineEnd == platform::LineEnd::Lf ? "\n" : "\r\n";
        m_rewritten.clear();
        for (std::size_t at = 0; at < coded.size();) {
            const std::size_t lf = coded.find('\n', at);
            if (lf == std::string_view::npos) {
                m_rewritten.append(coded.substr(at));
                break;
            }
            const std::size_t end = lf > at && coded[lf - 1] == '\r' ? lf - 1 : lf;
            m_rewritten.append(coded.substr(at, end - at)).append(lineEnd);
            at = lf + 1;
        }
        write(m_rewritten, out);
    }

    void startMessage()
    {
        m_encoder.startMessage();
        m_decoder.startMessage();
    }

    void codeLines(char *bytes, std::size_t size)
    {
        if (m_coding == Coding::Encode)
            m_encoder.encodeLines(std::string_view(bytes, size), bytes);
        else
            m_decoder.decodeLines(std::string_view(bytes, size), bytes);
    }

    void codeMessage(char *bytes, std::size_t size)
    {
        if (m_coding == Coding::Encode)
            m_encoder.encode(std::string_view(bytes, size), bytes);
        else
            m_decoder.decode(std::string_view(bytes, size), bytes);
    }

    void write(std::string_view bytes, std::string &out)
    {
        if (m_output)
            m_output->convert(bytes, out);
        else
            out.append(bytes);
    }

    Coding m_coding;
    MessageEncoder m_encoder;
    MessageDecoder m_decoder;
    std::unique_ptr<platform::Recoder> m_input;
    std::unique_ptr<platform::Recoder> m_output;
    std::string m_converted;
    bool m_heldCr = false;
    std::optional<platform::LineEnd> m_lineEnd;
    std::string m_rewritten;
};

class LineCodingWork final : public platform::LineWork
{
public:
    LineCodingWork(const CodeSettings &settings, bool workersConvert, const platform::ByteMapping *textBytes)
        : m_settings(settings), m_workersConvert(workersConvert), m_textBytes(textBytes)
    {
    }

    std::size_t afterLastLine(std::string_view bytes) const override
    {
        const std::size_t found = bytes.rfind('\n');
        return found == std::string_view::npos ? 0 : found + 1;
    }

    platform::LineWorker &newWorker() override
    {
        return *m_workers.emplace_back(std::make_unique<LineCoder>(m_settings, m_workersConvert, m_textBytes));
    }

    std::size_t substituted() const
    {
        std::size_t count = 0;
        for (const std::unique_ptr<LineCoder> &worker : m_workers)
            count += worker->substituted();
        return count;
    }

private:
    const CodeSettings &m_settings;
    bool m_workersConvert;
    const platform::ByteMapping *m_textBytes;
    std::vector<std::unique_ptr<LineCoder>> m_workers;
};

// A single-byte encoding whose bytes the coders can take as they stand: its line ends are Windows-1251's, so
// that the lines and their CR LF are found in its bytes as they would be in the converted text.
std::optional<platform::ByteMapping> textBytesOf(const std::optional<std::string> &encoding)
{
    if (!encoding)
        return std::nullopt;
    std::optional<platform::ByteMapping> mapping =
        platform::byteMappingBetween(*encoding, platform::CodePage::windows(1251));
    if (!mapping)
        return std::nullopt;
    for (std::size_t byte = 0; byte < 256; ++byte) {
        const bool lineEndByte = byte == '\r' || byte == '\n';
        const auto keptAsItIs = [&](unsigned char mapped) {
            return lineEndByte ? mapped == byte : mapped != '\r' && mapped != '\n';
        };
        if (!keptAsItIs(mapping->toCodePage[byte]) || !keptAsItIs(mapping->fromCodePage[byte]))
            return std::nullopt;
    }
    return mapping;
}

} // namespace

// Each line is one message and both sides are text, so the conversion, the costliest step, is done where the
// coding is, in every worker at once: a worker's lines are whole characters as long as the encoding's lines can
// be found by their LF bytes. A single-byte encoding (KOI8-R, CP866) is not converted at all: the coders map its
// bytes as they code them. Other encodings (UTF-16, say) are converted in order by the pipeline, before the text
// is cut into blocks and after the blocks are put back together. (tovrin-cli converts in the pipeline always:
// only its plain side is text, and a stored text ends at its first zero byte, which must be found in the code
// page's bytes.)
CodeReport codeText(platform::ByteSource &source, platform::ByteSink &sink, const CodeSettings &settings)
{
    const std::optional<platform::ByteMapping> textBytes = textBytesOf(settings.encoding);
    const bool workersConvert =
        !textBytes && settings.encoding && platform::splitsIntoLinesAtLfBytes(*settings.encoding);
    LineCodingWork work(settings, workersConvert, textBytes ? &*textBytes : nullptr);
    platform::PipelineOptions options;
    options.workers = settings.workers;
    std::unique_ptr<platform::Recoder> input;
    std::unique_ptr<platform::Recoder> output;
    if (settings.encoding && !textBytes && !workersConvert) {
        const platform::CodePage &cp1251 = platform::CodePage::windows(1251);
        input = platform::recoderToCodePage(*settings.encoding, cp1251);
        output = platform::recoderFromCodePage(cp1251, *settings.encoding);
        options.input = input.get();
        options.output = output.get();
    }
    platform::runLinePipeline(source, sink, work, options);
    return {work.substituted() + (input ? input->substituted() : 0)};
}

} // namespace encoder
