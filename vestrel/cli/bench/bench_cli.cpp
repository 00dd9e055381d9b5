// vestrel-cli against simulated boards whose lines take the time of real ones.
//
// 1. params read of an UNDA board at the program's default port settings (9600 bit/s,
//    read delay 20 ms), the whole run of the program (start, identification, the rows,
//    the file) against the floor of the same schedule on the same line: each row read
//    once, in this process, by the bare exchange with the View-all schedule's first
//    pause, nothing around it. Goal: at most 1.02 x the floor.
// 2. flash of a 60 KB image (or the kilobytes given) at 115,200 bit/s into one board in
//    its bootloader, then into four at once (--port with four ports), each with the
//    backup of the board's program first, as the tool does by default. Goal: the four
//    take at most 1.15 x the time of one. Every board's flash is checked against the
//    image.
//
// Prints the figures and the goals; no pass or fail.
//
//   cli_bench [kilobytes] [flash]     (flash: only the second part)
#include "base/settingskeys.h"
#include "board/boardlink.h"
#include "board/commands.h"
#include "board/schedules.h"
#include "common/testsupport/simboard.h"
#include "firmware/backup.h"
#include "parameters/parametertable.h"


#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <cstdio>
#include <memory>
#include <vector>

using namespace vestrel;
using vestrel::testing::SimBoard;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The program in `folder`; its exit status, -1 when it did not end normally.
int runCli(const QString& folder, const QStringList& args, double* seconds)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    p.start(testing::binDir() + QStringLiteral("/vestrel-cli"), args);
    p.closeWriteChannel();
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    *seconds = timer.nsecsElapsed() / 1e9;
    return p.exitCode();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int kilobytes = argc > 1 ? std::atoi(argv[1]) : 60;
    const bool flashOnly = argc > 2 && qstrcmp(argv[2], "flash") == 0;
    testing::TempHome home; // the program's default settings, an empty working folder
    QDir().mkpath(QStringLiteral("lang"));

    // 1. params read on UNDA.
    if (!flashOnly) {
        const int baud = settings::defaultBaudRate;
        const int delay = settings::defaultDelay;
        SimBoard sim(QStringLiteral("UNDA"), {QStringLiteral("--baud"), QString::number(baud)});
        if (!sim.start(0)) {
            std::fprintf(stderr, "stove-sim did not start (VESTREL_BIN_DIR?)\n");
            return 1;
        }
        const int rows = parameterCount(Unda);
        if (openBoardLink(0, baud, delay) != 0) {
            std::fprintf(stderr, "cannot open the simulated board's port\n");
            return 1;
        }
        int answered = 0;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < rows; ++i) {
            const ParameterDefinition& d = *parameterAt(Unda, i);
            short value = 0;
            QMutexLocker lock(&portMutex());
            answered += readParameter(short(d.kind), short(d.commandNumber), &value,
                schedules::readAll.pause(1));
        }
        const double floor = timer.nsecsElapsed() / 1e9;
        closeBoardLink();

        double measured = 0;
        const int status = runCli(home.path(),
            {QStringLiteral("--port"), QStringLiteral("COM1"), QStringLiteral("--quiet"),
                QStringLiteral("params"), QStringLiteral("read"), QStringLiteral("-o"),
                QStringLiteral("unda.prm")},
            &measured);
        const int saved = int(readAll(QStringLiteral("unda.prm")).count('='));
        std::printf("params read, UNDA, %d rows at %d bit/s, read delay %d ms\n", rows, baud, delay);
        std::printf("  floor (each row once, the View-all schedule's first pause of %d ms): %.2f s, "
                    "%d of %d rows answered\n",
            schedules::readAll.pause(1), floor, answered, rows);
        std::printf("  vestrel-cli params read: %.2f s, exit status %d, file of %d lines key=value\n",
            measured, status, saved);
        std::printf("  %.3f x the floor; goal: at most 1.02 x\n", measured / floor);
    }

    // 2. One board flashed, then four at once.
    {
        constexpr int baud = 115200;
        constexpr unsigned int start = 0x4000;
        QByteArray program(kilobytes * 1024, '\0');
        for (char& c : program)
            c = char(QRandomGenerator::global()->bounded(256));
        QFile image(QStringLiteral("program.mot"));
        image.open(QIODevice::WriteOnly);
        image.write(firmware::formatImage(start, program, 32));
        image.close();
        QFile pw(QStringLiteral("pw"));
        pw.open(QIODevice::WriteOnly);
        pw.write("qa7351\n");
        pw.close();
        pw.setPermissions(QFile::ReadOwner | QFile::WriteOwner);

        std::vector<std::unique_ptr<SimBoard>> sims;
        for (int port = 0; port < 5; ++port) {
            const QString dump = home.path() + QStringLiteral("/flash-%1.bin").arg(port);
            sims.push_back(std::make_unique<SimBoard>(QStringLiteral("UNDA"),
                QStringList{QStringLiteral("--bootloader"), QStringLiteral("--baud"), QString::number(baud),
                    QStringLiteral("--flash-dump"), dump}));
            if (!sims.back()->start(port)) {
                std::fprintf(stderr, "stove-sim did not start\n");
                return 1;
            }
        }
        const QStringList common{QStringLiteral("--speed"), QString::number(baud), QStringLiteral("--quiet"),
            QStringLiteral("flash"), QStringLiteral("program.mot"), QStringLiteral("--config"),
            QStringLiteral("TouchScreen"), QStringLiteral("--password-file"), QStringLiteral("pw")};
        double one = 0, four = 0;
        const int oneStatus = runCli(home.path(),
            QStringList{QStringLiteral("--port"), QStringLiteral("COM1")} + common, &one);
        const int fourStatus = runCli(home.path(),
            QStringList{QStringLiteral("--port"), QStringLiteral("COM2,COM3,COM4,COM5")} + common, &four);
        sims.clear(); // each simulator writes its flash on exit
        int equal = 0;
        for (int port = 0; port < 5; ++port)
            equal += readAll(home.path() + QStringLiteral("/flash-%1.bin").arg(port))
                         .mid(qsizetype(start) - 0x2000, program.size())
                     == program;
        std::printf("flash, %d KB at %d bit/s, the board's program backed up first\n", kilobytes, baud);
        std::printf("  one board: %.2f s, exit status %d\n", one, oneStatus);
        std::printf("  four boards at once: %.2f s, exit status %d\n", four, fourStatus);
        std::printf("  %d of 5 flashes equal to the image\n", equal);
        std::printf("  %.3f x the time of one; goal: at most 1.15 x\n", four / one);
    }
    return 0;
}
