// The recordings the day-long benchmark measures, written as the recorder writes them.
#include <QFile>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "daylong.h"

namespace daylong {

// figures gains an entry when a benchmark first stores a result under a data set's index. folder
// is a plain pointer and stays null until it is pointed at a directory.
SilentPrompts silent;
QTemporaryDir* folder;
QMap<int, Figures> figures;

namespace {

// A stove's day in 45-minute steps, by the names the recorder writes.
const char* states[] = {"Stove Off", "Resistance Ignition", "Flame Stabilization", "Stove On",
    "Stove On (modulation)", "Stove Cleaning", "Stove On Cooling"};


} // namespace

// 10,001 parts of 20 lines give 200,020 lines with 10,000 joins between them.
constexpr int gapParts = 10001, gapPartLines = 20;
// Both paths are empty until writeRecording() fills them, so it must run on a set before anything
// opens its files. Benchmarks and figures know a set by its position here, and saveFindingsShots()
// opens index 1, so reordering the list changes what they work on.
QList<Dataset> datasets = {{"SOLIS day", 1, dayLines, {}, {}}, {"UNDA day", 2, dayLines, {}, {}},
    {"UNDA week", 2, weekLines, {}, {}}, {"UNDA gaps", 2, gapParts* gapPartLines, {}, {}, gapPartLines}};

// Builds each line once and derives the numeric row from it, so both files hold the same values. A
// file that cannot be opened aborts the program, as there would be nothing to measure.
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
    // Seeded afresh on each call, so a set's data does not depend on which sets were written
    // before it. An added or removed draw shifts all the values drawn after it.
    Noise noise;
    const QDateTime start(QDate(2026, 12, 14), QTime(6, 30, 0));
    // The two buffers are written and emptied together. The loop does this once the recording's
    // buffer passes 4 MiB, which keeps a week of lines out of memory.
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
        // Curves and states follow the line number, not the clock, so the ten-minute gaps do not
        // make them jump.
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
        // The date text is formatted only when the day changes, as doing it on each line would be
        // slow. day starts out null, so the first line always fills dayText.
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
            // Field 8 is the state in both models, but field 14 is the alarm only in SOLIS; in
            // UNDA it is Encoder Set and stays. The empty field comes from the closing semicolon.
            // Dropping the alarm even when it is set gives every row the same number of columns:
            // 13 for SOLIS, 20 for UNDA.
            if (fields[k].isEmpty() || k == 8 || (model == 1 && k == 14))
                continue;
            row += ' ' + fields[k];
        }
        numbers += row + '\n';
    }
    // Writes what is left below the 4 MiB mark; without it the end of both files would be missing.
    flush();
}

QByteArray eveningRecording(const QDateTime& start, int ignitionMinutes, int step)
{
    QByteArray out = "MODEL=UNDA\n";
    Noise noise;
    // The end is included, so an hour gives 721 lines at 5 s and 361 at 10 s.
    for (int s = 0; s <= 3600; s += step) {
        const int minute = s / 60;
        // The first test that holds wins. With 12 minutes of ignition: off until minute 5,
        // ignition until 17, stabilization until 20, on until 50, then cooling.
        const char* state = minute < 5                     ? "Stove Off"
                            : minute < 5 + ignitionMinutes ? "Resistance Ignition"
                            : minute < 8 + ignitionMinutes ? "Flame Stabilization"
                            : minute < 50                  ? "Stove On"
                                                           : "Stove On Cooling";
        // Minutes since the ignition ended, held at 0 before that. Water climbs 1.2 degrees for
        // each of them, from 35 to at most 65 after 25 minutes.
        const double lit = std::max(0.0, s / 60.0 - 5 - ignitionMinutes);
        // Smoke depends on the time alone, not on ignitionMinutes: it gains 8 a minute from minute
        // 5, levels off at 225 from minute 30 and loses 3 a minute after minute 50, plus 0 to 3 of
        // noise.
        const int smoke = int(25 + (minute < 5 ? 0 : std::min(200.0, 8.0 * (s / 60.0 - 5)))
                              + (minute >= 50 ? -3.0 * (s / 60.0 - 50) : 0) + noise.next(4));
        const int water = int(35 + std::min(30.0, lit * 1.2));
        out += start.addSecs(s).toString("dd/MM/yyyy@hh:mm:ss").toLatin1() + ';' + QByteArray::number(smoke)
               + ";21;" + QByteArray::number(minute < 5 + ignitionMinutes ? 0 : 3) + ";40;1100;2.5;"
               + QByteArray::number(water) + ';' + state + ";0;1;0;1;0;1500;1400;2.0;1;0;10;12;\n";
    }
    return out;
}

} // namespace daylong
