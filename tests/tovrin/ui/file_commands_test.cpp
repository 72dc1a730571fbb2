#include "platform/widgets/byte_text_area.h"
#include "platform/widgets/desktop_application.h"
#include "platform/widgets/window_command.h"
#include "tests/support/area_lines.h"
#include "tests/support/file_dialog_driver.h"
#include "tests/support/main_menu.h"
#include "tests/support/modal_boxes.h"
#include "tests/support/typing.h"
#include "tests/tovrin/ui/window_session.h"
#include "tovrin/core/line_cipher.h"
#include "tovrin/core/stored_text/reading_rules.h"
#include "tovrin/core/stored_text/stored_text_writer.h"
#include "tovrin/ui/area_files.h"
#include "tovrin/ui/program_windows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using platform::ByteTextArea;
using testing_support::BoxAnswerer;
using testing_support::FileDialogDriver;

Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(std::vector<std::string>)

namespace {

std::string readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<cannot read " + path.toStdString() + ">";
    return file.readAll().toStdString();
}

void writeFile(const QString &path, const std::string &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

// Every byte but 0, CR and LF, over several lines.
std::string everyKeptByte()
{
    std::string text;
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != '\r' && byte != '\n')
            text += static_cast<char>(byte);
        if (byte % 50 == 0)
            text += "\r\n";
    }
    return text;
}

using Pieces = std::vector<std::string>;

std::string storedFile(const Pieces &pieces)
{
    tovrin::StoredFileBuilder builder;
    for (const std::string &piece : pieces)
        builder.addPiece(piece);
    return builder.finish();
}

// The area's pieces between line breaks, a CR LF inside a line kept apart from a line break.
Pieces piecesOf(const ByteTextArea &area)
{
    Pieces pieces;
    area.forEachPiece([&pieces](std::string_view piece) { pieces.emplace_back(piece); });
    return pieces;
}

// What every earlier copy wrote for these pieces: each up to its first zero byte, CR LF between them.
std::string writtenByOlderCopies(const Pieces &pieces)
{
    std::string file;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        file += (i > 0 ? "\r\n" : "") + std::string(tovrin::writtenPart(pieces[i]));
    return file;
}

// The error message that saveTextFile throws, or "" when it succeeds.
QString saveError(const QString &path, const std::string &bytes)
{
    try {
        tovrin::saveTextFile(path, bytes);
    } catch (const platform::CommandError &error) {
        return error.message();
    }
    return {};
}

// Runs saveTextFile as a user without root's rights: the test runs as root in CI, and root may write any file.
// Gives the error message, "" on success, or a null string when no such user can be had.
QString saveErrorAsUnprivilegedUser(const QString &path, const std::string &bytes)
{
    if (geteuid() != 0)
        return saveError(path, bytes);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return QString();
    const pid_t child = fork();
    if (child < 0)
        return QString();
    if (child == 0) {
        close(pipeEnds[0]);
        constexpr uid_t nobody = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(2);
        const QByteArray message = saveError(path, bytes).toUtf8();
        const bool written = write(pipeEnds[1], message.constData(), static_cast<size_t>(message.size())) ==
                             static_cast<ssize_t>(message.size());
        _exit(written ? 0 : 3);
    }
    close(pipeEnds[1]);
    QByteArray message;
    char buffer[512];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, got);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QString();
    return QString::fromUtf8(message.isEmpty() ? QByteArray("") : message);
}

// Limits the size of any file this process writes, as a full disk would; restored on destruction. SIGXFSZ is
// left as the program's start set it, so that a program the signal would end fails the test.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool active() const { return m_active; }

private:
    rlimit m_saved{};
    bool m_active = false;
};

// The file's type and mode bits as stat() gives them, 0 when it is missing.
mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    return stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

// Makes a FIFO or a character device at `path`: "fifo", "fifo with data" (a writer that wrote and keeps it open,
// held by the returned descriptor), "device" (a node like /dev/zero). Gives -2 when this machine cannot make it.
int makeSpecialFile(const QString &kind, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("device"))
        return mknod(name.constData(), S_IFCHR | 0666, makedev(1, 5)) == 0 ? -1 : -2;
    if (mkfifo(name.constData(), 0666) != 0)
        return -2;
    if (kind == QLatin1String("fifo"))
        return -1;
    const int writer = open(name.constData(), O_RDWR | O_NONBLOCK);
    if (writer < 0 || write(writer, "data\n", 5) != 5)
        return -2;
    return writer;
}

