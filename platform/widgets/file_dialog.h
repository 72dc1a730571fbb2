#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QFileDialog;
class QWidget;

namespace platform {

// Qt name filters ("description (pattern pattern)") for a filter string "description|pattern;pattern|...". A
// "*.*" pattern becomes "*": it means every file, also names without a dot, which Qt's own "*.*" would hide.
QStringList toQtNameFilters(const QString &filter);

// An open or save file dialog that remembers the confirmed name and the chosen file type between uses, and runs
// its confirmation handler at the moment the user confirms a name, while the dialog is still shown. Qt's own
// dialog is used, not the desktop's, so that the handler can run before it closes.
class FileDialog : public QObject
{
    Q_OBJECT

public:
    enum class Kind
    {
        Open, // accepts any name, also one that does not exist
        Save, // replaces an existing file without asking
    };

    // Runs when the user confirms a name, with fileName() and filterIndex() already updated, given the dialog
    // being shown and whether it may close (true; false keeps it open). An error it throws is shown in the
    // default error box over the dialog, which then closes as though the name were accepted.
    using ConfirmHandler = std::function<void(QWidget *shown, bool &canClose)>;

    // `parent` is the window the dialog is modal to; it owns this object.
    FileDialog(Kind kind, const QString &objectName, QWidget *parent);

    // A dialog of a window with its filter, confirmed through one of the window's handlers, which reads or writes
    // the file of fileName() and lets the dialog close.
    template <typename Window>
    FileDialog(Kind kind, const char *objectName, const char *filter, Window *window, void (Window::*onConfirm)())
        : FileDialog(kind, QString::fromLatin1(objectName), window)
    {
        m_filter = QString::fromLatin1(filter);
        m_confirm = [window, onConfirm](QWidget *, bool &) { (window->*onConfirm)(); };
    }

    Kind kind() const { return m_kind; }

    QString filter() const { return m_filter; }
    void setFilter(const QString &filter) { m_filter = filter; }

    // The path last confirmed, as the dialog gave it; the dialog opens with it, and before any was confirmed in
    // the folder the program was started from.
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }

    // The file-type entry (from 1) selected when a name was last confirmed; the dialog opens with it.
    int filterIndex() const { return m_filterIndex; }
    void setFilterIndex(int index) { m_filterIndex = index; }

    void setConfirmHandler(ConfirmHandler handler) { m_confirm = std::move(handler); }

    // Shows the dialog modally; true when a name was confirmed.
    bool execute();

private:
    bool confirm(QFileDialog &shown);

    Kind m_kind;
    QString m_filter;
    QString m_fileName;
    int m_filterIndex = 1;
    ConfirmHandler m_confirm;
};

} // namespace platform
