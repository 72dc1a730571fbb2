#include "desktop_application.h"
#include "program_info.h"
#include "program_windows.h"

int main(int argc, char *argv[])
{
    platform::DesktopApplication application(argc, argv, {program_info::fileVersion, program_info::desktopFileName});
    TovrinForms forms;
    // Closing the main window ends the program, also while a dialog is still shown.
    QObject::connect(&forms.main_f, &Tmain_f::closed, &application, &QCoreApplication::quit);
    forms.start(QCoreApplication::arguments());
    QApplication::exec();
    return 0;
}
