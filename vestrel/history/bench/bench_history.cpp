// The stoves' history at a service company's size. Goals:
//   a stove with 50 visits and 100,000 journal lines opens its timeline (its count and
//   newest page) within 200 ms;
//   a store of 20,000 stoves x 10 visits finds a serial by its first characters within
//   50 ms;
//   (the STOVES page's timeline model on top of it: the same count and page and the
//   cells of the rows a view shows, within the same 200 ms;)
//   1,000 new records are synced through a local PostgreSQL server within 2 s (sent by
//   one laptop, fetched by another).
// Times are the wall clock (median of the runs, and the worst) and, since the machine
// may be shared, the CPU time of this process in brackets.
//
//   history_bench
#include "history/schema.h"
#include "history/store.h"
#include "history/sync.h"
#include "history/timelinemodel.h"
#include "pgserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace vestrel::history;

namespace {

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Figures {
    double median = 0, worst = 0, cpu = 0;
};

Figures measure(int runs, const std::function<void()>& run)
{
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        const double c = cpuMs();
        QElapsedTimer t;
        t.start();
        run();
        wall.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back(cpuMs() - c);
    }
    std::vector<double> sorted = wall;
    std::sort(sorted.begin(), sorted.end());
    std::sort(cpu.begin(), cpu.end());
    return {sorted[sorted.size() / 2], sorted.back(), cpu[cpu.size() / 2]};
}

void print(const char* what, const Figures& f, double goal)
{
    std::printf("%-52s %8.1f ms median, %8.1f ms worst (cpu %6.1f ms)  goal %.0f ms  %s\n", what, f.median,
        f.worst, f.cpu, goal, f.median <= goal ? "ok" : "MISSED");
}

Record record(const char* kind, const QString& serial, const QDateTime& when, int i)
{
    Record r;
    r.kind = QString::fromLatin1(kind);
    r.serial = serial;
    r.model = QStringLiteral("SOLIS");
    r.customer = QStringLiteral("Customer %1").arg(serial);
    r.happened = when;
    r.summary = QStringLiteral("set PG%1 Power: %2 -> %3 (written)").arg(i % 60).arg(i % 5).arg(i % 7);
    r.body = QJsonObject{{"key", QStringLiteral("PG%1").arg(i % 60)}, {"before", i % 5}, {"after", i % 7}};
    return r;
}

