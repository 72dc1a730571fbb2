#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin {

// The stored form of a text, for original and encrypted texts alike (docs/file-format.md gives it in full). A
// text whose lines hold no zero, CR or LF byte is stored as it always was: its lines with CR LF between them.
// Any other text is stored as such a file of its lines each cut at its first zero byte (which is what readers
// that end a text at its first zero byte see), then one zero byte, then a trailer with what that text lacks: the
// bytes after each cut, which CR LF pairs lie inside a line, and a checksum that ties the trailer to the text
// before it. A CR or LF byte on its own, never a line break of ours, is a byte of its line wherever a trailer is
// used.

namespace stored_format {

// The trailer begins and ends with these four bytes: a signature and the format's version.
inline constexpr std::string_view kSignature{"VKF\x01", 4};
inline constexpr std::size_t kHeaderSize = 4;
// Trailer length (8 bytes), records length (8), CRC-32 (4), signature (4); little-endian numbers.
inline constexpr std::size_t kFooterSize = 24;
// A record's kind, in the lowest bit of its first number.
inline constexpr unsigned kCut = 0;
inline constexpr unsigned kPair = 1;

// Appends `value` as a varint: seven bits a byte, the lowest first, every byte but the last with its top bit set.
void appendVarint(std::string &out, std::uint64_t value);
// Reads a varint from the start of `bytes` into `value` and gives the bytes it took; 0 when `bytes` holds no
// whole varint in its shortest form of at most ten bytes within 64 bits.
std::size_t readVarint(std::string_view bytes, std::uint64_t &value);

void appendLittleEndian(std::string &out, std::uint64_t value, std::size_t bytes);
std::uint64_t readLittleEndian(std::string_view bytes);

// CRC-32 as zlib and PNG compute it; `crc` is the CRC of the bytes before `bytes` (0 before the first).
std::uint32_t crc32Of(std::uint32_t crc, std::string_view bytes);
// The CRC of two runs of bytes one after the other, from the CRC of each and the second one's length.
std::uint32_t crc32Joined(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength);

} // namespace stored_format

// What some consecutive lines add to the trailer: their records, positions counted from the first byte these lines
// wrote before the file's zero byte, and the bytes after their cuts.
struct TrailerPart
{
    std::uint64_t textLength = 0; // bytes written before the file's zero byte
    // The first record's position and kind; -1 for a CR LF pair whose CR was the last byte of the part before.
    std::optional<std::int64_t> firstPosition;
    unsigned firstKind = 0;
    std::string records;           // the records after the first one's first number, as the trailer codes them
    std::int64_t lastPosition = 0; // of the last record
    std::string rests;
    std::size_t linesNeedingTrailer = 0; // lines that hold a zero, CR or LF byte
};

// Writes lines in their stored form as they come, in pieces of any size: the bytes before the file's zero byte go
// out at once, each line up to its first zero byte, and what the trailer must hold for them is kept in a part
// that the caller takes now and then. Nothing here depends on how many lines came before, so a text's blocks can
// be written side by side and their parts joined in order by TrailerBuilder.
class StoredTextWriter
{
public:
    // Appends the stored bytes of the next piece of the current line to `out`.
    void addPiece(std::string_view bytes, std::string &out);
    // Ends the current line with a line break: CR LF follows it.
    void endLine(std::string &out);
    // Ends the current line as the text's last, without a line break after it.
    void endText();
    // Writes `count` empty lines, each with its line break; the current line must be empty, with nothing of it
    // written yet, as after endLine().
    void addEmptyLines(std::size_t count, std::string &out);

    // What the lines since the last take add to the trailer; the next part starts here, also in the middle of a
    // line.
    TrailerPart takePart();

private:
    void closeLine();
    void addRecord(std::int64_t position, unsigned kind);

    TrailerPart m_part;
    std::uint64_t m_restLength = 0;     // bytes after the current line's cut so far
    std::optional<std::int64_t> m_crAt; // the current line's last written byte is a CR, at this position
    bool m_cut = false;                 // the current line has met its zero byte
    bool m_lineNeedsTrailer = false;
};

