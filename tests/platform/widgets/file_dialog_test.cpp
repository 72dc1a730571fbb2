#include "platform/widgets/file_dialog.h"
#include "platform/widgets/window_command.h"
#include "tests/support/file_dialog_driver.h"
#include "tests/support/modal_boxes.h"

#include <QAbstractFileIconProvider>
#include <QAbstractItemModel>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIcon>
#include <QImage>
#include <QListView>
#include <QMap>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using platform::FileDialog;
using testing_support::BoxAnswerer;
using testing_support::FileDialogDriver;
using testing_support::FileDialogStep;

namespace {

QStringList shownNames(QFileDialog &dialog)
{
    QStringList names;
    auto *list = dialog.findChild<QListView *>(QStringLiteral("listView"));
    if (!list || !list->model())
        return names;
    const QAbstractItemModel *model = list->model();
    for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
        names << model->index(row, 0, list->rootIndex()).data().toString();
    names.sort();
    return names;
}

// Types a name in place of the one shown, as a user does with the keyboard.
void typeName(QFileDialog &dialog, const QString &name)
{
    auto *box = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    box->setCompleter(nullptr); // its suggestions play no part here, and its pop-up would take the keys
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, name);
}

// Opens the file-type box's list and clicks the entry with this description, also the one already shown; with no
// description, closes the list again with Escape.
void pickFileType(QFileDialog &dialog, const QString &description)
{
    auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    const QString before = types->currentText();
    types->showPopup();
    QAbstractItemView *list = types->view();
    QVERIFY(QTest::qWaitForWindowExposed(list->window()));
    if (description.isEmpty()) {
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!list->window()->isVisible());
        QCOMPARE(types->currentText(), before);
        QCoreApplication::processEvents(); // what runs between two of a user's actions
        return;
    }
    const QModelIndex entry = list->model()->index(types->findText(description), 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(entry).center());
    QTRY_VERIFY(!list->window()->isVisible());
    QCOMPARE(types->currentText(), description);
}

QString shownName(QFileDialog &dialog)
{
    return dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
}

void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

class FileDialogTest : public QObject
{
    Q_OBJECT

private slots:
    // The test runs with a home folder of its own (HOME and XDG_CONFIG_HOME, set before the program starts, as
    // the toolkit reads them once), and with settings of the toolkit there that name /proc as the dialogs' last
    // folder: no dialog reads them, and none writes anything.
    void initTestCase()
    {
#ifdef Q_OS_WIN
        // Here the toolkit's settings are the user's registry, which Qt's dialogs share: the test plants a last
        // folder there, which no dialog may open in and which every dialog must leave as it was.
        QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
        settings.remove(QStringLiteral("FileDialog"));
        settings.setValue(QStringLiteral("FileDialog/lastVisited"), kPlantedFolder);
        settings.setValue(QStringLiteral("FileDialog/history"), QStringList{kPlantedFolder});
#else
        m_home = QFile::decodeName(qgetenv("HOME"));
        m_config = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
        if (!m_config.endsWith(QStringLiteral("/file_dialog_home/config")))
            return; // run by hand, in the user's own home
        for (const QString &folder : {m_home, m_config}) {
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(QDir().mkpath(folder));
        }
        QFile settings(m_config + QStringLiteral("/QtProject.conf"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(kProcSettings);
#endif
    }

    void cleanupTestCase()
    {
#ifdef Q_OS_WIN
        QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
        settings.beginGroup(QStringLiteral("FileDialog"));
        QCOMPARE(settings.allKeys(), (QStringList{"history", "lastVisited"}));
        QCOMPARE(settings.value(QStringLiteral("lastVisited")).toString(), kPlantedFolder);
        QCOMPARE(settings.value(QStringLiteral("history")).toStringList(), QStringList{kPlantedFolder});
        settings.endGroup();
        settings.remove(QStringLiteral("FileDialog"));
#else
        if (!m_config.endsWith(QStringLiteral("/file_dialog_home/config")))
            return;
        QCOMPARE(QDir(m_home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(QDir(m_config).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"QtProject.conf"});
        QFile settings(m_config + QStringLiteral("/QtProject.conf"));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QCOMPARE(settings.readAll(), kProcSettings);
#endif
    }

    void init()
    {
        QVERIFY(m_dir.isValid());
        m_window = std::make_unique<QWidget>();
        m_window->show();
    }

    void cleanup()
    {
        m_window.reset();
        QCOMPARE(testing_support::strayTopLevelWindows(), QStringList());
    }

    void convertsFilterStrings_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("nameFilters");
        QTest::newRow("original texts") << "All Text Files|*.txt;*.rtf|All Files|*.*"
                                        << QStringList{"All Text Files (*.txt *.rtf)", "All Files (*)"};
        QTest::newRow("one entry") << "Vudavoda Files|*.vkf" << QStringList{"Vudavoda Files (*.vkf)"};
        QTest::newRow("empty") << "" << QStringList{};
    }

    void convertsFilterStrings()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, nameFilters);
        QCOMPARE(platform::toQtNameFilters(filter), nameFilters);
    }