// Every name under a folder, with its type and mode, and the bytes of each file.
std::map<std::string, std::string> filesIn(const QString &folder)
{
    std::map<std::string, std::string> found;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(QFile::encodeName(folder).toStdString())) {
        const std::string name = entry.path().string();
        std::string &what = found[name];
        what = std::to_string(modeOf(QFile::decodeName(name.c_str())));
        if (std::filesystem::is_regular_file(entry.symlink_status()))
            what += ": " + readFile(QFile::decodeName(name.c_str()));
    }
    return found;
}

} // namespace

class FileCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dialogsOfTheFourCommands_data();
    void dialogsOfTheFourCommands();
    void openOriginalReadsByTheReadingRules_data();
    void openOriginalReadsByTheReadingRules();
    void openEncryptedLoadsTheEncryptedArea();
    void damagedTrailerOpensWithAWarning_data();
    void damagedTrailerOpensWithAWarning();
    void saveOriginalAppendsTheTypesExtension_data();
    void saveOriginalAppendsTheTypesExtension();
    void saveEncryptedAppendsVkf_data();
    void saveEncryptedAppendsVkf();
    void dialogsRememberNameAndType();
    void savedAreaReadsBackByteForByte_data();
    void savedAreaReadsBackByteForByte();

    void textsOfAnyShapeOpen_data();
    void textsOfAnyShapeOpen();
    void openFailures_data();
    void loadMeasuresTheTextAgainstTheCapacity_data();
    void loadMeasuresTheTextAgainstTheCapacity();
    void openFailures();
    void saveFailures_data();
    void saveFailures();
    void unwritableFileIsNotReplaced();
    void folderWithoutRoomForTemporaryFileIsWrittenInPlace();

    void specialFilesFailToOpen_data();
    void specialFilesFailToOpen();
    void kernelFileOpensWhole();
    void fifoInClosedFolderDoesNotBlockUnprivilegedSave();

    void textsOfAnyBytesSaveWithoutAQuestionAndOpenExactly_data();
    void textsOfAnyBytesSaveWithoutAQuestionAndOpenExactly();
    void encryptSaveClearOpenDecryptGivesTheTextBack();

