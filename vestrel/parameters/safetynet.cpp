/*
 * Keeps a way back for changes to the board: a journal that reports its own errors, the reading of
 * rows under a progress window, and backups. offerBackup() asks the user and calls backUpBoard(),
 * which reads the model's rows and saves them to a file. Callers tell success by a path that is
 * not empty; otherwise the problem text says what went wrong.
 */
#include "parameters/safetynet.h"
#include "parameters/progress.h"

#include "board/boardlink.h"
#include "common/shell.h"
#include "parameters/backup.h"
#include "parameters/changereason.h"
#include "parameters/boardvalues.h"
#include "parameters/journal.h"
#include "parameters/pagelayout.h"
#include "parameters/parameterfile.h"
#include "parameters/parametertable.h"
#include "common/prompts.h"
#include "common/waitcursor.h"
#include "base/programstate.h"
#include "base/boardnames.h"
#include "base/texts.h"

#include <QProgressDialog>
#include <QStringList>

namespace vestrel {

namespace {

QString rowKey(int modelType, int position)
{
    const ParameterDefinition* d = parameterAt(modelType, position);
    return d ? parameterKey(*d) : QString();
}

QString rowName(int modelType, int position)
{
    const ParameterDefinition* d = parameterAt(modelType, position);
    return d ? text(activeVariant(*d).nameText).trimmed() : QString();
}

} // namespace

// Journal

ChangeLog::ChangeLog(Shell& shell, std::function<Prompts*()> prompts)
    : ChangeJournal(
        [&shell] {
    // Asked through the shell each time rather than kept, so the shell must outlive this log.
    return Identity{shell.firmwareVersion(), shell.firmwareRevision()};
        },
        [&shell, prompts = std::move(prompts)](const QString& error) {
    // The Prompts are fetched when an error occurs and may be null, in which case no message is
    // shown.
    if (Prompts* p = prompts ? prompts() : nullptr)
        p->report(shell.mainWindow(), Prompts::Warning, text(3),
            QStringLiteral("%1\n%2\n%3").arg(text(432), error, text(433)));
      })
{
    // A function rather than a text, so the reason can change while the log lives.
    setReasonSource([] { return sessionReason().current(); });
}

// Reading rows

RowReading readRowsFromBoard(QWidget* parent, int modelType, const QList<int>& positions,
    const QString& label)
{
    WaitCursor cursor;
    vestrel::ParameterProgress progress(parent, label, int(positions.size()));
    // Returning false after Stop asks for the reading to end; callers see that in the stopped
    // field of the result.
    const RowReading reading = readRowValues(modelType, positions, [&](int done, int) {
        progress.step(done);
        return !progress.wasCanceled();
    });
    progress.step(int(positions.size()));
    return reading;
}

// Backup

BackupResult backUpBoard(Shell& shell, bool askBoard, int model)
{
    BackupResult result;
    // Sets only the problem and keeps what the result holds already, so a model identified earlier
    // reaches the caller even if the backup then fails.
    auto fail = [&](const QString& why) {
        result.problem = why;
        return result;
    };
    QString firmware = shell.firmwareVersion().trimmed();
    if (askBoard) {
        // The action works on whatever board is on the line now: ask it who it is.
        if (!shell.isConnected() && shell.openBoardPort() != 0)
            return fail(text(428));
        WaitCursor cursor;
        const BoardIdentity id = readBoardIdentity();
        cursor.restore();
        if (!id.valid || parameterCount(id.modelType) == 0)
            return fail(text(428));
        // From here on the board's own answer replaces the model passed in, so the rows read are
        // those of the board on the line.
        model = id.modelType;
        firmware = id.version;
        result.identified = model;
    }
    if (parameterCount(model) == 0)
        return fail(text(428));

    // Declared outside the block, so the outcome outlives the progress window and the wait cursor,
    // which are gone before the result is judged.
    BackupOutcome backup;
    {
        WaitCursor cursor;
        vestrel::ParameterProgress progress(shell.mainWindow(), text(425), parameterCount(model));
        backup = makeBackup(model, firmware, [&](int done, int) {
            progress.step(done);
            return !progress.wasCanceled();
        });
        progress.step(parameterCount(model));
    }
    const RowReading& reading = backup.reading;
    if (reading.stopped)
        return fail(text(431));
    // A single unread row makes the whole backup fail, and the message lists each such row by key
    // and name.
    if (!reading.failed.isEmpty()) {
        QStringList rows;
        for (int i : reading.failed)
            rows << QStringLiteral("%1 %2").arg(rowKey(model, i), rowName(model, i));
        return fail(QStringLiteral("%1\n%2").arg(text(427), rows.join(QLatin1Char('\n'))));
    }
    if (backup.path.isEmpty())
        return fail(QStringLiteral("%1\n%2").arg(text(429), backup.error));
    result.path = backup.path;
    result.values = reading.values;
    return result;
}

// Returns whether the action may go on: true when the user declines the offer or the backup was
// made, otherwise the answer to the question asked after a failure.
bool offerBackup(Shell& shell, Prompts& prompts, Wipe wipe, int pagesModel, int* identified,
    RowValues* values)
{
    // Both outputs are cleared first, so after a declined offer they hold 0 and no values, not
    // those of an earlier call.
    if (identified)
        *identified = 0;
    if (values)
        values->clear();
    QWidget* window = shell.mainWindow();
    if (!prompts.ask(window, text(424), true))
        return true;
    // For SetAllFromFile the pages' model is taken as it is; with the other kinds the board is
    // asked who it is.
    const BackupResult backup = backUpBoard(shell, wipe != Wipe::SetAllFromFile, pagesModel);
    if (identified)
        *identified = backup.identified;
    if (values)
        *values = backup.values;
    if (backup.path.isEmpty())
        return prompts.ask(window, QStringLiteral("%1\n%2").arg(backup.problem, text(430)), false);
    prompts.report(window, Prompts::Information, text(3),
        QStringLiteral("%1\n%2").arg(text(426), backup.path));
    return true;
}

} // namespace vestrel
