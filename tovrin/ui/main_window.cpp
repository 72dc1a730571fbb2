/*
 * Builds the main window and carries out its commands: text lies in two byte areas, the original
 * and the encrypted one, and a cipher command rewrites one area from the other with the key typed
 * in the field below. Buttons and menu entries lead to the same methods, so both ways of giving a
 * command behave alike. A file command runs in two steps: the menu method executes a file dialog,
 * and a read or write method then works with the name that dialog holds. A key is parsed afresh
 * for each cipher command, and a bad one is reported by an exception thrown inside the command.
 * The about box and the key reminder are handed in by attachDialogs() after construction.
 */
#include "tovrin/ui/main_window.h"

#include "platform/widgets/area_rewrite.h"
#include "platform/widgets/byte_text_area.h"
#include "platform/widgets/classic_font.h"
#include "platform/widgets/column_menu.h"
#include "platform/widgets/flat_group_box.h"
#include "platform/widgets/flat_line_edit.h"
#include "platform/widgets/message_boxes.h"
#include "platform/widgets/program_icon.h"
#include "platform/widgets/screen_place.h"
#include "platform/widgets/window_command.h"
#include "tovrin/core/key_messages.h"
#include "tovrin/core/key_text.h"
#include "tovrin/core/line_cipher_batch.h"
#include "tovrin/ui/about_box.h"
#include "tovrin/ui/area_files.h"
#include "tovrin/ui/key_reminder.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>

#include <limits>
#include <optional>
#include <span>

namespace tovrin {

namespace {

constexpr QSize clientSize(714, 461);
constexpr QPoint designedPlace(287, 182);

// A batch form of the line cipher, with the command's key.
platform::LineBatchRewrite withKey(void (*cipher)(std::span<const std::span<char>>, std::uint16_t), std::uint16_t key)
{
    // The function pointer and the key are captured by value, so the closure stays valid after
    // this function has returned.
    return [cipher, key](std::span<const std::span<char>> lines) { cipher(lines, key); };
}

// Opens the file into the area; a trailer of ours that no longer matches its text leaves the text as older copies
// read it, and the user is told that the rest of it is lost.
void openInto(QWidget *window, platform::ByteTextArea &area, const QString &path)
{
    // loadArea() throws when the file cannot be taken, so the comparison is reached only once the
    // area holds the new text; the warning comes on top of a completed load.
    if (loadArea(area, path) == TrailerState::Mismatch)
        platform::showWarning(window, QStringLiteral("File %1 is damaged: its stored lines do not match its text (it "
                                                     "was changed or cut short, or is of a later version). Only its "
                                                     "text up to the first zero byte has been read.")
                                          .arg(path));
}

// Gives the control back with its own type, so that creating, naming, placing and storing it fit
// in one expression. The geometry is relative to the control's parent.
template <typename Control> Control *place(Control *control, const char *name, QRect geometry)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(geometry);
    return control;
}

} // namespace

// m_byteMap is built from m_codePage, and members are initialised in the order the class declares
// them, so m_codePage must stay declared before m_byteMap.
MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_codePage(platform::CodePage::windows(platform::systemAnsiCodePage())), m_byteMap(m_codePage)
{
    setObjectName(QStringLiteral("main_f"));
    setWindowTitle(QStringLiteral("Vessik - line cipher by Vessik Soft"));
    setWindowIcon(platform::programIcon());
    setFont(platform::classicFont());
    createControls();
    // Must come before the window's size is fixed below: the menu bar's size hint, which is added
    // to the height, depends on the entries in it.
    createMenu();
    createFileDialogs();

    // The designed client area lies below the menu bar; the window is taller by the bar's height.
    setFixedSize(clientSize.width(), clientSize.height() + menuBar()->sizeHint().height());
    platform::placeOnScreen(*this, designedPlace);
}

MainWindow::~MainWindow() = default;

// Does not make the dialogs children of this window. Either pointer may be null; the command that
// would show that dialog then shows nothing.
void MainWindow::attachDialogs(AboutBox *aboutBox, KeyReminder *reminder)
{
    m_aboutBox = aboutBox;
    m_reminder = reminder;
}

