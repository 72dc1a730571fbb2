#include "tovrin/ui/area_files.h"

#include "platform/core/byte_lines.h"
#include "platform/core/file_access.h"
#include "platform/core/safe_file_writer.h"
#include "platform/core/user_messages.h"
#include "platform/widgets/byte_text_area.h"
#include "platform/widgets/window_command.h"
#include "tovrin/core/area_capacity.h"
#include "tovrin/core/stored_text/file_line_splitter.h"
#include "tovrin/core/stored_text/stored_text_reader.h"
#include "tovrin/core/stored_text/stored_text_writer.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <optional>

namespace tovrin {

namespace {

[[noreturn]] void failToOpen(const QString &path)
{
    throw platform::CommandError(QString::fromStdString(platform::messages::cannotOpenFile(path.toStdString())));
}

[[noreturn]] void failToCreate(const QString &path)
{
    throw platform::CommandError(QString::fromStdString(platform::messages::cannotCreateFile(path.toStdString())));
}

[[noreturn]] void failToRead()
{
    throw platform::CommandError(QString::fromUtf8(platform::messages::kStreamReadError));
}

// Names where the file's old bytes are, when a write over the file itself failed and could not put them back.
[[noreturn]] void failToWrite(const std::string &keptCopy = {})
{
    std::string message(platform::messages::kStreamWriteError);
    if (!keptCopy.empty())
        message += ". " + platform::messages::oldTextKeptIn(
                              QFile::decodeName(QByteArray::fromStdString(keptCopy)).toStdString());
    throw platform::CommandError(QString::fromStdString(message));
}

[[noreturn]] void exceedCapacity()
{
    throw platform::CommandError(QString::fromUtf8(platform::messages::kTextExceedsMemoCapacity));
}

// The bytes of a file to open, as the stored-text reader reads them: where they lie, so that no copy of the whole
// file is held beside the text the area makes of it; a file that reports no size (a file of the kernel) is read
// whole first. Several threads may read at once.
class OpenedFile final : public StoredBytes
{
public:
    OpenedFile(const QString &path, const AreaCapacity &capacity)
        : m_file(QFile::encodeName(path).toStdString()), m_size(m_file.size())
    {
        if (m_size > storedFileLimit(capacity))
            throw platform::FileError(platform::FileError::Kind::TooLarge, 0);
        if (m_size == 0) {
            m_whole = m_file.readAll(storedFileLimit(capacity));
            m_size = m_whole.size();
        }
    }

    std::uint64_t size() const override { return m_size; }
    std::size_t readAt(std::uint64_t offset, char *buffer, std::size_t size) override
    {
        if (offset >= m_size)
            return 0;
        size = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_size - offset));
        if (!m_whole.empty()) {
            std::memcpy(buffer, m_whole.data() + offset, size);
            return size;
        }
        return m_file.readAt(offset, buffer, size);
    }

private:
    platform::ReadableFile m_file;
    std::uint64_t m_size;
    std::string m_whole;
};

constexpr std::size_t kPieceSize = std::size_t(256) << 10;
constexpr std::size_t typingRoom = std::size_t(64) << 10;

// Hands the first `length` bytes of the file to `take` in pieces, until it returns false or the file ends.
template <typename Take> void forEachPiece(StoredBytes &file, std::uint64_t length, Take &&take)
{
    std::string piece(kPieceSize, '\0');
    for (std::uint64_t at = 0; at < length;) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), length - at));
        const std::size_t got = file.readAt(at, piece.data(), wanted);
        if (got == 0 || !take(std::string_view(piece.data(), got)))
            return;
        at += got;
    }
}

// The reading rules' measure of the whole file.
FileTextMeasure measureFileText(StoredBytes &file)
{
    FileTextMeasure measure;
    forEachPiece(file, file.size(), [&measure](std::string_view piece) { return measure.add(piece); });
    measure.finish();
    return measure;
}

std::size_t longestRow(const platform::ByteLines &text)
{
    std::size_t longest = 0;
    text.forEachRow(0, text.rowCount(), [&longest](std::string_view row) { longest = std::max(longest, row.size()); });
    return longest;
}

// An area's text as read from its file, with what was found of the file's trailer.
struct AreaText
{
    platform::ByteLines text;
    TrailerState trailer = TrailerState::None;
};

