// Soak run: the real polling thread and recorder against the simulated board for a
// given time, while the board's faults cycle, recording one line a second.
//
//   vestrel-soak SECONDS [--keep FILE]
//
// Faults, one phase each, in turn: a good line; every third reply garbled; a silent
// board; a board that hangs up the line after a few replies. Every phase change that
// needs another board closes the port, starts a new simulated board and opens the
// port again, as a technician reconnecting the board would. Once, a little before the
// middle of the run, the process gets a file size limit just above the recording's
// size for a few seconds, so that a line is cut short by the system.
//
// At the end it prints what was written against what the elapsed time asks for, the
// lines whose column count differs from the title line's, the resident memory after
// warm-up and at the end, the largest gap between two lines and the CPU used. It
// exits with status 1 when the file is damaged (a column count off, a partial line, an
// earlier line lost), when the file size limit did not give exactly one failure
// report, or when a run of 30 minutes or more grew by 5 MB or more; 2 on bad usage or
// when the board cannot be reached at all.
#include "board/port.h"
#include "board/serialthread.h"
#include "common/testsupport/simboard.h"
#include "monitor/statusdecoder.h"
#include "parameters/parametertable.h"
#include "base/programstate.h"
#include "support/monitorrig.h"

#include <fxcomm.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMutexLocker>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>

using vestrel::testing::SimBoard;

namespace {

constexpr qint64 kLongRunSeconds = 1800;
constexpr double kLongRunGrowthLimitKb = 5 * 1024;

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
           + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

enum class Phase { Good, Garbled, Silent, HangUp };
constexpr Phase kCycle[] = {Phase::Good, Phase::Garbled, Phase::Silent, Phase::HangUp};

const char* phaseName(Phase p)
{
    switch (p) {
    case Phase::Good: return "good line";
    case Phase::Garbled: return "garbled replies";
    case Phase::Silent: return "silent board";
    case Phase::HangUp: return "hang-up";
    }
    return "?";
}

class Soak {
public:
    Soak(qint64 seconds, QString keepPath) : seconds_(seconds), keepPath_(std::move(keepPath))
    {
        // Short runs still go through every fault a few times.
        phaseMs_ = int(std::clamp<qint64>(seconds / 30, 6, 30) * 1000);
        warmUpMs_ = std::clamp<qint64>(seconds / 10, 10, 180) * 1000;
    }

    int run();

private:
    bool connectBoard(const QStringList& extraArgs);
    void nextPhase();
    void startLimit();
    void endLimit();
    bool allGroupsReceived() const;
    int report();

    const qint64 seconds_;
    const QString keepPath_;
    int phaseMs_ = 6000;
    qint64 warmUpMs_ = 10000;

    vestrel::testing::TempHome home_;
    monitortest::Rig rig_{1};
    SerialThread thread_;
    std::unique_ptr<SimBoard> sim_;
    QString path_;

    std::size_t phase_ = 0;
    int boards_ = 0, openFailures_ = 0, groupsRead_ = 0;
    QElapsedTimer runClock_, recordClock_;
    long rssWarm_ = -1, rssEnd_ = -1;
    double cpuWarm_ = 0;
    qint64 warmAtMs_ = 0;

