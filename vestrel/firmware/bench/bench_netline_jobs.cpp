// Whole jobs through ser2net on loopback, beside the same jobs on the board's terminal
// itself (simulated boards whose lines take the time of real ones):
//
// 1. View all of an UNDA board at the program's default port settings (9600 bit/s, read
//    delay 20 ms), every row read with the View-all schedule by the program's board link
//    core: through ser2net / directly. Goal: at most 1.05 x.
// 2. The firmware write phase at 115,200 bit/s (an image of `kilobytes`, 16 KB unless
//    told, in 32-byte records) against the line's floor, computed as bench_flash does:
//    each record's write request and acknowledgement, and where it is read back the read
//    request and its answer, every byte once at the line rate. Retries are the requests
//    the simulator received beyond those; the flash is checked record by record. Goal
//    through ser2net: at most 1.10 x the floor, 0 retries, 0 differences.
//
// ser2net runs as installed and with chardelay: false (no wait for more bytes before it
// sends what the line gave it). Prints the figures and the goals; no pass or fail.
//
//   bench_netline_jobs [kilobytes] [flash]     (flash: only the second part)
#include "base/programstate.h"
#include "base/settingskeys.h"
#include "board/boardlink.h"
#include "common/testsupport/ser2net.h"
#include "common/testsupport/simboard.h"
#include "firmware/flasher.h"
#include "firmware/srecord.h"
#include "parameters/boardparameters.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace vestrel;
using vestrel::testing::Ser2netLine;
using vestrel::testing::SimBoard;

