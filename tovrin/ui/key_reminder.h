#pragma once

#include "fixed_dialog.h"

class QLabel;
class QPushButton;

// The key reminder: shown after every encryption, always on top, with the key's decimal text in Label3.
class Twar : public FixedDialog
{
    Q_OBJECT

public:
    explicit Twar(QWidget *parent = nullptr);

    // Writes Label3's caption; the label grows with the text, the window does not.
    void setKeyText(const QString &decimalText);
    // Shows the reminder without blocking the caller, or brings it to the front if it is already shown.
    void showReminder();

    // The components, in their declared order; owned by the window.
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QPushButton *Button1 = nullptr;
    QLabel *Image1 = nullptr;

protected:
    bool event(QEvent *event) override;

private:
    void Button1Click();
    // Keeps the reminder above every ordinary window, or lets it be one of them.
    void setStaysOnTop(bool onTop);
};
