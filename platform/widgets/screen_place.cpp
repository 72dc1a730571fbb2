#include "platform/widgets/screen_place.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>

#include <optional>

namespace platform {

namespace {

int fittedStart(int start, int length, int areaStart, int areaLength)
{
    if (length > areaLength)
        return areaStart;
    if (start < areaStart)
        return areaStart;
    if (start + length > areaStart + areaLength)
        return areaStart + areaLength - length;
    return start;
}

QRect workArea(const QWidget &window)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The title bar and borders of a window: how far its frame reaches past its inside on each side.
QMargins frameMargins(const QWidget &window)
{
    const QRect frame = window.frameGeometry();
    const QRect inside = window.geometry();
    return {inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
            frame.bottom() - inside.bottom()};
}

// The frames the window manager gave the windows shown so far: until a window's own frame is known, which the
// window system tells only once it is shown, it is taken to be as large as theirs.
QMargins &lastFrameMargins()
{
    static QMargins margins;
    return margins;
}

// Places a window by its frame: at once as far as its frame is known or guessed, and again once the window
// system tells the frame it really got, should that differ. It goes with its window.
class FramePlacement final : public QObject
{
public:
    // Where the frame goes: its top-left corner at `designed`, or centred when there is none.
    FramePlacement(QWidget &window, std::optional<QPoint> designed)
        : QObject(&window), m_window(window), m_designed(designed)
    {
        // A window placed again is placed as told last.
        for (QObject *child : window.children()) {
            if (auto *earlier = dynamic_cast<FramePlacement *>(child); earlier && earlier != this)
                earlier->deleteLater();
        }
        m_margins = window.isVisible() ? frameMargins(window) : lastFrameMargins();
        place();
        window.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &m_window)
            return false;
        const QEvent::Type type = event->type();
        if (type == QEvent::Show)
            m_shown = true;
        if (!m_shown || (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize))
            return false;
        // The frame is known now, or the window took another size as it was shown (a message box fits itself to
        // its text): the window goes where its frame belongs.
        // Until the window system tells the frame, the guess stands.
        const QMargins told = frameMargins(m_window);
        const QMargins margins = told.isNull() ? m_margins : told;
        if (margins != m_margins || m_window.size() != m_size) {
            m_margins = margins;
            if (!margins.isNull())
                lastFrameMargins() = margins;
            place();
        }
        // Once the window manager has given the frame, the window is the user's to move.
        if (!told.isNull())
            deleteLater();
        return false;
    }

private:
    void place()
    {
        m_size = m_window.size();
        const QSize frameSize = m_size.grownBy(m_margins);
        const QRect area = workArea(m_window);
        QPoint corner;
        if (!area.isValid())
            corner = m_designed.value_or(m_window.frameGeometry().topLeft());
        else if (m_designed)
            corner = fittedPlace(QRect(*m_designed, frameSize), area);
        else
            corner = centredPlace(frameSize, area);
        // Before the window is shown the toolkit takes the place for its frame's; once it is shown as well.
        if (m_window.frameGeometry().topLeft() != corner || !m_window.isVisible())
            m_window.move(corner);
    }

    QWidget &m_window;
    std::optional<QPoint> m_designed;
    QMargins m_margins; // of the frame, as far as known
    QSize m_size;       // of the window when it was placed
    bool m_shown = false;
};

} // namespace

QPoint fittedPlace(const QRect &frame, const QRect &area)
{
    return {fittedStart(frame.x(), frame.width(), area.x(), area.width()),
            fittedStart(frame.y(), frame.height(), area.y(), area.height())};
}

QPoint centredPlace(const QSize &size, const QRect &area)
{
    QRect frame(QPoint(), size);
    frame.moveCenter(area.center());
    return fittedPlace(frame, area);
}

void placeOnScreen(QWidget &window, QPoint designed)
{
    new FramePlacement(window, designed);
}

void centreOnScreen(QWidget &window)
{
    new FramePlacement(window, std::nullopt);
}

} // namespace platform
