#include "about_box.h"

#include "program_icon.h"
#include "program_info.h"
#include "screen_place.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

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

TAboutBox::TAboutBox(QWidget *parent) : FixedDialog(parent, QSize(298, 185), {})
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));

    // A lowered outer bevel around a raised inner one: the etched box line.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 8, 281, 137);
    Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Panel1->setLineWidth(1);
    Panel1->setMidLineWidth(0);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(8, 8, 65, 57);
    ProgramIcon->setPixmap(QPixmap::fromImage(
        platform::programIconImage().scaled(ProgramIcon->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)));

    ProductName = panelLabel(Panel1, "ProductName", QStringLiteral("Product Name: Vessik Soft"), QPoint(88, 16));
    Version = panelLabel(Panel1, "Version", QStringLiteral("Version %1").arg(QLatin1String(program_info::fileVersion)),
                         QPoint(88, 40));
    // Below the picture, in the room between it and the comment.
    Copyright = panelLabel(Panel1, "Copyright", QStringLiteral("Copyright \u00A9 Vessik Soft"), QPoint(8, 80));

    Comments = new QLabel(QStringLiteral("A simple line cipher: not for real secrets."), Panel1);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setTextFormat(Qt::PlainText);
    Comments->setWordWrap(true);
    Comments->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Comments->move(8, 104);
    Comments->resize(111, Comments->heightForWidth(111));

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(111, 156, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
}

void TAboutBox::showAbout()
{
    if (!m_placed) {
        // Centred on the screen the first time only; afterwards the box keeps the place the user gave it.
        platform::centreOnScreen(*this);
        m_placed = true;
    }
    showAndActivate(OKButton);
}

void TAboutBox::OKButtonClick()
{
    // The button's modal result; nothing reads it, as the box is never shown modally.
    setResult(QDialog::Accepted);
    close();
}
