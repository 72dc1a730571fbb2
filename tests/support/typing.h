#pragma once

#include <QString>
#include <QTest>

namespace testing_support {

// Types text key by key into the widget, as a keyboard whose layout has every character on a key of its own: each
// key carries its character (capitals with Shift held). Unlike QTest::keyClicks it takes characters outside
// Latin-1 too.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar character : text) {
        const auto key = static_cast<Qt::Key>(character.toUpper().unicode());
        const Qt::KeyboardModifiers shift = character.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::sendKeyEvent(QTest::Click, widget, key, QString(character), shift);
    }
}

} // namespace testing_support
