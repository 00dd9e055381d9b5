// The Parameters step: a comparison with a reference file or the parameters page; the
// writes of the visit are the change journal's lines since it began.
#include "service/serviceflow.h"

#include "board/serialthread.h"
#include "common/shell.h"
#include "parameters/comparedialog.h"
#include "parameters/journal.h"
#include "service/report.h"
#include "service/stepsupport.h"

#include <QDir>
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
        connect(dialog, &QObject::destroyed, this, [this] { refreshWrites(); });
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
