/*
 * Builds the main window and turns its buttons and menu items into work on two text areas, st and
 * res. Encrypt reads st and fills res; Decrypt goes the other way, both with a key read from the
 * key field. The encrypt and decrypt menu items call the button handlers, while the open and save
 * items only start a file dialog, whose CanClose callback then loads or saves an area. The about
 * box and the reminder belong to the caller and are handed over by attachDialogs() after
 * construction.
 */
#include "main.h"

#include "about.h"
#include "area_rewrite.h"
#include "byte_text_area.h"
#include "classic_font.h"
#include "column_menu.h"
#include "flat_group_box.h"
#include "flat_line_edit.h"
#include "key_text.h"
#include "line_cipher_batch.h"
#include "message_boxes.h"
#include "program_icon.h"
#include "screen_place.h"
#include "text_file_io.h"
#include "user_messages.h"
#include "warning.h"
#include "window_command.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>

#include <limits>
#include <span>

namespace {

// The area below the menu bar that createControls() lays out by hand. GroupBox3 ends at 5 + 705 =
// 710 across and 392 + 65 = 457 down, which leaves 4 pixels at the right and bottom; a change here
// means moving the controls too.
constexpr QSize clientSize(714, 461);
constexpr QPoint designedPlace(287, 182);

// A batch form of the line cipher, with the command's key.
platform::LineBatchRewrite withKey(void (*cipher)(std::span<const std::span<char>>, std::uint16_t), std::uint16_t key)
{
    // Both values are captured by copy, so the result does not depend on the KeyValue they came
    // from. The cipher gets spans of writable characters: it can change a line's bytes in place
    // but not its length.
    return [cipher, key](std::span<const std::span<char>> lines) { cipher(lines, key); };
}

// Opens the file into the area; a trailer of ours that no longer matches its text leaves the text as older copies
// read it, and the user is told that the rest of it is lost.
void openInto(QWidget *window, platform::ByteTextArea &area, const QString &path)
{
    // By the time Mismatch comes back the area already holds the shortened text, so this is a
    // warning and not a failure. A file that cannot be opened or read throws instead, and the area
    // keeps its old text.
    if (tovrin::loadArea(area, path) == tovrin::TrailerState::Mismatch)
        platform::showWarning(window, QStringLiteral("File %1 is damaged: its stored lines do not match its text (it "
                                                     "was changed or cut short, or is of a later version). Only its "
                                                     "text up to the first zero byte has been read.")
                                          .arg(path));
}

// Returns the control with its own type, so that creating, naming, placing and storing it is one
// expression. The geometry is relative to the control's parent.
template <typename Control> Control *place(Control *control, const char *name, QRect geometry)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(geometry);
    return control;
}

} // namespace

// Members are initialised in the order of their declaration, not of this list, so m_codePage must
// stay declared before m_byteMap, which is built from it. The flags leave a title and a close
// button, with no minimise or maximise button.
Tmain_f::Tmain_f(QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_codePage(platform::CodePage::windows(platform::systemAnsiCodePage())), m_byteMap(m_codePage)
{
    setObjectName(QStringLiteral("main_f"));
    setWindowTitle(QStringLiteral("Vessik - line cipher by Vessik Soft"));
    setWindowIcon(platform::programIcon());
    // Set before the controls exist, because Label1->adjustSize() in createControls() measures the
    // text with the font in force at that moment.
    setFont(platform::classicFont());
    createControls();
    createMenu();
    createFileDialogs();

    // The designed client area lies below the menu bar; the window is taller by the bar's height.
    setFixedSize(clientSize.width(), clientSize.height() + menuBar()->sizeHint().height());
    platform::placeOnScreen(*this, designedPlace);
}

Tmain_f::~Tmain_f() = default;

// Keeps plain pointers and takes no ownership. TovrinForms declares both dialogs after the main
// window, so they are destroyed before it, and the destructor must not use them.
void Tmain_f::attachDialogs(TAboutBox *aboutBox, Twar *reminder)
{
    m_aboutBox = aboutBox;
    m_reminder = reminder;
}

void Tmain_f::createControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    GroupBox1 =
        place(new platform::FlatGroupBox(QStringLiteral("Original Text"), client), "GroupBox1", {5, 16, 350, 370});
    st = place(new platform::ByteTextArea(m_byteMap, GroupBox1), "st", {5, 16, 340, 345});
    GroupBox2 =
        place(new platform::FlatGroupBox(QStringLiteral("Encrypted Text"), client), "GroupBox2", {360, 16, 350, 369});
    res = place(new platform::ByteTextArea(m_byteMap, GroupBox2), "res", {5, 16, 340, 345});
    GroupBox3 = place(new platform::FlatGroupBox(client), "GroupBox3", {5, 392, 705, 65});
    Label1 = place(new QLabel(QStringLiteral("Key (Numbers only)."), GroupBox3), "Label1", {8, 16, 94, 13});
    Label1->adjustSize(); // labels size themselves to their text, whatever the font's widths on this desktop
    key = place(new platform::FlatLineEdit(GroupBox3), "key", {8, 36, 121, 19});
    Label1->setBuddy(key); // screen readers announce the field by its label
    // QLineEdit otherwise cuts its text at 32767 characters, and a cut entry would be read as a
    // different key without a word.
    key->setMaxLength(std::numeric_limits<int>::max());
    Button1 = place(new QPushButton(QStringLiteral("Encrypt"), GroupBox3), "Button1", {152, 20, 73, 25});
    Button2 = place(new QPushButton(QStringLiteral("Decrypt"), GroupBox3), "Button2", {232, 20, 75, 25});
    pr = place(new QProgressBar(GroupBox3), "pr", {336, 24, 265, 17});
    pr->setRange(0, 100);
    pr->setTextVisible(false);
    pr->hide();
    Button3 = place(new QPushButton(QStringLiteral("Exit"), GroupBox3), "Button3", {616, 20, 75, 25});

    for (auto *area : {st, res}) {
        area->setFrameStyle(QFrame::Box | QFrame::Plain);
        area->setLineWidth(1);
    }
    for (auto *button : {Button1, Button2, Button3})
        button->setAutoDefault(false);

    // Each call puts its second control right behind its first, so the calls have to follow the
    // chain from st to Button3.
    setTabOrder(st, res);
    setTabOrder(res, key);
    setTabOrder(key, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);

    connect(Button1, &QPushButton::clicked, this, &Tmain_f::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tmain_f::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &Tmain_f::Button3Click);
}

