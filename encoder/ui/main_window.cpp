#include "encoder/ui/main_window.h"

#include "encoder/core/coding.h"
#include "encoder/ui/field_text.h"
#include "platform/widgets/classic_font.h"
#include "platform/widgets/flat_group_box.h"
#include "platform/widgets/flat_line_edit.h"
#include "platform/widgets/screen_place.h"
#include "platform/widgets/window_accessible.h"
#include "platform/widgets/window_command.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

namespace encoder {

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
MainWindow::MainWindow(QWidget *parent)
    : QWidget(seenAsAWindow(parent), Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_encodingPanel(makePanel(this, "encc", "Кодировщик")),
      m_keyLabel(makeLabel(m_encodingPanel, "Label1", {16, 27}, "Ключ", "Лозунг")),
      m_messageLabel(makeLabel(m_encodingPanel, "Label2", {8, 50}, "Строка", "Строка для кодирования")),
      m_keyField(makeEdit(m_encodingPanel, "loz", {48, 24}, "Сюда нужно ввести ключ.")),
      m_messageField(makeEdit(m_encodingPanel, "str", {48, 48}, "Сюда нужно ввести сообщение для кодирования.")),
      m_encodeButton(makeButton(m_encodingPanel, "Button1", {208, 112, 89, 25}, "Кодировать")),
      m_codeField(makeEdit(m_encodingPanel, "Edit1", {48, 72}, "Результат кодирования.")),
      m_decodingPanel(makePanel(this, "enc", "Раскодировщик")),
      m_decodingKeyField(makeEdit(m_decodingPanel, "Edit2", {48, 24}, "Сюда нужно ввести ключ")),
      m_codeToDecodeField(makeEdit(m_decodingPanel, "Edit3", {48, 48}, "Сюда нужно ввести сообщение для раскодирования.")),
      m_decodedField(makeEdit(m_decodingPanel, "Edit4", {48, 72}, "Результат раскодирования.")),
      m_decodeButton(makeButton(m_decodingPanel, "Button2", {208, 112, 89, 25}, "Раскодировать")),
      m_decodingKeyLabel(makeLabel(m_decodingPanel, "Label3", {16, 27}, "Ключ")),
      m_decodedLabel(makeLabel(m_decodingPanel, "Label4", {8, 74}, "Строка")),
      m_codeLabel(makeLabel(m_encodingPanel, "Label5", {24, 76}, "Код")),
      m_codeToDecodeLabel(makeLabel(m_decodingPanel, "Label6", {24, 52}, "Код")),
      m_exitButton(makeButton(this, "Button3", {248, 168, 75, 25}, "Выход")),
      m_versionLabel(makeLabel(this, "Label7", {0, 0}, "Тарвелин версия 1.0. (c) Vessik Soft")),
      m_encodingPanelButton(makeButton(this, "Button4", {8, 168, 97, 25}, "Кодировщик")),
      m_decodingPanelButton(makeButton(this, "Button5", {112, 168, 97, 25}, "Раскодировщик"))
// clang-format on
{
    setObjectName(QStringLiteral("mn"));
    setWindowTitle(QStringLiteral("Тарвелин 1.0"));
    setFont(platform::classicFont(11));
    // Labels take the size of their caption in the window's font.
    for (QLabel *label : {m_keyLabel, m_messageLabel, m_decodingKeyLabel, m_decodedLabel, m_codeLabel,
                          m_codeToDecodeLabel, m_versionLabel})
        label->adjustSize();
    // Screen readers announce each field by the label beside it, and its hint as its description.
    m_keyLabel->setBuddy(m_keyField);
    m_messageLabel->setBuddy(m_messageField);
    m_codeLabel->setBuddy(m_codeField);
    m_decodingKeyLabel->setBuddy(m_decodingKeyField);
    m_codeToDecodeLabel->setBuddy(m_codeToDecodeField);
    m_decodedLabel->setBuddy(m_decodedField);

    m_decodingPanel->hide();
    m_encodingPanelButton->setEnabled(false);
    setTabOrderOfControls();
    resize(ClientSize);
    platform::centreOnScreen(*this);

    connect(m_encodeButton, &QPushButton::clicked, this, &MainWindow::encode);
    connect(m_decodeButton, &QPushButton::clicked, this, &MainWindow::decode);
    connect(m_exitButton, &QPushButton::clicked, this, &MainWindow::close);
    connect(m_encodingPanelButton, &QPushButton::clicked, this, &MainWindow::showEncodingPanel);
    connect(m_decodingPanelButton, &QPushButton::clicked, this, &MainWindow::showDecodingPanel);

    // The square the coding looks symbols up in, built once before the window is first shown.
    BuildAlphabetSquare();
}

void MainWindow::encode()
{
    platform::runCommand(this, [this] {
        const std::string message = fieldBytes(m_messageField->text());
        const std::string key = fieldBytes(m_keyField->text());
        m_codeField->setText(fieldText(EncodeMessage(message, key)));
    });
}

void MainWindow::decode()
{
    platform::runCommand(this, [this] {
        const std::string code = fieldBytes(m_codeToDecodeField->text());
        const std::string key = fieldBytes(m_decodingKeyField->text());
        m_decodedField->setText(fieldText(DecodeMessage(code, key)));
    });
}

// Each switch enables the other panel's button, shows its own panel in place of the other, and disables its own
// button, in that order.
void MainWindow::showEncodingPanel()
{
    m_decodingPanelButton->setEnabled(true);
    m_encodingPanel->setVisible(true);
    m_decodingPanel->setVisible(false);
    m_encodingPanelButton->setEnabled(false);
}

void MainWindow::showDecodingPanel()
{
    m_encodingPanelButton->setEnabled(true);
    m_encodingPanel->setVisible(false);
    m_decodingPanel->setVisible(true);
    m_decodingPanelButton->setEnabled(false);
}

void MainWindow::setTabOrderOfControls()
{
    // The encoding panel's key, message, button and code, then the decoding panel's key, code, message and
    // button, then the buttons below the panels.
    QWidget *const order[] = {m_keyField,         m_messageField,        m_encodeButton,       m_codeField,
                              m_decodingKeyField, m_codeToDecodeField,   m_decodedField,       m_decodeButton,
                              m_exitButton,       m_encodingPanelButton, m_decodingPanelButton};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

} // namespace encoder
