// Going back from the history (ParameterTools): the board's values of the rows read,
// the compare window, then the backup, the writes of the ticked rows and their journal
// lines, each naming the change it reverts.
#include "parameters/parametertools.h"
#include "parameters/progress.h"

#include "base/programstate.h"
#include "base/texts.h"
#include "board/link.h"
#include "board/schedules.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "common/waitcursor.h"
#include "parameters/boardparameters.h"
#include "parameters/boardvalues.h"
#include "parameters/changereason.h"
#include "parameters/parameterpages.h"
#include "parameters/parametertable.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QHash>
#include <QSignalBlocker>

#include <cstring>

namespace vestrel {

namespace {

// The board on the line can be talked to: a port open and the link not lost.
bool boardOnLine(Shell& shell) { return shell.isConnected() && !linkLost(); }

} // namespace

// Plans the revert, reads just the planned rows from the board and opens the compare window.
// Nothing is written here; that waits for writeRequested, which leads to writeRevert().
void ParameterTools::revert(const QList<JournalEntry>& changes)
{
    QWidget* window = shell_.mainWindow();
    const int model = pages_.model();
    // Closed before the checks below, so an older plan does not stay open when this call is
    // refused.
    if (revert_)
        revert_->close();
    if (offline_ || model == NoModel || !boardOnLine(shell_)) {
        pages_.prompts().report(window, Prompts::Warning, text(988), text(996));
        return;
    }
    // The plan's positions belong to the pages' model, so a different known model is refused.
    // NoModel in modelType passes.
    if (modelType.load() != NoModel && modelType.load() != model) {
        pages_.prompts().report(window, Prompts::Warning, text(988), text(1009).arg(modelName(model)));
        return;
    }
    const RevertPlan plan = planRevert(model, changes);
    RowValues board;
    // With nothing but problems there is no row to read, and the window still opens to list them.
    if (!plan.rows.isEmpty()) {
        QList<int> positions;
        for (const RevertRow& r : plan.rows)
            positions << r.position;
        const RowReading reading = readRowsFromBoard(window, model, positions, text(988));
        if (reading.stopped)
            return;
        // Single failed rows are let through and show as unread; only when all of them failed is
        // there nothing to compare.
        if (reading.failed.size() == positions.size()) {
            pages_.prompts().report(window, Prompts::Warning, text(988), text(1005));
            return;
        }
        board = reading.values;
    }
    revert_ = new RevertDialog(model, checkRevert(model, plan.rows, board), plan.problems, window);
    revert_->setAttribute(Qt::WA_DeleteOnClose);
    revert_->setWindowModality(Qt::WindowModal);
    connect(revert_, &RevertDialog::writeRequested, this, &ParameterTools::writeRevert);
    revert_->show();
}

// Runs in a fixed order: collect the ticked rows, close the window, back up, write and journal row
// by row, store, report. The ticks must be collected first, because closing deletes the dialog.
void ParameterTools::writeRevert()
{
    if (!revert_)
        return;
    QWidget* window = shell_.mainWindow();
    const int model = pages_.model();
    QList<RowWrite> writes;
    QHash<int, JournalEntry> reverted;
    for (const RevertCheck& c : revert_->checks()) {
        if (!c.chosen)
            continue;
        // Keyed by position, so that the journal line of a written row can name the change it
        // reverts.
        writes.append({c.row.position, c.row.restoreValue});
        reverted.insert(c.row.position, c.row.change);
    }
    // Returns before the close, so the window stays open for the user to tick a row.
    if (writes.isEmpty()) {
        pages_.prompts().report(window, Prompts::Information, text(988), text(1004));
        return;
    }
    revert_->close();
    // The link may have been lost while the compare window was open.
    if (!boardOnLine(shell_)) {
        pages_.prompts().report(window, Prompts::Warning, text(988), text(996));
        return;
    }
    // The board's parameters as they are, before anything is put back.
    const BackupResult backup = backUpBoard(shell_, false, model);
    // An empty path means there is no backup, because it failed or was stopped. The user then
    // decides whether to go on without one.
    if (backup.path.isEmpty()
        && !pages_.prompts().ask(window, QStringLiteral("%1\n%2").arg(backup.problem, text(430)), false))
        return;

    ChangeLog& log = pages_.changeLog();
    // Taken once, so all lines of this run build on the same reason of the user's.
    const QString own = sessionReason().current();
    int written = 0;
    bool allWritten;
    {
        WaitCursor cursor;
        vestrel::ParameterProgress progress(window, text(988), int(writes.size()));
        // The first callback returns false once Stop was pressed, to end the writing. The second
        // gets each row's result, journals it and then shows it on the page.
        allWritten = writeRows(
            model, writes,
            [&](int done, int) {
            progress.setValue(done);
            return !progress.wasCanceled();
            },
            [&](const RowWrite& row, const RowWriteResult& w, const char* result) {
            const int i = row.position;
            {
                // The inner block limits this reason to the one line, as each row names a
                // different change.
                const ChangeJournal::ScopedReason naming(log, revertReason(reverted.value(i), own));
                log.row(journal::revert, model, i, w.before, w.raw, result);
            }
            if (showRowWritten(pages_, model, i, w, result))
                ++written;
        });
        pages_.refreshFactoryMarks();
        progress.setValue(int(writes.size()));
    }
    // Storing needs the board, so it is left out here. The report gives the rows written out of
    // those asked for, such as 3 of 8.
    if (linkLost()) {
        pages_.prompts().report(window, Prompts::Warning, text(988),
            text(482).arg(written).arg(writes.size()));
        reopenHistory();
        return;
    }
    WaitCursor storing;
    // Done after a stopped run as well, since the rows written up to then are on the board.
    const bool stored = storeParameters(schedules::storeOnRequest);
    // The normal cursor comes back before the report waits for the user.
    storing.restore();
    QStringList lines{allWritten ? text(1006).arg(written) : text(99), text(stored ? 84 : 66)};
    if (!backup.path.isEmpty())
        lines << QStringLiteral("%1 %2").arg(text(426), backup.path);
    pages_.prompts().report(window, allWritten && stored ? Prompts::Information : Prompts::Warning, text(988),
        lines.join(QLatin1Char('\n')));
    reopenHistory();
}

void ParameterTools::reopenHistory()
{
    // An open history shows the lines just written, under the same filters.
    if (!history_)
        return;
    const QString name = history_->filterField()->text(), reason = history_->reasonFilterField()->text();
    openHistory();
    history_->filterField()->setText(name);
    history_->reasonFilterField()->setText(reason);
}

} // namespace vestrel
