/*
 * Builds one QApplication on the first call and never deletes it.
 */
#include "qtapp.h"

#include <QApplication>

namespace graphs_testing {

QApplication& app()
{
    // Static because QApplication keeps referring to argc and argv while it lives.
    static int argc = 1;
    static char name[] = "graphs_test";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

} // namespace graphs_testing
