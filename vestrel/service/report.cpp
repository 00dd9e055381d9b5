/*
 * Turns a visit and its report inputs into two forms of the same report: blocks for page layout
 * and a JSON text. Both take their readings from the same helpers for shown values, but the blocks
 * hold texts ready to read, while the JSON keeps raw values, fixed keys and null for what was not
 * answered. The journal functions pick the lines that belong to the visit, and the caller passes
 * them in with the run summary, so building the report reads no files and changes nothing in the
 * visit. The file name is made here too, but whether it is free is for the caller to check.
 */
#include "service/report.h"

#include "base/boardnames.h"
#include "base/qttranslation.h"
#include "base/texts.h"
#include "hwtest/testplan.h"
#include "service/snapshot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vestrel::service {

namespace {

// An invalid time gives an empty text in all three helpers, so a step that never ran shows no
// time.
QString when(const QDateTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("dd/MM/yyyy hh:mm")) : QString();
}
QString clock(const QDateTime& t) { return t.isValid() ? t.toString(QStringLiteral("hh:mm:ss")) : QString(); }
QString iso(const QDateTime& t) { return t.isValid() ? t.toString(Qt::ISODate) : QString(); }

// A whole value is written without decimals, any other with one: 21.0 as 21, 21.5 with its 5. The
// cast to qint64 cuts the fraction, so the comparison holds only for whole numbers.
QString number(double v)
{
    // Recorded values have at most one decimal; written as the language in use writes them.
    return displayNumber(v, v == double(qint64(v)) ? 0 : 1);
}

// Model type 0 means that no model is known and gives an empty text, which visitJournalLines takes
// as "any model".
QString modelText(const Visit& v) { return v.modelType ? modelTypeName(v.modelType, false) : QString(); }

// Whole minutes are written as such, 600 as "10 min"; otherwise the seconds are padded to two
// digits, 605 as "10:05" and 45 as "0:45".
QString duration(int seconds)
{
    return seconds % 60 ? QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'))
                        : QStringLiteral("%1 min").arg(seconds / 60);
}

ReportBlock heading(const QString& s)
{
    ReportBlock b;
    b.kind = ReportBlock::Heading;
    b.text = s;
    return b;
}

ReportBlock paragraph(const QString& s)
{
    ReportBlock b;
    b.kind = ReportBlock::Paragraph;
    b.text = s;
    return b;
}

ReportBlock table(const QStringList& header, const QList<double>& widths, const QList<QStringList>& rows,
    int boldColumns = 0)
{
    ReportBlock b;
    b.kind = ReportBlock::Table;
    b.table = ReportTable{header, widths, rows, boldColumns};
    return b;
}

// Captions and values, two pairs to a line.
ReportBlock pairs(const QList<Shown>& shown)
{
    QList<QStringList> rows;
    // Five values make three rows. The last one is filled up with two empty cells, so that each
    // row has the four columns the widths below stand for.
    for (qsizetype i = 0; i < shown.size(); i += 2) {
        QStringList row{shown[i].caption, displayDecimals(shown[i].value)};
        if (i + 1 < shown.size())
            row << shown[i + 1].caption << displayDecimals(shown[i + 1].value);
        else
            row << QString() << QString();
        rows << row;
    }
    ReportBlock b = table({}, {3, 1.3, 3, 1.3}, rows);
    return b;
}

// The step's state line under its heading: skipped with its reason, or still to do,
// and what went wrong if anything did.
void stateNote(QList<ReportBlock>& blocks, const Visit& v, Step s)
{
    // A step that is done and has no problem gets no line at all. A skipped step with a problem
    // gives both in one paragraph, parted by a full stop.
    QString note;
    if (v.state(s) == StepState::Skipped)
        note = QStringLiteral("%1: %2").arg(stateName(StepState::Skipped), v.skipReason(s));
    else if (v.state(s) == StepState::ToDo)
        note = stateName(StepState::ToDo);
    if (!v.problem(s).isEmpty())
        note += (note.isEmpty() ? QString() : QStringLiteral(". ")) + v.problem(s);
    if (!note.isEmpty())
        blocks << paragraph(note);
}

