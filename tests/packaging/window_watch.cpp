// A plugin that a test loads into an installed program through Qt's generic plugins
// (QT_QPA_GENERIC_PLUGINS=vessikwindowwatch): as soon as the program's first window is on the screen it reports
// the window's title, the application's version and its desktop entry on standard output, then closes the
// window as its close box would. The program itself carries nothing for this.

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
        std::printf("window: %s\nversion: %s\ndesktop entry: %s\n", window->title().toUtf8().constData(),
                    QCoreApplication::applicationVersion().toUtf8().constData(),
                    QGuiApplication::desktopFileName().toUtf8().constData());
        std::fflush(stdout);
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
