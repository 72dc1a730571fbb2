#pragma once

#include <QString>
#include <QTest>

namespace testing_support {

// Types text key by key, as a keyboard with that layout would; unlike QTest::keyClicks it takes characters
// outside Latin-1 too.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        const auto key = c.unicode() < 0x80 ? Qt::Key(QChar(c).toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(c), Qt::NoModifier);
    }
}

} // namespace testing_support
