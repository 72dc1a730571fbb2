#include "text_file_io.h"

#include "area_capacity.h"
#include "byte_lines.h"
#include "byte_text_area.h"
#include "file_access.h"
#include "stored_text.h"
#include "stored_text_reader.h"
#include "user_messages.h"
#include "window_command.h"

#include <QFile>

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

std::string readFile(const QString &path, const AreaCapacity &capacity)
{
    try {
        platform::ReadableFile file(QFile::encodeName(path).toStdString());
        return file.readAll(storedFileLimit(capacity));
    } catch (const platform::FileError &error) {
        switch (error.kind()) {
        case platform::FileError::Kind::TooLarge:
            exceedCapacity();
        case platform::FileError::Kind::ReadFailed:
            failToRead();
        default:
            failToOpen(path);
        }
    }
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
    const std::string bytes = readFile(path, capacity);
    MemoryBytes file(bytes);
    const StoredLayout layout = examineStoredFile(file);
    StoredTextReader reader(file, layout);
    // The lines go straight into the area's own text, with no second byte string of the whole text between, and
    // the area changes only once the whole text is known to fit.
    platform::ByteLines text;
    text.reserve(bytes.size());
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
    platform::ByteTextArea::Step(area).replaceText(std::move(text));
    if (layout.trailer == TrailerState::None && reader.zeroAt())
        return trailerAfterZero(file, *reader.zeroAt());
    return layout.trailer;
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