// Somewhere to keep a growing run of bytes and read it back in order: memory, or a temporary file for a trailer
// too large to hold.
class ByteStore
{
public:
    virtual ~ByteStore() = default;
    virtual void append(std::string_view bytes) = 0;
    // The same for bytes the store may take over, sparing a copy.
    virtual void append(std::string &&bytes) { append(std::string_view(bytes)); }
    virtual std::uint64_t size() const = 0;
    // Hands everything appended so far to `sink`, in order, in pieces.
    virtual void readBack(const std::function<void(std::string_view)> &sink) = 0;
};

class MemoryStore final : public ByteStore
{
public:
    void append(std::string_view bytes) override { m_bytes += bytes; }
    std::uint64_t size() const override { return m_bytes.size(); }
    void readBack(const std::function<void(std::string_view)> &sink) override { sink(m_bytes); }

private:
    std::string m_bytes;
};

// Joins the trailer parts of a text's lines, given in the text's order with the CRC-32 of the bytes each wrote,
// and writes the trailer after the text, when the text needs one.
class TrailerBuilder
{
public:
    // The stores hold the records and the bytes after the cuts until the trailer is written.
    TrailerBuilder(ByteStore &records, ByteStore &rests) : m_records(records), m_rests(rests) {}

    // `restsCrc` is the CRC-32 of the part's rests, worked out beside the others where parts are made side by
    // side; the part's bytes may be taken over.
    void add(TrailerPart &&part, std::uint32_t textCrc, std::uint32_t restsCrc);
    void add(TrailerPart &&part, std::uint32_t textCrc)
    {
        const std::uint32_t restsCrc = stored_format::crc32Of(0, part.rests);
        add(std::move(part), textCrc, restsCrc);
    }

    // Whether some line holds a zero, CR or LF byte, so that the text needs the trailer to read back.
    bool needed() const { return m_linesNeedingTrailer > 0; }
    std::size_t linesNeedingTrailer() const { return m_linesNeedingTrailer; }
    std::uint64_t textLength() const { return m_textLength; }

    // Hands the zero byte and the trailer to `sink`, when the text needs them; nothing otherwise.
    void finish(const std::function<void(std::string_view)> &sink);

private:
    ByteStore &m_records;
    ByteStore &m_rests;
    std::uint64_t m_textLength = 0;
    std::uint32_t m_textCrc = 0;
    std::uint32_t m_recordsCrc = 0;
    std::uint32_t m_restsCrc = 0;
    std::optional<std::uint64_t> m_lastPosition; // of the last record so far, in the whole text
    std::size_t m_linesNeedingTrailer = 0;
};

// The stored form of a whole text given as its pieces between line breaks (n line breaks give n + 1 pieces, the
// last one empty when the text ends with a break), handed to `sink` as it comes, in pieces of about a mebibyte:
// no copy of the whole file is made. The sink may throw; the stream is then spent.
class StoredFileStream
{
public:
    explicit StoredFileStream(std::function<void(std::string_view)> sink) : m_sink(std::move(sink)) {}
    void addPiece(std::string_view piece);
    // Hands over the rest of the text and, where the text needs it, the zero byte and the trailer.
    void finish();
    std::size_t linesNeedingTrailer() const { return m_linesNeedingTrailer; }

private:
    void flush();

    std::function<void(std::string_view)> m_sink;
    StoredTextWriter m_writer;
    std::string m_buffer;
    std::uint32_t m_textCrc = 0; // of the text handed over so far
    std::size_t m_linesNeedingTrailer = 0;
    bool m_first = true;
};

// The same, the stored file gathered in memory.
class StoredFileBuilder
{
public:
    void reserve(std::size_t bytes) { m_bytes.reserve(bytes); }
    void addPiece(std::string_view piece) { m_stream.addPiece(piece); }
    // The file's bytes; the builder is spent.
    std::string finish()
    {
        m_stream.finish();
        return std::move(m_bytes);
    }
    std::size_t linesNeedingTrailer() const { return m_stream.linesNeedingTrailer(); }

private:
    std::string m_bytes;
    StoredFileStream m_stream{[this](std::string_view bytes) { m_bytes += bytes; }};
};

} // namespace tovrin
