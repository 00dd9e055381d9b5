// Flashes an image (80 KB unless told) into the simulated board's bootloader over a line
// paced at 115200 bit/s both ways, and compares the write phase with the protocol's own
// floor: every byte of every frame the records need, both ways, sent once at the line
// rate. Reports the write-phase time, the records that read back different and the
// requests sent again (retries). Before the erase, the backup the update offers reads the
// board's old program over the image's range in reads of the image's record size; it is
// compared with its own floor (each read's request and answer once at the line rate; the
// reads wait for nothing else) and with the flash it was read from, and saved as the
// update saves it. Prints the figures; no pass or fail. The second argument says what the
// bootloader's answers carry in bytes 6 to 9 (stove-sim --answer-argument); with a third,
// every Nth memory read is answered late, after its retry (stove-sim --late-reads): the
// backup and the flash must still be exact, at the price of the retries and of reading
// the blocks in doubt again.
//
//   bench_flash [kilobytes] [echo|zero|junk] [late-every]
#include "common/testsupport/simboard.h"
#include "firmware/backup.h"
#include "firmware/flasher.h"
#include "firmware/srecord.h"

#include <fxcomm.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

using namespace vestrel::firmware;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int kilobytes = argc > 1 ? std::atoi(argv[1]) : 80;
    const QString answerArgument = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("echo");
    const int lateEvery = argc > 3 ? std::atoi(argv[3]) : 0;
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

    QTemporaryDir dumpDir;
    const QString dump = dumpDir.filePath(QStringLiteral("flash.bin"));
    QStringList simArgs = {QStringLiteral("--bootloader"), QStringLiteral("--baud"), QString::number(baud),
        QStringLiteral("--answer-argument"), answerArgument, QStringLiteral("--flash-dump"), dump};
    if (lateEvery > 0)
        simArgs << QStringLiteral("--late-reads") << QString::number(lateEvery);
    vestrel::testing::SimBoard sim(QStringLiteral("UNDA"), simArgs);
    if (!sim.start(0)) {
        std::fprintf(stderr, "stove-sim did not start (VESTREL_BIN_DIR?)\n");
        return 1;
    }
    // The port settings of the program at this speed: 1 ms per byte and 1 ms gap.
    const int gapMs = 1;
    if (OpenComm(0, baud, 0, 20, gapMs, gapMs) != 0) {
        std::fprintf(stderr, "cannot open the simulated board's port\n");
        return 1;
    }
    // Requests the simulator received since a point of its log.
    const auto logLines = [&] {
        QFile log(sim.logPath());
        log.open(QIODevice::ReadOnly);
        return log.readAll().split('\n');
    };
    const auto requestsSince = [&](qsizetype from) {
        const QList<QByteArray> lines = logLines();
        int received = 0;
        for (qsizetype i = from; i < lines.size(); ++i)
            received += lines[i].contains(" RX ");
        return received;
    };
    QByteArray oldFlash;
    {
        QFile atStart(dump);
        atStart.open(QIODevice::ReadOnly);
        oldFlash = atStart.readAll(); // from 0x002000
    }
    LibraryBootloaderLink link;

    const AddressRange range{start, start + unsigned(kilobytes) * 1024};
    const int readSize = backupReadSize(image);
    const qsizetype backupFrom = logLines().size() - 1;
    QElapsedTimer backupTimer;
    backupTimer.start();
    const FlashReading reading = readFlash(link, range, readSize);
    const double backupRead = backupTimer.nsecsElapsed() / 1e9;
    const int backupRequests = requestsSince(backupFrom);
    QTemporaryDir backupDir;
    QString saveError;
    backupTimer.restart();
    const QString saved = saveFlashBackup(backupDir.path(),
        {QStringLiteral("Touch Screen Unda/Vento"), {}, {}, {}}, QDateTime::currentDateTime(), range.start,
        reading.data, readSize, &saveError);
    const double backupSave = backupTimer.nsecsElapsed() / 1e9;
    const int reads = readCount(range, readSize);
    const qint64 backupBytes = qint64(reads) * (11 + 12) + range.size();
    const double backupFloor = backupBytes * 10.0 / baud;
    const bool backupEqual = reading.data == oldFlash.mid(qsizetype(range.start) - 0x2000, range.size());

    if (!eraseSectors(link, false)) {
        std::fprintf(stderr, "erase failed\n");
        return 1;
    }
    const qsizetype linesBefore = [&] {
        QFile log(sim.logPath());
        log.open(QIODevice::ReadOnly);
        return log.readAll().count('\n');
    }();

    constexpr int verificationLimit = 0x13FFF;
    QElapsedTimer timer;
    timer.start();
    const FlashResult result = writeRecords(link, image, verificationLimit);
    const double measured = timer.nsecsElapsed() / 1e9;
    CloseComm();

    // The floor: each record's write request (header, data, checksum) and its
    // acknowledgement, and where it is read back, the read request and its answer.
    constexpr qint64 header = 11;
    qint64 bytes = 0;
    int requests = 0;
    for (const DataRecord& r : image.records) {
        const qint64 n = r.data.size();
        bytes += (header + n + 1) + header;
        ++requests;
        const int v = readBackLength(r.address, int(n), verificationLimit);
        if (v > 0) {
            bytes += header + (header + v + 1);
            ++requests;
        }
    }
    const double floor = bytes * 10.0 / baud;

    // What went over the line during the write phase, from the simulator's log: every
    // request beyond the ones the records need is a retry.
    QFile log(sim.logPath());
    log.open(QIODevice::ReadOnly);
    const QList<QByteArray> lines = log.readAll().split('\n');
    int received = 0;
    for (qsizetype i = linesBefore; i < lines.size(); ++i)
        if (lines[i].contains(" RX "))
            ++received;
    // What the board really holds, whatever the result says: a record written as
    // successful that is not in the flash is a false success.
    sim.stop();
    QFile dumpFile(dump);
    dumpFile.open(QIODevice::ReadOnly);
    const QByteArray flash = dumpFile.readAll(); // from 0x002000
    int notInFlash = 0;
    for (const DataRecord& r : image.records)
        if (flash.mid(qsizetype(r.address) - 0x2000, r.data.size()) != r.data)
            ++notInFlash;

    std::printf("image: %d KB in %lld records of %d bytes, %s, %d read back different (answers: %s%s)\n",
        kilobytes, qint64(image.records.size()), recordSize, result.ok ? "written" : "FAILED",
        result.differences, qPrintable(answerArgument),
        lateEvery > 0 ? qPrintable(QStringLiteral(", every %1th read answered late").arg(lateEvery)) : "");
    std::printf("write phase: %.3f s; floor: %.3f s (%lld bytes at %d bit/s, %d requests once)\n", measured,
        floor, bytes, baud, requests);
    std::printf("retries: %d (%d requests sent)\n", received - requests, received);
    std::printf("records not in the flash as written: %d%s\n", notInFlash,
        result.ok && notInFlash > 0 ? " (FALSE SUCCESS)" : "");
    std::printf("overhead beyond the floor: %.1f %%\n", (measured - floor) / floor * 100.0);
    std::printf("goal on a quiet machine: written, 0 read back different, 0 records not in the flash, "
                "0 retries, overhead under 15 %%\n");
    std::printf("\nbackup before the erase: %u bytes from 0x%06X in %d reads of %d bytes, %s, %s the flash\n",
        range.size(), range.start, reads, readSize, reading.complete ? "complete" : "INCOMPLETE",
        backupEqual ? "equal to" : "DIFFERENT FROM");
    std::printf("backup read: %.3f s; floor: %.3f s (%lld bytes at %d bit/s, %d requests once); "
                "%.3f x the floor\n",
        backupRead, backupFloor, backupBytes, baud, reads, backupRead / backupFloor);
    std::printf("backup retries: %d (%d requests sent); blocks in doubt read again: %d\n",
        backupRequests - reads, backupRequests, reading.blocksInDoubt);
    std::printf("backup saved and read back: %s in %.3f s\n", saved.isEmpty() ? qPrintable(saveError) : "yes",
        backupSave);
    std::printf("goal on a quiet machine: complete, equal, 0 retries, at most 1.15 x the floor\n");
    return result.ok && notInFlash == 0 && reading.complete && backupEqual && !saved.isEmpty() ? 0 : 1;
}
