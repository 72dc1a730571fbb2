#include "main_window.h"

#include "classic_font.h"
#include "coding.h"
#include "field_text.h"
#include "flat_group_box.h"
#include "flat_line_edit.h"
#include "screen_place.h"
#include "window_accessible.h"
#include "window_command.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

namespace {

// The window was designed with an outer size of 338 x 228, of which a narrow sizeable tool-window frame leaves
// this client area. The desktop draws the frame here.
constexpr QSize ClientSize(330, 203);

// Edit fields and group boxes are drawn flat, a thin line instead of a sunken three-dimensional edge.
QGroupBox *makePanel(QWidget *parent, const char *name, const char *caption)
{
    auto *panel = new platform::FlatGroupBox(QString::fromUtf8(caption), parent);
    panel->setObjectName(QLatin1String(name));
    panel->setGeometry(0, 16, 329, 145);
    return panel;
}

QLabel *makeLabel(QWidget *parent, const char *name, QPoint place, const char *caption, const char *hint = "")
{
    auto *label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(QLatin1String(name));
    label->move(place);
    label->setToolTip(QString::fromUtf8(hint));
    return label;
}

QLineEdit *makeEdit(QWidget *parent, const char *name, QPoint place, const char *hint)
{
    auto *edit = new platform::FlatLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(QRect(place, QSize(265, 19)));
    edit->setToolTip(QString::fromUtf8(hint));
    // No length limit of its own: a message as long as the field holds is coded whole.
    edit->setMaxLength(std::numeric_limits<int>::max());
    return edit;
}

QPushButton *makeButton(QWidget *parent, const char *name, QRect geometry, const char *caption)
{
    auto *button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    // Enter and Escape press no button.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// The window's parent, once screen readers are set to see the window as a window: that must be in place before
// the window exists, since a screen reader may ask about it while it is being made.
QWidget *seenAsAWindow(QWidget *parent)
{
    platform::installWindowAccessibility();
    return parent;
}

} // namespace

// One control per line, in the order the class declares them.
// clang-format off
Tmn::Tmn(QWidget *parent)
    : QWidget(seenAsAWindow(parent), Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      encc(makePanel(this, "encc", "Кодировщик")),
      Label1(makeLabel(encc, "Label1", {16, 27}, "Ключ", "Лозунг")),
      Label2(makeLabel(encc, "Label2", {8, 50}, "Строка", "Строка для кодирования")),
      loz(makeEdit(encc, "loz", {48, 24}, "Сюда нужно ввести ключ.")),
      str(makeEdit(encc, "str", {48, 48}, "Сюда нужно ввести сообщение для кодирования.")),
      Button1(makeButton(encc, "Button1", {208, 112, 89, 25}, "Кодировать")),
      Edit1(makeEdit(encc, "Edit1", {48, 72}, "Результат кодирования.")),
      enc(makePanel(this, "enc", "Раскодировщик")),
      Edit2(makeEdit(enc, "Edit2", {48, 24}, "Сюда нужно ввести ключ")),
      Edit3(makeEdit(enc, "Edit3", {48, 48}, "Сюда нужно ввести сообщение для раскодирования.")),
      Edit4(makeEdit(enc, "Edit4", {48, 72}, "Результат раскодирования.")),
      Button2(makeButton(enc, "Button2", {208, 112, 89, 25}, "Раскодировать")),
      Label3(makeLabel(enc, "Label3", {16, 27}, "Ключ")),
      Label4(makeLabel(enc, "Label4", {8, 74}, "Строка")),
      Label5(makeLabel(encc, "Label5", {24, 76}, "Код")),
      Label6(makeLabel(enc, "Label6", {24, 52}, "Код")),
      Button3(makeButton(this, "Button3", {248, 168, 75, 25}, "Выход")),
      Label7(makeLabel(this, "Label7", {0, 0}, "Тарвелин версия 1.0. (c) Vessik Soft")),
      Button4(makeButton(this, "Button4", {8, 168, 97, 25}, "Кодировщик")),
      Button5(makeButton(this, "Button5", {112, 168, 97, 25}, "Раскодировщик"))
// clang-format on
{
    setObjectName(QStringLiteral("mn"));
    setWindowTitle(QStringLiteral("Тарвелин 1.0"));
    setFont(platform::classicFont(11));
    // Labels take the size of their caption in the window's font.
    for (QLabel *label : {Label1, Label2, Label3, Label4, Label5, Label6, Label7})
        label->adjustSize();
    // Screen readers announce each field by the label beside it, and its hint as its description.
    Label1->setBuddy(loz);
    Label2->setBuddy(str);
    Label5->setBuddy(Edit1);
    Label3->setBuddy(Edit2);
    Label6->setBuddy(Edit3);
    Label4->setBuddy(Edit4);

    enc->hide();
    Button4->setEnabled(false);
    setTabOrderOfControls();
    resize(ClientSize);
    platform::centreOnScreen(*this);

    connect(Button1, &QPushButton::clicked, this, &Tmn::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tmn::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &Tmn::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &Tmn::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &Tmn::Button5Click);

    FormCreate();
}

void Tmn::FormCreate()
{
    encoder::BuildAlphabetSquare();
}

void Tmn::Button1Click()
{
    platform::runCommand(this, [this] {
        const std::string message = encoder::fieldBytes(str->text());
        const std::string key = encoder::fieldBytes(loz->text());
        Edit1->setText(encoder::fieldText(encoder::EncodeMessage(message, key)));
    });
}

void Tmn::Button2Click()
{
    platform::runCommand(this, [this] {
        const std::string code = encoder::fieldBytes(Edit3->text());
        const std::string key = encoder::fieldBytes(Edit2->text());
        Edit4->setText(encoder::fieldText(encoder::DecodeMessage(code, key)));
    });
}

void Tmn::Button3Click()
{
    close();
}

void Tmn::Button4Click()
{
    Button5->setEnabled(true);
    encc->setVisible(true);
    enc->setVisible(false);
    Button4->setEnabled(false);
}

void Tmn::Button5Click()
{
    Button4->setEnabled(true);
    encc->setVisible(false);
    enc->setVisible(true);
    Button5->setEnabled(false);
}

void Tmn::setTabOrderOfControls()
{
    // Window: encc, enc, Button3, Button4, Button5; encc: loz, str, Button1, Edit1; enc: Edit2, Edit3, Edit4,
    // Button2.
    QWidget *const order[] = {loz, str, Button1, Edit1, Edit2, Edit3, Edit4, Button2, Button3, Button4, Button5};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}
