#include "platform/widgets/dialog_settings.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <windows.h>

namespace platform {

namespace {

// Qt's file dialogs share one group of the user's registry, under the toolkit's own name.
constexpr auto kOrganization = "QtProject";
constexpr auto kGroup = "FileDialog";

// The registry keys above the dialog's group that only the dialog's writing made, removed again when empty.
const wchar_t *const kParentKeys[] = {L"Software\\QtProject\\OrganizationDefaults", L"Software\\QtProject"};

bool keyExists(const wchar_t *path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Deletes a key that holds neither values nor keys.
void removeIfEmpty(const wchar_t *path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    DWORD subkeys = 0;
    DWORD values = 0;
    const bool read = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                                       nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (read && subkeys == 0 && values == 0)
        RegDeleteKeyW(HKEY_CURRENT_USER, path);
}

} // namespace

// The dialog's group as it was, and which of the keys above it were there.
struct DialogSettingsShield::Kept
{
    std::map<QString, QVariant> values;
    bool parentExisted[std::size(kParentKeys)] = {};
};

DialogSettingsShield::DialogSettingsShield() : m_kept(std::make_unique<Kept>())
{
    for (std::size_t i = 0; i < std::size(kParentKeys); ++i)
        m_kept->parentExisted[i] = keyExists(kParentKeys[i]);
    QSettings settings(QSettings::UserScope, QString::fromLatin1(kOrganization));
    settings.beginGroup(QString::fromLatin1(kGroup));
    for (const QString &name : settings.allKeys())
        m_kept->values.emplace(name, settings.value(name));
    settings.endGroup();
    settings.remove(QString::fromLatin1(kGroup));
}

DialogSettingsShield::~DialogSettingsShield()
{
    {
        QSettings settings(QSettings::UserScope, QString::fromLatin1(kOrganization));
        settings.remove(QString::fromLatin1(kGroup));
        if (!m_kept->values.empty()) {
            settings.beginGroup(QString::fromLatin1(kGroup));
            for (const auto &[name, value] : m_kept->values)
                settings.setValue(name, value);
            settings.endGroup();
        }
        settings.sync();
    }
    for (std::size_t i = 0; i < std::size(kParentKeys); ++i) {
        if (!m_kept->parentExisted[i])
            removeIfEmpty(kParentKeys[i]);
    }
}

} // namespace platform
