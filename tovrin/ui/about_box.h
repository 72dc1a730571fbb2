#pragma once

#include "tovrin/ui/fixed_dialog.h"

class QPushButton;

namespace tovrin {

// The about box: the program picture, the product name and the version; shown without blocking the main window.
class AboutBox : public FixedDialog
{
    Q_OBJECT

public:
    explicit AboutBox(QWidget *parent = nullptr);

    // Shows the box, centred on the screen the first time and where it was left afterwards, or brings it to the
    // front if it is already shown.
    void showAbout();

private:
    // Records the OK result and hides the box.
    void closeWithOk();

    QPushButton *m_okButton = nullptr;
    bool m_placed = false;
};

} // namespace tovrin
