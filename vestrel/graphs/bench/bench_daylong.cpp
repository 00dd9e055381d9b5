// A technician's day-long recording at a one-second interval, for SOLIS (14 series)
// and UNDA (20 series): time to open the file and paint the window for the first time,
// repaint time at the default zoom and fully zoomed out, peak memory, and gnuplot
// plotting the same numeric columns from the same file to a PNG.
//
// Goals: open to first paint <= 2 s, repaint <= 20 ms, peak memory <= 250 MB. The
// repaint after a wheel step when zoomed out is printed too: it works out the
// envelope for the new scale.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsScene>
#include <QMap>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common/testsupport/fakeshell.h"
#include "graphs/graphicsdisplayer.h"
#include "graphs/graphpage.h"
#include "graphs/graphview.h"

namespace {

constexpr int dayLines = 86400;

// Small deterministic generator, so every run draws the same day.
struct Noise {
    quint32 state = 12345;
    int next(int range)
    {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % quint32(range));
    }
};

const char* states[] = {"Stove Off", "Check Up", "Ignition", "Stabilization", "Stove On",
                        "Cleaning burner", "Extinguishing"};

QString writeDay(const QString& folder, int model)
{
    const QString path = folder + (model == 1 ? "/solis-day.csv" : "/unda-day.csv");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        std::abort();
    QByteArray out;
    out.reserve(16 << 20);
    if (model == 1)
        out += "MODEL=SOLIS\nDate;Smoke Temperature;Air Temperature;Power;Environment Fan Speed;"
               "Smoke Extractor Speed;Cochlea ON time;Potenziometer;Stove Automa Status;Fuel "
               "Correction;Encoder Set;Encoder Current;Instantaneous pressure;Average pressure;Alarms\n";
    else
        out += "MODEL=UNDA\nDate;Smoke Temperature;Air Temperature;Power;Environment Fan Speed;"
               "Smoke Extractor Speed;Cochlea ON time;Water probe;Stove Automa Status;Depressimetro;"
               "Pellet thermostat;Fluxstate;External thermostat;Heat thermostat;Encoder Set;Encoder "
               "Current;ktr 500;Heating pump;Sanitary pump;Instantaneous pressure;Average pressure\n";
    Noise noise;
    const QDateTime start(QDate(2026, 12, 14), QTime(6, 30, 0));
    for (int i = 0; i < dayLines; ++i) {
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
        QByteArray line = start.addSecs(i).toString("dd/MM/yyyy@hh:mm:ss").toLatin1();
        line += ';' + QByteArray::number(smoke) + ';' + QByteArray::number(air) + ';'
                + QByteArray::number(power) + ';' + QByteArray::number(fan) + ';'
                + QByteArray::number(extractor) + ';' + cochlea + ';';
        if (model == 1) {
            line += QByteArray::number(60 + noise.next(2)) + ';' + state + ';'
                    + QByteArray::number(noise.next(200) - 100) + ';' + QByteArray::number(encoder)
                    + ';' + QByteArray::number(current) + ';' + QByteArray::number(pressure) + ';'
                    + QByteArray::number(35) + ';' + ((i / 600) % 40 == 7 ? "A03 Smoke probe" : "")
                    + ";\n";
        } else {
            const auto bit = [&](int period) { return QByteArray((i / period) % 2 ? "1" : "0"); };
            line += QByteArray::number(55 + int(10 * std::sin(hour / 2))) + ';' + state + ';'
                    + bit(900) + ';' + bit(3600) + ';' + bit(120) + ';' + bit(7200) + ';'
                    + bit(1800) + ';' + QByteArray::number(encoder) + ';'
                    + QByteArray::number(current) + ';' + QByteArray::number(500 + noise.next(30))
                    + ';' + bit(600) + ';' + bit(2400) + ';' + QByteArray::number(pressure) + ';'
                    + QByteArray::number(35) + ";\n";
        }
        out += line;
    }
    f.write(out);
    return path;
}

struct Figures {
    double openMs = 0, defaultRepaintMs = 0, zoomedOutRepaintMs = 0, zoomStepMs = 0;
    double gnuplotMs = 0;
    double peakMb = 0;
};

QTemporaryDir* folder;
QMap<int, QString> files;
QMap<int, Figures> figures;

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
void repaintBench(benchmark::State& state, int model, View mode)
{
    vestrel::testing::FakeShell shell;
    GraphPage page(shell);
    page.setReporter([](QMessageBox::Icon, const QString&, const QString&) {});
    GraphicsDisplayer* w = page.openRecording(files[model]);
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
    std::vector<double> times;
    for (int i = 0; i < 31; ++i) {
        QElapsedTimer t;
        t.start();
        round();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    const double ms = times[times.size() / 2];
    switch (mode) {
    case View::DefaultZoom: figures[model].defaultRepaintMs = ms; break;
    case View::ZoomedOut: figures[model].zoomedOutRepaintMs = ms; break;
    case View::ZoomStep: figures[model].zoomStepMs = ms; break;
    }
    page.closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Peak memory of a fresh process that opens the file and paints it once: in this
// process, memory the allocator kept from earlier rounds would count as well.
double peakOfFreshOpenMb(const QString& path)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {"--open-once", path});
    p.waitForFinished(120000);
    return p.readAllStandardOutput().trimmed().toDouble();
}

