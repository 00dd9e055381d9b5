// What a recording says the stove did, worked out from the recording alone: per part
// its times, the time spent in each stove state, the ignitions and how they ended,
// the alarms, the figures of every numeric column (over the part and while the stove
// was on), the gaps; and the list of events a technician walks through (state
// changes, ignitions, alarms, gaps, stretches above a user's limit).
//
// Times are those at which the graph places the lines (see Timeline): a line lasts
// until the next line of its stretch; the last line of a stretch, followed by a gap
// or by nothing, lasts no time. So the state times of a part add up to its length
// without its gaps.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include "graphs/series.h"
#include "graphs/stovestates.h"

namespace vestrel::graphs {

// Smallest, largest and mean of the recorded values (lines with nothing recorded do
// not count).
struct ValueFigures {
    qsizetype count = 0;
    double minimum = 0;
    double maximum = 0;
    double sum = 0;
    double mean() const { return count > 0 ? sum / double(count) : 0; }
    void add(double v);
};

// A horizontal limit on a numeric column (index among the columns): every stretch of
// lines above it is an event.
struct Limit {
    int column = -1;
    double value = 0;
};

struct PartFindings {
    qsizetype firstLine = 0, endLine = 0; // lines [firstLine, endLine)
    qint64 start = 0, end = 0; // times of the first and last line (seconds)
    qint64 length = 0; // seconds from the first line to the last, gaps included
    int gaps = 0; // pauses within the part
    qint64 gapSeconds = 0;
    std::map<int, qint64> stateSeconds; // by state (NoState, UnknownState included)
    qsizetype unknownLines = 0; // lines whose state cell names no known state
    // By column; columns that are not numeric stay empty.
    std::vector<ValueFigures> values, valuesRunning;
};

enum class IgnitionOutcome {
    Lit, // reached a "Stove On" state
    Alarm, // an alarm came first
    PowerOff, // the stove went off first
    Stopped, // another state came first (named in the detail)
    Unfinished, // the recording stopped or paused first
};

struct Ignition {
    qsizetype line = 0; // entry into the ignition
    qsizetype endLine = 0; // the line that ended it (the last one when unfinished)
    qint64 start = 0;
    qint64 seconds = 0; // until it ended (for Lit: until the stove was on)
    IgnitionOutcome outcome = IgnitionOutcome::Unfinished;
    int endState = NoState; // the state that ended it
    QString alarm; // the alarm that ended it, as recorded
};

struct AlarmFinding {
    qsizetype line = 0;
    qint64 start = 0;
    qint64 seconds = 0; // while the alarm column held it
    QString text; // as recorded
};

struct GapFinding {
    qsizetype before = 0; // the last line before the gap
    qint64 from = 0, to = 0; // times of the lines on either side
    bool backwards = false; // the clock went back here
    bool betweenParts = false;
};

enum class EventKind {
    PartStart,
    StateChange,
    Ignition,
    Alarm,
    Gap,
    TimeBack,
    AboveLimit,
};

struct Event {
    qsizetype line = 0;
    qint64 time = 0;
    EventKind kind = EventKind::StateChange;
    qint64 seconds = -1; // how long it lasted, -1 when that does not apply
    int state = NoState; // StateChange: the new state
    QString text; // StateChange to an unknown state, alarm: the recorded text
    int index = -1; // Ignition, AboveLimit: which of them (in ignitions, limits); PartStart: the part
};

struct Findings {
    int modelType = 0;
    QList<PartFindings> parts;
    QList<Ignition> ignitions;
    QList<AlarmFinding> alarms;
    QList<GapFinding> gaps;
    std::vector<Event> events; // in line order
    QStringList unknownStates; // texts that named no known state, each once (the first few)
    qsizetype unknownLines = 0;
    qsizetype lines = 0;
    int backwards = 0; // places where the stamps go back
};

// The columns findings look at: which one holds the state and which the alarm (-1:
// none), and which are numeric. Taken from the model's recording columns.
struct ColumnRoles {
    int state = -1;
    int alarm = -1;
    std::vector<bool> numeric;
};
ColumnRoles columnRoles(int modelType);

// Works the findings out line by line, so that a recording that grows is followed
// without going over it again: update() takes in the lines added since, redoing
// only the last few lines, whose stretches more lines may still change.
class FindingsBuilder {
public:
    FindingsBuilder(int modelType, StateReader states, QList<Limit> limits = {});
    ~FindingsBuilder();
    FindingsBuilder(const FindingsBuilder&) = delete;
    FindingsBuilder& operator=(const FindingsBuilder&) = delete;

    // The recording as it is now: its time line, the placement worked out for it and
    // its columns in recording order. A time line that was read again from the start
    // (or anything else that changes what was taken in) starts over.
    void update(const Timeline& timeline, const Timeline::Layout& layout,
        const QList<const Column*>& columns);
    const Findings& findings() const { return current_; }
    const QList<Limit>& limits() const { return limits_; }
    void setLimits(const QList<Limit>& limits); // the next update starts over

    // Lines kept back from the settled part, so more lines cannot change it.
    static constexpr qsizetype unsettledLines = 64;

    // Forgets what was taken in (the recording was read again from its start).
    void reset() { restart(); }

    struct State; // what has been taken in so far

private:
    void restart();

    int modelType_;
    StateReader states_;
    QList<Limit> limits_;
    ColumnRoles roles_;
    std::unique_ptr<State> settled_;
    Findings current_;
};

// All at once, for a recording read whole.
Findings findFindings(int modelType, const StateReader& states, const Timeline& timeline,
    const Timeline::Layout& layout, const QList<const Column*>& columns, const QList<Limit>& limits = {});

} // namespace vestrel::graphs