QString confirmed(const OutputCheck& c) { return QStringLiteral("%1/%2").arg(c.confirmed).arg(c.sent); }

} // namespace

QList<JournalEntry> visitJournalLines(const QList<JournalEntry>& journal, const Visit& visit,
    const QDateTime& until)
{
    QList<JournalEntry> out;
    // The start is cut to whole seconds like the journal's times. With a start of 10:15:30.400
    // left as it is, a line stamped 10:15:30 would count as older than the visit.
    const QDateTime from = visit.started.addMSecs(-visit.started.time().msec());
    const QString model = modelText(visit);
    for (const JournalEntry& e : journal) {
        // Lines without a readable time are left out, since they can't be placed in the visit. An
        // invalid until sets no upper bound, which is how the Parameters step asks for everything
        // so far.
        if (!e.time.isValid() || e.time < from || (until.isValid() && e.time > until))
            continue;
        // As long as the visit has no model, lines of every model pass.
        if (!model.isEmpty() && e.model.compare(model, Qt::CaseInsensitive) != 0)
            continue;
        out << e;
    }
    return out;
}

QList<JournalEntry> readVisitJournal(const QString& path, const Visit& visit, const QDateTime& until,
    qint64 firstRead)
{
    // Must be cut in the same way as in visitJournalLines, or the search could stop at a line that
    // the filter still counts as part of the visit.
    const QDateTime from = visit.started.addMSecs(-visit.started.time().msec());
    // Each round reads a larger part from the end again: 64 KiB, 256 KiB, 1 MiB and so on up to
    // journalReadLimit. The lower bound of 1 matters, because a part of 0 would stay 0 when
    // multiplied and the loop would not end.
    for (qint64 part = qMax<qint64>(firstRead, 1);; part = qMin(part * 4, journalReadLimit)) {
        const JournalText tail = readJournalTail(path, part);
        const QList<JournalEntry> lines = parseJournal(tail.content);
        // The first line is the oldest of the part, as the journal is in time order. If it is
        // older than the start, the part holds the whole visit. A part without lines proves
        // nothing, so reading goes on.
        const bool reachesBefore = !lines.isEmpty() && lines.first().time < from;
        if (!tail.truncated || reachesBefore || part >= journalReadLimit)
            return visitJournalLines(lines, visit, until);
    }
}

QString reportBaseName(const QDateTime& made, int modelType, const QString& serial)
{
    QString model = modelTypeName(modelType, false).toUpper();
    model.remove(u' ');
    QString safe;
    // Trimmed first, so that blanks around the number don't turn into underscores. Each other
    // character is replaced one for one: "A 12/7" becomes "A_12_7". Letters outside a to z are
    // replaced as well.
    for (const QChar c : serial.trimmed()) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
                           || c == u'-' || c == u'_' || c == u'.';
        safe += plain ? c : u'_';
    }
    // The cut comes before the prefix, so a name with a leading "_" can have 41 characters.
    safe = safe.left(40);
    // A leading dot would make the serial part look like a bare ending, so ".5" becomes "_.5".
    if (safe.isEmpty() || safe.startsWith(u'.'))
        safe.prepend(safe.isEmpty() ? QStringLiteral("no-serial") : QStringLiteral("_"));
    // The time goes down to the minute only, so two reports on one stove within a minute get the
    // same name; makeReport then adds a number.
    return QStringLiteral("reports/%1-%2-%3")
        .arg(made.toString(QStringLiteral("yyyyMMdd-hhmm")), model, safe);
}

