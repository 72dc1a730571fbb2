#pragma once

// Drives Qt's file dialogs in window tests as a user does: waits until a QFileDialog is the active modal widget,
// types a name into its name box, picks a file type in its type box by keyboard and presses Enter (or Escape).

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

namespace testing_support {

// What the user does in one file dialog.
struct FileDialogStep
{
    QString name;        // typed into the name box in place of what it shows; empty keeps the name shown
    QString fileType;    // description to pick in the type box; empty keeps the type shown
    bool confirm = true; // Enter, or Escape when false
    std::function<void(QFileDialog &)> look; // runs first, to check what the dialog shows
};

// What a test saw of a file dialog when it opened.
struct SeenFileDialog
{
    QString objectName;
    QString title;
    QString name;      // the name box's text
    QString directory; // the folder shown
    QString fileType;  // the type box's text
    QStringList fileTypes;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    bool expected = true;
};

class FileDialogDriver : public QObject
{
public:
    FileDialogDriver()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &FileDialogDriver::poll);
        m_timer.start();
    }

    using Look = std::function<void(QFileDialog &)>;

    // The next file dialog: type `name` (empty keeps the name shown), pick `fileType` (empty keeps the type
    // shown), then press Enter; `look` runs first, to check what the dialog shows.
    void confirm(const QString &name, const QString &fileType = {}, Look look = {})
    {
        m_steps.push_back(FileDialogStep{name, fileType, true, std::move(look)});
    }
    // The same, ending with Escape.
    void cancel(const QString &name = {}, Look look = {})
    {
        m_steps.push_back(FileDialogStep{name, QString(), false, std::move(look)});
    }
    const std::vector<SeenFileDialog> &seen() const { return m_seen; }
    // Dialogs nobody expected, and dialogs that stayed open after their name was confirmed.
    int unexpectedCount() const
    {
        int count = 0;
        for (const SeenFileDialog &dialog : m_seen)
            count += dialog.expected ? 0 : 1;
        return count + m_stuck;
    }
    bool idle() const { return m_steps.empty(); }

private:
    void poll()
    {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (dialog && dialog == m_driven && m_drivenFor.hasExpired(10000)) {
            // A name the dialog would not take leaves it open; give up rather than hang the test.
            qWarning("The file dialog %s stayed open after its name was confirmed", qPrintable(dialog->objectName()));
            ++m_stuck;
            dialog->reject();
            return;
        }
        // A menu closing as the dialog opens would take the activation back; wait until it has gone.
        if (!dialog || !dialog->isVisible() || dialog->property("driven").toBool() || QApplication::activePopupWidget())
            return;
        dialog->setProperty("driven", true);
        auto *nameBox = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        auto *typeBox = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));

        SeenFileDialog seen;
        seen.objectName = dialog->objectName();
        seen.title = dialog->windowTitle();
        seen.name = nameBox ? nameBox->text() : QString();
        seen.directory = dialog->directory().absolutePath();
        seen.acceptMode = dialog->acceptMode();
        if (typeBox) {
            seen.fileType = typeBox->currentText();
            for (int i = 0; i < typeBox->count(); ++i)
                seen.fileTypes << typeBox->itemText(i);
        }
        seen.expected = !m_steps.empty();
        m_seen.push_back(seen);
        if (m_steps.empty() || !nameBox || !typeBox) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        const FileDialogStep step = m_steps.front();
        m_steps.pop_front();
        if (step.look)
            step.look(*dialog);

        // The dialog follows typing only in the name box that has the focus, as it has for a user.
        const bool active = QTest::qWaitFor(
            [dialog] {
                if (!dialog->isActiveWindow())
                    dialog->activateWindow();
                return dialog->isActiveWindow();
            },
            5000);
        if (!active)
            qWarning("The file dialog did not become the active window");
        // The name box's completion pop-up would take the Enter key; its suggestions play no part here.
        nameBox->setCompleter(nullptr);
        if (!step.name.isEmpty()) {
            nameBox->setFocus();
            nameBox->selectAll();
            QTest::keyClick(nameBox, Qt::Key_Delete);
            QTest::keyClicks(nameBox, step.name);
        }
        if (!step.fileType.isEmpty()) {
            typeBox->setFocus();
            const int wanted = typeBox->findText(step.fileType);
            for (int tries = 0; wanted >= 0 && typeBox->currentIndex() != wanted && tries < typeBox->count(); ++tries)
                QTest::keyClick(typeBox, typeBox->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
        }
        nameBox->setFocus();
        m_driven = dialog;
        m_drivenFor.start();
        QTest::keyClick(nameBox, step.confirm ? Qt::Key_Return : Qt::Key_Escape);
    }

    QTimer m_timer;
    QPointer<QFileDialog> m_driven;
    QElapsedTimer m_drivenFor;
    int m_stuck = 0;
    std::deque<FileDialogStep> m_steps;
    std::vector<SeenFileDialog> m_seen;
};

} // namespace testing_support
