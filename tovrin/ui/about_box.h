#pragma once

#include "fixed_dialog.h"

class QFrame;
class QLabel;
class QPushButton;

// The about box: the program picture, the product name and the version; shown without blocking the main window.
class TAboutBox : public FixedDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget *parent = nullptr);

    // Shows the box, centred on the screen the first time and where it was left afterwards, or brings it to the
    // front if it is already shown.
    void showAbout();

    // The components, in their declared order; owned by the window.
    QFrame *Panel1 = nullptr;
    QLabel *ProgramIcon = nullptr;
    QLabel *ProductName = nullptr;
    QLabel *Version = nullptr;
    QLabel *Copyright = nullptr;
    QLabel *Comments = nullptr;
    QPushButton *OKButton = nullptr;

private:
    void OKButtonClick();

    bool m_placed = false;
};
