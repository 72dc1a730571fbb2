/*
 * Turns plain captions into Qt's menu notation and back, and finds the letter such a text marks.
 */
#include "platform/widgets/column_menu_caption.h"

namespace platform {

QString escapedCaption(const QString &caption)
{
    // No index equals -1, so only the doubling of '&' remains: "A&B" becomes "A&&B".
    return captionWithAccessLetter(caption, -1);
}

QString plainCaption(const QString &text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i; // the marker goes; the character after it (a second '&' included) stays
        plain.append(text[i]);
    }
    return plain;
}

QString captionWithAccessLetter(const QString &caption, int position)
{
    QString text;
    text.reserve(caption.size() + 2);
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (i == position || caption[i] == u'&')
            text.append(u'&');
        text.append(caption[i]);
    }
    return text;
}

QChar markedAccessLetter(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return text[i + 1].toUpper();
        // Steps over the second '&' of a pair, which would otherwise pass for a marker: "A&&&B"
        // marks B.
        ++i;
    }
    return {};
}

} // namespace platform
