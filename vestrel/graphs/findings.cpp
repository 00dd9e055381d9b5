#include "graphs/findings.h"

#include <algorithm>
#include <cmath>

#include "base/texts.h"
#include "graphs/seriestable.h"
#include "monitor/recordformat.h"

namespace vestrel::graphs {

// The count test lets the first value set both extremes; without it the initial 0 would stay as
// the minimum of 20 and 25.
void ValueFigures::add(double v)
{
    if (count == 0 || v < minimum)
        minimum = v;
    if (count == 0 || v > maximum)
        maximum = v;
    sum += v;
    ++count;
}

ColumnRoles columnRoles(int modelType)
{
    ColumnRoles roles;
    const QList<RecordColumn> columns = recordColumns(modelType);
    for (int k = 0; k < int(columns.size()); ++k) {
        // The titles are those of the language in use, like the names compared here.
        if (columns[k].title == text(129))
            roles.state = k;
        else if (columns[k].title == text(251))
            roles.alarm = k;
        // One entry per column, text ones included, so that an index into numeric is also the
        // column's index.
        roles.numeric.push_back(columns[k].kind == RecordColumnKind::Numeric);
    }
    return roles;
}

namespace {

// Where a text column's line i lies among its runs, moving forward line by line.
struct RunCursor {
    qsizetype run = 0;
    // The text index at line i (i never smaller than at the last call).
    qint32 at(const Column& c, qsizetype i)
    {
        const auto& starts = c.runStarts();
        if (starts.empty())
            return -1;
        if (run >= qsizetype(starts.size()) || starts[size_t(run)] > i)
            run = c.runAt(i);
        while (run + 1 < qsizetype(starts.size()) && starts[size_t(run + 1)] <= i)
            ++run;
        return c.runTexts()[size_t(run)];
    }
};

// A run that has begun but not ended. Its event is kept as an index, not a pointer, because the
// events vector reallocates as it grows and State is copied as a whole.
struct OpenRun {
    bool open = false;
    qsizetype line = 0;
    qint64 start = 0;
    size_t event = 0;
};

} // namespace

// Everything carried from one line to the next. It has to stay copyable, with nothing pointing
// into itself, because update() goes on with a copy and leaves the settled one as it was.
struct FindingsBuilder::State {
    Findings f;
    qsizetype next = 0; // the next line to take in
    // The line before it.
    qint64 previousTime = 0;
    int previousState = NoState;
    qsizetype previousStretch = -1;
    qsizetype previousStretchFirst = -1;
    // Time in one state not yet added to its part.
    bool pending = false;
    int pendingState = NoState;
    qint64 pendingSeconds = 0;
    int lastState = NoState; // last state named, for the state changes
    QString lastUnknown;
    RunCursor stateRuns, alarmRuns;
    std::vector<int> stateOfText; // by text index of the state column, -3 when not yet read
    OpenRun ignition;
    QString alarmAtIgnition;
    QString previousAlarm;
    OpenRun alarm;
    QString alarmText;
    std::vector<OpenRun> limitRuns;
    size_t partBoundary = 0; // next of the part starts to come
};

FindingsBuilder::FindingsBuilder(int modelType, StateReader states, QList<Limit> limits)
    : modelType_(modelType), states_(std::move(states)), limits_(std::move(limits)),
      roles_(columnRoles(modelType))
{
    // Creates settled_, which update() uses without a null test; limits_ must be filled by now
    // because the limit runs are sized from it.
    restart();
}

FindingsBuilder::~FindingsBuilder() = default;

void FindingsBuilder::restart()
{
    settled_ = std::make_unique<State>();
    settled_->f.modelType = modelType_;
    settled_->limitRuns.resize(size_t(limits_.size()));
    current_ = settled_->f;
}

void FindingsBuilder::setLimits(const QList<Limit>& limits)
{
    limits_ = limits;
    // Events of all kinds share one list in line order, so those of a new limit cannot simply be
    // appended: the lines have to be taken in again. limits_ is set first because restart() makes
    // one run per limit.
    restart();
}

namespace {

struct Context {
    const Timeline& timeline;
    const Timeline::Layout& layout;
    const QList<const Column*>& columns;
    const ColumnRoles& roles;
    const StateReader& states;
    const QList<Limit>& limits;

    const Column* column(int k) const { return k >= 0 && k < columns.size() ? columns[k] : nullptr; }
};

} // namespace

// The steps of taking in one line, and of closing what is still open at the end.
class FindingsSteps {
public:
    using State = FindingsBuilder::State;

    static void flush(State& s)
    {
        // A state seen only on a line that lasted no time still counts, with no time.
        if (s.pending && !s.f.parts.isEmpty())
            s.f.parts.back().stateSeconds[s.pendingState] += s.pendingSeconds;
        s.pending = false;
        s.pendingSeconds = 0;
    }

