// A technician's day-long recording at a one-second interval, for SOLIS (14 series)
// and UNDA (20 series), and a week-long UNDA recording (604,800 lines): time to open the
// file and paint the window for the first time, repaint time at the default zoom and
// fully zoomed out, the repaint after a wheel step, peak memory; and, side by side,
// kst2 and gnuplot plotting the same numeric columns of the same data to a PNG. The
// opening is also given step by step (reading, series, window, first paint...) and
// with the time its findings take to show after the first paint, so that a slower
// opening shows where the time went.
//
// Goals: day: open to first paint <= 2 s, repaint <= 20 ms, peak memory <= 250 MB;
// week: open to first paint <= 1.5 s, peak <= 400 MB, repaint <= 20 ms, wheel step
// <= 30 ms; ours no slower than kst2 and gnuplot on both. Times are the wall clock
// (medians) and, since the machine may be shared, the CPU time of this process too.
// kst2 (Debian package kst, see scripts/bench-deps.sh) and gnuplot are skipped when not
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGraphicsScene>
#include <QMap>
#include <QProcess>
#include <QScrollBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QPainter>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <ctime>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/texts.h"
#include "common/prompts.h"
#include "common/testsupport/fakeshell.h"
#include "graphs/brokenline.h"
#include "graphs/findingspanel.h"
#include "graphs/graphicsdisplayer.h"
#include "graphs/graphpage.h"
#include "graphs/graphview.h"
#include "graphs/stovestates.h"
#include "daylong.h"

using namespace daylong;

