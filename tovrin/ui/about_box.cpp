#include "tovrin/ui/about_box.h"

#include "platform/widgets/program_icon.h"
#include "platform/widgets/screen_place.h"
#include "program_info.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace tovrin {

namespace {

QLabel *panelLabel(QWidget *panel, const char *name, const QString &text, QPoint place)
{
    auto *label = new QLabel(text, panel);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->move(place);
    label->adjustSize();
    return label;
}

} // namespace

AboutBox::AboutBox(QWidget *parent) : FixedDialog(parent, QSize(298, 185), {})
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));

    // A lowered outer bevel around a raised inner one: the etched box line.
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setGeometry(8, 8, 281, 137);
    panel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    panel->setLineWidth(1);
    panel->setMidLineWidth(0);

    auto *picture = new QLabel(panel);
    picture->setObjectName(QStringLiteral("ProgramIcon"));
    picture->setGeometry(8, 8, 65, 57);
    picture->setPixmap(QPixmap::fromImage(
        platform::programIconImage().scaled(picture->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)));

    panelLabel(panel, "ProductName", QStringLiteral("Product Name: Vessik Soft"), QPoint(88, 16));
    panelLabel(panel, "Version", QStringLiteral("Version %1").arg(QLatin1String(program_info::fileVersion)),
               QPoint(88, 40));
    // Below the picture, in the room between it and the comment.
    panelLabel(panel, "Copyright", QStringLiteral("Copyright \u00A9 Vessik Soft"), QPoint(8, 80));

    auto *comment = new QLabel(QStringLiteral("A simple line cipher: not for real secrets."), panel);
    comment->setObjectName(QStringLiteral("Comments"));
    comment->setTextFormat(Qt::PlainText);
    comment->setWordWrap(true);
    comment->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    comment->move(8, 104);
    comment->resize(111, comment->heightForWidth(111));

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("OKButton"));
    m_okButton->setGeometry(111, 156, 75, 25);
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &AboutBox::closeWithOk);
}

void AboutBox::showAbout()
{
    if (!m_placed) {
        // Centred on the screen the first time only; afterwards the box keeps the place the user gave it.
        platform::centreOnScreen(*this);
        m_placed = true;
    }
    showAndActivate(m_okButton);
}

void AboutBox::closeWithOk()
{
    // The button's modal result; nothing reads it, as the box is never shown modally.
    setResult(QDialog::Accepted);
    close();
}

} // namespace tovrin
