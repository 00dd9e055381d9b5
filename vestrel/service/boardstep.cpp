// The Board step: the board identifies itself and its parameters are backed up; later
// steps ask whether the board on the line is still the visit's.
#include "service/serviceflow.h"

#include "base/boardnames.h"
#include "base/programstate.h"
#include "base/texts.h"
#include "board/serialthread.h"
#include "common/inputblock.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "parameters/safetynet.h"
#include "service/stepsupport.h"

#include <QDir>
#include <QScopedValueRollback>

using namespace vestrel;
using namespace vestrel::service;

namespace {

// simplified() also closes the gap an empty part would leave, so firmware " 1.23" with no revision
// ends the text at "1.23".
QString identityText(int model, const QString& firmware, const QString& revision)
{
    return QStringLiteral("%1 %2 %3")
        .arg(modelTypeName(model, false), firmware.trimmed(), revision)
        .simplified();
}

} // namespace

// Shows what the visit has recorded, not what is on the line now; the model cell stays empty while
// modelType is 0.
void ServiceFlow::refreshBoard()
{
    fillTable(form_.boardTable,
        {{text(96), visit_.modelType ? modelTypeName(visit_.modelType, false) : QString()},
            {text(658), visit_.firmware.trimmed()}, {text(98), visit_.revision},
            {text(630), visit_.backupPath}});
}

// Identifies the board afresh and compares it with the visit, whose identity it leaves unchanged.
bool ServiceFlow::checkBoard()
{
    if (!host_.identify || !host_.identify()) {
        visit_.setProblem(Step(visit_.current), text(669) + QLatin1Char(' ') + text(623));
        return false;
    }
    const int model = modelType.load();
    const QString firmware = shell_.firmwareVersion(), revision = shell_.firmwareRevision();
    // Returns without setting a problem, so boardAnswers() tests for this case first and shows its
    // own text.
    if (visit_.modelType == NoModel)
        return false; // the Board step takes it
    // The visit keeps the firmware text as it was read, so both sides are trimmed here: "1.23 "
    // and "1.23" match. The revision must match exactly.
    if (model != visit_.modelType || firmware.trimmed() != visit_.firmware.trimmed()
        || revision != visit_.revision) {
        const QString why = text(668).arg(identityText(model, firmware, revision),
            identityText(visit_.modelType, visit_.firmware, visit_.revision));
        visit_.setProblem(Step(visit_.current), why);
        prompts().report(shell_.mainWindow(), Prompts::Warning, text(650), why);
        return false;
    }
    return true;
}

// Pass the current step as s: checkBoard() files its problem under visit_.current, and the message
// is looked up under s.
bool ServiceFlow::boardAnswers(Step s)
{
    if (visit_.modelType == NoModel) {
        message(text(688));
        return false;
    }
    if (checkBoard())
        return true;
    changed();
    message(visit_.problem(s));
    return false;
}

void ServiceFlow::identifyAndBackUp()
{
    if (busy_ || !active_)
        return;
    // These scopes unwind in reverse order on every return, so busy_ is restored last and a nested
    // call returns at once until then.
    const QScopedValueRollback<bool> busy(busy_, true);
    const UserInputBlock block;
    const SerialThread::IdleScope idle(shell_.pollingThread());
    if (!host_.identify || !host_.identify()) {
        visit_.setProblem(Step::Board, text(669) + QLatin1Char(' ') + text(623));
        changed();
        refreshStep();
        message(visit_.problem(Step::Board));
        return;
    }
    const int model = modelType.load();
    const QString firmware = shell_.firmwareVersion(), revision = shell_.firmwareRevision();
    // Both are needed: a visit whose first backup failed can still take a different board, but
    // once a backup path is stored only the same identity passes.
    const bool known = visit_.modelType != NoModel && !visit_.backupPath.isEmpty();
    if (known
        && (model != visit_.modelType || firmware.trimmed() != visit_.firmware.trimmed()
            || revision != visit_.revision)) {
        // The backup belongs to the visit's board: another board does not replace it.
        const QString why = text(668).arg(identityText(model, firmware, revision),
            identityText(visit_.modelType, visit_.firmware, visit_.revision));
        visit_.setProblem(Step::Board, why);
        prompts().report(shell_.mainWindow(), Prompts::Warning, text(650), why);
        changed();
        message(why);
        return;
    }
    visit_.modelType = model;
    visit_.firmware = firmware;
    visit_.revision = revision;
    visit_.identifiedAt = QDateTime::currentDateTime();
    // Planned only while the list is empty, so repeating the step keeps the entries already there.
    if (visit_.outputs.isEmpty())
        visit_.outputs = plannedOutputs(model);
    changed(); // the identity is kept even when the backup fails
    refreshBoard();
    const BackupResult backup = backUpBoard(shell_, false, model);
    // An empty path means the backup failed; a backupPath from an earlier run then stays. Success
    // clears the step's old problem.
    if (backup.path.isEmpty()) {
        visit_.setProblem(Step::Board, backup.problem);
    } else {
        visit_.backupPath = QDir::fromNativeSeparators(backup.path);
        visit_.setProblem(Step::Board, QString());
    }
    showOutcome(Step::Board);
}
