// The report of a visit: what it holds, built once from the visit, the change journal's
// lines of the visit and the run check's recording, in the language in use. The PDF lays
// this content out on pages; the JSON file beside it carries the same facts for other
// programs, with language-independent keys.
#pragma once

#include "parameters/journal.h"
#include "service/runsummary.h"
#include "service/visit.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace vestrel::service {

// The journal's lines written during the visit: from its start to `until` (whole
// seconds, both included), of the visit's board model when it is known, in file order.
QList<JournalEntry> visitJournalLines(const QList<JournalEntry>& journal, const Visit& visit,
    const QDateTime& until);
// The same lines read from the journal file at path. The visit's lines are the newest of
// the file, however long it has grown: it is read from its end (readJournalTail), a part
// that grows from firstRead bytes until it holds a line older than the visit or the
// whole file (at most journalReadLimit), so a long journal costs about the visit's own
// lines.
QList<JournalEntry> readVisitJournal(const QString& path, const Visit& visit, const QDateTime& until,
    qint64 firstRead = 64 * 1024);

// A table of texts. widths are the columns' shares of the line (any scale); a table
// without header is a list of captions and values.
struct ReportTable {
    QStringList header;
    QList<double> widths;
    QList<QStringList> rows;
    int boldColumns = 0; // the first columns of each row in bold (captions)
};

// The run check's graph: lines on a time axis with a band of the stove's states.
struct ReportChart {
    double seconds = 0;
    QDateTime start;
    QList<RunSeries> series;
    QList<StateSpan> states;
    QString temperatureAxis, powerAxis, stateCaption;
};

struct ReportBlock {
    enum Kind { Heading, Paragraph, Table, Chart } kind = Paragraph;
    QString text; // heading or paragraph
    ReportTable table;
    ReportChart chart;
};

struct ReportContent {
    QString title;
    QString subtitle; // model, serial and date
    QString footer; // on every page, before "page n of m"
    QList<ReportBlock> blocks;
};

// What goes into a report besides the visit.
struct ReportInputs {
    QList<JournalEntry> writes; // visitJournalLines
    RunSummary run; // summarizeRun of the run check's recording (read false: none)
    QDateTime made; // when the report is made
    int hubaMode = 0; // how the set value is shown
    QString language; // the language in use
};

ReportContent buildReport(const Visit& visit, const ReportInputs& inputs);

// The same facts as JSON (UTF-8).
QByteArray reportJson(const Visit& visit, const ReportInputs& inputs);

// "reports/<yyyyMMdd-hhmm>-<MODEL>-<serial>" (without ending): the model's one-line name
// and the serial number made safe for a file name (letters, digits, "-", "_", "." kept,
// anything else "_"; "no-serial" when there is none).
QString reportBaseName(const QDateTime& made, int modelType, const QString& serial);

} // namespace vestrel::service
