/*
 * Puts findings into words, as a summary and single event lines for reading and as two
 * semicolon-separated tables. The small formatters for durations, moments, states and outcomes
 * serve both, so the same fact reads alike in each. Figures differ: readable text passes them
 * through shownValue() for the language in use, while the tables take them plain from valueText().
 * Nothing is kept between calls, and the findings are not changed; the totals over all parts are
 * merged afresh for each summary.
 */
#include "graphs/findingstext.h"

#include <QTextStream>
#include <cmath>

#include "base/qttranslation.h"
#include "base/texts.h"
#include "monitor/statusdecoder.h"

namespace vestrel::graphs {

using vestrel::text;

// The sign is taken off first, because division and remainder of a negative number would put a
// minus in each field. 3725 gives 1:02:05 and -90 gives -0:01:30; hours are not wrapped into days,
// so 100000 gives 27:46:40.
QString durationText(qint64 seconds)
{
    const qint64 s = qAbs(seconds);
    return QStringLiteral("%1%2:%3:%4")
        .arg(seconds < 0 ? QStringLiteral("-") : QString())
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString momentText(qint64 seconds)
{
    if (seconds == Timeline::noStamp)
        return QStringLiteral("?");
    // Written in UTC, so a stamp reads the same whatever the computer's time zone, with no hour
    // skipped or repeated by summer time.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

QString stateText(int state, const QString& recorded)
{
    if (state == NoState)
        return text(707);
    if (state == UnknownState)
        return recorded.isEmpty() ? text(706) : QStringLiteral("%1 (%2)").arg(text(706), recorded);
    // A named state's code is also the number of its text.
    return text(state);
}

QString outcomeText(const Ignition& ig)
{
    const QString d = durationText(ig.seconds);
    switch (ig.outcome) {
    case IgnitionOutcome::Lit: return text(709).arg(d);
    case IgnitionOutcome::Alarm:
        // The alarm text is empty when the stove state alone showed the alarm, without a new text
        // in the alarm column.
        return ig.alarm.isEmpty() ? text(710).arg(d)
                                  : QStringLiteral("%1 (%2)").arg(text(710).arg(d), ig.alarm);
    case IgnitionOutcome::PowerOff: return text(711).arg(d);
    case IgnitionOutcome::Stopped: return text(712).arg(stateText(ig.endState), d);
    case IgnitionOutcome::Unfinished: break;
    }
    return text(713).arg(d);
}

QString valueText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("-");
    // Recorded numbers have at most one decimal; figures are given to two.
    QString s = QString::number(value, 'f', 2);
    // Stripping stops at the decimal point, which two decimals guarantee, so 100.00 becomes 100
    // and not 1; 20.50 becomes 20.5. A tiny negative such as -0.001 is first rounded to -0.00 and
    // would end as -0, hence the last test.
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

namespace {

QString columnName(const FindingsNames& names, int column)
{
    // A column without a name is shown by its number counted from 1, so index 3 becomes 4.
    return column >= 0 && column < names.columns.size() ? names.columns[column] : QString::number(column + 1);
}

// A figure as the language in use writes numbers (the decimal comma of German...).
QString shownValue(double value) { return displayDecimals(valueText(value)); }

QString figures(const ValueFigures& v)
{
    if (v.count == 0)
        return QStringLiteral("-");
    return QStringLiteral("%1 / %2 / %3")
        .arg(shownValue(v.minimum), shownValue(v.maximum), shownValue(v.mean()));
}

struct OutcomeCounts {
    int lit = 0, alarm = 0, off = 0, other = 0, unfinished = 0;
};

OutcomeCounts countOutcomes(const Findings& f)
{
    OutcomeCounts c;
    for (const Ignition& ig : f.ignitions) {
        switch (ig.outcome) {
        case IgnitionOutcome::Lit: ++c.lit; break;
        case IgnitionOutcome::Alarm: ++c.alarm; break;
        case IgnitionOutcome::PowerOff: ++c.off; break;
        case IgnitionOutcome::Stopped: ++c.other; break;
        case IgnitionOutcome::Unfinished: ++c.unfinished; break;
        }
    }
    return c;
}

// States in the order of their codes, then no state and unknown.
QList<int> stateOrder(const std::map<int, qint64>& seconds)
{
    QList<int> order;
    for (int state : namedStates())
        if (seconds.count(state))
            order << state;
    // Like the named states, these two are listed when the map has a key for them, even with 0
    // seconds, as for a state seen on a single last line.
    for (int state : {UnknownState, NoState})
        if (seconds.count(state))
            order << state;
    return order;
}

QString csvText(const QString& s) { return csvField(s); }

// What an event was, its figures written by `value`: as shown, or as in the CSV files.
QString eventWords(const Event& e, const Findings& f, const FindingsNames& names, const QList<Limit>& limits,
    QString (*value)(double))
{
    // An event holds positions, not copies: e.index points into f.ignitions or into limits. The
    // limits passed must therefore be those the findings were built with, or an event would name
    // another column and value.
    switch (e.kind) {
    case EventKind::PartStart: return text(720).arg(e.index + 1);
    case EventKind::StateChange: return text(721).arg(stateText(e.state, e.text));
    case EventKind::Ignition:
        return e.index >= 0 && e.index < f.ignitions.size() ? text(722).arg(outcomeText(f.ignitions[e.index]))
                                                            : text(722).arg(QString());
    case EventKind::Alarm: return text(723).arg(e.text);
    case EventKind::Gap: return text(724).arg(durationText(e.seconds));
    case EventKind::TimeBack: return text(725).arg(durationText(e.seconds));
    case EventKind::AboveLimit: {
        const Limit limit = e.index >= 0 && e.index < limits.size() ? limits[e.index] : Limit{};
        return text(726).arg(columnName(names, limit.column), value(limit.value), durationText(e.seconds));
    }
    }
    return QString();
}

} // namespace

QString eventText(const Event& e, const Findings& f, const FindingsNames& names, const QList<Limit>& limits)
{
    return eventWords(e, f, names, limits, shownValue);
}

namespace {

// A part's times and figures (or those of all parts together) as summary lines.
void writePart(QTextStream& s, const QString& title, const PartFindings& part, const FindingsNames& names)
{
    s << title << '\n';
    s << "  " << text(705) << '\n';
    // Shares are taken of the summed state times, not of part.length, which includes gaps: 900 s
    // out of 3600 s recorded is 25 % however long the pauses were. A part of one line has a total
    // of 0 and gets no percentages.
    qint64 total = 0;
    for (const auto& [state, seconds] : part.stateSeconds)
        total += seconds;
    for (int state : stateOrder(part.stateSeconds)) {
        const qint64 seconds = part.stateSeconds.at(state);
        s << "    " << stateText(state) << ": " << durationText(seconds);
        if (total > 0)
            s << QStringLiteral(" (%1 %)").arg(displayNumber(100.0 * double(seconds) / double(total), 1));
        s << '\n';
    }
    bool header = false;
    for (size_t k = 0; k < part.values.size(); ++k) {
        if (part.values[k].count == 0)
            continue;
        if (!header) {
            s << "  " << text(715) << '\n';
            header = true;
        }
        s << "    " << columnName(names, int(k)) << ": " << figures(part.values[k]);
        if (part.valuesRunning[k].count > 0)
            s << "; " << text(716) << ": " << figures(part.valuesRunning[k]);
        s << '\n';
    }
}

void merge(ValueFigures& into, const ValueFigures& v)
{
    if (v.count == 0)
        return;
    if (into.count == 0 || v.minimum < into.minimum)
        into.minimum = v.minimum;
    if (into.count == 0 || v.maximum > into.maximum)
        into.maximum = v.maximum;
    // Adding sums and counts keeps the joint mean weighted: 10 values averaging 20 and 30
    // averaging 40 give 1400 / 40 = 35, where a mean of the two means would give 30.
    into.sum += v.sum;
    into.count += v.count;
}

// Lists in the summary name their first items; the rest are in the events and the CSV.
constexpr int listed = 50;
constexpr int partsListed = 20;

void more(QTextStream& s, qsizetype all, qsizetype shown)
{
    if (all > shown)
        s << "  " << text(769).arg(all - shown) << '\n';
}

} // namespace

QString summaryText(const Findings& f, const FindingsNames& names)
{
    QString out;
    QTextStream s(&out);
    if (!names.source.isEmpty())
        s << names.source << '\n';
    // With a single part this block would only repeat it.
    if (f.parts.size() > 1) {
        // All parts together first: their lines' time (gaps left out) and figures.
        PartFindings all;
        all.values.resize(f.parts.first().values.size());
        all.valuesRunning.resize(f.parts.first().valuesRunning.size());
        for (const PartFindings& part : f.parts) {
            // A part's length includes its pauses, so they are taken off here: 7200 s with 600 s
            // of gaps adds 6600 s.
            all.length += part.length - part.gapSeconds;
            for (const auto& [state, seconds] : part.stateSeconds)
                all.stateSeconds[state] += seconds;
            for (size_t k = 0; k < part.values.size() && k < all.values.size(); ++k) {
                merge(all.values[k], part.values[k]);
                merge(all.valuesRunning[k], part.valuesRunning[k]);
            }
        }
        writePart(s,
            text(768)
                .arg(f.parts.size())
                .arg(momentText(f.parts.first().start), momentText(f.parts.last().end),
                    durationText(all.length)),
            all, names);
    }
    for (int p = 0; p < f.parts.size() && p < partsListed; ++p) {
        const PartFindings& part = f.parts[p];
        QString title = text(703).arg(p + 1).arg(momentText(part.start), momentText(part.end),
            durationText(part.length));
        if (part.gaps > 0)
            title += QStringLiteral(" (%1)").arg(text(704).arg(part.gaps).arg(durationText(part.gapSeconds)));
        writePart(s, title, part, names);
    }
    more(s, f.parts.size(), partsListed);
    const OutcomeCounts c = countOutcomes(f);
    s << text(708).arg(f.ignitions.size()).arg(c.lit).arg(c.alarm).arg(c.off).arg(c.other).arg(c.unfinished)
      << '\n';
    for (int i = 0; i < f.ignitions.size() && i < listed; ++i)
        s << "  " << momentText(f.ignitions[i].start) << ": " << outcomeText(f.ignitions[i]) << '\n';
    more(s, f.ignitions.size(), listed);
    // Model type 1 gets the alarm line even when the count is 0; for other types it appears once
    // there is an alarm to list.
    if (f.modelType == 1 || !f.alarms.isEmpty()) {
        s << text(714).arg(f.alarms.size()) << '\n';
        for (int i = 0; i < f.alarms.size() && i < listed; ++i) {
            const AlarmFinding& a = f.alarms[i];
            s << "  " << momentText(a.start) << ": " << a.text << " (" << durationText(a.seconds) << ")\n";
        }
        more(s, f.alarms.size(), listed);
    }
    qint64 gapSeconds = 0;
    int gaps = 0;
    // Counted from f.gaps rather than from the parts, so pauses between parts are included and the
    // total can exceed what the parts report.
    for (const GapFinding& g : f.gaps)
        if (!g.backwards) {
            ++gaps;
            gapSeconds += g.to - g.from;
        }
    s << text(717).arg(gaps).arg(durationText(gapSeconds)) << '\n';
    int shown = 0;
    // The counter is reached only for forward gaps, so backward jumps do not use up places in the
    // list and more() gets matching numbers.
    for (const GapFinding& g : f.gaps)
        if (!g.backwards && shown++ < listed)
            s << "  " << momentText(g.from) << " - " << momentText(g.to) << " ("
              << durationText(g.to - g.from) << ")\n";
    more(s, gaps, listed);
    if (f.unknownLines > 0)
        s << text(718).arg(f.unknownLines).arg(f.unknownStates.join(QStringLiteral(", "))) << '\n';
    if (f.backwards > 0)
        s << text(719).arg(f.backwards) << '\n';
    return out;
}

QByteArray summaryCsv(const Findings& f, const FindingsNames& names)
{
    QStringList lines;
    lines << QStringList{text(747), text(748), text(749), text(750), text(751), text(752), text(753),
        text(754), text(755), text(756)}
                 .join(u';');
    const auto row = [&](int part, const QString& what, const QString& name, const QString& from,
                         const QString& to, const QString& seconds, const ValueFigures* v = nullptr) {
        // Part 0 stands for no single part and leaves the field empty.
        QStringList fields{part > 0 ? QString::number(part) : QString(), csvText(what), csvText(name), from,
            to, seconds};
        // Rows without figures still get four empty fields, so that each row has the ten columns
        // of the heading.
        if (v && v->count > 0)
            fields << valueText(v->minimum) << valueText(v->maximum) << valueText(v->mean())
                   << QString::number(v->count);
        else
            fields << QString() << QString() << QString() << QString();
        lines << fields.join(u';');
    };
    // The part a line belongs to.
    const auto partOf = [&](qsizetype line) {
        for (int p = 0; p < f.parts.size(); ++p)
            if (line < f.parts[p].endLine)
                return p + 1;
        return int(f.parts.size());
    };
    for (int p = 0; p < f.parts.size(); ++p) {
        const PartFindings& part = f.parts[p];
        row(p + 1, text(747), QString(), momentText(part.start), momentText(part.end),
            QString::number(part.length));
        for (int state : stateOrder(part.stateSeconds))
            row(p + 1, text(757), stateText(state), QString(), QString(),
                QString::number(part.stateSeconds.at(state)));
        for (size_t k = 0; k < part.values.size(); ++k) {
            if (part.values[k].count > 0)
                row(p + 1, text(761), columnName(names, int(k)), QString(), QString(), QString(),
                    &part.values[k]);
            if (part.valuesRunning[k].count > 0)
                row(p + 1, text(762), columnName(names, int(k)), QString(), QString(), QString(),
                    &part.valuesRunning[k]);
        }
    }
    for (const Ignition& ig : f.ignitions)
        row(partOf(ig.line), text(758), outcomeText(ig), momentText(ig.start),
            momentText(ig.start + ig.seconds), QString::number(ig.seconds));
    for (const AlarmFinding& a : f.alarms)
        row(partOf(a.line), text(759), a.text, momentText(a.start), momentText(a.start + a.seconds),
            QString::number(a.seconds));
    // Backward jumps are left out, as their end lies before their start. A gap between two parts
    // belongs to neither and is written with part 0.
    for (const GapFinding& g : f.gaps)
        if (!g.backwards)
            row(g.betweenParts ? 0 : partOf(g.before), text(760), QString(), momentText(g.from),
                momentText(g.to), QString::number(g.to - g.from));
    return (lines.join(u'\n') + u'\n').toUtf8();
}

QByteArray eventsCsv(const Findings& f, const FindingsNames& names, const QList<Limit>& limits)
{
    QStringList lines;
    lines << QStringList{text(361), text(763), text(727), text(752)}.join(u';');
    // Lines are numbered from 1 here, though counted from 0 inside. Events without a duration,
    // such as state changes, hold -1 and get an empty field, so that 0 remains a real duration.
    for (const Event& e : f.events)
        lines << QStringList{momentText(e.time), QString::number(e.line + 1),
            csvText(eventWords(e, f, names, limits, valueText)),
            e.seconds >= 0 ? QString::number(e.seconds) : QString()}
                     .join(u';');
    return (lines.join(u'\n') + u'\n').toUtf8();
}

} // namespace vestrel::graphs
