// The link in the field, measured: the status page (offscreen) with the real polling
// thread against the simulated board, opened with the program's own port settings
// (9600 bit/s, "delay" 20 ms).
//
//   bench_field [ROUNDS]
//
// Prints, over ROUNDS rounds (default 5):
//   - the time from the board's first missed answer (the board falls silent) to the
//     link's line saying "no answer since" (goal: at most 2 s), to every value of the
//     page shown as not current (goal: at most 2 s), to the last line of a recording at
//     1 s intervals still written with values (goal: at most 2 s) and to its first line
//     with every field empty (the next line after that);
//   - the time from the device's return (the adapter plugged in again: its name is
//     back) to the first live value on the page (goal: at most 2 s);
//   - the CPU the program uses while it waits for a device that is gone, over 10 s
//     (goal: at most 0.1 % of one core).
// Exits with status 2 when the board cannot be reached; the figures are not checked.
#include "board/boardlink.h"
#include "board/linkstate.h"
#include "board/serialthread.h"
#include "common/linkbanner.h"
#include "common/testsupport/simboard.h"
#include "base/programstate.h"
#include "base/texts.h"
#include "support/monitorrig.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using vestrel::LinkState;
using vestrel::testing::SimBoard;

namespace {

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
           + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop until `done` holds (checked every millisecond) or ms pass;
// the time it took, or -1.
qint64 until(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done() || t.elapsed() > ms)
            loop.quit();
    });
    tick.start();
    if (!done())
        loop.exec();
    return done() ? t.elapsed() : -1;
}