    void allFilesListsNamesWithoutDot()
    {
        touch(m_dir.filePath("README"));
        touch(m_dir.filePath("a.txt"));
        touch(m_dir.filePath("b.rtf"));
        FileDialog dialog(FileDialog::Kind::Open, "Op", m_window.get());
        dialog.setFilter("All Text Files|*.txt;*.rtf|All Files|*.*");
        dialog.setFileName(m_dir.filePath("a.txt"));
        dialog.setFilterIndex(2);
        QStringList listed;
        FileDialogDriver driver;
        driver.cancel({}, [&](QFileDialog &shown) {
            (void)QTest::qWaitFor([&] { return shownNames(shown).size() == 3; }, 5000);
            listed = shownNames(shown);
        });
        QVERIFY(!dialog.execute());
        QCOMPARE(listed, (QStringList{"README", "a.txt", "b.rtf"}));
        QCOMPARE(driver.seen().at(0).fileTypes, (QStringList{"All Text Files", "All Files"}));
        QCOMPARE(driver.seen().at(0).fileType, QString("All Files"));
    }

    void confirmsWhileShownAndRemembers()
    {
        FileDialog dialog(FileDialog::Kind::Open, "op1", m_window.get());
        dialog.setFilter("All Zivevav Files|*.vkf|All Files|*.*");
        QString confirmedName;
        int confirmedIndex = 0;
        bool shownDuringConfirm = false;
        dialog.setConfirmHandler([&](QWidget *, bool &) {
            confirmedName = dialog.fileName();
            confirmedIndex = dialog.filterIndex();
            shownDuringConfirm = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()) != nullptr;
        });
        FileDialogDriver driver;
        // A name that does not exist is accepted by an open dialog.
        driver.confirm(m_dir.filePath("missing.vkf"), "All Files");
        driver.cancel();
        QVERIFY(dialog.execute());
        QVERIFY(shownDuringConfirm);
        QCOMPARE(confirmedName, m_dir.filePath("missing.vkf"));
        QCOMPARE(confirmedIndex, 2);
        QCOMPARE(dialog.fileName(), m_dir.filePath("missing.vkf"));
        QCOMPARE(dialog.filterIndex(), 2);