private:
    enum class Command
    {
        OpenOriginal,
        SaveEncrypted,
        OpenEncrypted,
        SaveOriginal,
    };

    tovrin::MainWindow &window() { return m_session.windows->mainWindow; }
    ByteTextArea &area(const char *name) { return *window().findChild<ByteTextArea *>(QLatin1String(name)); }
    QString path(const QString &name) const { return QDir(m_session.dir->path()).filePath(name); }
    QStringList filesInDir() const
    {
        return QDir(m_session.dir->path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

    // Types the key and presses Encrypt or Decrypt; the key reminder is closed again.
    void cipher(const char *button, const QString &keyText);

    // Chooses the command from the File menu by its access letter, as from the keyboard.
    void choose(Command command);
    // Opens a drop-down of the menu bar by its access letter and chooses an item by its letter.
    void chooseMenu(char menuLetter, char itemLetter)
    {
        testing_support::chooseMenuItem(window(), menuLetter, itemLetter);
    }
    // The command, with a name typed (and a file type picked) in its dialog and confirmed.
    void run(Command command, const QString &name, const QString &fileType = {});

    testing_support::WindowSession m_session;
};

void FileCommandsTest::init()
{
    m_session.start();
}

void FileCommandsTest::cleanup()
{
    m_session.finish();
}

void FileCommandsTest::choose(Command command)
{
    const char letter = command == Command::OpenOriginal    ? 'O'
                        : command == Command::SaveEncrypted ? 'S'
                        : command == Command::OpenEncrypted ? 'P'
                                                            : 'A';
    chooseMenu('F', letter);
}

void FileCommandsTest::cipher(const char *button, const QString &keyText)
{
    auto *key = window().findChild<QLineEdit *>(QStringLiteral("key"));
    key->clear();
    testing_support::typeText(key, keyText);
    QTest::mouseClick(window().findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
    m_session.windows->keyReminder.hide();
}

void FileCommandsTest::run(Command command, const QString &name, const QString &fileType)
{
    m_session.dialogs->confirm(name, fileType);
    choose(command);
}

void FileCommandsTest::dialogsOfTheFourCommands_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("acceptMode");
    QTest::addColumn<QStringList>("fileTypes");
    QTest::newRow("Open Original") << int(Command::OpenOriginal) << "Op"
                                   << "Open" << int(QFileDialog::AcceptOpen)
                                   << QStringList{"All Text Files", "All Files"};
    QTest::newRow("Save Original") << int(Command::SaveOriginal) << "SD1"
                                   << "Save As" << int(QFileDialog::AcceptSave)
                                   << QStringList{"Text Files", "Doc Files"};
    QTest::newRow("Open Encrypted") << int(Command::OpenEncrypted) << "op1"
                                    << "Open" << int(QFileDialog::AcceptOpen)
                                    << QStringList{"All Zivevav Files", "All Files"};
    QTest::newRow("Save Encrypted") << int(Command::SaveEncrypted) << "SD"
                                    << "Save As" << int(QFileDialog::AcceptSave) << QStringList{"Vudavoda Files"};
}

void FileCommandsTest::dialogsOfTheFourCommands()
{
    QFETCH(int, command);
    QFETCH(QString, dialog);
    QFETCH(QString, title);
    QFETCH(int, acceptMode);
    QFETCH(QStringList, fileTypes);
    m_session.dialogs->cancel();
    choose(Command(command));
    QCOMPARE(m_session.dialogs->seen().size(), std::size_t(1));
    const testing_support::SeenFileDialog &seen = m_session.dialogs->seen().front();
    QCOMPARE(seen.objectName, dialog);
    QCOMPARE(seen.title, title);
    QCOMPARE(int(seen.acceptMode), acceptMode);
    QCOMPARE(seen.fileTypes, fileTypes);
    QCOMPARE(seen.fileType, fileTypes.front());
    QCOMPARE(seen.name, QString());
}

void FileCommandsTest::openOriginalReadsByTheReadingRules_data()
{
    using namespace std::string_literals;
    QTest::addColumn<std::string>("fileBytes");
    QTest::addColumn<std::string>("areaBytes");
    QTest::newRow("CR LF") << "one\r\ntwo\r\n"s
                           << "one\r\ntwo\r\n"s;
    QTest::newRow("LF only") << "one\ntwo\n"s
                             << "one\r\ntwo\r\n"s;
    QTest::newRow("CR only") << "one\rtwo\r"s
                             << "one\r\ntwo\r\n"s;
    QTest::newRow("mixed") << "a\r\nb\nc\rd\n\re"s
                           << "a\r\nb\r\nc\r\nd\r\n\r\ne"s;
    QTest::newRow("no final break") << "one\r\ntwo"s
                                    << "one\r\ntwo"s;
    QTest::newRow("empty") << ""s
                           << ""s;
    QTest::newRow("zero byte") << "before\r\nhal\0f\r\nafter"s
                               << "before\r\nhal"s;
    QTest::newRow("UTF-16") << "T\0e\0x\0t\0"s
                            << "T"s;
    QTest::newRow("RTF as markup") << "{\\rtf1 x}\r\n"s
                                   << "{\\rtf1 x}\r\n"s;
    // A file read as it stands, and files that only a lone break or a zero byte far from their start keeps from it.
    const std::string line(17, 'a');
    const std::string lines = line + "\r\n" + line + "\r\n\r\n" + line;
    QTest::newRow("long CR LF lines") << lines << lines;
    QTest::newRow("a lone LF far on") << lines + "\nb"s << lines + "\r\nb"s;
    QTest::newRow("a lone CR at the end") << lines + "\r"s << lines + "\r\n"s;
    QTest::newRow("a zero byte far on") << lines + "b\0\r\nc"s << lines + "b"s;
    QTest::newRow("long LF lines") << line + "\n" + line + "\n" << line + "\r\n" + line + "\r\n";
}

void FileCommandsTest::openOriginalReadsByTheReadingRules()
{
    QFETCH(std::string, fileBytes);
    QFETCH(std::string, areaBytes);
    writeFile(path("text.txt"), fileBytes);
    area("st").setBytes("old text\r\n");
    area("res").setBytes("encrypted\r\n");
    run(Command::OpenOriginal, path("text.txt"));
    QCOMPARE(area("st").bytes(), areaBytes);
    QCOMPARE(area("res").bytes(), std::string("encrypted\r\n"));
    QCOMPARE(readFile(path("text.txt")), fileBytes);
    // Nothing of ours follows the zero bytes here: no box.
    QCOMPARE(m_session.boxes->seen().size(), std::size_t(0));
}

// A stored text whose trailer no longer matches is read as older copies read it, and a warning box says that the
// rest of it is lost.
void FileCommandsTest::damagedTrailerOpensWithAWarning_data()
{
    using namespace std::string_literals;
    QTest::addColumn<int>("command");
    QTest::addColumn<std::string>("fileBytes");
    QTest::addColumn<std::string>("areaBytes");
    const std::string stored = storedFile({"cu\0t"s, "lone\rCR", ""});
    const std::string byTheRules = "cu\r\nlone\r\nCR\r\n";
    std::string edited = stored;
    edited[1] = 'U';
    std::string later = stored;
    later.back() = '\x02';
    for (const Command command : {Command::OpenOriginal, Command::OpenEncrypted}) {
        const char *const area = command == Command::OpenOriginal ? "original: " : "encrypted: ";
        QTest::addRow("%strailer cut short", area) << int(command) << stored.substr(0, stored.size() - 1) << byTheRules;
        QTest::addRow("%strailer cut off after its signature", area)
            << int(command) << stored.substr(0, stored.find('\0') + 6) << byTheRules;
        QTest::addRow("%stext before the trailer edited", area) << int(command) << edited << "cU\r\nlone\r\nCR\r\n"s;
        QTest::addRow("%slater version", area) << int(command) << later << byTheRules;
    }
}

void FileCommandsTest::damagedTrailerOpensWithAWarning()
{
    QFETCH(int, command);
    QFETCH(std::string, fileBytes);
    QFETCH(std::string, areaBytes);
    writeFile(path("damaged.vkf"), fileBytes);
    const char *const target = Command(command) == Command::OpenOriginal ? "st" : "res";
    area(target).setBytes("old text\r\n");
    m_session.boxes->answer(QMessageBox::Ok);
    run(Command(command), path("damaged.vkf"));
    QCOMPARE(m_session.boxes->seen().size(), std::size_t(1));
    const testing_support::SeenBox &box = m_session.boxes->seen().front();
    QCOMPARE(box.title, QStringLiteral("Warning"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QStringList{"OK"});
    QCOMPARE(box.text, QStringLiteral("File %1 is damaged: its stored lines do not match its text (it was changed or "
                                      "cut short, or is of a later version). Only its text up to the first zero byte "
                                      "has been read.")
                           .arg(path("damaged.vkf")));
    QCOMPARE(area(target).bytes(), areaBytes);
    QCOMPARE(readFile(path("damaged.vkf")), fileBytes);
}

void FileCommandsTest::openEncryptedLoadsTheEncryptedArea()
{
    writeFile(path("letter.vkf"), "abc\ndef");
    area("st").setBytes("plain\r\n");
    run(Command::OpenEncrypted, path("letter.vkf"));
    QCOMPARE(area("res").bytes(), std::string("abc\r\ndef"));
    QCOMPARE(area("st").bytes(), std::string("plain\r\n"));
}

void FileCommandsTest::saveOriginalAppendsTheTypesExtension_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<QString>("written");
    QTest::newRow("text") << "notes"
                          << "Text Files"
                          << "notes.txt";
    QTest::newRow("doc") << "notes"
                         << "Doc Files"
                         << "notes.doc";
    QTest::newRow("text again") << "notes.txt"
                                << "Text Files"
                                << "notes.txt.txt";
    QTest::newRow("text as doc") << "notes.txt"
                                 << "Doc Files"
                                 << "notes.txt.doc";
}

void FileCommandsTest::saveOriginalAppendsTheTypesExtension()
{
    QFETCH(QString, typed);
    QFETCH(QString, fileType);
    QFETCH(QString, written);
    area("st").setBytes("first line\r\nsecond line");
    run(Command::SaveOriginal, path(typed), fileType);
    QCOMPARE(filesInDir(), QStringList{written});
    QCOMPARE(readFile(path(written)), std::string("first line\r\nsecond line"));
}

void FileCommandsTest::saveEncryptedAppendsVkf_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain name") << "letter"
                                << "letter.vkf";
    QTest::newRow("name ending in .vkf") << "letter.vkf"
                                         << "letter.vkf.vkf";
}

