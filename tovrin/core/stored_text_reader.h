#pragma once

#include "file_lines.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// Reading a stored text (see stored_text.h): with its trailer where the file ends in one that matches the text
// before it, else by the reading rules that have always held (CR LF, a lone CR and a lone LF each end a line,
// and the text ends at the first zero byte). The file is read in pieces however large it is, from two or three
// places at once, so its bytes must be open to reading anywhere.

// A stored file's bytes, to be read anywhere.
class StoredBytes
{
public:
    virtual ~StoredBytes() = default;
    virtual std::uint64_t size() const = 0;
    // Reads up to `size` bytes at `offset`, fewer only at the file's end. Throws what the file throws.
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
};

// Looks at the file's last bytes and, when they end a trailer, reads the whole file once to check the trailer
// against the text before it: the signature and version at its start and end, the lengths, no zero byte before
// it, its CRC-32, and every record in its place. Throws what the file throws.
StoredLayout examineStoredFile(StoredBytes &file);

// For a file read by the reading rules whose text ended at a zero byte at `zeroAt`: whether a trailer of this
// format starts after it (the file was cut short or changed, or is of a later version: Mismatch), or none does.
TrailerState trailerAfterZero(StoredBytes &file, std::uint64_t zeroAt);

// Lines given as segments: a line in one piece or several.
using TextSegment = FileLineSplitter::Segment;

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
    ~StoredTextReader() override;

    bool read(std::vector<TextSegment> &segments) override;

    // After the end: where the reading rules met a zero byte that ended the text, if they did.
    std::optional<std::uint64_t> zeroAt() const { return m_zeroAt; }

    class TrailerDecoder;

private:
    bool readByTheRules(std::vector<TextSegment> &segments);

    StoredBytes &m_file;
    std::unique_ptr<TrailerDecoder> m_decoder;
    // By the reading rules:
    FileLineSplitter m_splitter;
    std::string m_buffer;
    std::uint64_t m_offset = 0;
    bool m_ended = false;
    std::optional<std::uint64_t> m_zeroAt;
};

} // namespace tovrin
