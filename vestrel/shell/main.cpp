#include "board/serialthread.h"
#include "shell/vestrel.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    SerialThread thread;
    Vestrel window(thread);
    window.show();
    return app.exec();
}