void FileCommandsTest::saveEncryptedAppendsVkf()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    testing_support::setLines(area("res"), {"one", "two"});
    run(Command::SaveEncrypted, path(typed));
    QCOMPARE(filesInDir(), QStringList{written});
    QCOMPARE(readFile(path(written)), std::string("one\r\ntwo\r\n"));
}

void FileCommandsTest::dialogsRememberNameAndType()
{
    area("st").setBytes("text");
    run(Command::SaveOriginal, path("notes"), "Doc Files");
    m_session.dialogs->cancel(); // the next Save Original
    m_session.dialogs->cancel(); // Save Encrypted keeps its own name
    m_session.dialogs->cancel(); // Open Original
    choose(Command::SaveOriginal);
    choose(Command::SaveEncrypted);
    choose(Command::OpenOriginal);
    QCOMPARE(m_session.dialogs->seen().size(), std::size_t(4));
    const auto &again = m_session.dialogs->seen().at(1);
    QCOMPARE(again.name, QString("notes")); // without the appended ".doc"
    QCOMPARE(again.fileType, QString("Doc Files"));
    QCOMPARE(again.directory, QDir(m_session.dir->path()).absolutePath());
    QCOMPARE(m_session.dialogs->seen().at(2).name, QString());
    QCOMPARE(m_session.dialogs->seen().at(3).fileType, QString("All Text Files"));

    writeFile(path("any"), "x");
    run(Command::OpenOriginal, path("any"), "All Files");
    m_session.dialogs->cancel();
    choose(Command::OpenOriginal);
    QCOMPARE(m_session.dialogs->seen().back().name, QString("any"));
    QCOMPARE(m_session.dialogs->seen().back().fileType, QString("All Files"));
}

