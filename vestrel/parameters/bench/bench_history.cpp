// The change history of a journal of 500,000 lines (about 45 MB, decades of a workshop's
// changes): the time from asking for the history to its first paint, and the time from a
// key typed into the filter to the repainted table, key by key, while a parameter name is
// typed and deleted again. Goals: open to first paint <= 1000 ms; every key <= 100 ms.
// Times are the wall clock (median of the runs, and the worst key) and, since the
// machine may be shared, the CPU time of this process in brackets.
//
//   parameters_bench_history [lines]
#include "base/programstate.h"
#include "base/texts.h"
#include "parameters/historydialog.h"
#include "parameters/journal.h"
#include "parameters/parametertable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include <sys/resource.h>

using namespace vestrel;

namespace {

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

template <typename F> Timing timed(F&& f)
{
    QElapsedTimer clock;
    const double cpu = cpuMs();
    clock.start();
    f();
    return {clock.nsecsElapsed() / 1e6, cpuMs() - cpu};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Lines as the program writes them: mostly UNDA, some SOLIS and VENTO-DUCT boards, Set
// all passes of every row and single sets, now and then a failed or stopped write.
QByteArray journalOf(int lines)
{
    QByteArray out = journalHeader();
    out.reserve(qsizetype(lines) * 100);
    QDateTime t(QDate(2001, 1, 1), QTime(8, 0));
    quint32 noise = 12345;
    auto next = [&](int range) {
        noise = noise * 1664525u + 1013904223u;
        return int((noise >> 8) % quint32(range));
    };
    const int models[] = {Unda, Unda, Unda, Solis, VentoDuct};
    for (int n = 0; n < lines; ++n) {
        const int model = models[next(5)];
        const int row = next(parameterCount(model));
        const ParameterDefinition& d = *parameterAt(model, row);
        const int kind = next(20);
        t = t.addSecs(1 + next(kind == 0 ? 86400 : 4));
        const char* result = kind == 1 ? journal::failed : kind == 2 ? journal::stopped : journal::written;
        out += formatJournalLine(
            {t, modelName(model), "1.23", "12/03/13", kind < 10 ? journal::set : journal::setAll,
                QStringLiteral("%1%2").arg(d.kind == 0 ? "PG" : "PT").arg(d.keyNumber),
                text(activeVariant(d).nameText).trimmed(), QString::number(next(250)),
                QString::number(next(250)), result});
    }
    return out;
}

long peakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500000;
    textTable = defaultTexts();
    hubaMode = 0;

    QTemporaryDir folder;
    const QString path = folder.filePath("changes.csv");
    {
        const QByteArray content = journalOf(lines);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("journal: %d lines, %.1f MB\n", lines, content.size() / 1048576.0);
    }

    // Open to first paint, a few times (the first run also reads the file into the
    // system's cache, as the program's journal usually is).
    std::vector<double> openWall, openCpu;
    int rows = 0;
    for (int run = 0; run < 5; ++run) {
        HistoryDialog* dialog = nullptr;
        const Timing t = timed([&] {
            dialog = new HistoryDialog(path, QStringLiteral("UNDA"));
            dialog->show();
            QCoreApplication::processEvents();
            dialog->repaint();
        });
        rows = dialog->table()->model()->rowCount();
        openWall.push_back(t.wall);
        openCpu.push_back(t.cpu);
        delete dialog;
    }

    // Typing a name and deleting it again, key by key; each key's time ends with the
    // table repainted.
    HistoryDialog dialog(path, QStringLiteral("UNDA"));
    dialog.show();
    QCoreApplication::processEvents();
    const QString typed = QStringLiteral("smoke depressure (power 3)");
    std::vector<double> keyWall, keyCpu;
    int fewest = rows;
    auto key = [&](auto press) {
        const Timing t = timed([&] {
            press();
            QCoreApplication::processEvents();
            dialog.repaint();
        });
        keyWall.push_back(t.wall);
        keyCpu.push_back(t.cpu);
        fewest = std::min(fewest, dialog.table()->model()->rowCount());
    };
    for (QChar c : typed)
        key([&] { QTest::keyClick(dialog.filterField(), c.toLatin1()); });
    for (qsizetype k = 0; k < typed.size(); ++k)
        key([&] { QTest::keyClick(dialog.filterField(), Qt::Key_Backspace); });

    const double openMedian = median(openWall);
    const double keyMedian = median(keyWall);
    const double keyWorst = *std::max_element(keyWall.begin(), keyWall.end());
    std::printf("rows of UNDA: %d (after \"%s\": %d)\n", rows, qPrintable(typed), fewest);
    std::printf("%-28s %14s %12s\n", "", "ms (cpu ms)", "goal ms");
    std::printf("%-28s %7.0f (%4.0f) %12s  %s\n", "open to first paint, median", openMedian, median(openCpu),
        "<= 1000", openMedian <= 1000 ? "met" : "MISSED");
    std::printf("%-28s %7.1f (%4.1f) %12s  %s\n", "filter key, median", keyMedian, median(keyCpu), "<= 100",
        keyMedian <= 100 ? "met" : "MISSED");
    const QByteArray worst = "filter key, worst of " + QByteArray::number(int(keyWall.size()));
    std::printf("%-28s %7.1f %19s  %s\n", worst.constData(), keyWorst, "<= 100",
        keyWorst <= 100 ? "met" : "MISSED");
    std::printf("peak memory: %ld MB\n", peakMb());
    return 0;
}
