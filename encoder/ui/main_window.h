#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace encoder {

// The encoder's one window: an encoding panel and a decoding panel in the same place, one showing at a time,
// and the buttons that switch between them and end the program.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);

    // Encodes the message with the encoding panel's key into its code field.
    void encode();
    // Decodes the code with the decoding panel's key into its message field.
    void decode();

private:
    void showEncodingPanel();
    void showDecodingPanel();
    void setTabOrderOfControls();

    // In the order they are made, which is the order the window's children keep.
    QGroupBox *m_encodingPanel;
    QLabel *m_keyLabel;
    QLabel *m_messageLabel;
    QLineEdit *m_keyField;
    QLineEdit *m_messageField;
    QPushButton *m_encodeButton;
    QLineEdit *m_codeField;
    QGroupBox *m_decodingPanel;
    QLineEdit *m_decodingKeyField;
    QLineEdit *m_codeToDecodeField;
    QLineEdit *m_decodedField;
    QPushButton *m_decodeButton;
    QLabel *m_decodingKeyLabel;
    QLabel *m_decodedLabel;
    QLabel *m_codeLabel;
    QLabel *m_codeToDecodeLabel;
    QPushButton *m_exitButton;
    QLabel *m_versionLabel;
    QPushButton *m_encodingPanelButton;
    QPushButton *m_decodingPanelButton;
};

} // namespace encoder