void FileCommandsTest::savedAreaReadsBackByteForByte_data()
{
    QTest::addColumn<std::string>("text");
    QTest::newRow("every byte, final break") << everyKeptByte() + "\r\n";
    QTest::newRow("every byte, no final break") << everyKeptByte();
    QTest::newRow("empty lines") << std::string("\r\n\r\nx\r\n\r\n");
    QTest::newRow("empty area") << std::string();
}

void FileCommandsTest::savedAreaReadsBackByteForByte()
{
    QFETCH(std::string, text);
    area("st").setBytes(text);
    run(Command::SaveOriginal, path("copy"));
    QCOMPARE(readFile(path("copy.txt")), text);
    area("st").setBytes("something else");
    run(Command::OpenOriginal, path("copy.txt"));
    QCOMPARE(area("st").bytes(), text);
}

void FileCommandsTest::textsOfAnyShapeOpen_data()
{
    QTest::addColumn<std::string>("content");
    QTest::addColumn<int>("lines");
    // Beyond the bounds the areas once had: 1,048,576 lines and lines of 262,144 bytes.
    std::string manyLines;
    for (int i = 0; i < (1 << 20) + 1; ++i)
        manyLines += "\r\n";
    QTest::newRow("more than a million empty lines") << manyLines << (1 << 20) + 1;
    QTest::newRow("one line of a MiB") << std::string(std::size_t(1) << 20, 'x') << 1;
}

// An area holds what memory allows, however many its lines and however long: the text opens whole, and the
// area shows it from its first line.
void FileCommandsTest::textsOfAnyShapeOpen()
{
    QFETCH(std::string, content);
    QFETCH(int, lines);
    writeFile(path("shape.txt"), content);
    run(Command::OpenOriginal, path("shape.txt"));
    QVERIFY(m_session.boxes->seen().empty());
    QCOMPARE(area("st").lineCount(), lines);
    QVERIFY(area("st").bytes() == content);
}

void FileCommandsTest::openFailures_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::string>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << "missing.txt" << std::string() << "Cannot open file %1/missing.txt.";
    QTest::newRow("path through a file") << "plain.txt/inner.txt" << std::string()
                                         << "Cannot open file %1/plain.txt/inner.txt.";
    QTest::newRow("more bytes than the area takes") << "huge.txt" << std::string() << "Text exceeds memo capacity.";
}

void FileCommandsTest::loadMeasuresTheTextAgainstTheCapacity_data()
{
    using namespace std::string_literals;
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("capacity");
    QTest::addColumn<QByteArray>("text"); // empty when the load fails
    QTest::newRow("text at the capacity") << QByteArray("a\nb") << qint64(4) << QByteArray("a\r\nb");
    QTest::newRow("CR LF pairs stay as long") << QByteArray("a\r\nb\r\n") << qint64(6) << QByteArray("a\r\nb\r\n");
    QTest::newRow("lone breaks grow it beyond") << QByteArray("\n\n\r\r") << qint64(6) << QByteArray();
    QTest::newRow("file beyond the capacity") << QByteArray("abcdefg") << qint64(6) << QByteArray();
    QTest::newRow("text ends at a zero byte") << QByteArray("abc\0\n\n\n\n\n", 9) << qint64(9) << QByteArray("abc");
    // A stored text is measured as the text it holds, not as its file: its trailer is no part of it.
    const std::string stored = storedFile({"ab\0cd"s, ""});
    QTest::newRow("stored text at the capacity")
        << QByteArray::fromStdString(stored) << qint64(7) << QByteArray("ab\0cd\r\n", 7);
    QTest::newRow("stored text beyond the capacity") << QByteArray::fromStdString(stored) << qint64(6) << QByteArray();
}

