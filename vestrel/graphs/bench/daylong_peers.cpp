// Clocks and memory readings of the day-long benchmark, and its peers: kst2 and gnuplot
// plotting the same numeric columns of the same data to a PNG.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QElapsedTimer>
#include <algorithm>
#include <ctime>

#include "daylong.h"

namespace daylong {

// CPU time of all the process's threads added up, so a difference of two readings can exceed the
// wall time between them. Child processes are not counted.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Reads the kernel's high-water mark of resident memory, given in kB: "VmHWM: 204800 kB" becomes
// 200. Returns 0 when the file or the line is not there.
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

void resetPeakRss()
{
    // Writing 5 lowers the mark to the memory resident now, not to zero. If the file cannot be
    // opened, the old peak quietly stays.
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double runTimed(const QString& program, const QStringList& args, double* peakMb)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets a Qt program such as kst2 run without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    const QString time = QStandardPaths::findExecutable("time", {"/usr/bin"});
    QElapsedTimer t;
    t.start();
    if (peakMb && !time.isEmpty())
        p.start(time, QStringList{"-f", "peak_kb=%M", program} + args);
    else
        p.start(program, args);
    // A program that does not start or runs past five minutes also ends here, leaving *peakMb
    // untouched. GNU time passes on the exit code of the program it ran, so the check holds with
    // and without it.
    if (!p.waitForFinished(300000) || p.exitCode() != 0)
        return -1;
    const double ms = t.nsecsElapsed() / 1e6;
    if (peakMb) {
        // The program may write to the error stream too, and GNU time adds its line last, hence
        // the search from the end. Without that line the peak is 0.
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
    // The first row tells how many columns to plot. Repeated three times it makes the tiny file,
    // so the start-up run takes the same arguments as the full one.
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
        // Leaving here keeps kstMs at its default of -1, which marks it as not measured.
        if (ms < 0 || startMs < 0) {
            state.SkipWithError("kst2 failed");
            return;
        }
        start = std::min(start, startMs);
        best = std::min(best, ms);
        // The benchmark's own time includes the start-up; only the stored figure has it taken off.
        state.SetIterationTime(ms / 1000);
    }
    // The two minima may come from different iterations: a best of 900 ms and a start of 300 ms
    // store 600. The peak is that of the last run.
    figures[set].kstMs = best - start;
    figures[set].kstStartMs = start;
    figures[set].kstPeakMb = peak;
}

void gnuplotBench(benchmark::State& state, int set)
{
    const int model = datasets[set].model;
    // gnuplot reads the recording itself, with its dates, not the blank-separated file kst2 gets.
    const QString file = datasets[set].path;
    const QString gnuplot = QStandardPaths::findExecutable("gnuplot");
    if (gnuplot.isEmpty()) {
        state.SkipWithError("gnuplot is not installed");
        return;
    }
    // The numeric columns the graph window draws as lines.
    const QList<int> columns = model == 1 ? QList<int>{2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14}
                                          : QList<int>{2, 3, 4, 5, 6, 7, 8, 16, 17, 20, 21};
    // gnuplot counts columns from 1, so column 9 is the state text, which both lists leave out.
    // The UNDA list also skips the 0/1 switches and Encoder Set.
    QStringList plots;
    for (int c : columns)
        plots << QString("'%1' using 1:%2 with lines notitle").arg(file).arg(c);
    // The time format matches dates such as 14/12/2026@06:30:00. arg() replaces only numbered
    // markers, so %d or %H reach gnuplot unchanged.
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
    // Start-up is included here, unlike in kstMs.
    figures[set].gnuplotMs = best;
}

} // namespace daylong