// Each control gets a parent here, and through it an owner, so nothing in this method has to be
// deleted by hand.
void MainWindow::createControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    auto *originalBox =
        place(new platform::FlatGroupBox(QStringLiteral("Original Text"), client), "GroupBox1", {5, 16, 350, 370});
    // Both areas are given the same byte map, made from the system code page that readKeyValue()
    // also encodes the key with.
    m_originalArea = place(new platform::ByteTextArea(m_byteMap, originalBox), "st", {5, 16, 340, 345});
    auto *encryptedBox =
        place(new platform::FlatGroupBox(QStringLiteral("Encrypted Text"), client), "GroupBox2", {360, 16, 350, 369});
    m_encryptedArea = place(new platform::ByteTextArea(m_byteMap, encryptedBox), "res", {5, 16, 340, 345});
    auto *commandBox = place(new platform::FlatGroupBox(client), "GroupBox3", {5, 392, 705, 65});
    auto *keyLabel = place(new QLabel(QStringLiteral("Key (Numbers only)."), commandBox), "Label1", {8, 16, 94, 13});
    keyLabel->adjustSize(); // labels size themselves to their text, whatever the font's widths on this desktop
    m_keyField = place(new platform::FlatLineEdit(commandBox), "key", {8, 36, 121, 19});
    keyLabel->setBuddy(m_keyField); // screen readers announce the field by its label
    // A QLineEdit holds at most 32767 characters by default. With that limit lifted, a very long
    // entry reaches readKeyValue() whole instead of being cut to a different number.
    m_keyField->setMaxLength(std::numeric_limits<int>::max());
    auto *encryptButton = place(new QPushButton(QStringLiteral("Encrypt"), commandBox), "Button1", {152, 20, 73, 25});
    auto *decryptButton = place(new QPushButton(QStringLiteral("Decrypt"), commandBox), "Button2", {232, 20, 75, 25});
    m_progressBar = place(new QProgressBar(commandBox), "pr", {336, 24, 265, 17});
    // Only a starting range: encrypt() replaces the maximum by the number of lines in the original
    // area.
    m_progressBar->setRange(0, 100);
    m_progressBar->setTextVisible(false);
    m_progressBar->hide();
    auto *exitButton = place(new QPushButton(QStringLiteral("Exit"), commandBox), "Button3", {616, 20, 75, 25});

    for (auto *area : {m_originalArea, m_encryptedArea}) {
        area->setFrameStyle(QFrame::Box | QFrame::Plain);
        area->setLineWidth(1);
    }
    for (auto *button : {encryptButton, decryptButton, exitButton})
        button->setAutoDefault(false);

    // Each call puts its second control right after its first, so the pairs must form one chain
    // and be set in this order, from the original area to the Exit button.
    setTabOrder(m_originalArea, m_encryptedArea);
    setTabOrder(m_encryptedArea, m_keyField);
    setTabOrder(m_keyField, encryptButton);
    setTabOrder(encryptButton, decryptButton);
    setTabOrder(decryptButton, exitButton);

    connect(encryptButton, &QPushButton::clicked, this, &MainWindow::encrypt);
    connect(decryptButton, &QPushButton::clicked, this, &MainWindow::decrypt);
    // Exit takes the same way as the title bar's close box, through closeEvent(), so closed() is
    // emitted for both.
    connect(exitButton, &QPushButton::clicked, this, &MainWindow::close);
}

