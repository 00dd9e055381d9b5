#include "parameters/safetynet.h"
#include "parameters/progress.h"

#include "board/boardlink.h"
#include "board/commands.h"
#include "board/schedules.h"
#include "common/shell.h"
#include "parameters/backup.h"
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

// The row's key as the user sees it: "PG12", "PT5".
QString rowKey(int modelType, int position)
{
    const ParameterDefinition* d = parameterAt(modelType, position);
    return d ? QStringLiteral("%1%2")
                   .arg(d->kind == 0 ? QStringLiteral("PG") : QStringLiteral("PT"))
                   .arg(d->keyNumber)
             : QString();
}

QString rowName(int modelType, int position)
{
    const ParameterDefinition* d = parameterAt(modelType, position);
    return d ? text(activeVariant(*d).nameText).trimmed() : QString();
}

} // namespace

// Journal

ChangeLog::ChangeLog(Shell& shell, std::function<Prompts*()> prompts)
    : shell_(shell), prompts_(std::move(prompts))
{
}

void ChangeLog::row(const char* action, int modelType, int position, std::optional<int> rawBefore,
    int rawWritten, const char* result)
{
    append(action, modelType, rowKey(modelType, position), rowName(modelType, position),
        rawBefore ? shownTextFromBoard(modelType, position, *rawBefore) : QString(),
        shownTextFromBoard(modelType, position, rawWritten), result);
}

void ChangeLog::boardValue(const char* action, int modelType, const BoardWrite& write,
    std::optional<int> rawBefore, const char* result)
{
    for (int position : write.positions)
        row(action, modelType, position, rawBefore, write.value, result);
}

void ChangeLog::other(const char* action, int modelType, const QString& key, const QString& name,
    const QString& before, const QString& written, const char* result)
{
    append(action, modelType, key, name, before, written, result);
}

void ChangeLog::append(const char* action, int modelType, const QString& key, const QString& name,
    const QString& before, const QString& written, const char* result)
{
    QWidget* window = shell_.mainWindow();
    if (modelType == NoModel)
        modelType = unidentifiedModel_;
    const JournalEntry entry{QDateTime::currentDateTime(), modelType ? modelName(modelType) : QString(),
        shell_.firmwareVersion().trimmed(), shell_.firmwareRevision().trimmed(), QString::fromLatin1(action),
        key, name, before, written, QString::fromLatin1(result)};
    QString error;
    if (appendJournal(journalPath(), entry, &error)) {
        failing_ = false;
        return;
    }
    if (failing_)
        return; // told already
    failing_ = true;
    if (Prompts* prompts = prompts_ ? prompts_() : nullptr)
        prompts->report(window, Prompts::Warning, text(3),
            QStringLiteral("%1\n%2\n%3").arg(text(432), error, text(433)));
}

// Reading rows

RowReading readRowsFromBoard(QWidget* parent, int modelType, const QList<int>& positions,
    const QString& label)
{
    RowReading reading;
    reading.values = RowValues(parameterCount(modelType), std::nullopt);
    WaitCursor cursor;
    {
        vestrel::ParameterProgress progress(parent, label, int(positions.size()));
        int done = 0;
        for (int position : positions) {
            progress.setValue(done++);
            if (progress.wasCanceled()) {
                reading.stopped = true;
                break;
            }
            const ParameterDefinition* d = parameterAt(modelType, position);
            if (!d)
                continue;
            const short table = short(d->kind);
            const short command = short(d->commandNumber);
            short raw = 0;
            if (withAttempts(schedules::readAll,
                    [&](int pause) { return readParameter(table, command, &raw, pause); })) {
                sessionBoardValues().note(table, command, raw);
                // The ordinary variant: the one the pages show from their build on, and
                // the one a file is read back with.
                reading.values[position] = boxValueFromBoard(*d, d->variants[0], raw);
            } else {
                reading.failed << position;
            }
        }
        progress.setValue(int(positions.size()));
    }
    return reading;
}

// Backup

bool offerBackup(Shell& shell, Prompts& prompts, Wipe wipe, int pagesModel, int* identified)
{
    if (identified)
        *identified = 0;
    QWidget* window = shell.mainWindow();
    if (!prompts.ask(window, text(424), true))
        return true;
    auto goOnWithout = [&](const QString& why) {
        return prompts.ask(window, QStringLiteral("%1\n%2").arg(why, text(430)), false);
    };

    int model = pagesModel;
    QString firmware = shell.firmwareVersion().trimmed();
    if (wipe != Wipe::SetAllFromFile) {
        // The action works on whatever board is on the line now: ask it who it is.
        if (!shell.isConnected() && shell.openBoardPort() != 0)
            return goOnWithout(text(428));
        WaitCursor cursor;
        const BoardIdentity id = readBoardIdentity();
        cursor.restore();
        if (!id.valid || parameterCount(id.modelType) == 0)
            return goOnWithout(text(428));
        model = id.modelType;
        firmware = id.version;
        if (identified)
            *identified = model;
    }
    if (parameterCount(model) == 0)
        return goOnWithout(text(428));

    QList<int> all;
    for (int i = 0; i < parameterCount(model); ++i)
        all << i;
    const RowReading reading = readRowsFromBoard(window, model, all, text(425));
    if (reading.stopped)
        return goOnWithout(text(431));
    if (!reading.failed.isEmpty()) {
        QStringList rows;
        for (int i : reading.failed)
            rows << QStringLiteral("%1 %2").arg(rowKey(model, i), rowName(model, i));
        return goOnWithout(QStringLiteral("%1\n%2").arg(text(427), rows.join(QLatin1Char('\n'))));
    }

    QList<double> shown;
    for (const std::optional<double>& v : reading.values)
        shown << v.value_or(0);
    const QByteArray content = formatParameterFile(model, firmware, 0, shown);
    QString error;
    const QString path = saveBackup(backupFolder(), model, QDateTime::currentDateTime(), content, &error);
    if (path.isEmpty())
        return goOnWithout(QStringLiteral("%1\n%2").arg(text(429), error));
    prompts.report(window, Prompts::Information, text(3), QStringLiteral("%1\n%2").arg(text(426), path));
    return true;
}

} // namespace vestrel