    // Gathers consecutive lines of one state and writes to the part's map when the state changes:
    // three lines of 10 s followed by another state become a single addition of 30.
    static void addTime(State& s, int state, qint64 seconds)
    {
        if (!s.pending || state != s.pendingState) {
            flush(s);
            s.pendingState = state;
            s.pending = true;
        }
        s.pendingSeconds += seconds;
    }

    static void closeIgnition(State& s, qsizetype line, qint64 time, IgnitionOutcome outcome, int state,
        const QString& alarm)
    {
        if (!s.ignition.open)
            return;
        Ignition& ig = s.f.ignitions.last();
        ig.endLine = line;
        ig.seconds = time - ig.start;
        ig.outcome = outcome;
        ig.endState = state;
        ig.alarm = alarm;
        s.f.events[s.ignition.event].seconds = ig.seconds;
        s.ignition.open = false;
    }

    static void closeAlarm(State& s, qint64 time)
    {
        if (!s.alarm.open)
            return;
        AlarmFinding& a = s.f.alarms.last();
        a.seconds = time - a.start;
        s.f.events[s.alarm.event].seconds = a.seconds;
        s.alarm.open = false;
        s.alarmText.clear();
    }

    static void closeLimit(State& s, size_t k, qint64 time)
    {
        OpenRun& run = s.limitRuns[k];
        if (!run.open)
            return;
        s.f.events[run.event].seconds = time - run.start;
        run.open = false;
    }

    static void closeAll(State& s, qsizetype line, qint64 time)
    {
        closeIgnition(s, line, time, IgnitionOutcome::Unfinished, NoState, QString());
        closeAlarm(s, time);
        for (size_t k = 0; k < s.limitRuns.size(); ++k)
            closeLimit(s, k, time);
    }

    static size_t addEvent(State& s, const Event& e)
    {
        s.f.events.push_back(e);
        return s.f.events.size() - 1;
    }

    static int stateAt(State& s, const Context& c, qsizetype i, QString* text)
    {
        const Column* column = c.column(c.roles.state);
        if (!column || i >= column->size())
            return NoState;
        if (column->kind() == NumericSeries) {
            *text = column->text(i);
            return c.states.read(*text);
        }
        const qint32 t = s.stateRuns.at(*column, i);
        if (t < 0)
            return NoState;
        // Each distinct text is read once and remembered by its index. A growing column can bring
        // new strings, so the table is widened to their present number, with -3 marking those not
        // read yet.
        if (s.stateOfText.size() <= size_t(t))
            s.stateOfText.resize(size_t(column->strings().size()), -3);
        int& state = s.stateOfText[size_t(t)];
        if (state == -3)
            state = c.states.read(column->strings().at(t));
        if (state == UnknownState)
            *text = column->strings().at(t).trimmed();
        return state;
    }

    static QString alarmAt(State& s, const Context& c, qsizetype i)
    {
        const Column* column = c.column(c.roles.alarm);
        if (!column || i >= column->size())
            return QString();
        if (column->kind() == NumericSeries)
            return column->text(i).trimmed();
        const qint32 t = s.alarmRuns.at(*column, i);
        return t < 0 ? QString() : column->strings().at(t).trimmed();
    }