ReportContent buildReport(const Visit& v, const ReportInputs& in)
{
    ReportContent r;
    r.title = text(650);
    const QString model = modelText(v);
    QStringList parts;
    // Only the parts that are known go in, so an unknown model or serial leaves no stray separator
    // in the subtitle or in the footer built from it.
    for (const QString& part : {model, v.serial.trimmed(), when(v.started)})
        if (!part.isEmpty())
            parts << part;
    r.subtitle = parts.join(QStringLiteral("  \u00b7  "));
    r.footer = QStringLiteral("%1 %2").arg(text(650), r.subtitle);
    QList<ReportBlock>& b = r.blocks;
    const QString notRead = text(632);

    // Visit details and the steps.
    b << heading(stepName(Step::Details));
    b << table({}, {1, 2.6},
        {{text(652), when(v.started)}, {text(653), when(in.made)}, {text(619), v.customer},
            {text(620), v.serial}, {text(621), v.technician}, {text(622), v.reason}},
        1);
    QList<QStringList> steps;
    // The last step, Finish, is left out: it is still to do while the report is being built.
    for (int i = 0; i < stepCount - 1; ++i) {
        const Step s = Step(i);
        QString why = v.state(s) == StepState::Skipped ? v.skipReason(s) : QString();
        if (!v.problem(s).isEmpty())
            why += (why.isEmpty() ? QString() : QStringLiteral(". ")) + v.problem(s);
        steps << QStringList{stepName(s), stateName(v.state(s)), why};
    }
    b << table({text(655), text(656), text(657)}, {1.3, 0.8, 2.5}, steps);

    // Board.
    b << heading(stepName(Step::Board));
    stateNote(b, v, Step::Board);
    b << table({}, {1, 2.6},
        {{text(96), model}, {text(658), v.firmware.trimmed()}, {text(98), v.revision},
            {text(690), when(v.identifiedAt)}, {text(630), v.backupPath}},
        1);

    // Status snapshot.
    b << heading(QStringLiteral("%1 %2").arg(stepName(Step::Status), clock(v.statusAt)).trimmed());
    stateNote(b, v, Step::Status);
    // Readings can only be named with a known model, so without one the section ends after its
    // state note.
    if (v.modelType && !v.groups.isEmpty()) {
        const QString alarm = alarmOf(v.modelType, v.groups);
        // For Solis the alarm gets a line of its own, with text 678 in place of an empty alarm.
        // The JSON carries the alarm field for every model.
        if (v.modelType == Solis)
            b << paragraph(QStringLiteral("%1: %2").arg(text(677), alarm.isEmpty() ? text(678) : alarm));
        b << pairs(statusShown(v.modelType, v.groups, in.hubaMode, notRead, text(673), text(674)));
        if (!v.statusInputs.isEmpty()) {
            b << paragraph(text(52));
            b << pairs(inputsShown(v.modelType, v.statusInputs, notRead, text(673), text(674)));
        }
    }

    // Hardware check.
    b << heading(QStringLiteral("%1 %2").arg(stepName(Step::Hardware), clock(v.hardwareAt)).trimmed());
    stateNote(b, v, Step::Hardware);
    if (!v.outputs.isEmpty()) {
        // The verdict is the technician's and the last column the board's own confirmations, such
        // as 3/4, so the two may differ.
        QList<QStringList> rows;
        for (const OutputCheck& c : v.outputs)
            rows << QStringList{hwtest::controlName(c.control), verdictName(c.verdict), confirmed(c)};
        b << table({text(634), text(635), text(636)}, {2, 1.5, 1.2}, rows);
    }
    if (!v.hardwareInputs.isEmpty()) {
        b << paragraph(text(52));
        b << pairs(inputsShown(v.modelType, v.hardwareInputs, notRead, text(673), text(674)));
    }

    // Parameters: every journal line of the visit.
    b << heading(stepName(Step::Parameters));
    stateNote(b, v, Step::Parameters);
    if (!v.referenceFile.isEmpty())
        b << paragraph(QStringLiteral("%1: %2").arg(text(679), v.referenceFile));
    // A visit without writes says so in a sentence, where an empty table would leave it open
    // whether anything was looked up.
    if (in.writes.isEmpty()) {
        b << paragraph(text(670));
    } else {
        QList<QStringList> rows;
        for (const JournalEntry& e : in.writes)
            rows << QStringList{clock(e.time), e.name, e.key, displayDecimals(e.before),
                displayDecimals(e.written), journalResultText(e.result)};
        b << table({text(660), text(661), text(662), text(663), text(664), text(635)},
            {0.9, 2.6, 0.7, 0.9, 0.9, 0.9}, rows);
    }

    // Run check.
    b << heading(stepName(Step::RunCheck));
    stateNote(b, v, Step::RunCheck);
    // The recording's name and length come from the visit itself, so they appear even if the file
    // could not be read. The chart below needs a summary that was read and has at least one line.
    if (!v.runRecording.isEmpty()) {
        b << table({}, {1, 2.6},
            {{text(689), duration(v.runLengthSeconds())},
                {text(652), QStringLiteral("%1 \u2013 %2").arg(when(v.runStart), clock(v.runEnd))},
                {text(680), v.runRecording}},
            1);
    }
    if (in.run.read && in.run.lines > 0) {
        ReportBlock chart;
        chart.kind = ReportBlock::Chart;
        chart.chart.seconds = in.run.seconds;
        chart.chart.start = in.run.start;
        chart.chart.series = in.run.series;
        chart.chart.states = in.run.states;
        chart.chart.temperatureAxis = text(681);
        chart.chart.powerAxis = text(124);
        chart.chart.stateCaption = text(683);
        b << chart;
        QList<QStringList> rows;
        // A series without samples has no minimum or maximum to show, so its values read as not
        // read and its times stay empty.
        for (const RunSeries& s : in.run.series)
            rows << QStringList{s.name, s.samples ? number(s.minimum) : notRead,
                s.samples ? clock(s.minimumAt) : QString(), s.samples ? number(s.maximum) : notRead,
                s.samples ? clock(s.maximumAt) : QString()};
        b << table({text(661), text(665), text(660), text(666), text(660)}, {2.4, 1, 1, 1, 1}, rows);
    }

    // Remarks and what was left out.
    b << heading(text(642));
    // Remarks of nothing but blanks count as none and are shown as a dash, so the section is never
    // empty.
    b << paragraph(v.remarks.trimmed().isEmpty() ? QStringLiteral("\u2013") : v.remarks.trimmed());
    // These steps are in the table of steps already; here they stand together with their reasons,
    // and the heading is left out when nothing was skipped.
    const QList<Step> skipped = v.stepsInState(StepState::Skipped);
    if (!skipped.isEmpty()) {
        b << heading(text(693));
        QList<QStringList> rows;
        for (Step s : skipped)
            rows << QStringList{stepName(s), v.skipReason(s)};
        b << table({text(655), text(657)}, {1.3, 3.3}, rows);
    }
    return r;
}

