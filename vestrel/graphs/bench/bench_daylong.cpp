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
// installed.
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

namespace {

// No dialog in a measurement: messages are dropped, file questions go unanswered.
struct SilentPrompts : vestrel::Prompts {
    void report(QWidget*, Kind, const QString&, const QString&) override {}
    bool confirm(QWidget*, const QString&) override { return false; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
} silent;

constexpr int dayLines = 86400;
constexpr int weekLines = 7 * 86400;

// Small deterministic generator, so every run draws the same day.
struct Noise {
    quint32 state = 12345;
    int next(int range)
    {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % quint32(range));
    }
};

// A stove's day in 45-minute steps, by the names the recorder writes.
const char* states[] = {"Stove Off", "Resistance Ignition", "Flame Stabilization", "Stove On",
    "Stove On (modulation)", "Stove Cleaning", "Stove On Cooling"};

// The data sets measured: a day of each model, a week of UNDA, and UNDA recorded in
// 10,001 short parts appended ten minutes apart, alternately at 1 s and 10 s (10,000
// gaps between stretches of their own interval).
struct Dataset {
    const char* name;
    int model;
    int lines;
    QString path; // the recording
    QString text; // its numeric columns, blank-separated, for kst2
    int partLines = 0; // lines per appended part; 0: one part
};
constexpr int gapParts = 10001, gapPartLines = 20;
QList<Dataset> datasets = {{"SOLIS day", 1, dayLines, {}, {}}, {"UNDA day", 2, dayLines, {}, {}},
    {"UNDA week", 2, weekLines, {}, {}}, {"UNDA gaps", 2, gapParts* gapPartLines, {}, {}, gapPartLines}};

// Writes the recording, and beside it the numeric columns (seconds from the start
// first) as kst2 reads them: its ASCII reader wants blank-separated numbers.
void writeRecording(const QString& folder, Dataset& set)
{
    const int model = set.model;
    const QString base = folder + "/" + QString(set.name).replace(' ', '-').toLower();
    const QString path = base + ".csv";
    set.path = path;
    set.text = base + ".txt";
    QFile f(path), t(set.text);
    if (!f.open(QIODevice::WriteOnly) || !t.open(QIODevice::WriteOnly))
        std::abort();
    QByteArray out, numbers;
    const QByteArray header =
        model == 1
            ? QByteArray(
                "MODEL=SOLIS\nDate;Smoke Temperature;Air Temperature;Power;Environment Fan Speed;"
                "Smoke Extractor Speed;Cochlea ON time;Potenziometer;Stove Automa Status;Fuel "
                "Correction;Encoder Set;Encoder Current;Instantaneous pressure;Average pressure;Alarms\n")
            : QByteArray(
                "MODEL=UNDA\nDate;Smoke Temperature;Air Temperature;Power;Environment Fan Speed;"
                "Smoke Extractor Speed;Cochlea ON time;Water probe;Stove Automa Status;Depressimetro;"
                "Pellet thermostat;Fluxstate;External thermostat;Heat thermostat;Encoder Set;Encoder "
                "Current;ktr 500;Heating pump;Sanitary pump;Instantaneous pressure;Average pressure\n");
    out += header;
    Noise noise;
    const QDateTime start(QDate(2026, 12, 14), QTime(6, 30, 0));
    const auto flush = [&] {
        f.write(out);
        t.write(numbers);
        out.clear();
        numbers.clear();
    };
    QDateTime day;
    QByteArray dayText;
    QDateTime at = start;
    for (int i = 0; i < set.lines; ++i) {
        if (out.size() > (4 << 20))
            flush();
        if (i > 0) {
            // Appended parts: a new header ten minutes on; each part at its own interval.
            const int part = set.partLines > 0 ? i / set.partLines : 0;
            if (set.partLines > 0 && i % set.partLines == 0) {
                out += header;
                at = at.addSecs(600);
            } else {
                at = at.addSecs(part % 2 ? 10 : 1);
            }
        }
        const double hour = i / 3600.0;
        const int smoke = int(140 + 90 * std::sin(hour / 3) + noise.next(7));
        const int air = int(19 + 3 * std::sin(hour / 5) + noise.next(2));
        const int power = 1 + (i / 5400) % 5;
        const int fan = 40 + power * 10 + noise.next(3);
        const int extractor = 1100 + power * 150 + noise.next(40);
        const QByteArray cochlea = QByteArray::number(1.5 + power * 0.4 + noise.next(3) / 10.0, 'f', 1);
        const char* state = states[(i / 2700) % 7];
        const int encoder = 1200 + power * 100;
        const int current = encoder - 20 + noise.next(40);
        const int pressure = 30 + noise.next(20);
        if (at.date() != day.date()) {
            day = at;
            dayText = at.toString("dd/MM/yyyy@").toLatin1();
        }
        char clock[16];
        std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", at.time().hour(), at.time().minute(),
            at.time().second());
        QByteArray line = dayText + clock;
        line += ';' + QByteArray::number(smoke) + ';' + QByteArray::number(air) + ';'
                + QByteArray::number(power) + ';' + QByteArray::number(fan) + ';'
                + QByteArray::number(extractor) + ';' + cochlea + ';';
        if (model == 1) {
            line += QByteArray::number(60 + noise.next(2)) + ';' + state + ';'
                    + QByteArray::number(noise.next(200) - 100) + ';' + QByteArray::number(encoder) + ';'
                    + QByteArray::number(current) + ';' + QByteArray::number(pressure) + ';'
                    + QByteArray::number(35) + ';' + ((i / 600) % 40 == 7 ? "Smoke sensor alarm" : "")
                    + ";\n";
        } else {
            const auto bit = [&](int period) { return QByteArray((i / period) % 2 ? "1" : "0"); };
            line += QByteArray::number(55 + int(10 * std::sin(hour / 2))) + ';' + state + ';' + bit(900) + ';'
                    + bit(3600) + ';' + bit(120) + ';' + bit(7200) + ';' + bit(1800) + ';'
                    + QByteArray::number(encoder) + ';' + QByteArray::number(current) + ';'
                    + QByteArray::number(500 + noise.next(30)) + ';' + bit(600) + ';' + bit(2400) + ';'
                    + QByteArray::number(pressure) + ';' + QByteArray::number(35) + ";\n";
        }
        out += line;
        // The numeric columns again, without the state and alarm texts.
        QList<QByteArray> fields = line.trimmed().split(';');
        QByteArray row = QByteArray::number(i);
        for (int k = 1; k < fields.size(); ++k) {
            if (fields[k].isEmpty() || k == 8 || (model == 1 && k == 14))
                continue;
            row += ' ' + fields[k];
        }
        numbers += row + '\n';
    }
    flush();
}