        QVERIFY(!dialog.execute());
        const auto &again = driver.seen().at(1);
        QCOMPARE(again.objectName, QString("op1"));
        QCOMPARE(again.name, QString("missing.vkf"));
        QCOMPARE(again.directory, QDir(m_dir.path()).absolutePath());
        QCOMPARE(again.fileType, QString("All Files"));
        QCOMPARE(again.acceptMode, QFileDialog::AcceptOpen);
        QCOMPARE(driver.unexpectedCount(), 0);
    }

    void cancelConfirmsNothing()
    {
        FileDialog dialog(FileDialog::Kind::Save, "SD", m_window.get());
        dialog.setFilter("Vudavoda Files|*.vkf");
        dialog.setFileName(m_dir.filePath("kept"));
        int confirms = 0;
        dialog.setConfirmHandler([&](QWidget *, bool &) { ++confirms; });
        FileDialogDriver driver;
        driver.cancel(m_dir.filePath("other"));
        QVERIFY(!dialog.execute());
        QCOMPARE(confirms, 0);
        QCOMPARE(dialog.fileName(), m_dir.filePath("kept"));
    }

    void errorIsShownThenDialogCloses()
    {
        FileDialog dialog(FileDialog::Kind::Open, "Op", m_window.get());
        dialog.setFilter("All Files|*.*");
        dialog.setConfirmHandler(
            [](QWidget *, bool &) { throw platform::CommandError("Cannot open file /nowhere/x"); });
        BoxAnswerer boxes;
        boxes.answer(QMessageBox::Ok);
        FileDialogDriver driver;
        driver.confirm(m_dir.filePath("x"));
        QVERIFY(dialog.execute());
        QCOMPARE(boxes.seen().size(), std::size_t(1));
        QCOMPARE(boxes.seen().at(0).text, QString("Cannot open file /nowhere/x."));
        QCOMPARE(boxes.seen().at(0).icon, QMessageBox::Critical);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void handlerCanKeepTheDialogOpen()
    {
        FileDialog dialog(FileDialog::Kind::Open, "Op", m_window.get());
        dialog.setFilter("All Files|*.*");
        bool stillShown = false;
        dialog.setConfirmHandler([&](QWidget *shown, bool &canClose) {
            canClose = false;
            // The user then gives up.
            QTimer::singleShot(0, shown, [&stillShown, shown] {
                stillShown = shown->isVisible();
                qobject_cast<QDialog *>(shown)->reject();
            });
        });
        FileDialogDriver driver;
        driver.confirm(m_dir.filePath("x"));
        QVERIFY(!dialog.execute());
        QVERIFY(stillShown);
    }

    // Qt would swap a typed ".txt" for ".doc" when the type changes; the typed name is what the user chose.
    void saveKeepsTypedNameAndReplacesWithoutAsking()
    {
        touch(m_dir.filePath("notes.txt"));
        FileDialog dialog(FileDialog::Kind::Save, "SD1", m_window.get());
        dialog.setFilter("Text Files|*.txt|Doc Files|*.doc");
        dialog.setConfirmHandler([](QWidget *, bool &) {});
        BoxAnswerer boxes;
        FileDialogDriver driver;
        driver.confirm(m_dir.filePath("notes.txt"), "Doc Files");
        driver.confirm(m_dir.filePath("notes.txt"), "Text Files");
        QVERIFY(dialog.execute());
        QCOMPARE(dialog.fileName(), m_dir.filePath("notes.txt"));
        QCOMPARE(dialog.filterIndex(), 2);
        QVERIFY(dialog.execute());
        QCOMPARE(driver.seen().at(1).fileType, QString("Doc Files"));
        QCOMPARE(driver.seen().at(1).acceptMode, QFileDialog::AcceptSave);
        QCOMPARE(dialog.filterIndex(), 1);
        QCOMPARE(boxes.seen().size(), std::size_t(0));
    }

    void choosingATypeKeepsTheNameTypedLast_data()
    {
        // What the user does in the save dialog: "name:" types a name, "type:" picks an entry of the type box.
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("the type shown, after a new name")
            << QStringList{"name:first", "type:Doc Files", "name:second", "type:Doc Files"};
        QTest::newRow("another type, after a new name")
            << QStringList{"name:first", "type:Doc Files", "name:second", "type:Text Files"};
        QTest::newRow("the type shown, first of all") << QStringList{"type:Text Files"};
        QTest::newRow("another type, first of all") << QStringList{"type:Doc Files"};
        QTest::newRow("the list closed without a choice, then a key")
            << QStringList{"name:first", "type:", "name:second", "key:Doc Files"};
        QTest::newRow("the type shown, twice") << QStringList{"name:first.txt", "type:Text Files", "type:Text Files"};
    }

    // Choosing a file type, the one shown or another, never changes the name typed last (nor the remembered name
    // the dialog opened with): a user who does not look again must not save over the earlier file.
    void choosingATypeKeepsTheNameTypedLast()
    {
        QFETCH(QStringList, actions);
        FileDialog dialog(FileDialog::Kind::Save, "SD1", m_window.get());
        dialog.setFilter("Text Files|*.txt|Doc Files|*.doc");
        dialog.setFileName(m_dir.filePath("remembered"));
        dialog.setConfirmHandler([](QWidget *, bool &) {});
        FileDialogDriver driver;
        QStringList shown;
        driver.confirm({}, {}, [&](QFileDialog &open) {
            open.activateWindow(); // the dialog follows typing only in a name box that has the focus
            QVERIFY(QTest::qWaitForWindowActive(&open));
            QString expected = QStringLiteral("remembered");
            for (const QString &action : actions) {
                const QString value = action.section(QLatin1Char(':'), 1);
                if (action.startsWith(QLatin1String("name:"))) {
                    typeName(open, value);
                    expected = value;
                } else if (action.startsWith(QLatin1String("key:"))) {
                    auto *types = open.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
                    types->setFocus();
                    QTest::keyClick(types, Qt::Key_Down);
                    QCOMPARE(types->currentText(), value);
                } else {
                    pickFileType(open, value);
                }
                shown << shownName(open);
                QCOMPARE(shown.back(), expected);
            }
        });
        QVERIFY(dialog.execute());
        QVERIFY2(!shown.isEmpty(), "the dialog was not driven");
        QCOMPARE(dialog.fileName(), m_dir.filePath(shown.back()));
    }

    // With no name of its own yet, a dialog opens in the folder the program was started from, also after another
    // dialog was used elsewhere.
    void opensInTheStartFolderUntilANameIsConfirmed()
    {
        QTemporaryDir startFolder;
        QVERIFY(startFolder.isValid());
        const QString testsFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(startFolder.path()));
        FileDialog used(FileDialog::Kind::Open, "Op", m_window.get());
        used.setFilter("All Files|*.*");
        used.setConfirmHandler([](QWidget *, bool &) {});
        FileDialog unused(FileDialog::Kind::Open, "op1", m_window.get());
        unused.setFilter("All Files|*.*");
        unused.setConfirmHandler([](QWidget *, bool &) {});
        BoxAnswerer boxes;
        FileDialogDriver driver;
        driver.cancel();
        driver.confirm(m_dir.filePath("elsewhere.txt"));
        driver.cancel();
        driver.cancel();
        used.execute();
        QVERIFY(used.execute());
        used.execute();
        unused.execute();
        QVERIFY(QDir::setCurrent(testsFolder));

        const QString start = QDir(startFolder.path()).absolutePath();
        QCOMPARE(driver.seen().size(), std::size_t(4));
        QCOMPARE(driver.seen().at(0).directory, start);
        QCOMPARE(driver.seen().at(2).directory, QDir(m_dir.path()).absolutePath()); // with its confirmed name
        QCOMPARE(driver.seen().at(3).directory, start);
        QCOMPARE(driver.unexpectedCount(), 0);
    }

    // A file's type is told by its name: a name without an extension is no PDF document, whatever its first
    // bytes say.
    void tellsFileTypesByNameOnly()
    {
        QFile report(m_dir.filePath("report"));
        QVERIFY(report.open(QIODevice::WriteOnly));
        report.write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n");
        report.close();
        QMap<QString, QString> types = typesShownIn(m_dir.filePath("report"));
        QVERIFY(types.contains("report"));
        QVERIFY2(!types["report"].contains("PDF"), qPrintable(types["report"]));
    }

    // As root, the first bytes of /proc/kmsg would be waited for until the kernel logs something.
    void showsKernelFilesWithoutReadingThem()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows has no kernel files in its folders");