namespace {

enum Route { Direct, Ser2net, Ser2netNoCharDelay };
const char* const routeNames[] = {"directly", "through ser2net", "through ser2net, chardelay: false"};

// Starts ser2net on the board's terminal for the route; the device to open ("" directly).
bool serve(Route route, const SimBoard& sim, std::unique_ptr<Ser2netLine>& server, QString* device)
{
    device->clear();
    if (route == Direct)
        return true;
    server = std::make_unique<Ser2netLine>(sim.ptyPath(),
        route == Ser2net ? QStringList() : QStringList{QStringLiteral("chardelay: false")});
    if (!server->ready()) {
        std::fprintf(stderr, "ser2net did not start\n");
        return false;
    }
    *device = server->url();
    return true;
}

int requestsInLog(const QString& path, qsizetype fromLine)
{
    QFile log(path);
    log.open(QIODevice::ReadOnly);
    const QList<QByteArray> lines = log.readAll().split('\n');
    int received = 0;
    for (qsizetype i = fromLine; i < lines.size(); ++i)
        received += lines[i].contains(" RX ");
    return received;
}

qsizetype linesInLog(const QString& path)
{
    QFile log(path);
    log.open(QIODevice::ReadOnly);
    return log.readAll().count('\n');
}

// View all on UNDA: seconds, or -1.
double viewAll(Route route, int* failed)
{
    SimBoard sim(QStringLiteral("UNDA"),
        {QStringLiteral("--baud"), QString::number(settings::defaultBaudRate)});
    std::unique_ptr<Ser2netLine> server;
    QString device;
    if (!sim.start(0) || !serve(route, sim, server, &device)
        || openBoardLink(0, settings::defaultBaudRate, settings::defaultDelay, device) != 0) {
        std::fprintf(stderr, "the board cannot be reached %s\n", routeNames[route]);
        return -1;
    }
    QElapsedTimer timer;
    timer.start();
    const RowReading reading = readRowValues(Unda, allRows(Unda), {});
    const double seconds = timer.nsecsElapsed() / 1e9;
    closeBoardLink();
    *failed = int(reading.failed.size());
    return seconds;
}

struct WritePhase {
    bool ok = false;
    double seconds = 0, floor = 0;
    qint64 bytes = 0;
    int requests = 0, retries = 0, differences = 0, notInFlash = 0;
};

WritePhase writePhase(Route route, const firmware::Image& image, int baud)
{
    using namespace firmware;
    WritePhase w;
    QTemporaryDir dumpDir;
    const QString dump = dumpDir.filePath(QStringLiteral("flash.bin"));
    SimBoard sim(QStringLiteral("UNDA"), {QStringLiteral("--bootloader"), QStringLiteral("--baud"),
                                             QString::number(baud), QStringLiteral("--flash-dump"), dump});
    std::unique_ptr<Ser2netLine> server;
    QString device;
    if (!sim.start(0) || !serve(route, sim, server, &device) || openBoardLink(0, baud, 20, device) != 0) {
        std::fprintf(stderr, "the bootloader cannot be reached %s\n", routeNames[route]);
        return w;
    }
    LibraryBootloaderLink link;
    if (!eraseSectors(link, false)) {
        std::fprintf(stderr, "erase failed %s\n", routeNames[route]);
        closeBoardLink();
        return w;
    }
    const qsizetype linesBefore = linesInLog(sim.logPath());
    constexpr int verificationLimit = 0x13FFF;
    QElapsedTimer timer;
    timer.start();
    const FlashResult result = writeRecords(link, image, verificationLimit);
    w.seconds = timer.nsecsElapsed() / 1e9;
    closeBoardLink();
    w.ok = result.ok;
    w.differences = result.differences;

    // The floor, as bench_flash has it.
    constexpr qint64 header = 11;
    for (const DataRecord& r : image.records) {
        const qint64 n = r.data.size();
        w.bytes += (header + n + 1) + header;
        ++w.requests;
        const int v = readBackLength(r.address, int(n), verificationLimit);
        if (v > 0) {
            w.bytes += header + (header + v + 1);
            ++w.requests;
        }
    }
    w.floor = w.bytes * 10.0 / baud;
    w.retries = requestsInLog(sim.logPath(), linesBefore) - w.requests;
    sim.stop(); // the dump is written on exit
    QFile dumpFile(dump);
    dumpFile.open(QIODevice::ReadOnly);
    const QByteArray flash = dumpFile.readAll(); // from 0x002000
    for (const DataRecord& r : image.records)
        if (flash.mid(qsizetype(r.address) - 0x2000, r.data.size()) != r.data)
            ++w.notInFlash;
    return w;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int kilobytes = argc > 1 ? std::atoi(argv[1]) : 16;
    const bool flashOnly = argc > 2 && qstrcmp(argv[2], "flash") == 0;
    testing::TempHome home;

    if (!flashOnly) {
        std::printf("View all of an UNDA board at %d bit/s, read delay %d ms:\n", settings::defaultBaudRate,
            settings::defaultDelay);
        double direct = 0;
        for (Route route : {Direct, Ser2net, Ser2netNoCharDelay}) {
            int failed = 0;
            const double seconds = viewAll(route, &failed);
            if (seconds < 0)
                continue;
            if (route == Direct)
                direct = seconds;
            std::printf("  %-36s %.2f s, %d rows not read", routeNames[route], seconds, failed);
            if (route != Direct && direct > 0)
                std::printf(", %.3f x directly", seconds / direct);
            std::printf("\n");
            std::fflush(stdout);
        }
        std::printf("  goal: through ser2net at most 1.05 x directly, every row read\n\n");
    }

    constexpr int baud = 115200;
    constexpr int recordSize = 32;
    firmware::Image image;
    const unsigned int start = 0x4000;
    for (int offset = 0; offset < kilobytes * 1024; offset += recordSize) {
        QByteArray data(recordSize, '\0');
        for (char& c : data)
            c = char(QRandomGenerator::global()->bounded(256));
        image.records.append({int(image.records.size()) + 2, start + unsigned(offset), data});
    }
    std::printf("firmware write phase, %d KB in %lld records of %d bytes at %d bit/s:\n", kilobytes,
        qint64(image.records.size()), recordSize, baud);
    for (Route route : {Direct, Ser2net, Ser2netNoCharDelay}) {
        const WritePhase w = writePhase(route, image, baud);
        if (w.seconds <= 0)
            continue;
        std::printf("  %-36s %.3f s; floor %.3f s (%lld bytes, %d requests once); %.3f x the floor; "
                    "%s, %d read back different, %d retries, %d records not in the flash\n",
            routeNames[route], w.seconds, w.floor, w.bytes, w.requests, w.seconds / w.floor,
            w.ok ? "written" : "FAILED", w.differences, w.retries, w.notInFlash);
        std::fflush(stdout);
    }
    std::printf("  goal through ser2net: at most 1.10 x the floor, 0 retries, 0 differences\n");
    return 0;
}
