#include "text_file_io.h"

#include "area_capacity.h"
#include "byte_text_area.h"
#include "file_access.h"
#include "message_boxes.h"
#include "text_file.h"
#include "window_command.h"

#include <QFile>

namespace tovrin {

namespace {

[[noreturn]] void failToOpen(const QString &path)
{
    throw platform::CommandError(QStringLiteral("Cannot open file %1").arg(path));
}

[[noreturn]] void failToCreate(const QString &path)
{
    throw platform::CommandError(QStringLiteral("Cannot create file %1").arg(path));
}

[[noreturn]] void failToWrite()
{
    throw platform::CommandError(QStringLiteral("Stream write error"));
}

[[noreturn]] void exceedCapacity()
{
    throw platform::CommandError(QStringLiteral("Text exceeds memo capacity"));
}

} // namespace

std::string loadTextFile(const QString &path, const AreaCapacity &capacity)
{
    try {
        platform::ReadableFile file(QFile::encodeName(path).toStdString());
        std::string text = textFromFileBytes(file.readAll(capacity.bytes));
        if (!fitsInArea(text, capacity))
            exceedCapacity();
        return text;
    } catch (const platform::FileError &error) {
        switch (error.kind()) {
        case platform::FileError::Kind::TooLarge:
            exceedCapacity();
        case platform::FileError::Kind::ReadFailed:
            throw platform::CommandError(QStringLiteral("Stream read error"));
        default:
            failToOpen(path);
        }
    }
}

void saveTextFile(const QString &path, std::string_view bytes)
{
    try {
        platform::writeFileSafely(QFile::encodeName(path).toStdString(), bytes);
    } catch (const platform::FileError &error) {
        if (error.kind() == platform::FileError::Kind::WriteFailed)
            failToWrite();
        failToCreate(path);
    }
}

void loadArea(platform::ByteTextArea &area, const QString &path)
{
    area.takeBytes(loadTextFile(path));
}

bool saveArea(QWidget *parent, const platform::ByteTextArea &area, const QString &path)
{
    tovrin::FileTextBuilder file;
    file.reserve(area.text().size() + 1);
    area.forEachPiece([&file](std::string_view line) { file.addLine(line); });
    if (const std::size_t lossy = file.linesNotReadBack(); lossy > 0 && !confirmLossySave(parent, lossy))
        return false;
    saveTextFile(path, file.bytes());
    return true;
}

bool confirmLossySave(QWidget *parent, std::size_t lines)
{
    const QString count = lines == 1 ? QStringLiteral("1 line of this text holds")
                                     : QStringLiteral("%1 lines of this text hold").arg(lines);
    return platform::askWarningQuestion(
        parent,
        count + QStringLiteral(" a zero byte or a line-break byte and will not read back unchanged: a zero "
                               "byte ends its line there, and a CR or LF byte starts a new line. Save anyway?"));
}

} // namespace tovrin
