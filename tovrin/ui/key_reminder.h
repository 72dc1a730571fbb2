#pragma once

#include "tovrin/ui/fixed_dialog.h"

class QLabel;
class QPushButton;

namespace tovrin {

// The key reminder: shown after every encryption, always on top, with the key's decimal text.
class KeyReminder : public FixedDialog
{
    Q_OBJECT

public:
    explicit KeyReminder(QWidget *parent = nullptr);

    // Writes the key's text; its label grows with the text, the window does not.
    void setKeyText(const QString &decimalText);
    // Shows the reminder without blocking the caller, or brings it to the front if it is already shown.
    void showReminder();

protected:
    bool event(QEvent *event) override;

private:
    // Keeps the reminder above every ordinary window, or lets it be one of them.
    void setStaysOnTop(bool onTop);

    QLabel *m_keyLabel = nullptr;
    QPushButton *m_okButton = nullptr;
};

} // namespace tovrin
