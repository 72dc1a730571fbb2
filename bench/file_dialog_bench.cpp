// The processor time of the Open dialog in a folder of 300 files: typing a file's name into its name box, key by
// key with the box's completion as a user gets it, and the whole Open from the dialog's start until the name is
// confirmed. Our dialog, beside the same dialog with the icon provider as it was before its icons were made once,
// and with the toolkit's own provider. Each runs in a process of its own, so that no icon is already at hand.
//
//   QT_QPA_PLATFORM=offscreen file_dialog_bench

#include "platform/widgets/file_dialog.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

namespace {

constexpr int fileCount = 300;
const QString typedName = QStringLiteral("file-0150.txt");

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The provider as it was: each icon asked of the theme again every time one is shown.
class ProviderBefore final : public QAbstractFileIconProvider
{
public:
    QIcon icon(IconType type) const override { return QAbstractFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo &info) const override
    {
        return QAbstractFileIconProvider::icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QStringLiteral("Folder");
        const QMimeType mime = m_types.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    QMimeDatabase m_types;
};

struct Figures
{
    double typing = 0;
    double open = 0;
};

// Waits for the file dialog, then for its folder to be listed, types the name and confirms it; the processor
// time of the typing goes to `typing`.
void driveNextDialog(double &typing)
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &typing] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        auto *model = dialog->findChild<QFileSystemModel *>();
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!model || !name || model->rowCount(model->index(dialog->directory().absolutePath())) < fileCount)
            return;
        poll->stop();
        poll->deleteLater();
        dialog->activateWindow();
        name->setFocus();
        const double before = processorSeconds();
        for (const QChar c : typedName) {
            QTest::keyClicks(name, QString(c));
            QCoreApplication::processEvents(); // what the dialog does between two keys
        }
        typing = processorSeconds() - before;
        // The completion's list takes the first Enter, as it does for a user.
        for (int i = 0; i < 3 && QApplication::activeModalWidget() == dialog; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : name, Qt::Key_Return);
            QCoreApplication::processEvents();
        }
    });
    poll->start(5);
}

// Child: one Open of the kind named, printing "typingSeconds openSeconds" of processor time.
int runDialog(const QString &kind)
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    Figures figures;
    driveNextDialog(figures.typing);
    const double before = processorSeconds();
    bool confirmed = false;
    if (kind == QLatin1String("ours")) {
        platform::FileDialog dialog(platform::FileDialog::Kind::Open, QStringLiteral("Op"), &window);
        dialog.setFilter(QStringLiteral("All Text Files|*.txt;*.rtf|All Files|*.*"));
        confirmed = dialog.execute();
    } else {
        ProviderBefore provider;
        QFileDialog dialog(&window, QString(), QDir::currentPath());
        if (kind == QLatin1String("before"))
            dialog.setIconProvider(&provider);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setNameFilters(platform::toQtNameFilters(QStringLiteral("All Text Files|*.txt;*.rtf|All Files|*.*")));
        confirmed = dialog.exec() == QDialog::Accepted;
    }
    figures.open = processorSeconds() - before;
    if (!confirmed)
        return 1;
    std::printf("%.3f %.3f\n", figures.typing, figures.open);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--child")) {
        return runDialog(arguments.at(2));
    }

    QTemporaryDir folder;
    for (int i = 0; i < fileCount; ++i) {
        QFile file(QDir(folder.path()).filePath(QStringLiteral("file-%1.txt").arg(i, 4, 10, QLatin1Char('0'))));
        if (!file.open(QIODevice::WriteOnly))
            return 2;
    }
    std::printf("Open in a folder of %d files, typing \"%s\": processor time of the window (best of 3)\n", fileCount,
                qPrintable(typedName));
    const struct
    {
        const char *kind;
        const char *name;
    } kinds[] = {{"ours", "our dialog"}, {"before", "provider as before"}, {"qt", "toolkit's own provider"}};
    for (const auto &kind : kinds) {
        Figures best{1e9, 1e9};
        for (int run = 0; run < 3; ++run) {
            QProcess child;
            child.setWorkingDirectory(folder.path());
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QLatin1String(kind.kind)});
            child.waitForFinished(-1);
            Figures figures;
            if (std::sscanf(child.readAllStandardOutput().constData(), "%lf %lf", &figures.typing, &figures.open) !=
                2) {
                std::printf("%-24s the dialog did not take the name\n", kind.name);
                break;
            }
            best.typing = std::min(best.typing, figures.typing);
            best.open = std::min(best.open, figures.open);
        }
        std::printf("%-24s typing %6.3f s   whole Open %6.3f s\n", kind.name, best.typing, best.open);
    }
    return 0;
}