#else
        if (geteuid() != 0)
            QSKIP("only root may read /proc/kmsg");
        const QMap<QString, QString> types = typesShownIn("/proc/cpuinfo");
        QVERIFY(types.contains("kmsg"));
        QVERIFY(types.contains("cpuinfo"));
#endif
    }

    // Each entry shows the icon of its kind, a folder's or a file's, however often the dialog asks for them.
    void iconsFollowTheKindOfEntry()
    {
        QVERIFY(QDir(m_dir.path()).mkdir("inner"));
        touch(m_dir.filePath("letter.txt"));
        // A desktop's icon theme, with an icon for folders and one for files.
        QTemporaryDir themes;
        const QString theme = themes.filePath("plain");
        for (const char *kind : {"places", "mimetypes"})
            QVERIFY(QDir().mkpath(theme + "/16x16/" + kind));
        QFile index(theme + "/index.theme");
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=plain\nDirectories=16x16/places,16x16/mimetypes\n"
                    "[16x16/places]\nSize=16\nType=Fixed\n[16x16/mimetypes]\nSize=16\nType=Fixed\n");
        index.close();
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(theme + "/16x16/places/folder.png"));
        image.fill(Qt::white);
        QVERIFY(image.save(theme + "/16x16/mimetypes/text-x-generic.png"));
        const QStringList searchPaths = QIcon::themeSearchPaths();
        const QString themeName = QIcon::themeName();
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName("plain");
        const auto restoreTheme = qScopeGuard([&] {
            QIcon::setThemeName(themeName);
            QIcon::setThemeSearchPaths(searchPaths);
        });
        const QAbstractFileIconProvider toolkit;
        const QString folderIcon = toolkit.icon(QAbstractFileIconProvider::Folder).name();
        const QString fileIcon = toolkit.icon(QAbstractFileIconProvider::File).name();
        QVERIFY2(!folderIcon.isEmpty() && folderIcon != fileIcon, qPrintable(folderIcon + " " + fileIcon));
        QMap<QString, QString> icons;
        shownIn(m_dir.filePath("letter.txt"), [&](const QModelIndex &name) {
            const QString entry = name.data().toString();
            const QString wanted = entry == "inner" ? folderIcon : fileIcon;
            const auto shown = [&] { return name.data(Qt::DecorationRole).value<QIcon>().name(); };
            // The model may show an entry as a file for a moment, before it has looked at it.
            (void)QTest::qWaitFor([&] { return shown() == wanted; }, 5000);
            (void)shown(); // asked again, as on every drawing
            icons[entry] = shown();
        });
        QCOMPARE(icons.value("inner"), folderIcon);
        QCOMPARE(icons.value("letter.txt"), fileIcon);
    }