struct Figures {
    double openMs = 0, openCpuMs = 0;
    double findingsMs = -1, findingsCpuMs = 0, peakWithoutFindingsMb = 0;
    double defaultRepaintMs = 0, zoomedOutRepaintMs = 0, zoomStepMs = 0;
    double defaultCpuMs = 0, zoomedOutCpuMs = 0, zoomStepCpuMs = 0;
    double gnuplotMs = -1, kstMs = -1, kstStartMs = 0, kstPeakMb = 0;
    double peakMb = 0;
    // The steps of the fastest opening, in ms, the first paint after them and the
    // findings shown after that (worked out meanwhile on a thread of their own).
    GraphPage::OpenStages stages;
    double paintMs = 0, findingsShownMs = 0;
};

QTemporaryDir* folder;
QMap<int, Figures> figures; // by data set

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double peakRssMb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

// Starts a fresh peak-memory measurement (the kernel resets the high-water mark).
void resetPeakRss()
{
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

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

// Runs a program and returns its wall time in ms (and its peak memory through GNU
// time when present), or -1 when it failed.
double runTimed(const QString& program, const QStringList& args, double* peakMb = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    const QString time = QStandardPaths::findExecutable("time", {"/usr/bin"});
    QElapsedTimer t;
    t.start();
    if (peakMb && !time.isEmpty())
        p.start(time, QStringList{"-f", "peak_kb=%M", program} + args);
    else
        p.start(program, args);
    if (!p.waitForFinished(300000) || p.exitCode() != 0)
        return -1;
    const double ms = t.nsecsElapsed() / 1e6;
    if (peakMb) {
        const QByteArray err = p.readAllStandardError();
        const qsizetype at = err.lastIndexOf("peak_kb=");
        *peakMb = at < 0 ? 0 : err.mid(at + 8).trimmed().toDouble() / 1024;
    }
    return ms;
}

// kst2 plotting every numeric column to a PNG; its start-up (the same with a file of
// three lines) is subtracted.
void kstBench(benchmark::State& state, int set)
{
    const QString kst = QStandardPaths::findExecutable("kst2");
    if (kst.isEmpty()) {
        state.SkipWithError("kst2 is not installed (scripts/bench-deps.sh)");
        return;
    }
    QFile text(datasets[set].text);
    if (!text.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray firstLine = text.readLine();
    const int columns = int(firstLine.trimmed().split(' ').size());
    QFile tiny(datasets[set].text + ".tiny.txt");
    if (!tiny.open(QIODevice::WriteOnly))
        std::abort();
    tiny.write(firstLine + firstLine + firstLine);
    tiny.close();
    const auto args = [&](const QString& file) {
        QStringList a{file, "-x", "1"};
        for (int c = 2; c <= columns; ++c)
            a << "-y" << QString::number(c);
        return a << "--png" << file + ".png";
    };
    double best = 1e300, start = 1e300, peak = 0;
    for (auto _ : state) {
        const double startMs = runTimed(kst, args(tiny.fileName()));
        const double ms = runTimed(kst, args(datasets[set].text), &peak);
        if (ms < 0 || startMs < 0) {
            state.SkipWithError("kst2 failed");
            return;
        }
        start = std::min(start, startMs);
        best = std::min(best, ms);
        state.SetIterationTime(ms / 1000);
    }
    figures[set].kstMs = best - start;
    figures[set].kstStartMs = start;
    figures[set].kstPeakMb = peak;
}

void gnuplotBench(benchmark::State& state, int set)
{
    const int model = datasets[set].model;
    const QString file = datasets[set].path;
    const QString gnuplot = QStandardPaths::findExecutable("gnuplot");
    if (gnuplot.isEmpty()) {
        state.SkipWithError("gnuplot is not installed");
        return;
    }
    // The numeric columns the graph window draws as lines.
    const QList<int> columns = model == 1 ? QList<int>{2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14}
                                          : QList<int>{2, 3, 4, 5, 6, 7, 8, 16, 17, 20, 21};
    QStringList plots;
    for (int c : columns)
        plots << QString("'%1' using 1:%2 with lines notitle").arg(file).arg(c);
    const QString script = QString(
        "set terminal pngcairo size 920,560; set output '%1'; set datafile separator ';'; "
        "set xdata time; set timefmt '%d/%m/%Y@%H:%M:%S'; set format x '%H:%M'; "
        "plot %2")
                               .arg(file + ".png", plots.join(", "));
    double best = 1e300;
    for (auto _ : state) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(gnuplot, {"-e", script});
        p.waitForFinished(120000);
        const double ms = t.nsecsElapsed() / 1e6;
        if (p.exitCode() != 0)
            state.SkipWithError(p.readAllStandardError().constData());
        best = std::min(best, ms);
        state.SetIterationTime(ms / 1000);
    }
    figures[set].gnuplotMs = best;
}

// Pictures of the recordings at the default zoom, fully zoomed out and between, to
// look at; the week also zoomed in on one hour.
int saveShots(const QString& into)
{
    for (const Dataset& set : datasets) {
        vestrel::testing::FakeShell shell;
        GraphPage page(shell);
        page.setPrompts(&silent);
        GraphicsDisplayer* w = page.openRecording(set.path);
        QApplication::processEvents();
        const QString name = into + "/" + QString(set.name).replace(' ', '-').toLower();
        GraphView* view = w->view();
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum() / 2);
        QApplication::processEvents();
        w->grab().save(name + "-default.png");
        // The view exported as the Export menu does.
        w->exportView(name + "-export.svg");
        w->exportView(name + "-export.pdf");
        {
            // The drawing as its readers see it, to look at.
            QSvgRenderer drawing(name + "-export.svg");
            QImage back(w->view()->viewport()->size(), QImage::Format_RGB32);
            back.fill(Qt::gray);
            QPainter painter(&back);
            drawing.render(&painter);
            painter.end();
            back.save(name + "-export-svg.png");
        }
        // The cursor legend: one pin, then two.
        const QRectF seen = view->mapToScene(view->viewport()->rect()).boundingRect();
        w->pin(seen.left() + seen.width() * 0.3);
        w->setHover(seen.left() + seen.width() * 0.6);
        QApplication::processEvents();
        w->grab().save(name + "-cursor.png");
        w->pin(seen.left() + seen.width() * 0.7);
        QApplication::processEvents();
        w->grab().save(name + "-cursor-two-pins.png");
        w->clearPins();
        w->clearHover();
        view->scale(view->viewport()->width() / w->scene()->sceneRect().width(), 1);
        QApplication::processEvents();
        w->grab().save(name + "-zoomed-out.png");
        view->resetTransform();
        view->scale(set.lines > dayLines ? 0.005 : 0.05, 1);
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum() / 3);
        QApplication::processEvents();
        w->grab().save(name + "-zoom-between.png");
        page.closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return 0;
}

