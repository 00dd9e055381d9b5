// Flashes an 80 KB image into the simulated board's bootloader over a line paced at
// 115200 bit/s and compares the write phase with the protocol's own floor: every byte
// of every frame (both ways) at the line rate, plus one inter-byte gap time per answer
// (the read ends after that gap). Prints the figures; no pass or fail.
//
//   bench_flash [kilobytes]
#include "common/testsupport/simboard.h"
#include "firmware/flasher.h"
#include "firmware/srecord.h"

#include <fxcomm.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <cstdio>

using namespace vestrel::firmware;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int kilobytes = argc > 1 ? std::atoi(argv[1]) : 80;
    constexpr int baud = 115200;
    constexpr int recordSize = 32; // as image tools usually write them

    Image image;
    const unsigned int start = 0x4000;
    for (int offset = 0; offset < kilobytes * 1024; offset += recordSize) {
        QByteArray data(recordSize, '\0');
        for (char& c : data)
            c = char(QRandomGenerator::global()->bounded(256));
        image.records.append({int(image.records.size()) + 2, start + unsigned(offset), data});
    }

    vestrel::testing::SimBoard sim(QStringLiteral("UNDA"),
                                   {QStringLiteral("--bootloader"), QStringLiteral("--baud"),
                                    QString::number(baud)});
    if (!sim.start(0)) {
        std::fprintf(stderr, "stove-sim did not start (VESTREL_BIN_DIR?)\n");
        return 1;
    }
    // The port settings of the program at this speed: k = 1 ms gap.
    const int gapMs = 1;
    if (OpenComm(0, baud, 0, 20, gapMs, gapMs) != 0) {
        std::fprintf(stderr, "cannot open the simulated board's port\n");
        return 1;
    }
    LibraryBootloaderLink link;
    if (!eraseSectors(link, false)) {
        std::fprintf(stderr, "erase failed\n");
        return 1;
    }
    const qsizetype linesBefore = [&] {
        QFile log(sim.logPath());
        log.open(QIODevice::ReadOnly);
        return log.readAll().count('\n');
    }();

    QElapsedTimer timer;
    timer.start();
    const FlashResult result = writeRecords(link, image, 0x13FFF);
    const double measured = timer.nsecsElapsed() / 1e9;
    CloseComm();

    // Bytes on the line during the write phase, from the simulator's log.
    QFile log(sim.logPath());
    log.open(QIODevice::ReadOnly);
    const QList<QByteArray> lines = log.readAll().split('\n');
    qint64 bytes = 0;
    int answers = 0;
    for (qsizetype i = linesBefore; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const qsizetype rx = line.indexOf(" RX ");
        const qsizetype tx = line.indexOf(" TX ");
        if (rx >= 0)
            bytes += vestrel::testing::unescapeLogBytes(line.mid(rx + 4)).size();
        if (tx >= 0) {
            bytes += vestrel::testing::unescapeLogBytes(line.mid(tx + 4)).size();
            ++answers;
        }
    }
    const double floor = bytes * 10.0 / baud + answers * gapMs / 1000.0;
    std::printf("image: %d KB in %lld records of %d bytes, %s, %d read back different\n",
                kilobytes, qint64(image.records.size()), recordSize,
                result.ok ? "written" : "FAILED", result.differences);
    std::printf("write phase: %.3f s; floor: %.3f s (%lld bytes at %d bit/s, %d answers x %d ms gap)\n",
                measured, floor, bytes, baud, answers, gapMs);
    std::printf("overhead beyond the floor: %.1f %%\n", (measured - floor) / floor * 100.0);
    return result.ok ? 0 : 1;
}
