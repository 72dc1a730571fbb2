#include "platform/widgets/file_dialog.h"

#include "platform/core/file_filter.h"
#include "platform/widgets/dialog_settings.h"
#include "platform/widgets/window_command.h"

#include <QAbstractFileIconProvider>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QTimer>

#include <algorithm>
#include <array>
#include <memory>

namespace platform {

namespace {

// Icons and file types by a file's name and kind alone. Qt's own guess reads each file's first bytes, which for a
// kernel file such as /proc/kmsg waits for ever, and costs a read of every file in a folder on a slow disk.
class NameOnlyIconProvider final : public QAbstractFileIconProvider
{
public:
    // The dialog asks for an icon for every file each time it draws or measures one, also from the thread that
    // lists the folder; a look-up in the icon theme searches its folders of icon files. So each icon is made
    // once, here, and only handed out after.
    NameOnlyIconProvider()
    {
        for (std::size_t type = 0; type < m_icons.size(); ++type)
            m_icons[type] = QAbstractFileIconProvider::icon(static_cast<IconType>(type));
    }

    QIcon icon(IconType type) const override
    {
        const auto index = static_cast<std::size_t>(type);
        return index < m_icons.size() ? m_icons[index] : QAbstractFileIconProvider::icon(type);
    }
    QIcon icon(const QFileInfo &info) const override { return icon(info.isDir() ? Folder : File); }
    QString type(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QStringLiteral("Folder");
        const QMimeType mime = m_types.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    // By IconType, from Computer to File.
    std::array<QIcon, static_cast<std::size_t>(File) + 1> m_icons;
    QMimeDatabase m_types;
};

// The icon provider of a dialog, made before the dialog's model and views, which ask it, and gone after them.
struct IconsOfDialog
{
    NameOnlyIconProvider icons;
};

// Qt's file dialog, with the confirmation run inside done(): after the dialog's own checks of the name
// (accept() also runs for names it then refuses, such as a folder it opens instead), while it is still shown.
class ConfirmingFileDialog : private IconsOfDialog, public QFileDialog
{
public:
    // `onAccepted` says whether the dialog may close.
    ConfirmingFileDialog(QWidget *parent, const QString &folder, std::function<bool(QFileDialog &)> onAccepted)
        : QFileDialog(parent, QString(), folder), m_onAccepted(std::move(onAccepted))
    {
        setIconProvider(&icons);
    }

    void done(int result) override
    {
        if (result == QDialog::Accepted && !m_onAccepted(*this))
            return;
        QFileDialog::done(result);
    }

private:
    std::function<bool(QFileDialog &)> m_onAccepted;
};

// A save dialog of Qt swaps the extension of the typed name for the new file type's when a type is chosen, and
// puts back a name of its own when the type shown is chosen again; the name the user typed or picked last is to
// stay as it is (the save commands append their own extension to it). This keeps that name from the moment the
// user can no longer change it, the type box's list opening or a key changing the type, and puts it back after
// the dialog's own handler of the choice.
class TypedNameKeeper : public QObject
{
public:
    TypedNameKeeper(QComboBox &types, QLineEdit &name) : QObject(&name), m_name(name)
    {
        // A type chosen with the keys (or the wheel) changes the index before the dialog rewrites the name.
        connect(&types, &QComboBox::currentIndexChanged, this, [this] { keepName(); });
        // A type chosen from the list, the one shown included, opened the list first, and nothing else can
        // change the name while the list is open.
        types.view()->window()->installEventFilter(this);
        // Connected after the dialog's own handler, so this one runs last.
        connect(&types, &QComboBox::activated, this, [this] { restoreName(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            keepName();
        // The list closes just before the choice is reported, in the same event; closed with no choice, the name
        // may change again from the next event on.
        if (event->type() == QEvent::Hide)
            QTimer::singleShot(0, this, [this] { m_choosing = false; });
        return QObject::eventFilter(watched, event);
    }

private:
    void keepName()
    {
        if (!m_choosing) // the list open and then an index change: the name kept at the opening stays
            m_kept = m_name.text();
        m_choosing = true;
    }
    void restoreName()
    {
        if (m_choosing && m_name.text() != m_kept)
            m_name.setText(m_kept);
        m_choosing = false;
    }

    QLineEdit &m_name;
    QString m_kept;
    bool m_choosing = false;
};

void keepTypedNameOnTypeChange(QFileDialog &dialog)
{
    auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (types && name)
        new TypedNameKeeper(*types, *name); // owned by the name box
}

// The number (from 1) of the selected file type, or 0. With the details hidden the dialog reports the selected
// filter by its description alone.
int selectedFilterIndex(const QFileDialog &shown)
{
    const QString selected = shown.selectedNameFilter();
    const QStringList filters = shown.nameFilters();
    if (const qsizetype exact = filters.indexOf(selected); exact >= 0)
        return static_cast<int>(exact) + 1;
    for (qsizetype i = 0; i < filters.size(); ++i) {
        if (filters[i].startsWith(selected + QStringLiteral(" (")))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

} // namespace

QStringList toQtNameFilters(const QString &filter)
{
    QStringList result;
    for (const FileFilterEntry &entry : parseFileFilter(filter.toStdString())) {
        QStringList patterns;
        for (const std::string &pattern : entry.patterns)
            patterns << (pattern == "*.*" ? QStringLiteral("*") : QString::fromStdString(pattern));
        result << QStringLiteral("%1 (%2)").arg(QString::fromStdString(entry.description), patterns.join(' '));
    }
    return result;
}

FileDialog::FileDialog(Kind kind, const QString &objectName, QWidget *parent) : QObject(parent), m_kind(kind)
{
    setObjectName(objectName);
}

bool FileDialog::execute()
{
    // Made before the dialog and gone after it.
    const DialogSettingsShield settingsShield;
    // The dialog starts in the folder of the remembered name, or the folder the program was started from, which
    // stays its working folder.
    const QString folder = m_fileName.isEmpty() ? QDir::currentPath() : QFileInfo(m_fileName).absolutePath();
    ConfirmingFileDialog dialog(qobject_cast<QWidget *>(parent()), folder,
                                [this](QFileDialog &shown) { return confirm(shown); });
    dialog.setObjectName(objectName());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The file-type box shows the descriptions only, as the filter strings give them.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (m_kind == Kind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
    }

    const QStringList filters = toQtNameFilters(m_filter);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty())
        dialog.selectNameFilter(filters.at(std::clamp(m_filterIndex, 1, static_cast<int>(filters.size())) - 1));
    if (!m_fileName.isEmpty())
        dialog.selectFile(m_fileName);
    keepTypedNameOnTypeChange(dialog);

    return dialog.exec() == QDialog::Accepted;
}

bool FileDialog::confirm(QFileDialog &shown)
{
    m_fileName = shown.selectedFiles().value(0);
    if (const int index = selectedFilterIndex(shown); index > 0)
        m_filterIndex = index;
    if (!m_confirm)
        return true;
    // Errors are shown over the file dialog, which stays open until the handler has run; after an error it closes.
    bool canClose = true;
    bool failed = true;
    runCommand(&shown, [&] {
        m_confirm(&shown, canClose);
        failed = false;
    });
    return canClose || failed;
}

} // namespace platform
