// The Parameters step: the key parameters pinned for the model as the board holds them
// (the parameters page shows every row), a comparison with a reference file or the
// parameters page; the writes of the visit are the change journal's lines since it
// began.
#include "service/serviceflow.h"

#include "board/serialthread.h"
#include "common/shell.h"
#include "base/texts.h"
#include "parameters/boardparameters.h"
#include "parameters/boardvalues.h"
#include "parameters/comparedialog.h"
#include "parameters/journal.h"
#include "parameters/keysheet.h"
#include "parameters/parametertable.h"
#include "service/report.h"
#include "service/stepsupport.h"

#include <QDir>
#include <QLabel>
#include <QTableWidget>
#include <QScopedValueRollback>

using namespace vestrel;
using namespace vestrel::service;

void ServiceFlow::refreshWrites()
{
    QList<QStringList> rows;
    for (const JournalEntry& e : readVisitJournal(journalPath(), visit_, QDateTime()))
        rows << QStringList{e.time.toString(QStringLiteral("hh:mm:ss")), e.name, e.key, e.before, e.written,
            journalResultText(e.result)};
    fillTable(form_.writesTable, rows);
}

void ServiceFlow::readKeySheet()
{
    const int model = visit_.modelType;
    const KeySheet sheet = model == NoModel ? KeySheet{} : storedKeySheet(model);
    // None pinned: the step as it always was.
    form_.keySheetLabel->setVisible(!sheet.positions.isEmpty());
    form_.keySheetTable->setVisible(!sheet.positions.isEmpty());
    if (sheet.positions.isEmpty() || busy_ || !active_)
        return;
    RowReading reading;
    {
        const QScopedValueRollback<bool> busy(busy_, true);
        const SerialThread::IdleScope idle(shell_.pollingThread());
        reading = readRowValues(model, sheet.positions, {});
    }
    QList<QStringList> rows;
    for (int position : sheet.positions) {
        const ParameterDefinition& d = *parameterAt(model, position);
        const RowPresentation shown = presentRow(d, activeVariant(d));
        const std::optional<double> value = reading.values.value(position); // by row
        rows << QStringList{parameterKey(d), shown.name,
            value ? shownText(model, position, *value) : text(1013), shown.unit};
    }
    fillTable(form_.keySheetTable, rows);
}

void ServiceFlow::compareWithFile()
{
    if (busy_ || !active_ || !host_.compareWithFile)
        return;
    {
        const QScopedValueRollback<bool> busy(busy_, true);
        const SerialThread::IdleScope idle(shell_.pollingThread());
        if (visit_.modelType != NoModel && !checkBoard()) {
            changed();
            message(visit_.problem(Step::Parameters));
            return;
        }
    }
    if (QObject* dialog = host_.compareWithFile()) {
        // The comparison was made: the report names its file.
        if (auto* compare = qobject_cast<CompareDialog*>(dialog); compare && !compare->fileName().isEmpty()) {
            visit_.referenceFile = QDir::fromNativeSeparators(compare->fileName());
            changed();
        }
        connect(dialog, &QObject::destroyed, this, [this] {
            refreshWrites();
            readKeySheet(); // the comparison may have written some of them
        });
    }
    refreshWrites();
}

void ServiceFlow::openParametersPage()
{
    if (busy_ || !active_ || !host_.openParametersPage)
        return;
    saveDraftNow();
    host_.openParametersPage();
}
