#pragma once

#include "tovrin/core/stored_text/file_line_splitter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// Reading a stored text (see stored_text_writer.h): with its trailer where the file ends in one that matches the text
// before it, else by the reading rules that have always held (CR LF, a lone CR and a lone LF each end a line,
// and the text ends at the first zero byte). The file is read in pieces however large it is, from two or three
// places at once, so its bytes must be open to reading anywhere.

// A stored file's bytes, to be read anywhere.
class StoredBytes
{
public:
    virtual ~StoredBytes() = default;
    virtual std::uint64_t size() const = 0;
    // Reads up to `size` bytes at `offset`, fewer only at the file's end; called from several threads at once
    // while a trailer is examined. Throws what the file throws.
    virtual std::size_t readAt(std::uint64_t offset, char *buffer, std::size_t size) = 0;
};

// Bytes held in memory; the view must outlive the object.
class MemoryBytes final : public StoredBytes
{
public:
    explicit MemoryBytes(std::string_view bytes) : m_bytes(bytes) {}
    std::uint64_t size() const override { return m_bytes.size(); }
    std::size_t readAt(std::uint64_t offset, char *buffer, std::size_t size) override;

private:
    std::string_view m_bytes;
};

// Thrown by a read of a trailer that matched when it was examined but no longer does: the file was changed while
// it was read.
class StoredFileChanged : public std::runtime_error
{
public:
    StoredFileChanged() : std::runtime_error("the file changed while it was read") {}
};

// What a file holds after its text.
enum class TrailerState
{
    None,     // nothing that looks like a trailer at the file's end; its text ends at its first zero byte, if any
    Used,     // a trailer that matches the text before it: the text is read with it
    Mismatch, // a trailer of this format that does not match (changed, cut short, or a later version)
};

struct StoredLayout
{
    TrailerState trailer = TrailerState::None;
    std::uint64_t textLength = 0; // with a trailer, the bytes before its zero byte
    std::uint64_t recordsLength = 0;
    std::uint32_t crc = 0; // the footer's CRC-32 of the whole file
};

// Looks at the file's last bytes and, when they end a trailer, reads the whole file once (a large text in stretches
// on several threads) to check the trailer against the text before it: the signature and version at its start and
// end, the lengths, no zero byte before it, its CRC-32, and every record in its place. Throws what the file throws.
StoredLayout examineStoredFile(StoredBytes &file);

// The same in two halves, so that a caller able to undo what it made of the text can read it with its trailer
// while the trailer is checked. The first looks at the trailer's frame alone (its signature and version at both
// ends, and its lengths): Used there means a trailer that is yet to be confirmed. The second reads the whole file
// to tell whether such a trailer matches the text before it; it may run on any thread beside the file's reading.
StoredLayout trailerFrame(StoredBytes &file);
bool trailerConfirmed(StoredBytes &file, const StoredLayout &layout);

// For a file read by the reading rules whose text ended at a zero byte at `zeroAt`: whether a trailer of this
// format starts after it (the file was cut short or changed, or is of a later version: Mismatch), or none does.
TrailerState trailerAfterZero(StoredBytes &file, std::uint64_t zeroAt);

// The lines of a text of any bytes as one stream: a line break is CR LF, and a zero byte starts an escape of two
// bytes, kPairCode for a CR LF pair inside a line and kZeroCode for a zero byte; every other byte, a lone CR or
// LF included, is itself. The text before a trailer's zero byte is such a stream already, but for its pairs and
// its cuts, so it goes through as it is.
namespace line_framing {
inline constexpr char kEscape = '\0';
inline constexpr char kPairCode = '\x01';
inline constexpr char kZeroCode = '\x02';
} // namespace line_framing

// Lines given as segments: a line in one piece or several.
using TextSegment = FileLineSplitter::Segment;

// The lines of a stored file whose trailer matches, as one framed stream. Throws what the file throws, and
// StoredFileChanged.
class FramedText
{
public:
    FramedText(StoredBytes &file, const StoredLayout &layout);
    ~FramedText();
    FramedText(const FramedText &) = delete;
    FramedText &operator=(const FramedText &) = delete;

    // Up to `size` bytes of the stream; 0 at its end. `size` is 2 or more: an escape is framed whole.
    std::size_t read(char *buffer, std::size_t size);

    class Records;

private:
    std::size_t frameRest(char *out, std::size_t room);

    StoredBytes &m_file;
    std::unique_ptr<Records> m_records;
    std::uint64_t m_textLength;
    std::uint64_t m_textAt = 0; // the next byte of the text before the zero byte
    std::string m_text;         // a piece of that text
    std::uint64_t m_textBufferAt = 0;
    std::uint64_t m_restLeft = 0;
    // The bytes after the cuts, a piece at a time.
    std::string m_rests;
    std::size_t m_restsUsed = 0; // of the piece
    std::uint64_t m_restsAt;     // where the next piece starts
    std::uint64_t m_restsEnd;
};

// Splits framed pieces into the segments of their lines, as FileLineSplitter does for the reading rules, taking
// the escapes out in place: the segments point into the piece, which gets shorter, or (for a CR or a pair that
// the piece before cut in two) into the splitter itself, until the next piece.
class FramedLineSplitter
{
public:
    void split(char *bytes, std::size_t size, std::vector<TextSegment> &segments);
    // After the last piece: appends what is left of the last line (a CR the piece ended with) and gives whether a
    // line is still open. The splitter is then ready for another text.
    bool finish(std::vector<TextSegment> &segments);

private:
    void push(std::vector<TextSegment> &segments, std::string_view bytes, bool endsLine);

    bool m_inLine = false;
    bool m_crLast = false;     // the piece before ended with a CR, a line break if an LF follows
    bool m_escapeLast = false; // the piece before ended with the zero byte of an escape
    char m_held[2] = {'\r', '\n'};
};

// Where lines come from, in segments.
class TextLineSource
{
public:
    virtual ~TextLineSource() = default;
    // Appends the next segments of the text to `segments`; false once the text has ended (`segments` then gets
    // nothing). The segments' bytes stay valid until the next call. A line without a line break after it is the
    // text's last.
    virtual bool read(std::vector<TextSegment> &segments) = 0;
};

// The lines of a stored file, as examineStoredFile() found it should be read. Throws what the file throws, and
// StoredFileChanged.
class StoredTextReader final : public TextLineSource
{
public:
    StoredTextReader(StoredBytes &file, const StoredLayout &layout);

    bool read(std::vector<TextSegment> &segments) override;

    // After the end: where the reading rules met a zero byte that ended the text, if they did.
    std::optional<std::uint64_t> zeroAt() const { return m_zeroAt; }

private:
    StoredBytes &m_file;
    std::optional<FramedText> m_framed;
    FramedLineSplitter m_framedSplitter;
    FileLineSplitter m_splitter; // by the reading rules
    std::string m_buffer;
    std::uint64_t m_offset = 0;
    bool m_ended = false;
    std::optional<std::uint64_t> m_zeroAt;
};

} // namespace tovrin