void fill(Store& store, QList<Record>& batch)
{
    Store::Counts c;
    if (!store.add(batch, &c))
        std::fprintf(stderr, "add failed: %s\n", qPrintable(store.lastError()));
    batch.clear();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    OpenResult opened;
    auto store = Store::open(dir.filePath("h.sqlite"), Author{"Anna", "bench"}, &opened);
    if (!store) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.error));
        return 1;
    }
    const QDateTime start = QDateTime::fromString("2020-01-01T08:00:00", Qt::ISODate);

    // 20,000 stoves x 10 visits, and one stove with 50 visits and 100,000 journal lines.
    QElapsedTimer made;
    made.start();
    QList<Record> batch;
    for (int s = 0; s < 20000; ++s) {
        const QString serial = QStringLiteral("SN%1").arg(s * 7919 % 1000000, 6, 10, QLatin1Char('0'));
        for (int v = 0; v < 10; ++v)
            batch << record(kind::visit, serial, start.addDays(v * 365 + s % 300), v);
        if (batch.size() >= 5000)
            fill(*store, batch);
    }
    const QString busy = QStringLiteral("BUSY-0001");
    for (int v = 0; v < 50; ++v)
        batch << record(kind::visit, busy, start.addDays(v * 30), v);
    for (int j = 0; j < 100000; ++j) {
        batch << record(kind::journal, busy, start.addSecs(j * 40), j);
        if (batch.size() >= 5000)
            fill(*store, batch);
    }
    fill(*store, batch);
    std::printf("store of 300,050 records made in %.1f s\n", made.elapsed() / 1e3);

    int shown = 0, count = 0;
    print("timeline of 100,050 records: count and newest 200",
        measure(
            9,
            [&] {
        count = store->recordCount(busy, "SOLIS");
        shown = int(store->timeline(busy, "SOLIS", 200).size());
            }),
        200);
    if (count != 100050 || shown != 200)
        std::printf("  wrong: %d records, %d shown\n", count, shown);
    print("  of which the count", measure(9, [&] { count = store->recordCount(busy, "SOLIS"); }), 200);
    print("the whole timeline (100,050 records)",
        measure(3, [&] { shown = int(store->timeline(busy, "SOLIS").size()); }), 1000);

    // The page's model: what the window does to show the stove, the cells of the 30 rows
    // in view included; then scrolling down a page at a time to the 10,000th line.
    TimelineModel model;
    int cells = 0;
    auto showRows = [&](int from) {
        for (int r = from; r < std::min(from + 30, model.rowCount()); ++r)
            for (int c = 0; c < TimelineModel::ColumnCount; ++c)
                cells += model.index(r, c).data().toString().size() > 0 ? 1 : 0;
    };
    print("page: timeline model opened, 30 rows shown",
        measure(
            9,
            [&] {
        model.showStove(store.get(), busy, "SOLIS");
        showRows(0);
            }),
        200);
    print("page: scrolled a page at a time to line 10,000",
        measure(
            3,
            [&] {
        model.showStove(store.get(), busy, "SOLIS");
        while (model.rowCount() < 10000 && model.canFetchMore({}))
            model.fetchMore({});
        showRows(model.rowCount() - 30);
            }),
        2000);
    if (model.total() != 100050 || model.rowCount() < 10000)
        std::printf("  wrong: %d records, %d read\n", model.total(), model.rowCount());
    print("page: one more page after line 10,000", measure(9, [&] { model.fetchMore({}); }), 200);

    const QStringList prefixes{"SN", "SN0", "SN12", "SN5039", "SN503915", "SN9", "X"};
    int found = 0;
    print("serial by prefix (7 prefixes, up to 50 stoves each)",
        measure(
            9,
            [&] {
        for (const QString& p : prefixes)
            found += int(store->findSerial(p).size());
            }),
        50.0 * prefixes.size());
    print("one prefix \"SN12\"", measure(21, [&] { found += int(store->findSerial("SN12").size()); }), 50);
    print("search by customer text \"Customer SN12\"",
        measure(5, [&] { found += int(store->search("Customer SN12").size()); }), 200);

    // 1,000 records through a local server.
    vestrel::history::testing::PgServer server;
    if (!server.start() || !server.psql(serverSetupScript())
        || !server.psql(
            "CREATE ROLE anna LOGIN IN ROLE vestrel_team; CREATE ROLE ben LOGIN IN ROLE vestrel_team;")) {
        std::fprintf(stderr, "no server: %s\n", qPrintable(server.error()));
        return 1;
    }
    auto a = Store::open(dir.filePath("a/h.sqlite"), Author{"Anna", "laptop-a"}, &opened);
    auto b = Store::open(dir.filePath("b/h.sqlite"), Author{"Ben", "laptop-b"}, &opened);
    for (int i = 0; i < 1000; ++i)
        batch << record(i % 10 ? kind::journal : kind::visit, QStringLiteral("SYNC-%1").arg(i % 20),
            start.addSecs(i), i);
    fill(*a, batch);
    SyncResult sent, fetched;
    const Figures send = measure(1, [&] { sent = syncWithServer(*a, server.connection("anna")); });
    const Figures fetch = measure(1, [&] { fetched = syncWithServer(*b, server.connection("ben")); });
    print("1,000 records sent to the server", send, 2000);
    print("1,000 records fetched by another laptop", fetch, 2000);
    if (sent.sent != 1000 || fetched.fetched != 1000)
        std::printf("  wrong: %d sent, %d fetched (%s%s)\n", sent.sent, fetched.fetched,
            qPrintable(sent.error), qPrintable(fetched.error));
    return found > 0 ? 0 : 1;
}
