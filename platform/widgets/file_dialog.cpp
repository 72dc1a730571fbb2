#include "file_dialog.h"

#include "../core/file_filter.h"
#include "command.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

#include <algorithm>
#include <memory>

namespace platform {

namespace {

// Qt's file dialog, with the confirmation run inside done(): after the dialog's own checks of the name
// (accept() also runs for names it then refuses, such as a folder it opens instead), while it is still shown.
class ConfirmingFileDialog : public QFileDialog
{
public:
    // `onAccepted` says whether the dialog may close.
    ConfirmingFileDialog(QWidget *parent, std::function<bool(QFileDialog &)> onAccepted)
        : QFileDialog(parent), m_onAccepted(std::move(onAccepted))
    {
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

// A save dialog of Qt swaps the extension of the typed name for the new file type's when the type changes; the
// name the user typed is to stay as typed (the save commands append their own extension to it).
void keepTypedNameOnTypeChange(QFileDialog &dialog)
{
    auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!types || !name)
        return;
    auto typed = std::make_shared<QString>();
    // The index changes before the dialog's own handler of `activated` rewrites the name; ours runs after it.
    QObject::connect(types, &QComboBox::currentIndexChanged, name, [name, typed] { *typed = name->text(); });
    QObject::connect(types, &QComboBox::activated, name, [name, typed] {
        if (name->text() != *typed)
            name->setText(*typed);
    });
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
    ConfirmingFileDialog dialog(qobject_cast<QWidget *>(parent()),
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
    else // the folder the program was started from, which stays its working folder
        dialog.setDirectory(QDir::currentPath());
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