// The lines of the file by `layout`, into a text that takes room for `bytes` bytes and `rows` rows at once.
AreaText readLines(StoredBytes &file, const StoredLayout &layout, const AreaCapacity &capacity, std::uint64_t bytes,
                   std::uint64_t rows)
{
    StoredTextReader reader(file, layout);
    platform::ByteLines text;
    text.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(bytes, capacity.bytes)),
                 static_cast<std::size_t>(std::min<std::uint64_t>(rows, capacity.lines + std::uint64_t(1))));
    AreaMeasure measure(capacity);
    std::vector<TextSegment> segments;
    while (reader.read(segments)) {
        for (const TextSegment &segment : segments) {
            if (!measure.add(segment.bytes.size(), segment.endsLine))
                exceedCapacity();
            text.append(segment.bytes);
            if (segment.endsLine)
                text.appendBreak();
        }
        segments.clear();
    }
    if (!measure.finish())
        exceedCapacity();
    // A text that ended at a zero byte may have lost a trailer of ours that no longer matches.
    if (layout.trailer == TrailerState::None && reader.zeroAt())
        return {std::move(text), trailerAfterZero(file, *reader.zeroAt())};
    return {std::move(text), layout.trailer};
}

// The area text of a file in its stored form, in a text of its own that takes its room once: the bytes of a file
// that is such a text already (lines with CR LF between them, no zero byte, no trailer) are read into it as they
// are; any other file's lines go into a text as large as they are known to make.
AreaText readAreaText(StoredBytes &file, const AreaCapacity &capacity)
{
    const StoredLayout layout = examineStoredFile(file);
    if (layout.trailer == TrailerState::Used) {
        // The text is never larger than the file, and each of its line breaks is an LF of the bytes before the
        // trailer; room beyond what the text takes is never touched and costs no memory.
        std::uint64_t breaks = 0;
        forEachPiece(file, layout.textLength, [&breaks](std::string_view piece) {
            breaks += static_cast<std::uint64_t>(std::count(piece.begin(), piece.end(), '\n'));
            return true;
        });
        return readLines(file, layout, capacity, file.size(), breaks + 1);
    }
    if (file.size() <= capacity.bytes) {
        // Read straight into the text that becomes the area's, should the bytes be that text as they stand, in
        // parts side by side, each piece's line breaks indexed while it is fresh in the cache. The index takes room
        // for a break in every other byte, and the text room to type into without being moved, which costs no
        // memory where it is not used.
        platform::ByteLines text;
        const auto size = static_cast<std::size_t>(file.size());
        text.reserve(size + typingRoom, std::min<std::size_t>(size / 2, capacity.lines) + 1);
        if (text.readPairedText(size, [&file](std::size_t at, char *into, std::size_t wanted) {
                return file.readAt(at, into, wanted);
            })) {
            if (text.lineCount() > capacity.lines)
                exceedCapacity();
            if (capacity.lineLength != SIZE_MAX && longestRow(text) > capacity.lineLength)
                exceedCapacity();
            return {std::move(text), layout.trailer};
        }
    }
    const FileTextMeasure measured = measureFileText(file);
    // The lines are read again, into a text of the size they were measured to make.
    if (measured.textSize() > capacity.bytes || measured.lineCount() > capacity.lines)
        exceedCapacity();
    return readLines(file, layout, capacity, measured.textSize(), measured.lineBreaks() + 1);
}

// Writes the file at `path` whole or not at all, its bytes handed over by `write`, with the windows' messages.
template <typename Write> void writeFile(const QString &path, Write &&write)
{
    try {
        platform::SafeFileWriter file(QFile::encodeName(path).toStdString());
        write(file);
        file.commit();
    } catch (const platform::FileError &error) {
        if (error.kind() == platform::FileError::Kind::WriteFailed)
            failToWrite(error.keptCopy());
        failToCreate(path);
    }
}

} // namespace

void saveTextFile(const QString &path, std::string_view bytes)
{
    writeFile(path, [bytes](platform::SafeFileWriter &file) { file.write(bytes); });
}

TrailerState loadArea(platform::ByteTextArea &area, const QString &path, const AreaCapacity &capacity)
{
    // The file's bytes go straight into the area's own text, and the area changes only once the whole text is
    // known to fit.
    AreaText read;
    try {
        OpenedFile file(path, capacity);
        read = readAreaText(file, capacity);
    } catch (const platform::FileError &error) {
        switch (error.kind()) {
        case platform::FileError::Kind::TooLarge:
            exceedCapacity();
        case platform::FileError::Kind::ReadFailed:
            failToRead();
        default:
            failToOpen(path);
        }
    } catch (const StoredFileChanged &) {
        failToRead(); // the file changed while it was read
    }
    platform::ByteTextArea::Step(area).replaceText(std::move(read.text));
    return read.trailer;
}

void saveArea(const platform::ByteTextArea &area, const QString &path)
{
    // The stored form goes to the file as it is made, piece by piece, with no copy of the whole text.
    writeFile(path, [&area](platform::SafeFileWriter &file) {
        StoredFileStream stored([&file](std::string_view bytes) { file.write(bytes); });
        area.forEachPiece([&stored](std::string_view piece) { stored.addPiece(piece); });
        stored.finish();
    });
}

} // namespace tovrin
