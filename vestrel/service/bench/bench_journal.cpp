// The visit's writes in a long change journal: a journal of a million lines (years of
// writes, about 100 MB) whose last forty lines are the visit's. Prints the time the
// Parameters step and the report take to find them, against the goal (0.1 s, the page
// stays responsive when a step is shown), beside a read and parse of the whole file.
#include "../tests/servicefixtures.h"

#include "base/texts.h"
#include "parameters/journal.h"
#include "service/report.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace vestrel;
using namespace vestrel::service;
using namespace servicetest;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    textTable = defaultTexts();
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("changes.csv"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write(journalHeader());
    const int older = 1000000;
    QByteArray chunk;
    for (int i = 0; i < older; ++i) {
        chunk += formatJournalLine(JournalEntry{at(8, 0).addSecs(-i), "SOLIS", "1.23", "12/03/13", "set",
            QStringLiteral("PG%1").arg(i % 80), QStringLiteral("Parameter number %1").arg(i % 80), "1", "2",
            "written"});
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    for (int i = 0; i < 40; ++i)
        chunk += formatJournalLine(
            JournalEntry{at(9, 20, i), "SOLIS", "1.23", "12/03/13", "set", QStringLiteral("PG%1").arg(i + 1),
                QStringLiteral("Parameter number %1").arg(i + 1), "1", "2", "written"});
    f.write(chunk);
    f.close();

    const Visit v = solisVisit();
    QElapsedTimer clock;
    clock.start();
    const QList<JournalEntry> found = readVisitJournal(path, v, at(9, 30));
    const double seconds = clock.nsecsElapsed() / 1e9;
    clock.restart();
    QFile whole(path);
    const qsizetype all = whole.open(QIODevice::ReadOnly) ? parseJournal(whole.readAll()).size() : 0;
    const double wholeSeconds = clock.nsecsElapsed() / 1e9;

    std::printf("journal of %lld lines, %.0f MB, the visit's %lld at its end\n", qint64(all),
        QFile(path).size() / 1048576.0, qint64(found.size()));
    std::printf("  visit's writes found in:  %.4f s  (goal <= 0.1 s)  %s\n", seconds,
        seconds <= 0.1 ? "ok" : "OVER");
    std::printf("  whole journal parsed in:  %.3f s\n", wholeSeconds);
    return found.size() == 40 && seconds <= 0.1 ? 0 : 1;
}
