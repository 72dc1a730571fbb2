#include "platform/widgets/program_icon.h"

#include <QPixmap>

#include <algorithm>

// The artwork lives in this static library's resources; nothing else refers to the compiled resource, so the
// linker would drop it unless it is registered here. Kept outside any namespace, as Q_INIT_RESOURCE requires.
static void registerProgramIconResource()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(program_icon);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace platform {

QImage programIconImage()
{
    registerProgramIconResource();
    return QImage(QStringLiteral(":/program/program_icon.xpm"));
}

QImage programIconImage(int size)
{
    const QImage artwork = programIconImage().convertToFormat(QImage::Format_ARGB32);
    if (artwork.isNull() || size <= 0)
        return {};
    const int factor = std::max(1, (size + artwork.width() - 1) / artwork.width());
    const QImage sharp = artwork.scaled(artwork.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (sharp.width() == size)
        return sharp;
    return sharp.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QIcon programIcon()
{
    QIcon icon;
    for (const int size : programIconSizes)
        icon.addPixmap(QPixmap::fromImage(programIconImage(size)));
    return icon;
}

} // namespace platform
