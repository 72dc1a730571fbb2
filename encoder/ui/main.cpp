/*
 * Shows the encoder's window and runs the Qt event loop.
 */
#include "encoder/ui/main_window.h"
#include "platform/widgets/desktop_application.h"
#include "program_info.h"

int main(int argc, char *argv[])
{
    // Declared first, so it outlives the window.
    platform::DesktopApplication application(argc, argv, {program_info::fileVersion, program_info::desktopFileName});
    encoder::MainWindow window;
    window.show();
    QApplication::exec();
    return 0;
}