void Tmain_f::createMenu()
{
    QMenuBar *MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // Keeps the bar inside the window even on a desktop with a global menu, as the constructor
    // adds the bar's height to the window's.
    MainMenu1->setNativeMenuBar(false);

    const auto item = [this](platform::ColumnMenu *menu, const char *name, const char *caption, bool newColumn,
                             void (Tmain_f::*handler)()) {
        QAction *action = menu->addItem(QString::fromLatin1(caption), newColumn);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    const auto menu = [MainMenu1](const char *name, const char *caption) {
        // The menu bar is made the parent because addMenu() does not take ownership of the menu it
        // is given.
        auto *dropDown = new platform::ColumnMenu(QString::fromLatin1(caption), MainMenu1);
        dropDown->setObjectName(QString::fromLatin1(name));
        MainMenu1->addMenu(dropDown);
        return dropDown;
    };

    auto *File1 = menu("File1", "File");
    Open1 = item(File1, "Open1", "Open Original...", false, &Tmain_f::Open1Click);
    Save1 = item(File1, "Save1", "Save Encrypted...", false, &Tmain_f::Save1Click);
    OpenEncrypted1 = item(File1, "OpenEncrypted1", "Open Encrypted...", true, &Tmain_f::OpenEncrypted1Click);
    SaveOriginal1 = item(File1, "SaveOriginal1", "Save Original...", false, &Tmain_f::SaveOriginal1Click);
    Exit1 = item(File1, "Exit1", "Exit", true, &Tmain_f::Exit1Click);

    auto *Vessik1 = menu("Vessik1", "Vessik");
    Encrypt1 = item(Vessik1, "Encrypt1", "Encrypt", false, &Tmain_f::Encrypt1Click);
    Decrypt1 = item(Vessik1, "Decrypt1", "Decrypt", false, &Tmain_f::Decrypt1Click);

    auto *Window1 = menu("Window1", "Window");
    ClearOriginal1 = item(Window1, "ClearOriginal1", "Clear Original", false, &Tmain_f::ClearOriginal1Click);
    ClearEncrypted1 = item(Window1, "ClearEncrypted1", "Clear Encrypted", false, &Tmain_f::ClearEncrypted1Click);
    ClearAll1 = item(Window1, "ClearAll1", "Clear All", true, &Tmain_f::ClearAll1Click);

    auto *Help1 = menu("Help1", "Help");
    About1 = item(Help1, "About1", "About", false, &Tmain_f::About1Click);

    // Works on the finished bar, so new menus and items belong above this call.
    platform::assignAccessLetters(MainMenu1);
}

void Tmain_f::createFileDialogs()
{
    using platform::FileDialog;
    Op = new FileDialog(FileDialog::Kind::Open, "Op", "All Text Files|*.txt;*.rtf|All Files|*.*", this,
                        &Tmain_f::OpCanClose);
    SD = new FileDialog(FileDialog::Kind::Save, "SD", "Vudavoda Files|*.vkf", this, &Tmain_f::SDCanClose);
    op1 = new FileDialog(FileDialog::Kind::Open, "op1", "All Zivevav Files|*.vkf|All Files|*.*", this,
                         &Tmain_f::op1CanClose);
    SD1 =
        new FileDialog(FileDialog::Kind::Save, "SD1", "Text Files|*.txt|Doc Files|*.doc", this, &Tmain_f::SD1CanClose);
}

// The Exit button, the Exit item and the title bar's close button all end up here. main() connects
// closed() to the application's quit, so without the signal a dialog still open would keep the
// program running.
void Tmain_f::closeEvent(QCloseEvent *event)
{
    event->accept();
    emit closed();
}

// Fails in two ways: an empty field shows a warning and gives nothing, while text that is no valid
// integer throws CommandError and so leaves the calling handler at once. Callers need to handle
// only the empty result.
std::optional<Tmain_f::KeyValue> Tmain_f::readKeyValue()
{
    const QString keyText = key->text();
    if (keyText.isEmpty()) {
        platform::showWarning(this, QString::fromUtf8(platform::messages::kKeyValueIsBad));
        return std::nullopt;
    }
    const std::optional<std::int32_t> value = tovrin::StrToInt(m_codePage.encode(keyText.toStdU16String()));
    if (!value)
        throw platform::CommandError(
            QString::fromStdString(platform::messages::notAValidInteger(keyText.toStdString())));
    // Both forms are kept: the reminder shows the whole 32-bit value, the cipher works with the
    // sixteen-bit one.
    return KeyValue{*value, tovrin::sixteenBitKey(*value)};
}

void Tmain_f::showReminder(const KeyValue &keyValue)
{
    if (m_reminder) {
        m_reminder->setKeyText(QString::fromStdString(tovrin::IntToStr(keyValue.value)));
        m_reminder->showReminder();
    }
}

void Tmain_f::Button1Click()
{
    platform::runCommand(this, [this] {
        // The order is the program's own: Encrypt sets the bar's range before it empties its target and reads the
        // key, Decrypt only after, so a rejected key leaves each bar with a range of its own. Keep both orders.
        pr->setValue(0);
        // The value is set to 0 first because QProgressBar resets itself when its value lies
        // outside a new range, as 5 would with a new maximum of 3.
        pr->setMaximum(st->lineCount());
        platform::AreaRewrite encrypted(*res);
        if (const std::optional<KeyValue> keyValue = readKeyValue()) {
            encrypted.fill(*st, withKey(tovrin::EncryptLines, keyValue->sixteenBits), *pr);
            // Reached only after fill() has returned, so a rejected key or an exception brings up
            // no reminder.
            showReminder(*keyValue);
        }
    });
}

void Tmain_f::Button2Click()
{
    platform::runCommand(this, [this] {
        // Empties its target first and sets the bar's range only with a good key (see Button1Click).
        platform::AreaRewrite decrypted(*st);
        // Only the value is reset here. If Encrypt was refused its key with 12 lines in st, and
        // Decrypt is then refused too, the bar stays at 0 of 12.
        pr->setValue(0);
        if (const std::optional<KeyValue> keyValue = readKeyValue())
            decrypted.fill(*res, withKey(tovrin::DecryptLines, keyValue->sixteenBits), *pr);
    });
}

void Tmain_f::Button3Click()
{
    close();
}

void Tmain_f::Encrypt1Click()
{
    Button1Click();
}

void Tmain_f::Decrypt1Click()
{
    Button2Click();
}

void Tmain_f::Exit1Click()
{
    close();
}

void Tmain_f::Open1Click()
{
    Op->execute();
}

// Runs when the user confirms a file in Op, and leaves the dialog's flag as it was given.
void Tmain_f::OpCanClose(QWidget *, bool &)
{
    openInto(this, *st, Op->fileName());
}

void Tmain_f::Save1Click()
{
    SD->execute();
}

void Tmain_f::OpenEncrypted1Click()
{
    op1->execute();
}

void Tmain_f::op1CanClose(QWidget *, bool &)
{
    openInto(this, *res, op1->fileName());
}

void Tmain_f::SaveOriginal1Click()
{
    SD1->execute();
}

// The index counts from 1 in the order of SD1's filter string, so a filter added or moved there
// must be matched here. The choice affects the name alone: the content is written the same way for
// both extensions.
void Tmain_f::SD1CanClose(QWidget *, bool &)
{
    // The extension goes behind the name as confirmed, whatever it ends with.
    const QString extension = SD1->filterIndex() == 2 ? QStringLiteral(".doc") : QStringLiteral(".txt");
    tovrin::saveArea(*st, SD1->fileName() + extension);
}

void Tmain_f::SDCanClose(QWidget *, bool &)
{
    // Added without looking at the name, so a fileName() of "letter.vkf" is saved as
    // "letter.vkf.vkf".
    tovrin::saveArea(*res, SD->fileName() + QStringLiteral(".vkf"));
}

void Tmain_f::ClearOriginal1Click()
{
    st->clearText();
}

void Tmain_f::ClearEncrypted1Click()
{
    res->clearText();
}

// Clears the two texts only; the key and the progress bar stay as they are.
void Tmain_f::ClearAll1Click()
{
    st->clearText();
    res->clearText();
}

void Tmain_f::About1Click()
{
    if (m_aboutBox)
        m_aboutBox->showAbout();
}
