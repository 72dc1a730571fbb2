#include "forms.h"
#include "program_info.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QString::fromLatin1(program_info::fileVersion));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(program_info::desktopFileName));
    TovrinForms forms;
    // Closing the main window ends the program, also while a dialog is still shown.
    QObject::connect(&forms.main_f, &Tmain_f::closed, &application, &QCoreApplication::quit);
    forms.main_f.show();
    QApplication::exec();
    return 0;
}
