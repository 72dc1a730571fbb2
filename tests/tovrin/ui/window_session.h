#pragma once

#include "tests/support/file_dialog_driver.h"
#include "tests/support/modal_boxes.h"
#include "tovrin/ui/program_windows.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace testing_support {

// The program's windows as at start, with a folder of the test's own, the message boxes and the file dialogs
// answered by the test. finish() checks that every box and dialog was expected and answered and that no window
// was left behind.
struct WindowSession
{
    void start()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        boxes = std::make_unique<BoxAnswerer>();
        dialogs = std::make_unique<FileDialogDriver>();
        windows = std::make_unique<tovrin::ProgramWindows>();
        windows->mainWindow.show();
        QVERIFY(QTest::qWaitForWindowActive(&windows->mainWindow));
    }

    void finish()
    {
        QCOMPARE(boxes->unexpectedCount(), 0);
        QCOMPARE(dialogs->unexpectedCount(), 0);
        QVERIFY(dialogs->idle());
        windows.reset();
        dialogs.reset();
        boxes.reset();
        QCOMPARE(strayTopLevelWindows(), QStringList());
    }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<BoxAnswerer> boxes;
    std::unique_ptr<FileDialogDriver> dialogs;
    std::unique_ptr<tovrin::ProgramWindows> windows;
};

} // namespace testing_support
