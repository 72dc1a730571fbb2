#pragma once

#include "file_dialog.h"
#include "visible_bytes.h"

#include <QMainWindow>

#include <cstdint>
#include <optional>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class TAboutBox;
class Twar;

namespace platform {
class ByteTextArea;
}

// The main window of the line cipher tool: the two text areas, the key, the commands and the main menu.
class Tmain_f : public QMainWindow
{
    Q_OBJECT

public:
    explicit Tmain_f(QWidget *parent = nullptr);
    ~Tmain_f() override;

    // The dialogs are created after the main window and live beside it for the program's life.
    void attachDialogs(TAboutBox *aboutBox, Twar *reminder);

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
    // None after the warning box for an empty key field. Throws platform::CommandError on a text that is no
    // integer.
    std::optional<KeyValue> readKeyValue();
    void showReminder(const KeyValue &keyValue);

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Encrypt1Click();
    void Decrypt1Click();
    void Exit1Click();
    void Open1Click();
    void Save1Click();
    void OpenEncrypted1Click();
    void SaveOriginal1Click();
    // The file dialogs' confirmations: the file is read or written while the dialog is still shown.
    void OpCanClose(QWidget *Sender, bool &CanClose);
    void op1CanClose(QWidget *Sender, bool &CanClose);
    void SDCanClose(QWidget *Sender, bool &CanClose);
    void SD1CanClose(QWidget *Sender, bool &CanClose);
    void ClearOriginal1Click();
    void ClearEncrypted1Click();
    void ClearAll1Click();
    void About1Click();

    const platform::CodePage &m_codePage;
    const platform::VisibleByteMap m_byteMap;

    // Controls and file dialogs, owned by the window.
    QGroupBox *GroupBox1 = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QGroupBox *GroupBox3 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *key = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QAction *Open1 = nullptr;
    QAction *Save1 = nullptr;
    QAction *Exit1 = nullptr;
    QAction *Encrypt1 = nullptr;
    QAction *Decrypt1 = nullptr;
    platform::FileDialog *Op = nullptr;
    platform::ByteTextArea *st = nullptr;
    platform::ByteTextArea *res = nullptr;
    QProgressBar *pr = nullptr;
    platform::FileDialog *SD = nullptr;
    QAction *OpenEncrypted1 = nullptr;
    QAction *SaveOriginal1 = nullptr;
    platform::FileDialog *op1 = nullptr;
    platform::FileDialog *SD1 = nullptr;
    QAction *ClearOriginal1 = nullptr;
    QAction *ClearEncrypted1 = nullptr;
    QAction *ClearAll1 = nullptr;
    QAction *About1 = nullptr;
    QPushButton *Button3 = nullptr;

    TAboutBox *m_aboutBox = nullptr;
    Twar *m_reminder = nullptr;
};
