#include "main.h"
#include "program_icon.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral("1.0.0.9"));
    QApplication::setWindowIcon(platform::programIcon());
    Tmn mn;
    mn.show();
    QApplication::exec();
    return 0;
}