int openOnce(const QString& path)
{
    vestrel::testing::FakeShell shell;
    GraphPage page(shell);
    page.setReporter([](QMessageBox::Icon, const QString&, const QString&) {});
    resetPeakRss();
    GraphicsDisplayer* w = page.openRecording(path);
    QApplication::processEvents();
    w->view()->viewport()->repaint();
    std::printf("%.1f\n", peakRssMb());
    return 0;
}

void openBench(benchmark::State& state, int model)
{
    double best = 1e300;
    for (auto _ : state) {
        vestrel::testing::FakeShell shell;
        GraphPage page(shell);
        page.setReporter([](QMessageBox::Icon, const QString&, const QString&) {});
        QElapsedTimer t;
        t.start();
        GraphicsDisplayer* w = page.openRecording(files[model]);
        QApplication::processEvents(); // the window is exposed and painted
        w->view()->viewport()->repaint();
        const double ms = t.nsecsElapsed() / 1e6;
        best = std::min(best, ms);
        state.SetIterationTime(ms / 1000);
        page.closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    figures[model].openMs = best;
    figures[model].peakMb = peakOfFreshOpenMb(files[model]);
    state.counters["peak_MB"] = figures[model].peakMb;
}

void gnuplotBench(benchmark::State& state, int model)
{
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
        plots << QString("'%1' using 1:%2 with lines notitle").arg(files[model]).arg(c);
    const QString script =
        QString("set terminal pngcairo size 920,560; set output '%1'; set datafile separator ';'; "
                "set xdata time; set timefmt '%d/%m/%Y@%H:%M:%S'; set format x '%H:%M'; "
                "plot %2")
            .arg(files[model] + ".png", plots.join(", "));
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
    figures[model].gnuplotMs = best;
}

// Pictures of both recordings at the default zoom and fully zoomed out, to look at.
int saveShots(const QString& into)
{
    for (int model : {1, 2}) {
        vestrel::testing::FakeShell shell;
        GraphPage page(shell);
        page.setReporter([](QMessageBox::Icon, const QString&, const QString&) {});
        GraphicsDisplayer* w = page.openRecording(files[model]);
        QApplication::processEvents();
        const QString name = into + (model == 1 ? "/solis" : "/unda");
        GraphView* view = w->view();
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum() / 2);
        QApplication::processEvents();
        w->grab().save(name + "-default.png");
        view->scale(view->viewport()->width() / w->scene()->sceneRect().width(), 1);
        QApplication::processEvents();
        w->grab().save(name + "-zoomed-out.png");
        view->resetTransform();
        view->scale(0.05, 1);
        QApplication::processEvents();
        w->grab().save(name + "-zoom-0.05.png");
        page.closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // --shots DIR: save pictures instead of measuring. --open-once FILE: open the
    // file, paint it and print the peak memory in MB (used by the open benchmark).
    QString shots, openOnly;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--shots")
            shots = QString::fromLocal8Bit(argv[i + 1]);
        if (QByteArray(argv[i]) == "--open-once")
            openOnly = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!openOnly.isEmpty())
        return openOnce(openOnly);
    benchmark::Initialize(&argc, argv);
    folder = new QTemporaryDir;
    files[1] = writeDay(folder->path(), 1);
    files[2] = writeDay(folder->path(), 2);
    if (!shots.isEmpty())
        return saveShots(shots);
    for (int model : {1, 2}) {
        const std::string m = model == 1 ? "SOLIS" : "UNDA";
        benchmark::RegisterBenchmark(("open_to_first_paint/" + m).c_str(), openBench, model)
            ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("repaint_default_zoom/" + m).c_str(), repaintBench, model,
                                     View::DefaultZoom)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("repaint_zoomed_out/" + m).c_str(), repaintBench, model,
                                     View::ZoomedOut)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("wheel_step_zoomed_out/" + m).c_str(), repaintBench, model,
                                     View::ZoomStep)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("gnuplot_png/" + m).c_str(), gnuplotBench, model)
            ->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nDay-long recording, %d lines at 1 s (goals: open <= 2000 ms, repaint <= 20 ms, "
                "peak <= 250 MB)\n",
                dayLines);
    std::printf("%-6s %14s %12s %14s %12s %9s %11s %13s\n", "model", "open+paint ms",
                "repaint ms", "zoomed-out ms", "wheel-out ms", "peak MB", "gnuplot ms",
                "gnuplot/ours");
    for (int model : {1, 2}) {
        const Figures& f = figures[model];
        std::printf("%-6s %14.0f %12.2f %14.2f %12.2f %9.0f %11.0f %13.2f\n",
                    model == 1 ? "SOLIS" : "UNDA", f.openMs, f.defaultRepaintMs,
                    f.zoomedOutRepaintMs, f.zoomStepMs, f.peakMb, f.gnuplotMs,
                    f.openMs > 0 ? f.gnuplotMs / f.openMs : 0);
    }
    delete folder;
    return 0;
}