void MainWindow::createMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // Keeps the bar inside the window on desktops that would move it to a global menu; the
    // window's fixed height counts on it being there.
    bar->setNativeMenuBar(false);

    // The command's type is left open because the entries pass member functions of different
    // types: close() returns bool, the window's own commands return nothing.
    const auto item = [this](platform::ColumnMenu *menu, const char *name, const char *caption, bool newColumn,
                             auto command) {
        QAction *action = menu->addItem(QString::fromLatin1(caption), newColumn);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, command);
    };
    const auto menu = [bar](const char *name, const char *caption) {
        auto *dropDown = new platform::ColumnMenu(QString::fromLatin1(caption), bar);
        dropDown->setObjectName(QString::fromLatin1(name));
        bar->addMenu(dropDown);
        return dropDown;
    };

    // The true flags ask for a new column. The File menu is thus split in three: Open Original and
    // Save Encrypted, then Open Encrypted and Save Original, then Exit.
    auto *fileMenu = menu("File1", "File");
    item(fileMenu, "Open1", "Open Original...", false, &MainWindow::openOriginal);
    item(fileMenu, "Save1", "Save Encrypted...", false, &MainWindow::saveEncrypted);
    item(fileMenu, "OpenEncrypted1", "Open Encrypted...", true, &MainWindow::openEncrypted);
    item(fileMenu, "SaveOriginal1", "Save Original...", false, &MainWindow::saveOriginal);
    item(fileMenu, "Exit1", "Exit", true, &MainWindow::close);

    auto *cipherMenu = menu("Vessik1", "Vessik");
    item(cipherMenu, "Encrypt1", "Encrypt", false, &MainWindow::encrypt);
    item(cipherMenu, "Decrypt1", "Decrypt", false, &MainWindow::decrypt);

    auto *windowMenu = menu("Window1", "Window");
    item(windowMenu, "ClearOriginal1", "Clear Original", false, &MainWindow::clearOriginal);
    item(windowMenu, "ClearEncrypted1", "Clear Encrypted", false, &MainWindow::clearEncrypted);
    item(windowMenu, "ClearAll1", "Clear All", true, &MainWindow::clearAll);

    auto *helpMenu = menu("Help1", "Help");
    item(helpMenu, "About1", "About", false, &MainWindow::showAbout);

    // Comes last because it is given the bar alone: an entry added afterwards would not be there
    // for it to see.
    platform::assignAccessLetters(bar);
}

// Each dialog is given the method that does the actual reading or writing. That method asks the
// same dialog for the file name, so the two must be kept paired.
void MainWindow::createFileDialogs()
{
    using platform::FileDialog;
    m_openOriginalDialog = new FileDialog(FileDialog::Kind::Open, "Op", "All Text Files|*.txt;*.rtf|All Files|*.*",
                                          this, &MainWindow::readOriginal);
    m_saveEncryptedDialog =
        new FileDialog(FileDialog::Kind::Save, "SD", "Vudavoda Files|*.vkf", this, &MainWindow::writeEncrypted);
    m_openEncryptedDialog = new FileDialog(FileDialog::Kind::Open, "op1", "All Zivevav Files|*.vkf|All Files|*.*", this,
                                           &MainWindow::readEncrypted);
    // The order of the filters matters: writeOriginal() takes index 2, the second pair, as .doc
    // and any other index as .txt.
    m_saveOriginalDialog = new FileDialog(FileDialog::Kind::Save, "SD1", "Text Files|*.txt|Doc Files|*.doc", this,
                                          &MainWindow::writeOriginal);
}

// Accepts without a question, whatever the areas hold. main() connects closed() to the
// application's quit(), which is what ends the program while a dialog is still visible.
void MainWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    emit closed();
}

// Reports a bad key by throwing, so it belongs inside a function passed to runCommand(). An empty
// field gives a warning, text that is no integer an error. The result carries the whole number for
// the reminder and its sixteen-bit form for the cipher.
MainWindow::KeyValue MainWindow::readKeyValue() const
{
    const QString keyText = m_keyField->text();
    if (keyText.isEmpty())
        throw platform::CommandWarning(QString::fromUtf8(messages::kKeyValueIsBad));
    const std::optional<std::int32_t> value = StrToInt(m_codePage.encode(keyText.toStdU16String()));
    // Tests whether a number was found, not its value: an entry of 0 gives an optional that holds
    // 0 and is accepted as a key.
    if (!value)
        throw platform::CommandError(QString::fromStdString(messages::notAValidInteger(keyText.toStdString())));
    return KeyValue{*value, sixteenBitKey(*value)};
}