// The file's size is checked as it is read, and the text again as its lines come, with CR LF for each line
// break: a file within the capacity can give a text beyond it. The area keeps its text when the load fails.
void FileCommandsTest::loadMeasuresTheTextAgainstTheCapacity()
{
    QFETCH(QByteArray, file);
    QFETCH(qint64, capacity);
    QFETCH(QByteArray, text);
    writeFile(path("lines.txt"), file.toStdString());
    area("st").setBytes("before");
    QString error;
    try {
        tovrin::loadArea(area("st"), path("lines.txt"), {std::size_t(capacity), SIZE_MAX, SIZE_MAX});
    } catch (const platform::CommandError &failure) {
        error = failure.message();
    }
    QCOMPARE(error, text.isEmpty() ? QStringLiteral("Text exceeds memo capacity") : QString());
    QCOMPARE(area("st").bytes(), text.isEmpty() ? std::string("before") : text.toStdString());
}

void FileCommandsTest::openFailures()
{
    QFETCH(QString, typed);
    QFETCH(std::string, content);
    QFETCH(QString, message);
    writeFile(path("plain.txt"), "plain");
    if (!content.empty())
        writeFile(path(typed), content);
    {
        // Sparse, so it costs no disk; the size is refused before anything is read.
        QFile huge(path("huge.txt"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // Twice the largest file that what memory allows now could take, so that memory given back meanwhile
        // cannot let it in.
        QVERIFY(huge.resize(
            qint64(std::min<std::size_t>(tovrin::storedFileLimit(tovrin::areaCapacity()), std::size_t(1) << 42) * 2)));
    }
    area("st").setBytes("kept\r\ntext");
    m_session.boxes->answer(QMessageBox::Ok);
    run(Command::OpenOriginal, path(typed));
    QCOMPARE(m_session.boxes->seen().size(), std::size_t(1));
    const testing_support::SeenBox &box = m_session.boxes->seen().front();
    QCOMPARE(box.text, message.contains("%1") ? message.arg(QDir(m_session.dir->path()).absolutePath()) : message);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, platform::applicationTitle());
    QCOMPARE(box.buttons, QStringList{"OK"});
    QCOMPARE(area("st").bytes(), std::string("kept\r\ntext"));
}

// A save that fails shows the error box with the windows' message and leaves every file as it was. That the writer
// leaves every file whole, whatever fails, is its own test's; here is what a user sees.
void FileCommandsTest::saveFailures_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // %1: the folder
    QTest::addColumn<bool>("fullDisk");
    const int original = int(Command::SaveOriginal);
    const int encrypted = int(Command::SaveEncrypted);
    QTest::newRow("missing folder") << original << "nowhere/notes"
                                    << "Cannot create file %1/nowhere/notes.txt." << false;
    QTest::newRow("folder of that name") << original << "folder"
                                         << "Cannot create file %1/folder.txt." << false;
    QTest::newRow("path through a file") << original << "plain.txt/notes"
                                         << "Cannot create file %1/plain.txt/notes.txt." << false;
    QTest::newRow("read-only file, even for root") << original << "notes"
                                                   << "Cannot create file %1/notes.txt." << false;
    QTest::newRow("FIFO") << encrypted << "pipe"
                          << "Cannot create file %1/pipe.vkf." << false;
    QTest::newRow("device node") << encrypted << "device"
                                 << "Cannot create file %1/device.vkf." << false;
    QTest::newRow("full disk") << encrypted << "letter"
                               << "Stream write error." << true;
}