// Two evenings of an UNDA stove at 5 s, before and after a repair: the ignition
// takes 12 minutes before and 7 after; the second file is recorded at 10 s.
QByteArray eveningRecording(const QDateTime& start, int ignitionMinutes, int step)
{
    QByteArray out = "MODEL=UNDA\n";
    Noise noise;
    for (int s = 0; s <= 3600; s += step) {
        const int minute = s / 60;
        const char* state = minute < 5                     ? "Stove Off"
                            : minute < 5 + ignitionMinutes ? "Resistance Ignition"
                            : minute < 8 + ignitionMinutes ? "Flame Stabilization"
                            : minute < 50                  ? "Stove On"
                                                           : "Stove On Cooling";
        const double lit = std::max(0.0, s / 60.0 - 5 - ignitionMinutes);
        const int smoke = int(25 + (minute < 5 ? 0 : std::min(200.0, 8.0 * (s / 60.0 - 5)))
                              + (minute >= 50 ? -3.0 * (s / 60.0 - 50) : 0) + noise.next(4));
        const int water = int(35 + std::min(30.0, lit * 1.2));
        out += start.addSecs(s).toString("dd/MM/yyyy@hh:mm:ss").toLatin1() + ';' + QByteArray::number(smoke)
               + ";21;" + QByteArray::number(minute < 5 + ignitionMinutes ? 0 : 3) + ";40;1100;2.5;"
               + QByteArray::number(water) + ';' + state + ";0;1;0;1;0;1500;1400;2.0;1;0;10;12;\n";
    }
    return out;
}