    // The file size limit: when it was set and lifted (recording clock), the file as it
    // was when set, and how many failure reports had been made by then.
    bool limitActive_ = false, limitDone_ = false;
    qint64 limitFromMs_ = -1, limitToMs_ = -1;
    QDateTime limitFrom_, limitTo_;
    QByteArray beforeLimit_;
    rlimit savedLimit_{};
};

bool Soak::connectBoard(const QStringList& extraArgs)
{
    // Opened and closed as the program does, so that the link's state follows: a board
    // that hung up is a device gone until the port is closed and opened again.
    vestrel::closePort();
    sim_.reset(); // the old board goes first, then the new one takes the port
    sim_ = std::make_unique<SimBoard>(QStringLiteral("SOLIS"), extraArgs);
    // The port names a link of this board's own, never the terminal: a polling thread
    // that waits for a board which hung up must not take a terminal number that another
    // program on this machine is given next.
    sim_->followLink();
    if (!sim_->start(0, 10000))
        return false;
    ++boards_;
    // A short fixed read time-out keeps a silent board's attempts brief.
    for (int attempt = 0; attempt < 5; ++attempt) {
        vestrel::PortSettings port;
        port.baud = 19200;
        port.t1 = 10;
        port.t2 = 0;
        port.t3 = 2;
        if (vestrel::openPort(port) == 0)
            return true;
        ++openFailures_;
        QThread::msleep(200);
    }
    return false;
}

void Soak::nextPhase()
{
    if (limitActive_)
        return; // the limit's few seconds finish on the board they started with
    const Phase leaving = kCycle[phase_];
    phase_ = (phase_ + 1) % std::size(kCycle);
    const Phase entering = kCycle[phase_];
    if (leaving == Phase::Silent)
        sim_->setSilent(false);
    bool ok = true;
    switch (entering) {
    case Phase::Good: ok = connectBoard({}); break; // reconnection after the hang-up
    case Phase::Garbled: ok = connectBoard({QStringLiteral("--garble"), QStringLiteral("3")}); break;
    case Phase::Silent: sim_->setSilent(true); break;
    case Phase::HangUp: ok = connectBoard({QStringLiteral("--hangup-after"), QStringLiteral("12")}); break;
    }
    if (!ok)
        std::fprintf(stderr, "soak: the board did not come back after %s\n", phaseName(leaving));
}

void Soak::startLimit()
{
    beforeLimit_ = fileBytes(path_);
    getrlimit(RLIMIT_FSIZE, &savedLimit_);
    rlimit tight = savedLimit_;
    // Half a line above the present size: the next line is cut short by the system.
    tight.rlim_cur = rlim_t(beforeLimit_.size() + 40);
    setrlimit(RLIMIT_FSIZE, &tight);
    limitActive_ = true;
    limitFromMs_ = recordClock_.elapsed();
    limitFrom_ = QDateTime::currentDateTime();
}

void Soak::endLimit()
{
    setrlimit(RLIMIT_FSIZE, &savedLimit_);
    limitActive_ = false;
    limitDone_ = true;
    limitToMs_ = recordClock_.elapsed();
    limitTo_ = QDateTime::currentDateTime();
}

bool Soak::allGroupsReceived() const
{
    for (int g = 0; g < vestrel::statusGroupCount(1); ++g)
        if (rig_.status.groupRecords().value(g).isEmpty())
            return false;
    return true;
}

int Soak::run()
{
    vestrel::hubaMode = 0;
    path_ = keepPath_.isEmpty() ? home_.path() + QStringLiteral("/soak.csv") : keepPath_;
    QFile::remove(path_);
    if (!connectBoard({})) {
        std::fprintf(stderr, "soak: cannot reach the simulated board\n");
        return 2;
    }
    QObject::connect(&thread_, &SerialThread::debugRead, &rig_.status, &StatusPage::debugSlot,
        Qt::QueuedConnection);
    QObject::connect(&thread_, &SerialThread::passStarted, &rig_.status, &StatusPage::passStarted,
        Qt::QueuedConnection);
    QObject::connect(
        &thread_, &SerialThread::debugRead, &rig_.status, [this] { ++groupsRead_; }, Qt::QueuedConnection);
    thread_.setMode(2);
    thread_.start();
    runClock_.start();

    // Recording starts once every group has been read (a line before that has empty
    // columns, which is fine, but says nothing about the board).
    QEventLoop loop;
    QTimer wait;
    QObject::connect(&wait, &QTimer::timeout, &loop, [&] {
        if (allGroupsReceived() || runClock_.elapsed() > 30000)
            loop.quit();
    });
    wait.start(100);
    loop.exec();
    wait.stop();
    if (!allGroupsReceived()) {
        std::fprintf(stderr, "soak: the board's status never arrived\n");
        thread_.stopAndWait();
        return 2;
    }

    rig_.setGapSeconds(1);
    rig_.dialogs->path = path_;
    // The failure box stays on screen, as on an unattended machine, until the limit is
    // lifted; the recording goes on behind it.
    const int limitMs = std::max(phaseMs_, 5000);
    rig_.dialogs->holdMs = limitMs + 2000;
    rig_.debug.record->click();
    recordClock_.start();

    QTimer phases;
    QObject::connect(&phases, &QTimer::timeout, &loop, [this] { nextPhase(); });
    phases.start(phaseMs_);

    QTimer checks;
    const qint64 limitAtMs = seconds_ * 1000 * 2 / 5;
    QObject::connect(&checks, &QTimer::timeout, &loop, [&] {
        const qint64 t = recordClock_.elapsed();
        if (rssWarm_ < 0 && t >= warmUpMs_) {
            rssWarm_ = residentKb();
            cpuWarm_ = cpuSeconds();
            warmAtMs_ = t;
        }
        if (!limitDone_ && !limitActive_ && t >= limitAtMs)
            startLimit();
        if (limitActive_ && t >= limitFromMs_ + limitMs)
            endLimit();
        if (t >= seconds_ * 1000)
            loop.quit();
    });
    checks.start(200);
    loop.exec();
    checks.stop();
    phases.stop();
    if (limitActive_)
        endLimit();
    rig_.debug.record->click();
    thread_.stopAndWait();
    vestrel::closePort();
    rssEnd_ = residentKb();
    return report();
}

int Soak::report()
{
    const qint64 recordedMs = recordClock_.elapsed();
    const QByteArray bytes = fileBytes(path_);
    const bool partialLine = !bytes.isEmpty() && !bytes.endsWith('\n');
    const QList<QByteArray> lines = bytes.split('\n');
    const qsizetype titleColumns = lines.value(1).split(';').size();
    int dataLines = 0, wrongColumns = 0, badStamps = 0;
    qint64 largestGap = 0, largestGapOutsideLimit = 0;
    QDateTime previous;
    // Time stamps are whole seconds after the start: a second's slack either side.
    const QDateTime limitFrom = limitFrom_.addSecs(-1), limitTo = limitTo_.addSecs(1);
    for (qsizetype i = 2; i < lines.size(); ++i) {
        if (lines[i].isEmpty() && i == lines.size() - 1)
            break;
        ++dataLines;
        // A data line ends with ";" (the empty text after it is no column).
        QList<QByteArray> columns = lines[i].split(';');
        if (columns.size() > 1 && columns.last().isEmpty())
            columns.removeLast();
        if (columns.size() != titleColumns)
            ++wrongColumns;
        const QDateTime stamp = QDateTime::fromString(QString::fromLatin1(columns.value(0)),
            QStringLiteral("dd/MM/yyyy@hh:mm:ss"));
        if (!stamp.isValid()) {
            ++badStamps;
            continue;
        }
        if (previous.isValid()) {
            const qint64 gap = previous.secsTo(stamp);
            largestGap = std::max(largestGap, gap);
            const bool acrossLimit = limitFrom.isValid() && stamp >= limitFrom && previous <= limitTo;
            if (!acrossLimit)
                largestGapOutsideLimit = std::max(largestGapOutsideLimit, gap);
        }
        previous = stamp;
    }
    const bool earlierKept = bytes.startsWith(beforeLimit_);
    const qsizetype reports = rig_.dialogs->failures.size();
    const qint64 expected = recordedMs / 1000;
    const qint64 inLimit = limitDone_ ? (limitToMs_ - limitFromMs_) / 1000 : 0;
    const double growthKb = double(rssEnd_ - rssWarm_);
    const double wall = double(runClock_.elapsed()) / 1000.0;
    const double cpu = cpuSeconds();
    const double steadyWall = double(recordedMs - warmAtMs_) / 1000.0;

    std::printf("soak: %.0f s, %d boards started (%d port opens retried), %d status groups read\n", wall,
        boards_, openFailures_, groupsRead_);
    std::printf("lines written: %d of %lld expected from the elapsed time "
                "(%lld of them fell in the %lld s file size limit)\n",
        dataLines, static_cast<long long>(expected), static_cast<long long>(inLimit),
        static_cast<long long>(inLimit));
    std::printf("lines with another column count than the title line (%lld): %d\n",
        static_cast<long long>(titleColumns), wrongColumns + badStamps);
    std::printf("partial last line: %s; lines from before the limit kept: %s; "
                "failure reports: %lld\n",
        partialLine ? "yes" : "no", earlierKept ? "yes" : "no", static_cast<long long>(reports));
    std::printf("resident memory: %ld kB after warm-up (%.0f s), %ld kB at the end, growth %.0f kB\n",
        rssWarm_, double(warmAtMs_) / 1000.0, rssEnd_, growthKb);
    std::printf("largest gap between lines: %lld s (%lld s outside the file size limit)\n",
        static_cast<long long>(largestGap), static_cast<long long>(largestGapOutsideLimit));
    std::printf("CPU: %.1f s in all, %.1f %% of one core after warm-up\n", cpu,
        steadyWall > 0 ? 100.0 * (cpu - cpuWarm_) / steadyWall : 0.0);

    bool ok = true;
    auto fail = [&](const char* why) {
        std::printf("FAILED: %s\n", why);
        ok = false;
    };
    if (dataLines == 0)
        fail("nothing was recorded");
    if (wrongColumns + badStamps > 0)
        fail("lines with another shape than the title line");
    if (partialLine)
        fail("the file ends in a partial line");
    if (!earlierKept)
        fail("lines written before the file size limit were lost");
    if (reports != 1)
        fail("the file size limit did not give exactly one failure report");
    if (seconds_ >= kLongRunSeconds && growthKb >= kLongRunGrowthLimitKb)
        fail("resident memory grew by 5 MB or more");
    if (ok)
        std::printf("soak: ok\n");
    std::fflush(stdout);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A write beyond the file size limit fails with an error instead of ending us.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("VESTREL_BIN_DIR"))
        qputenv("VESTREL_BIN_DIR", QFile::encodeName(QCoreApplication::applicationDirPath()));

    const QStringList args = app.arguments().mid(1);
    bool ok = false;
    const qint64 seconds = args.value(0).toLongLong(&ok);
    QString keep;
    if (args.size() == 3 && args.at(1) == QLatin1String("--keep"))
        keep = args.at(2);
    else if (args.size() != 1)
        ok = false;
    if (!ok || seconds < 20) {
        std::fprintf(stderr, "usage: vestrel-soak SECONDS [--keep FILE]   (SECONDS >= 20)\n");
        return 2;
    }
    Soak soak(seconds, keep);
    return soak.run();
}