void FileCommandsTest::saveFailures()
{
    QFETCH(int, command);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(bool, fullDisk);
    writeFile(path("plain.txt"), "plain");
    QVERIFY(QDir(m_session.dir->path()).mkdir("folder.txt"));
    writeFile(path("notes.txt"), "read-only content");
    QVERIFY(QFile::setPermissions(path("notes.txt"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    writeFile(path("letter.vkf"), "the letter as it was\r\n");
    QCOMPARE(makeSpecialFile("fifo", path("pipe.vkf")), -1);
    if (makeSpecialFile("device", path("device.vkf")) == -2 && typed == QLatin1String("device"))
        QSKIP("This machine cannot make such a file here");
    const std::map<std::string, std::string> before = filesIn(m_session.dir->path());
    area(command == int(Command::SaveOriginal) ? "st" : "res").setBytes(std::string(1 << 20, 'x'));
    m_session.boxes->answer(QMessageBox::Ok);
    {
        std::optional<FileSizeLimit> limit;
        if (fullDisk) {
            limit.emplace(64 * 1024);
            QVERIFY(limit->active());
        }
        run(Command(command), path(typed));
    }
    QCOMPARE(m_session.boxes->seen().size(), std::size_t(1));
    const QString folder = QDir(m_session.dir->path()).absolutePath();
    QCOMPARE(m_session.boxes->seen().front().text, message.contains("%1") ? message.arg(folder) : message);
    QCOMPARE(m_session.boxes->seen().front().icon, QMessageBox::Critical);
    // No partial or temporary file left, nor any file changed.
    QCOMPARE(filesIn(m_session.dir->path()), before);
}

void FileCommandsTest::unwritableFileIsNotReplaced()
{
    // A folder the unprivileged user may write, holding a file it may only read.
    QVERIFY(QFile::setPermissions(m_session.dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                             QFile::ReadOther | QFile::ExeOther));
    QVERIFY(QDir(m_session.dir->path()).mkdir("open"));
    QVERIFY(QFile::setPermissions(path("open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
    const QString target = path("open/locked.txt");
    writeFile(target, "locked");
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadOther));

    const QString message = saveErrorAsUnprivilegedUser(target, "replaced");
    if (message.isNull())
        QSKIP("No unprivileged user to run as");
    QCOMPARE(message, "Cannot create file " + target);
    QCOMPARE(readFile(target), std::string("locked"));
    QCOMPARE(QDir(path("open")).entryList(QDir::Files | QDir::Hidden), QStringList{"locked.txt"});
}

void FileCommandsTest::folderWithoutRoomForTemporaryFileIsWrittenInPlace()
{
    QVERIFY(QFile::setPermissions(m_session.dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                             QFile::ReadOther | QFile::ExeOther));
    QVERIFY(QDir(m_session.dir->path()).mkdir("closed"));
    const QString target = path("closed/open.txt");
    writeFile(target, "old content");
    const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther;
    QVERIFY(QFile::setPermissions(target, everyone));
    QVERIFY(
        QFile::setPermissions(path("closed"), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));

    const QString message = saveErrorAsUnprivilegedUser(target, "new");
    QVERIFY(QFile::setPermissions(path("closed"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    if (message.isNull())
        QSKIP("No unprivileged user to run as");
    QCOMPARE(message, QString(""));
    QCOMPARE(readFile(target), std::string("new"));
}

void FileCommandsTest::specialFilesFailToOpen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO without writer") << "fifo";
    QTest::newRow("FIFO with data") << "fifo with data";
    QTest::newRow("device node") << "device";
}

void FileCommandsTest::specialFilesFailToOpen()
{
    QFETCH(QString, kind);
    const QString special = path("special.txt");
    const int writer = makeSpecialFile(kind, special);
    if (writer == -2)
        QSKIP("This machine cannot make such a file here");
    area("st").setBytes("unsaved\r\ntext");
    m_session.boxes->answer(QMessageBox::Ok);
    run(Command::OpenOriginal, special); // a blocking open would hang here
    if (writer >= 0)
        close(writer);
    QCOMPARE(m_session.boxes->seen().size(), std::size_t(1));
    QCOMPARE(m_session.boxes->seen().front().text, "Cannot open file " + special + ".");
    QCOMPARE(m_session.boxes->seen().front().icon, QMessageBox::Critical);
    QCOMPARE(area("st").bytes(), std::string("unsaved\r\ntext"));
}

void FileCommandsTest::kernelFileOpensWhole()
{
    // Files of the kernel report a size of 0 but have content; the text is read to its end.
    run(Command::OpenOriginal, QStringLiteral("/proc/self/status"));
    const std::string text = area("st").bytes();
    QVERIFY2(text.starts_with("Name:") && text.find("\r\nPid:") != std::string::npos, text.c_str());
}

void FileCommandsTest::fifoInClosedFolderDoesNotBlockUnprivilegedSave()
{
    // The folder leaves no room for a temporary file, so the save would write the FIFO in place.
    QVERIFY(QFile::setPermissions(m_session.dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                             QFile::ReadOther | QFile::ExeOther));
    QVERIFY(QDir(m_session.dir->path()).mkdir("closed"));
    const QString fifo = path("closed/pipe.txt");
    QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0666) == 0);
    QVERIFY(
        QFile::setPermissions(path("closed"), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    const QString message = saveErrorAsUnprivilegedUser(fifo, "text");
    QVERIFY(QFile::setPermissions(path("closed"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    if (message.isNull())
        QSKIP("No unprivileged user to run as");
    QCOMPARE(message, "Cannot create file " + fifo);
    QVERIFY(S_ISFIFO(modeOf(fifo)));
}

void FileCommandsTest::textsOfAnyBytesSaveWithoutAQuestionAndOpenExactly_data()
{
    using namespace std::string_literals;
    QTest::addColumn<Pieces>("pieces");
    QTest::newRow("zero byte") << Pieces{"ze\0ro"s, "fine", ""};
    QTest::newRow("lone CR and lone LF") << Pieces{"lone\rcr", "lone\nlf", ""};
    QTest::newRow("CR LF inside a line") << Pieces{"a\r\nb", "c", ""};
    QTest::newRow("CR ending a line, LF starting one") << Pieces{"a\r", "\nb"};
    QTest::newRow("only line needs the trailer") << Pieces{"\0"s};
    QTest::newRow("empty lines around") << Pieces{"", "x\0\r\n\0y"s, "", ""};
    std::string everyByte;
    for (int byte = 0; byte < 256; ++byte)
        everyByte += static_cast<char>(byte);
    QTest::newRow("every byte in one line") << Pieces{everyByte + everyByte, everyByte, ""};
}

void FileCommandsTest::textsOfAnyBytesSaveWithoutAQuestionAndOpenExactly()
{
    QFETCH(Pieces, pieces);
    // The pieces, every byte its own (CR and LF too), a line break between them.
    platform::ByteLines text;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            text.appendBreak();
        text.append(pieces[i]);
    }
    platform::ByteTextArea::Step(area("res")).replaceText(std::move(text));
    QCOMPARE(piecesOf(area("res")), pieces);
    writeFile(path("letter.vkf"), "old");
    run(Command::SaveEncrypted, path("letter"));
    QVERIFY(m_session.boxes->seen().empty()); // no question
    const std::string file = readFile(path("letter.vkf"));
    QCOMPARE(file.substr(0, file.find('\0')), writtenByOlderCopies(pieces));

    area("res").setBytes("something else");
    run(Command::OpenEncrypted, path("letter.vkf"));
    QCOMPARE(piecesOf(area("res")), pieces);
}

// As a user does it: a letter opened, enciphered, saved; the window cleared; the saved file opened and deciphered.
// The key is one under which the enciphered lines hold zero bytes, lone CR and LF bytes and a CR LF pair inside a
// line, which the window could not give back before.
void FileCommandsTest::encryptSaveClearOpenDecryptGivesTheTextBack()
{
    std::mt19937 random(1234);
    const std::string letters = "abcdefghijklmnopqrstuvwxyz    ABCDEFGHIJKLMNOPQRSTUVWXYZ,.'";
    std::string original;
    Pieces lines;
    for (int line = 0; line < 20; ++line) {
        lines.emplace_back();
        for (int i = 0; i < 60; ++i)
            lines.back() += letters[random() % letters.size()];
        original += lines.back() + "\r\n";
    }
    int key = 1;
    for (;; ++key) {
        bool zero = false;
        bool pair = false;
        bool loneCr = false;
        bool loneLf = false;
        for (const std::string &line : lines) {
            const std::string encrypted = tovrin::EncryptLine(line, static_cast<std::uint16_t>(key));
            zero = zero || encrypted.find('\0') != std::string::npos;
            for (std::size_t i = 0; i < encrypted.size(); ++i) {
                const bool lfNext = i + 1 < encrypted.size() && encrypted[i + 1] == '\n';
                pair = pair || (encrypted[i] == '\r' && lfNext);
                loneCr = loneCr || (encrypted[i] == '\r' && !lfNext);
                loneLf = loneLf || (encrypted[i] == '\n' && (i == 0 || encrypted[i - 1] != '\r'));
            }
        }
        if (zero && pair && loneCr && loneLf)
            break;
    }
    writeFile(path("letter.txt"), original);
    run(Command::OpenOriginal, path("letter.txt"));
    cipher("Button1", QString::number(key));
    const Pieces encrypted = piecesOf(area("res"));
    QCOMPARE(encrypted.size(), lines.size() + 1);

    run(Command::SaveEncrypted, path("letter"));
    chooseMenu('W', 'E'); // Clear All
    QCOMPARE(area("st").bytes(), std::string());
    QCOMPARE(area("res").bytes(), std::string());
    run(Command::OpenEncrypted, path("letter.vkf"));
    QCOMPARE(piecesOf(area("res")), encrypted);
    window().findChild<QLineEdit *>(QStringLiteral("key"))->clear();
    testing_support::typeText(window().findChild<QLineEdit *>(QStringLiteral("key")), QString::number(key));
    chooseMenu('V', 'D'); // Decrypt
    QCOMPARE(area("st").bytes(), original);

    // The plain text holds no such byte, so Save Original writes it as it always did.
    run(Command::SaveOriginal, path("back"));
    QCOMPARE(readFile(path("back.txt")), original);
    QVERIFY(m_session.boxes->seen().empty());
}

// Started as the program starts, with its own application object, so that its saves meet the signals as the
// program's do.
int main(int argc, char *argv[])
{
    platform::DesktopApplication application(argc, argv, {"1.0", "com.vessiksoft.Tovrin"});
    application.setAttribute(Qt::AA_Use96Dpi, true); // as for every other window test
    FileCommandsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "file_commands_test.moc"