    // Takes in line i, which has to be s.next. The time since the previous line is booked first,
    // under the previous state and part; then a new part may open; only then are the cells of line
    // i itself looked at.
    static void take(State& s, const Context& c, qsizetype i)
    {
        Findings& f = s.f;
        const qint64 t = c.timeline.placedTime(c.layout, i);
        qsizetype stretch = s.previousStretch < 0 ? c.layout.stretchOf(i) : s.previousStretch;
        while (stretch + 1 < qsizetype(c.layout.stretches.size())
               && c.layout.stretches[size_t(stretch)].end <= i)
            ++stretch;
        const std::vector<qsizetype>& partStarts = c.timeline.partStarts();
        while (s.partBoundary < partStarts.size() && partStarts[s.partBoundary] < i)
            ++s.partBoundary;
        const bool newPart = i == 0
                             || (s.partBoundary < partStarts.size() && partStarts[s.partBoundary] == i
                                 && !f.parts.isEmpty() && f.parts.back().firstLine < i);

        const bool sameStretch = i > 0 && stretch == s.previousStretch;
        if (i > 0) {
            // With lines at 100 and 110 and, after a gap, at 500, the first gives its state 10 s,
            // the second 0 s, and the gap is 390 s long.
            addTime(s, s.previousState, sameStretch ? t - s.previousTime : 0);
            PartFindings& part = f.parts.last();
            if (!sameStretch) {
                GapFinding gap{i - 1, s.previousTime, t, t < s.previousTime, newPart};
                f.gaps << gap;
                Event e;
                e.line = i - 1;
                e.time = s.previousTime;
                if (gap.backwards) {
                    ++f.backwards;
                    e.kind = EventKind::TimeBack;
                    e.seconds = s.previousTime - t;
                } else {
                    e.kind = EventKind::Gap;
                    e.seconds = t - s.previousTime;
                }
                addEvent(s, e);
                if (!newPart && !gap.backwards) {
                    ++part.gaps;
                    part.gapSeconds += t - s.previousTime;
                }
                // Nothing is taken to last across a gap: open runs end at the last line before it,
                // and the steps below may open new ones at line i, so an alarm shown on both sides
                // is listed twice.
                closeAll(s, i - 1, s.previousTime);
            }
            if (!newPart) {
                // Adds up forward steps, so after a backward jump the length is not end minus
                // start: times 0, 100, 40 and 70 within a part give 100 + 0 + 30 = 130.
                part.length += qMax<qint64>(0, t - s.previousTime);
                part.end = t;
                part.endLine = i + 1;
            }
        }
        if (newPart) {
            // Must come before the new part is appended: flush() writes to the last part, and the
            // time still pending belongs to the old one.
            flush(s);
            PartFindings part;
            part.firstLine = i;
            part.endLine = i + 1;
            part.start = part.end = t;
            part.values.resize(c.roles.numeric.size());
            part.valuesRunning.resize(c.roles.numeric.size());
            f.parts << part;
            if (f.parts.size() > 1) {
                Event e;
                e.line = i;
                e.time = t;
                e.kind = EventKind::PartStart;
                e.index = int(f.parts.size()) - 1;
                addEvent(s, e);
            }
        }
        PartFindings& part = f.parts.last();
        ++f.lines;

        // The state and its changes.
        QString unknown;
        const int state = stateAt(s, c, i, &unknown);
        if (state == UnknownState) {
            ++part.unknownLines;
            ++f.unknownLines;
            if (!f.unknownStates.contains(unknown) && f.unknownStates.size() < 20)
                f.unknownStates << unknown;
        }
        // Lines without a state leave lastState alone, so a state, an empty cell and the same
        // state again make one event. Unknown states share one code and are told apart by their
        // text.
        if (state != NoState
            && (state != s.lastState || (state == UnknownState && unknown != s.lastUnknown))) {
            Event e;
            e.line = i;
            e.time = t;
            e.kind = EventKind::StateChange;
            e.state = state;
            e.text = unknown;
            addEvent(s, e);
            s.lastState = state;
            s.lastUnknown = unknown;
        }

        // Ignitions: from the entry into the ignition to the first state that is not
        // one of its steps.
        const QString alarm = alarmAt(s, c, i);
        // The order of the tests decides a line that meets several: a running state counts as Lit
        // even when a new alarm appears on the same line, and a new alarm goes before power off.
        if (s.ignition.open) {
            const bool newAlarm = !alarm.isEmpty() && alarm != s.alarmAtIgnition;
            if (isRunningState(state))
                closeIgnition(s, i, t, IgnitionOutcome::Lit, state, QString());
            else if (newAlarm || isAlarmState(state))
                closeIgnition(s, i, t, IgnitionOutcome::Alarm, state, newAlarm ? alarm : QString());
            else if (isPowerOffState(state))
                closeIgnition(s, i, t, IgnitionOutcome::PowerOff, state, QString());
            else if (state >= 0 && !isIgnitionState(state) && !isLightingState(state))
                closeIgnition(s, i, t, IgnitionOutcome::Stopped, state, QString());
        }
        // An entry: from another state, or where the recording (re)starts in it.
        if (!s.ignition.open && isIgnitionState(state)
            && !(sameStretch && isIgnitionState(s.previousState))) {
            Ignition ig;
            ig.line = ig.endLine = i;
            ig.start = t;
            f.ignitions << ig;
            Event e;
            e.line = i;
            e.time = t;
            e.kind = EventKind::Ignition;
            e.index = int(f.ignitions.size()) - 1;
            s.ignition = OpenRun{true, i, t, addEvent(s, e)};
            // An alarm already shown before the entry does not end it; one that comes
            // with or after it does (from the next line on).
            s.alarmAtIgnition = sameStretch ? s.previousAlarm : QString();
        }

        // Alarms: each new text in the alarm column, as long as it stays.
        if (!alarm.isEmpty() && (!s.alarm.open || alarm != s.alarmText)) {
            // A changed text ends the old alarm and starts the new one at the same moment: A at
            // 10, B at 40 and an empty cell at 55 give 30 s and 15 s.
            closeAlarm(s, t);
            f.alarms << AlarmFinding{i, t, 0, alarm};
            Event e;
            e.line = i;
            e.time = t;
            e.kind = EventKind::Alarm;
            e.text = alarm;
            s.alarm = OpenRun{true, i, t, addEvent(s, e)};
            s.alarmText = alarm;
        } else if (alarm.isEmpty()) {
            closeAlarm(s, t);
        }

        // The figures of the numeric columns.
        const bool running = isRunningState(state);
        for (size_t k = 0; k < c.roles.numeric.size(); ++k) {
            if (!c.roles.numeric[k] || int(k) >= c.columns.size())
                continue;
            const Column* column = c.columns[int(k)];
            if (i >= column->size() || column->kind() != NumericSeries)
                continue;
            const float v = column->values()[size_t(i)];
            // A NaN let through to add() would turn the sum, and so the mean, into NaN for the
            // whole part.
            if (std::isnan(v))
                continue;
            part.values[k].add(v);
            if (running)
                part.valuesRunning[k].add(v);
        }

        // Stretches above a limit; a line with nothing recorded neither starts nor
        // ends one.
        for (size_t k = 0; k < s.limitRuns.size(); ++k) {
            const Limit& limit = c.limits[int(k)];
            const Column* column = c.column(limit.column);
            if (!column || column->kind() != NumericSeries || i >= column->size())
                continue;
            const float v = column->values()[size_t(i)];
            if (std::isnan(v))
                continue;
            OpenRun& run = s.limitRuns[k];
            // Strictly above: with a limit of 50, the values 49, 51 and 50 open a run at 51 and
            // close it at 50.
            if (v > limit.value && !run.open) {
                Event e;
                e.line = i;
                e.time = t;
                e.kind = EventKind::AboveLimit;
                e.index = int(k);
                run = OpenRun{true, i, t, addEvent(s, e)};
            } else if (!(v > limit.value) && run.open) {
                closeLimit(s, k, t);
            }
        }

        s.previousTime = t;
        s.previousState = state;
        s.previousAlarm = alarm;
        s.previousStretch = stretch;
        s.previousStretchFirst = c.layout.stretches[size_t(stretch)].first;
        s.next = i + 1;
    }

