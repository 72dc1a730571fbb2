#include "program_icon.h"

#include <QPixmap>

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

QIcon programIcon()
{
    return QIcon(QPixmap::fromImage(programIconImage()));
}

} // namespace platform
