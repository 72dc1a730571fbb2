// `Tovrin FILE`, as the desktop starts it for a file: the window opens FILE as Open would, into the area its name
// calls for, or shows Open's error box; without a file it starts as ever.

#include "platform/widgets/byte_text_area.h"
#include "platform/widgets/file_dialog.h"
#include "platform/widgets/message_boxes.h"
#include "tests/tovrin/ui/window_session.h"
#include "tovrin/ui/program_windows.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <string>

using platform::ByteTextArea;

// Lets a test's data columns hold std::string, so that the areas' bytes are compared as they are,
// without a conversion to QString.
Q_DECLARE_METATYPE(std::string)

class StartFileTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fileGivenAtStartOpensAsOpenWould_data();
    void fileGivenAtStartOpensAsOpenWould();
    void fileThatFailsShowsOpensErrorBox_data();
    void fileThatFailsShowsOpensErrorBox();
    void dialogOfTheOpenCommandStartsFromTheFile();

private:
    // Starts the windows as the program does, with these arguments after the program's name.
    void start(const QStringList &arguments);
    // The name has to be that of an existing area, since the result is dereferenced at once.
    ByteTextArea &area(const char *name)
    {
        return *m_session.windows->mainWindow.findChild<ByteTextArea *>(QLatin1String(name));
    }
    QString path(const QString &name) const { return QDir(m_session.dir->path()).filePath(name); }

    testing_support::WindowSession m_session;
    // The current folder before the test, which cleanup() goes back to.
    QString m_startFolder;
};

// Sets up everything in the session but the windows. WindowSession::start() would show them at
// once, while here each test first writes its files and then passes the arguments to start().
void StartFileTest::init()
{
    m_startFolder = QDir::currentPath();
    m_session.dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_session.dir->isValid());
    // Both are there before the windows are, so that a box shown during the start is met; finish()
    // also reads their counts.
    m_session.boxes = std::make_unique<testing_support::BoxAnswerer>();
    m_session.dialogs = std::make_unique<testing_support::FileDialogDriver>();
    // A name without its folder is found where the program was started.
    QVERIFY(QDir::setCurrent(m_session.dir->path()));
}

void StartFileTest::cleanup()
{
    // The current folder belongs to the whole process. Without this the next init() would remove
    // the old temporary folder while it is still the current one.
    QDir::setCurrent(m_startFolder);
    m_session.finish();
}

// Puts the program's name first, so {"notes"} is passed on as {"Tovrin", "notes"}. The files have
// to be in place by now.
void StartFileTest::start(const QStringList &arguments)
{
    m_session.windows = std::make_unique<tovrin::ProgramWindows>();
    m_session.windows->start(QStringList{QStringLiteral("Tovrin")} + arguments);
    QVERIFY(QTest::qWaitForWindowExposed(&m_session.windows->mainWindow));
}

// Each row gives the arguments and the bytes expected in either area; an empty string means that
// the area stays empty.
void StartFileTest::fileGivenAtStartOpensAsOpenWould_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<std::string>("original");
    QTest::addColumn<std::string>("encrypted");
    // Every file holds "abc\ndef", which opens as "abc\r\ndef".
    const std::string opened = "abc\r\ndef";
    QTest::newRow("no argument") << QStringList{} << std::string() << std::string();
    // Counts as no file at all: both areas stay empty and no error box comes up.
    QTest::newRow("an empty argument") << QStringList{""} << std::string() << std::string();
    QTest::newRow(".vkf into Encrypted Text") << QStringList{"letter.vkf"} << std::string() << opened;
    QTest::newRow(".VKF into Encrypted Text") << QStringList{"LETTER.VKF"} << std::string() << opened;
    QTest::newRow(".txt into Original Text") << QStringList{"notes.txt"} << opened << std::string();
    QTest::newRow("a name without a type into Original Text") << QStringList{"notes"} << opened << std::string();
    // The end of the name decides: this one ends in .txt, whatever stands before it.
    QTest::newRow("a name that only holds .vkf into Original Text")
        << QStringList{"letter.vkf.txt"} << opened << std::string();
    // The @ stands for the test's folder, which is not known here: the rows are made before init()
    // creates it.
    QTest::newRow("a whole path") << QStringList{"@/letter.vkf"} << std::string() << opened;
    // The second file exists too and would show in Encrypted Text if it were opened.
    QTest::newRow("the first of two files") << QStringList{"notes", "letter.vkf"} << opened << std::string();
}

