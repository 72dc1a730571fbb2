#pragma once

#include "platform/widgets/classic_font.h"
#include "platform/widgets/program_icon.h"

#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QWidget>

namespace tovrin {

// A secondary window with a fixed dialog border: a client area of fixed size, a title bar with only a close
// box, shown without blocking the main window and hidden, never destroyed, when it is closed. Enter presses
// the focused or default button; Escape does nothing, since these dialogs have no cancel button.
class FixedDialog : public QDialog
{
public:
    FixedDialog(QWidget *parent, QSize clientSize, Qt::WindowFlags extraFlags)
        : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint | extraFlags)
    {
        setFixedSize(clientSize);
        setFont(platform::classicFont(11));
        setSizeGripEnabled(false);
        setWindowIcon(platform::programIcon());
        // A visible reminder or about box must not keep the program alive once the main window is closed.
        setAttribute(Qt::WA_QuitOnClose, false);
    }

protected:
    // Shows the window if hidden, or brings it back to the front if it is already visible, and gives the
    // keyboard to its button.
    void showAndActivate(QWidget *focusTarget)
    {
        show();
        raise();
        activateWindow();
        focusTarget->setFocus(Qt::ActiveWindowFocusReason);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // QDialog would reject, and so hide, on Escape.
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent *event) override
    {
        // The close box, the system's close keystroke and close() all only hide; the result stays as it was.
        hide();
        event->accept();
    }
};

} // namespace tovrin
