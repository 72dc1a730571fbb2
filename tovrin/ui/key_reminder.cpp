#include "tovrin/ui/key_reminder.h"

#include "platform/widgets/screen_place.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QWindow>

// The key picture is compiled into this static library; register it so the linker keeps it. Outside any
// namespace, where the resource's registration function lies.
static void registerReminderIcons()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace tovrin {

namespace {

// The picture's background is the colour of its bottom-left pixel; wherever that colour appears the dialog
// shows through.
QImage withBottomLeftColourTransparent(const QImage &picture)
{
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    const QRgb background = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == background)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return image;
}

QPixmap keyPicture(QSize box)
{
    registerReminderIcons();
    const QImage picture = withBottomLeftColourTransparent(QImage(QStringLiteral(":/icons/key_reminder.xpm")));
    // Stretched pixel for pixel, without smoothing, so the small picture stays crisp.
    return QPixmap::fromImage(picture.scaled(box, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

QLabel *oneLineLabel(QWidget *parent, const char *name, const QString &text, QPoint place, int pixelHeight)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setFont(platform::classicFont(pixelHeight));
    label->move(place);
    label->adjustSize();
    return label;
}

} // namespace

KeyReminder::KeyReminder(QWidget *parent) : FixedDialog(parent, QSize(341, 104), Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("war"));
    setWindowTitle(QStringLiteral("Warning !"));

    oneLineLabel(this, "Label1", QStringLiteral("Warning !"), QPoint(128, 8), 16);
    oneLineLabel(this, "Label2", QStringLiteral("Remember your key for decryption:"), QPoint(64, 40), 13);
    m_keyLabel = oneLineLabel(this, "Label3", QString(), QPoint(283, 40), 13);

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("Button1"));
    m_okButton->setGeometry(144, 72, 75, 25);
    m_okButton->setAutoDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &KeyReminder::close);

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setGeometry(8, 16, 49, 49);
    picture->setPixmap(keyPicture(picture->size()));

    // Where the window was designed, as far as the screen allows; from then on it reappears wherever it was last.
    platform::placeOnScreen(*this, {504, 414});
}

void KeyReminder::setKeyText(const QString &decimalText)
{
    m_keyLabel->setText(decimalText);
    // The label grows to one line of the text; what passes the window's right edge is cut off there.
    m_keyLabel->adjustSize();
}

void KeyReminder::showReminder()
{
    showAndActivate(m_okButton);
}

bool KeyReminder::event(QEvent *event)
{
    // While a modal box or dialog is open, it blocks the reminder: the reminder gives up its place on top, so
    // that the box comes above it, and takes it back once the box is closed.
    if (event->type() == QEvent::WindowBlocked)
        setStaysOnTop(false);
    else if (event->type() == QEvent::WindowUnblocked)
        setStaysOnTop(true);
    return FixedDialog::event(event);
}

void KeyReminder::setStaysOnTop(bool onTop)
{
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    if (flags == windowFlags())
        return;
    // Only the window system is told: setWindowFlags() would hide a shown reminder and show it again.
    overrideWindowFlags(flags);
    if (QWindow *handle = windowHandle())
        handle->setFlags(flags);
}

} // namespace tovrin
