#include "desktop_application.h"
#include "main_window.h"
#include "program_info.h"

int main(int argc, char *argv[])
{
    platform::DesktopApplication application(argc, argv, {program_info::fileVersion, program_info::desktopFileName});
    Tmn mn;
    mn.show();
    QApplication::exec();
    return 0;
}
