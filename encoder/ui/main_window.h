#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The encoder's one window: an encoding panel and a decoding panel in the same place, one showing at a time,
// and the buttons that switch between them and end the program.
class Tmn : public QWidget
{
    Q_OBJECT

public:
    explicit Tmn(QWidget *parent = nullptr);

    // Builds the alphabet square; runs once, when the window is created.
    void FormCreate();
    // Encodes the message of `str` with the key of `loz` into `Edit1`.
    void Button1Click();
    // Decodes the code of `Edit3` with the key of `Edit2` into `Edit4`.
    void Button2Click();
    // Closes the window, which ends the program.
    void Button3Click();
    // Shows the encoding panel.
    void Button4Click();
    // Shows the decoding panel.
    void Button5Click();

private:
    void setTabOrderOfControls();

    QGroupBox *encc;
    QLabel *Label1;
    QLabel *Label2;
    QLineEdit *loz;
    QLineEdit *str;
    QPushButton *Button1;
    QLineEdit *Edit1;
    QGroupBox *enc;
    QLineEdit *Edit2;
    QLineEdit *Edit3;
    QLineEdit *Edit4;
    QPushButton *Button2;
    QLabel *Label3;
    QLabel *Label4;
    QLabel *Label5;
    QLabel *Label6;
    QPushButton *Button3;
    QLabel *Label7;
    QPushButton *Button4;
    QPushButton *Button5;
};