// Pictures of the findings to look at, on the display in use (under Xvfb: also the
// whole screen through `import`): the summary, the events list with an event chosen,
// the state band of a whole day, and a recording laid over another.
int saveFindingsShots(const QString& into)
{
    const auto screen = [&](const QString& name) {
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QThread::msleep(50);
        }
        if (QGuiApplication::platformName() == "xcb")
            QProcess::execute("import", {"-window", "root", into + "/" + name + "-screen.png"});
    };
    vestrel::testing::FakeShell shell;
    GraphPage page(shell);
    page.setPrompts(&silent);
    GraphicsDisplayer* w = page.openRecording(datasets[1].path);
    w->waitForFindings();
    w->move(0, 0);
    screen("findings-summary");
    w->grab().save(into + "/findings-summary.png");

    // The events, one chosen: the view moves there and the cursor is pinned on it.
    FindingsPanel* panel = w->findingsPanel();
    panel->form().tabs->setCurrentIndex(1);
    QTreeView* events = panel->form().events;
    events->setCurrentIndex(events->model()->index(6, 0));
    events->setFocus();
    screen("findings-event-chosen");
    w->grab().save(into + "/findings-event-chosen.png");

    // The whole day: the state band under the graphs, its legend below.
    w->clearPins();
    GraphView* view = w->view();
    view->scale(view->viewport()->width() / w->scene()->sceneRect().width(), 1);
    screen("findings-state-band");
    w->grab().save(into + "/findings-state-band.png");
    page.closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Before and after, aligned at the first ignitions; the cursor reads both.
    const QString before = folder->path() + "/evening-before.csv",
                  after = folder->path() + "/evening-after.csv";
    for (const auto& [path, bytes] :
        {std::make_pair(before,
             eveningRecording(QDateTime(QDate(2026, 12, 14), QTime(17, 0), Qt::UTC), 12, 5)),
            std::make_pair(after,
                eveningRecording(QDateTime(QDate(2026, 12, 21), QTime(18, 30), Qt::UTC), 7, 10))}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write(bytes);
    }
    GraphicsDisplayer* c = page.openRecording(before);
    c->waitForFindings();
    c->move(0, 0);
    c->compareWith(after, vestrel::graphs::AlignAt::FirstIgnitions);
    for (BrokenLine* line : c->series())
        if (line->name() != vestrel::text(122) && line->name() != vestrel::text(137))
            c->updateLists(line->listItem()); // smoke and water only
    c->view()->scale(0.25, 1);
    const double x = c->xOfTime(QDateTime(QDate(2026, 12, 14), QTime(17, 14), Qt::UTC));
    c->view()->centerOn(x, c->scene()->sceneRect().center().y());
    c->setHover(x);
    screen("findings-overlay");
    c->grab().save(into + "/findings-overlay.png");
    page.closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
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
