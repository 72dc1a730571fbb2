#pragma once

#include <QString>

class QWidget;

namespace platform {

// The error box's text: a full stop is added when the message's last character sorts after "." (so a
// message that ends in "." or ")" gets none).
QString withFullStop(const QString &message);

// The application title (the program file's name by the title rule), the caption of every error box.
QString applicationTitle();

// Modal warning box: caption "Warning", the warning icon, the message, one OK button, centred on the screen.
void showWarning(QWidget *parent, const QString &message);

// The default error box: the application title as caption, the error icon, the message with the full-stop
// rule applied, one OK button.
void showError(QWidget *parent, const QString &message);

// Modal question over `parent`: caption "Warning", the warning icon, the message, the buttons Yes and No. No is the
// default and the Escape answer, so that a stray Enter or Escape changes nothing. True for Yes.
bool askWarningQuestion(QWidget *parent, const QString &message);

} // namespace platform
