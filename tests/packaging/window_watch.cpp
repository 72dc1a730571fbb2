// A plugin that a test loads into an installed program through Qt's generic plugins
// (QT_QPA_GENERIC_PLUGINS=vessikwindowwatch): as soon as the program's first window is on the screen it reports
// the window's title, the application's version and its desktop entry on standard output (and to the file
// VESSIK_WINDOW_WATCH_REPORT names, when set), then closes the window as its close box would. The program itself
// carries nothing for this.

#include <QFile>
#include <QGenericPlugin>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <cstdio>

namespace {

class WindowWatch : public QObject
{
public:
    WindowWatch() { QCoreApplication::instance()->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = qobject_cast<QWindow *>(watched);
        if (m_seen || event->type() != QEvent::Expose || !window || !window->isExposed() || window->transientParent())
            return false;
        m_seen = true;
        const QByteArray report =
            QStringLiteral("window: %1\nversion: %2\ndesktop entry: %3\n")
                .arg(window->title(), QCoreApplication::applicationVersion(), QGuiApplication::desktopFileName())
                .toUtf8();
        std::fputs(report.constData(), stdout);
        std::fflush(stdout);
        // A program that a desktop's shell starts has no standard output to read: the report goes to a file too.
        if (const QString file = qEnvironmentVariable("VESSIK_WINDOW_WATCH_REPORT"); !file.isEmpty()) {
            QFile out(file);
            if (out.open(QIODevice::WriteOnly | QIODevice::Append))
                out.write(report);
        }
        // Once the exposure has been handled, as a user's click on the close box would come.
        QMetaObject::invokeMethod(
            window,
            [target = QPointer<QWindow>(window)] {
                if (target)
                    target->close();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace

class WindowWatchPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "window_watch.json")

public:
    QObject *create(const QString &, const QString &) override { return new WindowWatch; }
};

#include "window_watch.moc"
