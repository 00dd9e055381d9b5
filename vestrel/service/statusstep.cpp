// The Status snapshot step: every status group and input of the model read once.
#include "service/serviceflow.h"

#include "base/programstate.h"
#include "base/texts.h"
#include "board/serialthread.h"
#include "common/inputblock.h"
#include "common/shell.h"
#include "common/waitcursor.h"
#include "service/snapshot.h"
#include "service/stepsupport.h"

#include <QScopedValueRollback>

using namespace vestrel;
using namespace vestrel::service;

// Draws from what the visit holds. Before any reading the status table still lists its columns,
// each as not read, while the input table is empty because its rows come from the readings.
void ServiceFlow::refreshStatus()
{
    const QString notRead = text(632);
    fillTable(form_.statusTable,
        shownRows(statusShown(visit_.modelType, visit_.groups, hubaMode, notRead, text(673), text(674))));
    fillTable(form_.statusInputTable,
        shownRows(inputsShown(visit_.modelType, visit_.statusInputs, notRead, text(673), text(674))));
}

void ServiceFlow::readStatus()
{
    if (busy_ || !active_)
        return;
    // Set before the board is asked and put back on each return, the early one below included; a
    // nested call meanwhile leaves at the test above.
    const QScopedValueRollback<bool> busy(busy_, true);
    const UserInputBlock block;
    const SerialThread::IdleScope idle(shell_.pollingThread());
    if (!boardAnswers(Step::Status))
        return;
    WaitCursor cursor;
    // Both lists are replaced whole, silent entries included, so a repeated reading keeps nothing
    // of the one before.
    visit_.groups = readStatusGroups(visit_.modelType);
    visit_.statusInputs = readInputs(visit_.modelType);
    visit_.statusAt = QDateTime::currentDateTime();
    QStringList groups, inputs;
    for (const GroupReading& g : visit_.groups)
        if (!g.answered)
            groups << QString::number(g.group);
    for (const InputReading& i : visit_.statusInputs)
        if (!i.answered)
            inputs << QString::number(i.input);
    QStringList problem;
    if (!groups.isEmpty())
        problem << text(684).arg(groups.join(QStringLiteral(", ")));
    if (!inputs.isEmpty())
        problem << text(685).arg(inputs.join(QStringLiteral(", ")));
    // An empty text replaces the problem of an earlier try once everything answers. With groups 2
    // and 5 and an input silent, the first part lists "2, 5" and "; " separates it from the
    // second.
    visit_.setProblem(Step::Status,
        problem.isEmpty() ? QString() : text(669) + QLatin1Char(' ') + problem.join(QStringLiteral("; ")));
    cursor.restore();
    showOutcome(Step::Status);
}
