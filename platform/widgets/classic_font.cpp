#include "platform/widgets/classic_font.h"

#include <QStringList>

namespace platform {

QFont classicFont(int pixelHeight)
{
    // Liberation Sans keeps the narrow metrics the designed places were made for, and Arial, on every Windows
    // desktop, has the same; DejaVu Sans is wider but is on every Debian desktop.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setFamilies(QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                 QStringLiteral("DejaVu Sans"), QStringLiteral("FreeSans")});
    font.setPixelSize(pixelHeight);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace platform
