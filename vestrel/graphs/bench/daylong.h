// What the day-long benchmark's parts share: the data sets and how they are written,
// the figures measured, and the clocks and memory readings used to measure them.
#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "common/prompts.h"
#include "graphs/graphpage.h"

namespace benchmark {
class State;
}

namespace daylong {

// No dialog in a measurement: messages are dropped, file questions go unanswered.
struct SilentPrompts : vestrel::Prompts {
    void report(QWidget*, Kind, const QString&, const QString&) override {}
    bool confirm(QWidget*, const QString&) override { return false; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
};
extern SilentPrompts silent;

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
extern QList<Dataset> datasets;

// Writes the recording, and beside it the numeric columns (seconds from the start
// first) as kst2 reads them: its ASCII reader wants blank-separated numbers.
void writeRecording(const QString& folder, Dataset& set);

// Two evenings of an UNDA stove at 5 s, before and after a repair: the ignition
// takes 12 minutes before and 7 after; the second file is recorded at 10 s.
QByteArray eveningRecording(const QDateTime& start, int ignitionMinutes, int step);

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

extern QTemporaryDir* folder;
extern QMap<int, Figures> figures; // by data set

double cpuMs();
double peakRssMb();
// Starts a fresh peak-memory measurement (the kernel resets the high-water mark).
void resetPeakRss();
// Runs a program and returns its wall time in ms (and its peak memory through GNU
// time when present), or -1 when it failed.
double runTimed(const QString& program, const QStringList& args, double* peakMb = nullptr);

// kst2 and gnuplot plotting the same numeric columns to a PNG.
void kstBench(benchmark::State& state, int set);
void gnuplotBench(benchmark::State& state, int set);

// Pictures to look at instead of measuring.
int saveShots(const QString& into);
int saveFindingsShots(const QString& into);

} // namespace daylong