namespace {

enum class View { DefaultZoom, ZoomedOut, ZoomStep };

// Repainting the whole graph: at the default zoom in the afternoon, fully zoomed out,
// and fully zoomed out again after each wheel step (the zoom changed, so nothing
// worked out for the previous scale can be reused).
void repaintBench(benchmark::State& state, int set, View mode)
{
    vestrel::testing::FakeShell shell;
    GraphPage page(shell);
    page.setPrompts(&silent);
    GraphicsDisplayer* w = page.openRecording(datasets[set].path);
    QApplication::processEvents();
    GraphView* view = w->view();
    if (mode != View::DefaultZoom) {
        const double width = view->viewport()->width();
        view->scale(width / w->scene()->sceneRect().width(), 1);
    } else {
        // Somewhere in the afternoon.
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum() / 2);
    }
    view->viewport()->repaint();
    // One wheel step in and out again, alternately.
    int step = 0;
    const auto round = [&] {
        if (mode == View::ZoomStep) {
            const double factor = GraphView::wheelFactor;
            view->scale(step++ % 2 ? 1 / factor : factor, 1);
        }
        view->viewport()->repaint();
    };
    for (auto _ : state)
        round();
    // The summary gives the median of timed rounds: other work on the machine only
    // ever adds time, and the median keeps such outliers out.
    std::vector<double> times, cpu;
    for (int i = 0; i < 31; ++i) {
        QElapsedTimer t;
        t.start();
        const double c = cpuMs();
        round();
        times.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back(cpuMs() - c);
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    std::nth_element(cpu.begin(), cpu.begin() + cpu.size() / 2, cpu.end());
    const double ms = times[times.size() / 2], cpuMedian = cpu[cpu.size() / 2];
    Figures& f = figures[set];
    switch (mode) {
    case View::DefaultZoom:
        f.defaultRepaintMs = ms;
        f.defaultCpuMs = cpuMedian;
        break;
    case View::ZoomedOut:
        f.zoomedOutRepaintMs = ms;
        f.zoomedOutCpuMs = cpuMedian;
        break;
    case View::ZoomStep:
        f.zoomStepMs = ms;
        f.zoomStepCpuMs = cpuMedian;
        break;
    }
    page.closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Lets the event loop run until the window shows its findings, as it does on its own.
void waitForFindings(GraphicsDisplayer* w)
{
    while (w->findingsPending())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Peak memory of a fresh process that opens the file and paints it once: in this
// process, memory the allocator kept from earlier rounds would count as well.
double peakOfFreshOpenMb(const QString& path, bool findings = true)
{
    QProcess p;
    QStringList args{"--open-once", path};
    if (!findings)
        args << "--no-findings";
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(120000);
    return p.readAllStandardOutput().trimmed().toDouble();
}

// Openings before the measured one (--rounds N), so a profiler sees opening alone.
int openRounds = 0;

int openOnce(const QString& path, bool findings)
{
    vestrel::testing::FakeShell shell;
    GraphPage page(shell);
    page.setPrompts(&silent);
    page.setFindings(findings);
    resetPeakRss();
    for (int r = 0; r < openRounds; ++r) {
        GraphicsDisplayer* w = page.openRecording(path);
        QApplication::processEvents();
        w->view()->viewport()->repaint();
        page.closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    GraphicsDisplayer* w = page.openRecording(path);
    QApplication::processEvents();
    w->view()->viewport()->repaint();
    waitForFindings(w);
    QApplication::processEvents();
    std::printf("%.1f\n", peakRssMb());
    return 0;
}

void openBench(benchmark::State& state, int set)
{
    double best = 1e300, bestCpu = 1e300;
    for (auto _ : state) {
        vestrel::testing::FakeShell shell;
        GraphPage page(shell);
        page.setPrompts(&silent);
        QElapsedTimer t;
        t.start();
        const double c = cpuMs();
        GraphicsDisplayer* w = page.openRecording(datasets[set].path);
        const double opened = t.nsecsElapsed() / 1e6;
        QApplication::processEvents(); // the window is exposed and painted
        w->view()->viewport()->repaint();
        const double ms = t.nsecsElapsed() / 1e6;
        const double cpu = cpuMs() - c;
        waitForFindings(w);
        if (ms < best) {
            figures[set].stages = page.lastOpenStages();
            figures[set].paintMs = ms - opened;
            figures[set].findingsShownMs = t.nsecsElapsed() / 1e6 - ms;
        }
        best = std::min(best, ms);
        bestCpu = std::min(bestCpu, cpu);
        state.SetIterationTime(ms / 1000);
        page.closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    figures[set].openMs = best;
    figures[set].openCpuMs = bestCpu;
    figures[set].peakMb = peakOfFreshOpenMb(datasets[set].path);
    state.counters["peak_MB"] = figures[set].peakMb;
}

// The findings (summary, events, state band) of a recording on top of opening it: the
// window opened with its graphs alone, then given its recording, which works them out
// and shows them; and the peak memory of a fresh open with and without them.
void findingsBench(benchmark::State& state, int set)
{
    const Dataset& data = datasets[set];
    double best = 1e300, bestCpu = 1e300;
    for (auto _ : state) {
        vestrel::testing::FakeShell shell;
        GraphPage page(shell);
        page.setPrompts(&silent);
        page.setFindings(false);
        GraphicsDisplayer* w = page.openRecording(data.path);
        QApplication::processEvents();
        // The time line the page read, handed over as the page hands it.
        auto timeline = std::const_pointer_cast<vestrel::graphs::Timeline>(w->series()[0]->timeline());
        QElapsedTimer t;
        t.start();
        const double c = cpuMs();
        w->setRecording(data.path, data.model, timeline, vestrel::graphs::StateReader::shipped());
        waitForFindings(w);
        QApplication::processEvents();
        w->repaint();
        const double ms = t.nsecsElapsed() / 1e6;
        best = std::min(best, ms);
        bestCpu = std::min(bestCpu, cpuMs() - c);
        state.SetIterationTime(ms / 1000);
        if (w->findings().lines != data.lines)
            state.SkipWithError("the findings did not take in every line");
        page.closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    figures[set].findingsMs = best;
    figures[set].findingsCpuMs = bestCpu;
    figures[set].peakWithoutFindingsMb = peakOfFreshOpenMb(data.path, false);
    if (figures[set].peakMb == 0)
        figures[set].peakMb = peakOfFreshOpenMb(data.path);
}

// Following a file that grows by a line a second: a day of UNDA followed for 30 s with
// the window shown at its end, as a technician watches today's recording. The CPU
// time of this process over the wall time, first for 15 s with the same writer and
// window but not following (what the measurement itself costs: the writer, the
// watch), then following; following's own share is the difference. And how long each
// line took to show.
struct FollowFigures {
    double cpuPercent = -1, idlePercent = 0;
    double slowestMs = 0;
    int lines = 0, shown = 0;
} follow;

void followBench(benchmark::State& state)
{
    const QString path = folder->path() + "/followed.csv";
    QFile::remove(path);
    if (!QFile::copy(datasets[1].path, path))
        std::abort();
    for (auto _ : state) {
        vestrel::testing::FakeShell shell;
        GraphPage page(shell);
        page.setPrompts(&silent);
        GraphicsDisplayer* w = page.openRecording(path);
        w->show();
        QApplication::processEvents();
        QScrollBar* bar = w->view()->horizontalScrollBar();
        bar->setValue(bar->maximum());
        // One line a second after the last of the day, as the recorder appends them.
        QDateTime next = QDateTime(QDate(2026, 12, 14), QTime(6, 30, 0), Qt::UTC).addSecs(dayLines);
        std::vector<qint64> writtenAt, shownAt;
        QElapsedTimer clock;
        qsizetype before = 0;
        QTimer writer;
        writer.setInterval(1000);
        QObject::connect(&writer, &QTimer::timeout, [&] {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
                std::abort();
            f.write(next.toString("dd/MM/yyyy@hh:mm:ss").toLatin1()
                    + ";150;21;3;50;1250;2.3;55;Stove On;0;1;0;1;0;1300;1290;510;1;0;40;35;\n");
            next = next.addSecs(1);
            writtenAt.push_back(clock.elapsed());
        });
        // When each line shows: looked at every 100 ms (the event loop sleeps between).
        QTimer watch;
        watch.setInterval(100);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const qsizetype count = w->series()[0]->sampleCount() - before;
            while (qsizetype(shownAt.size()) < count)
                shownAt.push_back(clock.elapsed());
        });
        const auto run = [&](int seconds) {
            QEventLoop loop;
            QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
            writtenAt.clear();
            shownAt.clear();
            const double c = cpuMs();
            clock.start();
            writer.start();
            watch.start();
            loop.exec();
            writer.stop();
            watch.stop();
            return 100.0 * (cpuMs() - c) / double(clock.elapsed());
        };
        follow.idlePercent = run(15);
        w->setFollowing(true); // reads the file again from its start, once
        QApplication::processEvents();
        bar->setValue(bar->maximum());
        before = w->series()[0]->sampleCount();
        follow.cpuPercent = run(30);
        follow.lines = int(writtenAt.size());
        follow.shown = int(shownAt.size());
        follow.slowestMs = 0;
        for (size_t i = 0; i < shownAt.size() && i < writtenAt.size(); ++i)
            follow.slowestMs = std::max(follow.slowestMs, double(shownAt[i] - writtenAt[i]));
        state.counters["cpu_percent"] = follow.cpuPercent - follow.idlePercent;
        page.closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // --shots DIR: save pictures instead of measuring. --open-once FILE: open the
    // file, paint it and print the peak memory in MB (used by the open benchmark);
    // with --rounds N, open and close it N times first. --recordings DIR: write the
    // data sets there and stop (to open them under a profiler).
    QString shots, openOnly, findingsShots, recordings;
    bool findings = true;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--findings-shots" && i + 1 < argc)
            findingsShots = QString::fromLocal8Bit(argv[i + 1]);
        if (QByteArray(argv[i]) == "--shots" && i + 1 < argc)
            shots = QString::fromLocal8Bit(argv[i + 1]);
        if (QByteArray(argv[i]) == "--open-once" && i + 1 < argc)
            openOnly = QString::fromLocal8Bit(argv[i + 1]);
        if (QByteArray(argv[i]) == "--recordings" && i + 1 < argc)
            recordings = QString::fromLocal8Bit(argv[i + 1]);
        if (QByteArray(argv[i]) == "--rounds" && i + 1 < argc)
            openRounds = QByteArray(argv[i + 1]).toInt();
        if (QByteArray(argv[i]) == "--no-findings")
            findings = false;
    }
    // Pictures of the findings go to the display in use (run under Xvfb to look at the
    // whole screen); everything else draws off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        && (findingsShots.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY")))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The off-screen platform says at every window that grows a panel after it is shown
    // that it cannot pass size hints on; that says nothing about what is measured.
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (!message.contains(QLatin1String("propagateSizeHints")))
            previous(type, context, message);
    });
    QApplication app(argc, argv);
    if (!openOnly.isEmpty())
        return openOnce(openOnly, findings);
    benchmark::Initialize(&argc, argv);
    folder = new QTemporaryDir;
    for (int set = 0; set < datasets.size(); ++set)
        if (findingsShots.isEmpty() || set == 1) // the pictures of the findings show the UNDA day
            writeRecording(recordings.isEmpty() ? folder->path() : recordings, datasets[set]);
    if (!recordings.isEmpty())
        return 0;
    if (!shots.isEmpty())
        return saveShots(shots);
    if (!findingsShots.isEmpty())
        return saveFindingsShots(findingsShots);
    for (int set = 0; set < datasets.size(); ++set) {
        const std::string m = QString(datasets[set].name).replace(' ', '_').toStdString();
        benchmark::RegisterBenchmark(("open_to_first_paint/" + m).c_str(), openBench, set)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("repaint_default_zoom/" + m).c_str(), repaintBench, set,
            View::DefaultZoom)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("repaint_zoomed_out/" + m).c_str(), repaintBench, set, View::ZoomedOut)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("wheel_step_zoomed_out/" + m).c_str(), repaintBench, set,
            View::ZoomStep)
            ->Unit(benchmark::kMillisecond);
        if (datasets[set].lines == weekLines)
            benchmark::RegisterBenchmark(("findings/" + m).c_str(), findingsBench, set)
                ->UseManualTime()
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond);
        if (datasets[set].partLines > 0)
            continue; // the peers are compared on the continuous recordings
        benchmark::RegisterBenchmark(("kst2_png/" + m).c_str(), kstBench, set)
            ->UseManualTime()
            ->Iterations(2)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("gnuplot_png/" + m).c_str(), gnuplotBench, set)
            ->UseManualTime()
            ->Iterations(2)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("follow_one_line_a_second/UNDA_day", followBench)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nGoals: day: open+paint <= 2000 ms, repaint <= 20 ms, peak <= 250 MB; week: "
                "open+paint <= 1500 ms, peak <= 400 MB, repaint <= 20 ms, wheel step <= 30 ms;\n"
                "10,000 gaps: as a day (open+paint <= 2000 ms, repaint <= 20 ms, wheel step <= 30 ms, "
                "peak <= 250 MB);\n"
                "ours <= kst2 and <= gnuplot. Wall-clock medians; CPU time of this process in "
                "brackets. kst2: its start-up (in brackets) subtracted.\n");
    std::printf("%-10s %18s %15s %15s %15s %8s %16s %9s %11s %8s %8s\n", "data", "open+paint ms",
        "repaint ms", "zoomed-out ms", "wheel-out ms", "peak MB", "kst2 ms", "kst2 MB", "gnuplot ms",
        "kst2/us", "gnu/us");
    for (int set = 0; set < datasets.size(); ++set) {
        const Figures& f = figures[set];
        const auto pair = [](double wall, double cpu) {
            return QString("%1 (%2)")
                .arg(wall, 0, 'f', wall < 100 ? 1 : 0)
                .arg(cpu, 0, 'f', cpu < 100 ? 1 : 0);
        };
        const QString kst = f.kstMs < 0 ? QString("skipped") : pair(f.kstMs, f.kstStartMs);
        std::printf("%-10s %18s %15s %15s %15s %8.0f %16s %9.0f %11.0f %8.2f %8.2f\n", datasets[set].name,
            qPrintable(pair(f.openMs, f.openCpuMs)), qPrintable(pair(f.defaultRepaintMs, f.defaultCpuMs)),
            qPrintable(pair(f.zoomedOutRepaintMs, f.zoomedOutCpuMs)),
            qPrintable(pair(f.zoomStepMs, f.zoomStepCpuMs)), f.peakMb, qPrintable(kst), f.kstPeakMb,
            f.gnuplotMs, f.kstMs > 0 && f.openMs > 0 ? f.kstMs / f.openMs : 0,
            f.gnuplotMs > 0 && f.openMs > 0 ? f.gnuplotMs / f.openMs : 0);
    }
    std::printf("\nOpening step by step (the fastest opening, ms): read, series, timing, window, "
                "findings handed over, show, first paint; then the findings shown after it\n");
    for (int set = 0; set < datasets.size(); ++set) {
        const Figures& f = figures[set];
        const GraphPage::OpenStages& s = f.stages;
        if (f.openMs > 0)
            std::printf("%-10s %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f  then %7.1f\n", datasets[set].name,
                s.readMs, s.seriesMs, s.timingMs, s.windowMs, s.findingsMs, s.showMs, f.paintMs,
                f.findingsShownMs);
    }
    for (int set = 0; set < datasets.size(); ++set) {
        const Figures& f = figures[set];
        if (f.findingsMs < 0)
            continue;
        const double growth = f.peakWithoutFindingsMb > 0 ? 100.0 * (f.peakMb / f.peakWithoutFindingsMb - 1)
                                                          : 0;
        std::printf(
            "\nFindings of %s (summary, events, state band) on top of opening it: %.0f ms (CPU %.0f ms), "
            "goal <= 500 ms; peak memory %.0f MB with them, %.0f MB without (%+.1f %%), goal <= +20 %%.\n",
            datasets[set].name, f.findingsMs, f.findingsCpuMs, f.peakMb, f.peakWithoutFindingsMb, growth);
    }
    if (follow.cpuPercent >= 0)
        std::printf("Following a day of UNDA growing by one line a second (30 s, window shown at its end): "
                    "%.2f %% of a core, goal <= 1 %% (%.2f %% in all, %.2f %% of it the writer and the "
                    "watch, measured without following); %d of %d lines shown, the slowest after %.0f ms "
                    "(looked at every 100 ms), goal <= 1500 ms.\n",
            follow.cpuPercent - follow.idlePercent, follow.cpuPercent, follow.idlePercent, follow.shown,
            follow.lines, follow.slowestMs);
    delete folder;
    return 0;
}