QByteArray reportJson(const Visit& v, const ReportInputs& in)
{
    const QString notRead = text(632);
    // A value without an answer becomes null, so a program reading the file need not know the "not
    // read" text of the language in use.
    auto shownJson = [](const QList<Shown>& shown) {
        QJsonArray a;
        for (const Shown& s : shown)
            a.append(
                QJsonObject{{"name", s.caption}, {"value", s.answered ? QJsonValue(s.value) : QJsonValue()}});
        return a;
    };
    // The three numbers of each group go in as read, beside the shown values, and null replaces
    // them when the group did not answer, so zeros can't be taken for readings.
    auto rawGroups = [](const QList<GroupReading>& groups) {
        QJsonArray a;
        for (const GroupReading& g : groups)
            a.append(QJsonObject{{"group", g.group}, {"answered", g.answered},
                {"values", g.answered ? QJsonValue(QJsonArray{g.first, g.second, g.third}) : QJsonValue()}});
        return a;
    };
    // One pass fills both lists: every step but Finish goes into steps, and the skipped ones also
    // into skipped.
    QJsonArray steps, skipped;
    for (int i = 0; i < stepCount - 1; ++i) {
        const Step s = Step(i);
        steps.append(QJsonObject{{"step", stepKey(s)}, {"name", stepName(s)}, {"state", stateKey(v.state(s))},
            {"reason", v.skipReason(s)}, {"problem", v.problem(s)}});
        if (v.state(s) == StepState::Skipped)
            skipped.append(
                QJsonObject{{"step", stepKey(s)}, {"name", stepName(s)}, {"reason", v.skipReason(s)}});
    }
    QJsonArray outputs;
    // Each result is given twice, as a fixed key for programs and as the text in the report's
    // language. The steps and the writes follow the same pattern.
    for (const OutputCheck& c : v.outputs)
        outputs.append(
            QJsonObject{{"output", hwtest::controlName(c.control)}, {"result", verdictKey(c.verdict)},
                {"resultText", verdictName(c.verdict)}, {"sent", c.sent}, {"confirmed", c.confirmed}});
    QJsonArray writes;
    // The values before and after stay as the journal has them; only the page version passes them
    // through displayDecimals.
    for (const JournalEntry& e : in.writes)
        writes.append(QJsonObject{{"time", iso(e.time)}, {"action", e.action}, {"name", e.name},
            {"key", e.key}, {"before", e.before}, {"after", e.written}, {"result", e.result},
            {"resultText", journalResultText(e.result)}});
    QJsonArray series, states;
    // Without samples the minimum and maximum are null, not 0, which could be a real reading.
    for (const RunSeries& s : in.run.series)
        series.append(QJsonObject{{"name", s.name}, {"samples", s.samples},
            {"minimum", s.samples ? QJsonValue(s.minimum) : QJsonValue()}, {"minimumAt", iso(s.minimumAt)},
            {"maximum", s.samples ? QJsonValue(s.maximum) : QJsonValue()}, {"maximumAt", iso(s.maximumAt)}});
    for (const StateSpan& s : in.run.states)
        states.append(QJsonObject{{"fromSeconds", s.from}, {"toSeconds", s.to}, {"state", s.state}});

    // The keys are part of the file's format and don't change with the language; names, captions
    // and shown values do, and "language" tells which one they are in. QJsonObject sorts its keys,
    // so the order written here does not appear in the file.
    const QJsonObject o{
        {"format", "vestrel-service-report"},
        {"version", 1},
        {"language", in.language},
        {"made", iso(in.made)},
        {"visit", QJsonObject{{"started", iso(v.started)}, {"customer", v.customer}, {"serial", v.serial},
                      {"technician", v.technician}, {"reason", v.reason}}},
        {"steps", steps},
        {"board", QJsonObject{{"model", modelText(v)}, {"modelType", v.modelType},
                      {"firmware", v.firmware.trimmed()}, {"revision", v.revision},
                      {"identified", iso(v.identifiedAt)}, {"backup", v.backupPath}}},
        {"status", QJsonObject{{"time", iso(v.statusAt)}, {"alarm", alarmOf(v.modelType, v.groups)},
                       {"groups", rawGroups(v.groups)},
                       {"values", shownJson(statusShown(v.modelType, v.groups, in.hubaMode, notRead,
                                      text(673), text(674)))},
                       {"inputs", shownJson(inputsShown(v.modelType, v.statusInputs, notRead, text(673),
                                      text(674)))}}},
        {"hardwareCheck", QJsonObject{{"time", iso(v.hardwareAt)},
                              {"automaticTestComplete", v.automaticComplete}, {"outputs", outputs},
                              {"inputs", shownJson(inputsShown(v.modelType, v.hardwareInputs, notRead,
                                             text(673), text(674)))}}},
        {"parameters", QJsonObject{{"reference", v.referenceFile}, {"writes", writes}}},
        {"runCheck", QJsonObject{{"seconds", v.runLengthSeconds()}, {"recording", v.runRecording},
                         {"start", iso(v.runStart)}, {"end", iso(v.runEnd)}, {"complete", v.runComplete},
                         {"lines", in.run.lines}, {"series", series}, {"states", states}}},
        {"remarks", v.remarks},
        {"skipped", skipped},
    };
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

} // namespace vestrel::service