void MainWindow::showReminder(const KeyValue &keyValue)
{
    if (m_reminder) {
        // The text is made from the parsed number, not copied from the field, and is set before
        // the reminder is shown so that it does not appear with the previous key.
        m_reminder->setKeyText(QString::fromStdString(IntToStr(keyValue.value)));
        m_reminder->showReminder();
    }
}

void MainWindow::encrypt()
{
    platform::runCommand(this, [this] {
        // The order is the program's own: Encrypt sets the bar's range before it empties its target and reads the
        // key, Decrypt only after, so a rejected key leaves each bar with a range of its own. Keep both orders.
        m_progressBar->setValue(0);
        m_progressBar->setMaximum(m_originalArea->lineCount());
        platform::AreaRewrite encrypted(*m_encryptedArea);
        const KeyValue keyValue = readKeyValue();
        encrypted.fill(*m_originalArea, withKey(EncryptLines, keyValue.sixteenBits), *m_progressBar);
        // Reached only when the key was good and the rewrite did not throw, so a rejected key
        // brings up no reminder.
        showReminder(keyValue);
    });
}

void MainWindow::decrypt()
{
    platform::runCommand(this, [this] {
        // Empties its target first and sets the bar's range only with a good key (see encrypt()).
        platform::AreaRewrite decrypted(*m_originalArea);
        m_progressBar->setValue(0);
        const KeyValue keyValue = readKeyValue();
        // The mirror of encrypt(): the encrypted area is the source and the original area the
        // target. No reminder follows, since the user has just typed the key.
        decrypted.fill(*m_encryptedArea, withKey(DecryptLines, keyValue.sixteenBits), *m_progressBar);
    });
}

void MainWindow::openOriginal()
{
    m_openOriginalDialog->execute();
}

void MainWindow::readOriginal()
{
    openInto(this, *m_originalArea, m_openOriginalDialog->fileName());
}

void MainWindow::openFile(const QString &path)
{
    // Only the end of the name decides, in either case of letters: "a.VKF" goes to the encrypted
    // area, "a.vkf.txt" to the original one.
    const bool encrypted = path.endsWith(QLatin1String(".vkf"), Qt::CaseInsensitive);
    platform::FileDialog &dialog = encrypted ? *m_openEncryptedDialog : *m_openOriginalDialog;
    // A dialog gives a whole path, and so does the error box.
    dialog.setFileName(QFileInfo(path).absoluteFilePath());
    platform::runCommand(this, [&] { loadArea(encrypted ? *m_encryptedArea : *m_originalArea, dialog.fileName()); });
}

void MainWindow::saveEncrypted()
{
    m_saveEncryptedDialog->execute();
}

void MainWindow::openEncrypted()
{
    m_openEncryptedDialog->execute();
}

void MainWindow::readEncrypted()
{
    openInto(this, *m_encryptedArea, m_openEncryptedDialog->fileName());
}

void MainWindow::saveOriginal()
{
    m_saveOriginalDialog->execute();
}

void MainWindow::writeOriginal()
{
    // The extension goes behind the name as confirmed, whatever it ends with.
    const QString extension =
        m_saveOriginalDialog->filterIndex() == 2 ? QStringLiteral(".doc") : QStringLiteral(".txt");
    // The extension changes the name only; the content is the stored form for both. With the
    // second filter, "notes.txt" is saved as "notes.txt.doc".
    saveArea(*m_originalArea, m_saveOriginalDialog->fileName() + extension);
}

void MainWindow::writeEncrypted()
{
    // The same extension by which openFile() picks the encrypted area, so the two must be changed
    // together.
    saveArea(*m_encryptedArea, m_saveEncryptedDialog->fileName() + QStringLiteral(".vkf"));
}

void MainWindow::clearOriginal()
{
    m_originalArea->clearText();
}

void MainWindow::clearEncrypted()
{
    m_encryptedArea->clearText();
}

// Empties the two areas only; the key field and the progress bar stay as they are.
void MainWindow::clearAll()
{
    m_originalArea->clearText();
    m_encryptedArea->clearText();
}

void MainWindow::showAbout()
{
    if (m_aboutBox)
        m_aboutBox->showAbout();
}

} // namespace tovrin
