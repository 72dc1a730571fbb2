#pragma once

#include <QChar>
#include <QString>

namespace platform {

// Menu texts in Qt's notation: "&&" stands for one '&', and a '&' before another character marks that
// character as the access letter.

// The text of a plain caption that shows every '&' as itself and has no access letter.
QString escapedCaption(const QString &caption);

// The plain caption a menu text shows: access-letter markers dropped, "&&" read as '&'.
QString plainCaption(const QString &text);

// The text of a plain caption with the character at position marked as its access letter; position -1
// marks none.
QString captionWithAccessLetter(const QString &caption, int position);

// The access letter a menu text marks, in upper case, or a null QChar when it marks none.
QChar markedAccessLetter(const QString &text);

} // namespace platform