void StartFileTest::fileGivenAtStartOpensAsOpenWould()
{
    QFETCH(QStringList, arguments);
    QFETCH(std::string, original);
    QFETCH(std::string, encrypted);
    // All the files are written for each row, whichever of them it names.
    for (const char *name : {"letter.vkf", "LETTER.VKF", "notes.txt", "notes", "letter.vkf.txt"}) {
        // Lives for one round of the loop, so its content is flushed and the file closed before
        // the program reads it.
        QFile file(path(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("abc\ndef");
    }
    for (QString &argument : arguments)
        argument.replace(QLatin1Char('@'), m_session.dir->path());
    start(arguments);
    // Waits on the area that is to be filled, as the file may be opened after the window appears.
    // For "notes" that is "st" with the original bytes; for "letter.vkf", where original is empty,
    // it is "res" with the encrypted ones. Both areas are then compared without waiting.
    QTRY_COMPARE(area(original.empty() ? "res" : "st").bytes(), original.empty() ? encrypted : original);
    QCOMPARE(area("st").bytes(), original);
    QCOMPARE(area("res").bytes(), encrypted);
    QCOMPARE(m_session.boxes->seen().size(), std::size_t(0));
}

// The arguments are relative, yet the messages name the whole path: %1 is filled in by the test
// with its folder's absolute path.
void StartFileTest::fileThatFailsShowsOpensErrorBox_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("message");
    QTest::newRow("a missing .vkf file") << "missing.vkf"
                                         << "Cannot open file %1/missing.vkf.";
    QTest::newRow("a missing text file") << "missing.txt"
                                         << "Cannot open file %1/missing.txt.";
    QTest::newRow("a folder") << "folder.vkf"
                              << "Cannot open file %1/folder.vkf.";
    // plain.txt is a file, so nothing can be opened beneath it.
    QTest::newRow("a path through a file") << "plain.txt/inner.txt"
                                           << "Cannot open file %1/plain.txt/inner.txt.";
}

void StartFileTest::fileThatFailsShowsOpensErrorBox()
{
    QFETCH(QString, argument);
    QFETCH(QString, message);
    QVERIFY(QDir(m_session.dir->path()).mkdir(QStringLiteral("folder.vkf")));
    QFile plain(path(QStringLiteral("plain.txt")));
    // Opening it for writing creates the file; it needs no content.
    QVERIFY(plain.open(QIODevice::WriteOnly));
    // Given before start(), since the box can come up while the windows are starting.
    m_session.boxes->answer(QMessageBox::Ok);
    start({argument});
    QTRY_COMPARE(m_session.boxes->seen().size(), std::size_t(1));
    const testing_support::SeenBox &box = m_session.boxes->seen().front();
    QCOMPARE(box.text, message.arg(QDir(m_session.dir->path()).absolutePath()));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, platform::applicationTitle());
    QCOMPARE(box.buttons, QStringList{"OK"});
    // A failed open leaves both areas empty, and the main window stays open behind the box.
    QCOMPARE(area("st").bytes(), std::string());
    QCOMPARE(area("res").bytes(), std::string());
    QVERIFY(m_session.windows->mainWindow.isVisible());
}

// Checks the file name that each area's dialog holds after the start: the one for the area that
// took the file has its full path, the other has none.
void StartFileTest::dialogOfTheOpenCommandStartsFromTheFile()
{
    QFile file(path(QStringLiteral("letter.vkf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // An empty file is enough, as only its name matters here.
    file.close();
    start({QStringLiteral("letter.vkf")});
    auto *openEncrypted = m_session.windows->mainWindow.findChild<platform::FileDialog *>(QStringLiteral("op1"));
    auto *openOriginal = m_session.windows->mainWindow.findChild<platform::FileDialog *>(QStringLiteral("Op"));
    QVERIFY(openEncrypted && openOriginal);
    // The relative argument has become a full path in the test's folder.
    QTRY_COMPARE(openEncrypted->fileName(), path(QStringLiteral("letter.vkf")));
    QCOMPARE(openOriginal->fileName(), QString());
}

QTEST_MAIN(StartFileTest)
#include "start_file_test.moc"
