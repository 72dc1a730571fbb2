// Draws the program icon for installing: program_icons <theme folder> <icon name> <windows icon file> writes
// <theme folder>/hicolor/<size>x<size>/apps/<icon name>.png in each of the desktop's sizes, and the 32 x 32
// artwork as a Windows icon.

#include "platform/widgets/program_icon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QString>

#include <cstdio>

namespace {

bool write(const QImage &image, const QString &path, const char *format)
{
    if (!QFileInfo(path).dir().mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "program_icons: cannot make the folder of %s\n", qPrintable(path));
        return false;
    }
    QImageWriter writer(path, format);
    if (writer.write(image))
        return true;
    std::fprintf(stderr, "program_icons: cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    const QCoreApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: program_icons <theme folder> <icon name> <windows icon file>\n");
        return 2;
    }
    const QString theme = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    bool written = true;
    for (const int size : platform::programIconSizes) {
        const QString path = QStringLiteral("%1/hicolor/%2x%2/apps/%3.png").arg(theme).arg(size).arg(name);
        written = write(platform::programIconImage(size), path, "png") && written;
    }
    written = write(platform::programIconImage(), QString::fromLocal8Bit(argv[3]), "ico") && written;
    return written ? 0 : 1;
}
