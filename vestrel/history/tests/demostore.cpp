// Writes the history of stovesfixture.h into a store, for looking at the STOVES page:
//   history_demo_store FOLDER    (FOLDER/history/history.sqlite; start the program in FOLDER)
#include "history/tests/stovesfixture.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

using namespace vestrel::history;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: history_demo_store FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    OpenResult opened;
    auto store = Store::open(folder + QLatin1Char('/') + storePath(),
        Author{QStringLiteral("Anna"), QStringLiteral("laptop-1")}, &opened);
    if (!store || !testing::fillDemoStore(*store, QStringLiteral("log/20260112.csv"))) {
        std::fprintf(stderr, "%s\n", qPrintable(store ? store->lastError() : opened.error));
        return 1;
    }
    return 0;
}