    // What is open at the last line is closed there.
    static void finish(State& s)
    {
        // Meant for the copy made in update(): closing the runs of the settled State would end
        // ignitions and alarms that later lines may still continue.
        if (s.next == 0)
            return;
        addTime(s, s.previousState, 0); // the last line lasts no time
        flush(s);
        closeAll(s, s.next - 1, s.previousTime);
    }
};

void FindingsBuilder::update(const Timeline& timeline, const Timeline::Layout& layout,
    const QList<const Column*>& columns)
{
    const qsizetype n = qMin<qsizetype>(timeline.size(), qsizetype(layout.xs.size()));
    for (const Column* c : columns)
        if (c->size() < n) {
            restart();
            return; // not all columns have their lines yet
        }
    // What was settled still holds unless the lines before went or their stretches
    // changed.
    if (settled_->next > n)
        restart();
    if (settled_->next > 0) {
        const qsizetype last = settled_->next - 1;
        const qsizetype stretch = layout.stretchOf(last);
        // A different number or first line means the layout now cuts the settled lines elsewhere,
        // so the gaps and closings already booked may no longer hold.
        if (stretch != settled_->previousStretch
            || layout.stretches[size_t(stretch)].first != settled_->previousStretchFirst)
            restart();
    }
    const Context context{timeline, layout, columns, roles_, states_, limits_};
    // With 1000 lines, 0 to 935 are settled; at 1010 lines, 936 to 945 follow and the last 64 go
    // to the copy. The maximum covers short recordings, where n - 64 is negative.
    const qsizetype settledEnd = qMax(settled_->next, n - unsettledLines);
    for (qsizetype i = settled_->next; i < settledEnd; ++i)
        FindingsSteps::take(*settled_, context, i);
    State tail = *settled_;
    for (qsizetype i = tail.next; i < n; ++i)
        FindingsSteps::take(tail, context, i);
    FindingsSteps::finish(tail);
    // Only the findings leave the copy; its cursors and closed runs are dropped, and the next
    // update goes on from settled_.
    current_ = std::move(tail.f);
}

Findings findFindings(int modelType, const StateReader& states, const Timeline& timeline,
    const Timeline::Layout& layout, const QList<const Column*>& columns, const QList<Limit>& limits)
{
    FindingsBuilder builder(modelType, states, limits);
    builder.update(timeline, layout, columns);
    return builder.findings();
}

} // namespace vestrel::graphs
