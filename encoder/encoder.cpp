#include "main.h"
#include "program_icon.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setWindowIcon(platform::programIcon());
    Tmn mn;
    mn.show();
    QApplication::exec();
    return 0;
}