private:
    // Runs `look` on the first column of each entry a dialog shows in the folder of `fileName`.
    void shownIn(const QString &fileName, const std::function<void(const QModelIndex &)> &look)
    {
        FileDialog dialog(FileDialog::Kind::Open, "Op", m_window.get());
        dialog.setFilter("All Files|*.*");
        dialog.setFileName(fileName);
        FileDialogDriver driver;
        driver.cancel({}, [&](QFileDialog &shown) {
            auto *model = shown.findChild<QFileSystemModel *>();
            if (!model)
                return;
            const QModelIndex folder = model->index(QFileInfo(fileName).absolutePath());
            (void)QTest::qWaitFor([&] { return model->rowCount(folder) > 1; }, 5000);
            // Until the folder's lister has looked at an entry, the model takes it for a file of no type.
            (void)QTest::qWaitFor(
                [&] {
                    for (int row = 0; row < model->rowCount(folder); ++row) {
                        if (model->index(row, 2, folder).data().toString().isEmpty())
                            return false;
                    }
                    return true;
                },
                5000);
            for (int row = 0; row < model->rowCount(folder); ++row)
                look(model->index(row, 0, folder));
        });
        dialog.execute();
    }

    // The types and icons a dialog shows for every file of the folder of `fileName`, as its detail view asks them.
    QMap<QString, QString> typesShownIn(const QString &fileName)
    {
        FileDialog dialog(FileDialog::Kind::Open, "Op", m_window.get());
        dialog.setFilter("All Files|*.*");
        dialog.setFileName(fileName);
        QMap<QString, QString> types;
        FileDialogDriver driver;
        driver.cancel({}, [&](QFileDialog &shown) {
            auto *model = shown.findChild<QFileSystemModel *>();
            if (!model)
                return;
            const QModelIndex folder = model->index(QFileInfo(fileName).absolutePath());
            (void)QTest::qWaitFor([&] { return model->rowCount(folder) > 1; }, 5000);
            for (int row = 0; row < model->rowCount(folder); ++row) {
                const QModelIndex name = model->index(row, 0, folder);
                (void)name.data(Qt::DecorationRole);
                types[name.data().toString()] = model->index(row, 2, folder).data().toString();
            }
        });
        dialog.execute();
        return types;
    }

    static inline const QString kPlantedFolder = QStringLiteral("file:///C:/windows");
    static inline const QByteArray kProcSettings = "[FileDialog]\nlastVisited=file:///proc\n"
                                                   "history=file:///proc\n";

    QString m_home;
    QString m_config;
    QTemporaryDir m_dir;
    std::unique_ptr<QWidget> m_window;
};

QTEST_MAIN(FileDialogTest)
#include "file_dialog_test.moc"
