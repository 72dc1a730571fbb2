#pragma once

#include "tests/support/context_menu.h"

#include <QAbstractScrollArea>
#include <QMetaType>
#include <QTest>

#include <string>

namespace testing_support {

// The ways a user takes a change back and does it again.
enum class HistoryWay
{
    KeysWithShiftZ, // Ctrl+Z, then Ctrl+Shift+Z
    KeysWithY,      // Ctrl+Z, then Ctrl+Y
    ContextMenu,    // Undo and Redo in the area's context menu
};

inline void undo(QAbstractScrollArea *area, HistoryWay way)
{
    area->setFocus();
    if (way == HistoryWay::ContextMenu)
        QVERIFY(chooseContextMenuItem(area->viewport(), QStringLiteral("Undo")));
    else
        QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
}

inline void redo(QAbstractScrollArea *area, HistoryWay way)
{
    area->setFocus();
    if (way == HistoryWay::ContextMenu)
        QVERIFY(chooseContextMenuItem(area->viewport(), QStringLiteral("Redo")));
    else if (way == HistoryWay::KeysWithY)
        QTest::keyClick(area, Qt::Key_Y, Qt::ControlModifier);
    else
        QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
}

// Two lines that hold every byte value: the first all 256 in order, the second the same backwards, so that each
// byte meets other neighbours (CR and LF included, which never form a pair here).
inline std::string everyByte()
{
    std::string text;
    for (int byte = 0; byte < 256; ++byte)
        text += static_cast<char>(byte);
    text += "\r\n";
    for (int byte = 255; byte >= 0; --byte)
        text += static_cast<char>(byte);
    return text;
}

} // namespace testing_support

Q_DECLARE_METATYPE(testing_support::HistoryWay)
