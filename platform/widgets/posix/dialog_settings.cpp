#include "platform/widgets/dialog_settings.h"

#include <QSettings>
#include <QString>

namespace platform {

// Here the toolkit's settings are files: they are pointed, once and for good, at a place where no file can be
// read or written (no folder can ever be made below /dev/null), so nothing is read and nothing is kept.
struct DialogSettingsShield::Kept
{
};

DialogSettingsShield::DialogSettingsShield()
{
    static const bool pointed = [] {
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
            QSettings::setPath(QSettings::NativeFormat, scope, QStringLiteral("/dev/null"));
            QSettings::setPath(QSettings::IniFormat, scope, QStringLiteral("/dev/null"));
        }
        return true;
    }();
    (void)pointed;
}

DialogSettingsShield::~DialogSettingsShield() = default;

} // namespace platform