struct Figures {
    QList<qint64> values;
    void add(qint64 v) { values << v; }
    QString text() const
    {
        if (values.isEmpty())
            return QStringLiteral("none");
        QList<qint64> v = values;
        std::sort(v.begin(), v.end());
        return QStringLiteral("median %1 ms, worst %2 ms (%3 rounds)")
            .arg(v.at(v.size() / 2))
            .arg(v.last())
            .arg(v.size());
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    vestrel::textTable = vestrel::defaultTexts();

    SimBoard sim(QStringLiteral("UNDA"), {QStringLiteral("--unplugged-ms"), QStringLiteral("3000")});
    sim.followLink();
    if (!sim.start(0))
        return 2;
    monitortest::Rig rig(vestrel::Unda);
    vestrel::LinkBanner banner;
    if (vestrel::openBoardLink(0, 9600, 20, sim.linkPath()) != 0)
        return 2;
    const vestrel::BoardIdentity id = vestrel::readBoardIdentity();
    if (!id.valid)
        return 2;
    LinkState::instance().identified(id);
    SerialThread thread;
    QObject::connect(&thread, &SerialThread::debugRead, &rig.status, &StatusPage::debugSlot,
        Qt::QueuedConnection);
    QObject::connect(&thread, &SerialThread::passStarted, &rig.status, &StatusPage::passStarted,
        Qt::QueuedConnection);
    QObject::connect(&thread, &SerialThread::statusRequestFailed, &rig.status, &StatusPage::requestFailed,
        Qt::QueuedConnection);
    int values = 0;
    QObject::connect(
        &thread, &SerialThread::debugRead, &rig.status, [&] { ++values; }, Qt::QueuedConnection);
    thread.setMode(SerialThread::StatusPolling);
    thread.start();
    QLineEdit* smoke = rig.status.box(vestrel::StatusBox::SmokeTemperature);
    const auto live = [&] { return LinkState::instance().state() == LinkState::Live; };
    if (until([&] { return values >= 5; }, 20000) < 0)
        return 2;
    // Every value the page shows is marked as not current.
    const auto allOld = [&] {
        int shown = 0;
        for (const QLineEdit* box : rig.debug.group->findChildren<QLineEdit*>()) {
            if (box->text().isEmpty())
                continue;
            ++shown;
            if (box->accessibleDescription() != vestrel::text(820))
                return false;
        }
        return shown > 0;
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.csv"));
    if (!rig.recorder.startTo(path, 1))
        return 2;
    const auto emptyLine = [](const QString& line) {
        const QStringList fields = line.split(u';').mid(1);
        return std::all_of(fields.cbegin(), fields.cend(), [](const QString& f) { return f.isEmpty(); });
    };

    Figures noAnswer, notCurrent, lastFilled, firstEmpty, back;
    for (int r = 0; r < rounds; ++r) {
        // The board falls silent just after an answer: the next exchange is the first
        // one missed (or the one after it, when the answer to it was under way: the
        // figures then come out a little longer than they are).
        const int seen = values;
        until([&] { return values > seen; }, 10000);
        qsizetype lines = std::max<qsizetype>(2, monitortest::fileLines(path).size());
        QElapsedTimer silence;
        silence.start();
        sim.setSilent(true);
        // The lines are written on this thread: one is seen within a millisecond.
        qint64 bannerMs = -1, oldMs = -1, filledMs = 0, emptyMs = -1;
        until(
            [&] {
            if (bannerMs < 0 && banner.text().startsWith(QStringLiteral("no answer since ")))
                bannerMs = silence.elapsed();
            if (oldMs < 0 && allOld())
                oldMs = silence.elapsed();
            const QStringList all = monitortest::fileLines(path);
            for (; lines < all.size(); ++lines) {
                if (!emptyLine(all[lines]))
                    filledMs = silence.elapsed();
                else if (emptyMs < 0)
                    emptyMs = silence.elapsed();
            }
            return bannerMs >= 0 && oldMs >= 0 && emptyMs >= 0;
            },
            30000);
        noAnswer.add(bannerMs);
        notCurrent.add(oldMs);
        lastFilled.add(filledMs);
        firstEmpty.add(emptyMs);
        sim.setSilent(false);
        until(live, 30000);
        until([&] { return values > seen + 5; }, 30000);

        // The adapter is pulled; the time runs from the moment its name is back.
        sim.unplug();
        until([&] { return LinkState::instance().state() == LinkState::Gone; }, 10000);
        until([&] { return !QFileInfo::exists(sim.linkPath()); }, 10000);
        until([&] { return QFileInfo::exists(sim.linkPath()); }, 20000);
        QElapsedTimer t;
        t.start();
        const int before = values;
        const bool ok = until([&] { return live() && values > before; }, 20000) >= 0;
        back.add(ok ? t.elapsed() : -1);
        smoke->clear();
    }

    // Waiting for a device that does not come back (the simulator ends, its link goes),
    // measured over 10 s once the program has noticed. The bench itself only sleeps in
    // its event loop meanwhile.
    rig.recorder.stop();
    sim.stop();
    until([&] { return LinkState::instance().state() == LinkState::Gone; }, 10000);
    const auto idle = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    idle(1000); // the last reactions pass
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    idle(10000);
    const double cpuShare = 100.0 * (cpuSeconds() - cpu0) / (double(wall.elapsed()) / 1000.0);
    const bool stillWaiting = LinkState::instance().state() == LinkState::Gone;

    thread.stopAndWait();
    vestrel::closeBoardLink();
    std::printf("first missed answer -> \"no answer since\" shown: %s (goal <= 2000 ms)\n",
        qPrintable(noAnswer.text()));
    std::printf("first missed answer -> every value shown as not current: %s (goal <= 2000 ms)\n",
        qPrintable(notCurrent.text()));
    std::printf("first missed answer -> last line of a 1 s recording with values: %s (goal <= 2000 ms)\n",
        qPrintable(lastFilled.text()));
    std::printf("first missed answer -> first empty line of a 1 s recording: %s\n",
        qPrintable(firstEmpty.text()));
    std::printf("device back -> first live value: %s (goal <= 2000 ms)\n", qPrintable(back.text()));
    std::printf("CPU while waiting for a gone device: %.3f %% of one core over %.1f s%s (goal <= 0.1 %%)\n",
        cpuShare, double(wall.elapsed()) / 1000.0, stillWaiting ? "" : " (the link was not gone!)");
    return 0;
}
