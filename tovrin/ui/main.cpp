#include "platform/widgets/desktop_application.h"
#include "program_info.h"
#include "tovrin/ui/program_windows.h"

int main(int argc, char *argv[])
{
    platform::DesktopApplication application(argc, argv, {program_info::fileVersion, program_info::desktopFileName});
    tovrin::ProgramWindows windows;
    // Closing the main window ends the program, also while a dialog is still shown.
    QObject::connect(&windows.mainWindow, &tovrin::MainWindow::closed, &application, &QCoreApplication::quit);
    windows.start(QCoreApplication::arguments());
    QApplication::exec();
    return 0;
}
