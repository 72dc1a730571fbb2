#pragma once

#include "platform/core/visible_bytes.h"
#include "platform/widgets/file_dialog.h"

#include <QMainWindow>

#include <cstdint>

class QLineEdit;
class QProgressBar;

namespace platform {
class ByteTextArea;
}

namespace tovrin {

class AboutBox;
class KeyReminder;

// The main window of the line cipher tool: the two text areas, the key, the commands and the main menu.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The dialogs are created after the main window and live beside it for the program's life.
    void attachDialogs(AboutBox *aboutBox, KeyReminder *reminder);

    // Opens a file as Open would, by its name: a .vkf file (in any case) as Open Encrypted into "Encrypted Text",
    // any other as Open Original into "Original Text"; that command's dialog then starts from it. A file that
    // fails shows the default error box.
    void openFile(const QString &path);

signals:
    // The window was closed: the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void createMenu();
    void createFileDialogs();

    // The key field's value, as the reminder shows it, and the 16-bit key the cipher takes.
    struct KeyValue
    {
        std::int32_t value;
        std::uint16_t sixteenBits;
    };
    // Throws platform::CommandWarning for an empty key field, platform::CommandError for a text that is no
    // integer: either ends the command.
    KeyValue readKeyValue() const;
    void showReminder(const KeyValue &keyValue);

    // The commands of the buttons and the menu.
    void encrypt();
    void decrypt();
    void openOriginal();
    void saveEncrypted();
    void openEncrypted();
    void saveOriginal();
    void clearOriginal();
    void clearEncrypted();
    void clearAll();
    void showAbout();
    // The file dialogs' confirmations: the file is read or written while the dialog is still shown.
    void readOriginal();
    void readEncrypted();
    void writeEncrypted();
    void writeOriginal();

    const platform::CodePage &m_codePage;
    const platform::VisibleByteMap m_byteMap;

    // Controls and file dialogs, owned by the window.
    QLineEdit *m_keyField = nullptr;
    platform::ByteTextArea *m_originalArea = nullptr;
    platform::ByteTextArea *m_encryptedArea = nullptr;
    QProgressBar *m_progressBar = nullptr;
    platform::FileDialog *m_openOriginalDialog = nullptr;
    platform::FileDialog *m_saveEncryptedDialog = nullptr;
    platform::FileDialog *m_openEncryptedDialog = nullptr;
    platform::FileDialog *m_saveOriginalDialog = nullptr;

    AboutBox *m_aboutBox = nullptr;
    KeyReminder *m_reminder = nullptr;
};

} // namespace tovrin
