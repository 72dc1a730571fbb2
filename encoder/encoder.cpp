/*
 * Sets up the Qt application, shows one window and runs the event loop.
 */
#include "main.h"
#include "program_icon.h"
#include "program_info.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Qt needs this object before any widget is constructed.
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QString::fromLatin1(program_info::fileVersion));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(program_info::desktopFileName));
    QApplication::setWindowIcon(platform::programIcon());
    Tmn mn;
    mn.show();
    QApplication::exec();
    return 0;
}
