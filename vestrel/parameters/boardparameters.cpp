/*
 * Runs the parameter exchanges with the board on retry schedules and keeps sessionBoardValues() in
 * step with their outcome. Reads and writes of single values pass through readBoardValue and
 * writeBoardValue, which note or forget the value, so the passes over many rows never touch that
 * record to update it. A pass checks the link and its before callback ahead of a row, does the
 * exchange, then reports through the after callback. Only the reset clears the whole record, and
 * it ends with the store.
 */
#include "parameters/boardparameters.h"

#include "base/texts.h"
#include "board/commands.h"
#include "parameters/changejournal.h"
#include "parameters/boardvalues.h"
#include "parameters/compare.h"
#include "parameters/journal.h"
#include "parameters/parametertable.h"

namespace vestrel {

// Runs readParameter under withAttempts, which hands the lambda the pause for an attempt. The
// value is noted only on success; after a failure the record keeps what it knew, since a read
// changes nothing on the board, and the caller must not use *value.
bool readBoardValue(short table, short command, short* value, const Schedule& schedule)
{
    const bool ok = withAttempts(schedule,
        [&](int pause) { return readParameter(table, command, value, pause); });
    if (ok)
        sessionBoardValues().note(table, command, *value);
    return ok;
}

bool writeBoardValue(short table, short command, short value, const Schedule& schedule)
{
    const bool ok = withAttempts(schedule,
        [&](int pause) { return writeParameter(table, command, value, pause); });
    if (ok)
        sessionBoardValues().note(table, command, value);
    else
        sessionBoardValues().forget(table, command); // a write that failed may have landed
    return ok;
}

bool storeParameters(const Schedule& schedule)
{
    return withAttempts(schedule, [&](int pause) { return sendModeCommand(2, pause); });
}

bool cutsOffBoard(const ParameterDefinition& d, double shown) { return d.safeToEnable == 0 && shown != 0; }

// For a single-bit row the result is a mask, not a full board value: bit 3 shown as 1 gives 1 << 3
// = 8, shown as 0 gives 0. Writing it as it stands would clear the neighbouring bits, which is why
// writeRow reads first.
short rawForShown(const ParameterDefinition& d, double shown)
{
    if (d.wholeValue)
        return short(toRawValue(activeVariant(d).scaleCode, shown, d.positive));
    return short(shown != 0 ? 1 << d.bitNumber : 0);
}

bool readRows(int modelType, const QList<int>& positions, const Schedule& schedule,
    const BeforeRow& beforeRow, const AfterRow& afterRow)
{
    int done = 0;
    for (int position : positions) {
        if (linkLost() || (beforeRow && !beforeRow(done, position)))
            return false;
        // Counted before the lookup, so a position without a definition still advances the
        // progress beforeRow sees, though afterRow is not called for it.
        ++done;
        const ParameterDefinition* d = parameterAt(modelType, position);
        if (!d)
            continue;
        short raw = 0;
        const bool ok = readBoardValue(short(d->kind), short(d->commandNumber), &raw, schedule);
        if (afterRow)
            afterRow(position, ok ? std::optional<short>(raw) : std::nullopt);
    }
    return true;
}

RowReading readRowValues(int modelType, const QList<int>& positions, const BeforeRow& beforeRow,
    bool giveUpAtFailure)
{
    RowReading reading;
    // Sized for the whole model and indexed by position, not by order of reading, so reading rows
    // 4 and 7 fills values[4] and values[7] and leaves the others nullopt.
    reading.values = RowValues(parameterCount(modelType), std::nullopt);
    const BeforeRow before = [&](int done, int position) {
        // Giving up works by refusing the row after the failed one. If the failed row was the
        // last, nothing is left to refuse and readRows returns true.
        if (giveUpAtFailure && !reading.failed.isEmpty())
            return false;
        return !beforeRow || beforeRow(done, position);
    };
    reading.stopped = !readRows(modelType, positions, schedules::readAll, before,
        [&](int position, std::optional<short> raw) {
        // Dereferencing is sound here because readRows skips positions without a definition before
        // it calls afterRow.
        const ParameterDefinition& d = *parameterAt(modelType, position);
        if (raw)
            reading.values[position] = boxValueFromBoard(d, d.variants[0], *raw);
        else
            reading.failed << position;
    });
    if (!reading.failed.isEmpty() && giveUpAtFailure)
        reading.stopped = false; // given up, not stopped
    return reading;
}

QList<int> allRows(int modelType)
{
    QList<int> rows;
    for (int i = 0; i < parameterCount(modelType); ++i)
        rows << i;
    return rows;
}

bool writeBoardValues(const QList<BoardWrite>& writes, const BeforeWrite& beforeWrite,
    const AfterWrite& afterWrite)
{
    BoardValues& session = sessionBoardValues();
    bool allWritten = true;
    for (int done = 0; done < writes.size(); ++done) {
        const BoardWrite& w = writes[done];
        // Taken before the write, because writeBoardValue replaces or forgets this entry and the
        // journal's earlier value would be gone.
        const std::optional<int> before = session.value(w.table, w.command);
        if (linkLost() || (beforeWrite && !beforeWrite(done, w))) {
            // Starts at done itself, which was not sent: stopping five writes at done = 2 reports
            // 2, 3 and 4 as stopped.
            for (int k = done; k < writes.size(); ++k)
                if (afterWrite)
                    afterWrite(writes[k], session.value(writes[k].table, writes[k].command),
                        journal::stopped);
            return false; // the rest was not written
        }
        const bool ok = writeBoardValue(w.table, w.command, w.value, schedules::writeAll);
        // A failed write does not end the pass; the later values are still tried and only the
        // return value remembers the failure.
        allWritten = allWritten && ok;
        if (afterWrite)
            afterWrite(w, before, ok ? journal::written : journal::failed);
    }
    return allWritten;
}

RowWriteResult writeRow(int modelType, int position, double shown)
{
    RowWriteResult r;
    const ParameterDefinition* d = parameterAt(modelType, position);
    if (!d)
        return r;
    const short table = short(d->kind);
    const short command = short(d->commandNumber);
    // For a whole value this is the session's knowledge, read before the write changes it. A bit
    // row replaces it below with the value just read.
    r.before = sessionBoardValues().value(table, command);
    if (d->wholeValue) {
        r.raw = short(toRawValue(activeVariant(*d).scaleCode, shown, d->positive));
        r.sent = true;
        r.ok = writeBoardValue(table, command, r.raw, schedules::writeOne);
        return r;
    }
    r.bit = true;
    short board = 0;
    const bool read = readBoardValue(table, command, &board, schedules::readOne);
    // Only the row's own bit changes: board value 5 with bit 1 switched on becomes 7. Rows sharing
    // a board value can follow one another, since each reads again and so picks up the bit written
    // before it.
    r.raw = short(withBit(board, d->bitNumber, int(shown) != 0));
    if (!read)
        return r;
    r.before = board;
    r.sent = true;
    r.ok = writeBoardValue(table, command, r.raw, schedules::writeBit);
    return r;
}

bool writeRows(int modelType, const QList<RowWrite>& rows, const BeforeRow& beforeRow,
    const AfterRowWrite& afterRow)
{
    bool allWritten = true;
    for (int done = 0; done < rows.size(); ++done) {
        if (linkLost() || (beforeRow && !beforeRow(done, rows[done].position))) {
            for (int k = done; k < rows.size(); ++k) {
                const ParameterDefinition* d = parameterAt(modelType, rows[k].position);
                if (!d || !afterRow)
                    continue;
                RowWriteResult r;
                r.bit = !d->wholeValue;
                r.before = sessionBoardValues().value(d->kind, d->commandNumber);
                r.raw = rawForShown(*d, rows[k].shown);
                afterRow(rows[k], r, journal::stopped);
            }
            return false; // the rest was not written
        }
        const RowWriteResult r = writeRow(modelType, rows[done].position, rows[done].shown);
        allWritten = allWritten && r.ok;
        // A failure with nothing sent has two readings. With the link still up the row counts as
        // failed, for instance when the read before a bit write got no answer; with the link lost
        // it counts as stopped, because the board was not written.
        const char* result = r.ok                    ? journal::written
                             : r.sent || !linkLost() ? journal::failed
                                                     : journal::stopped;
        if (afterRow)
            afterRow(rows[done], r, result);
    }
    return allWritten;
}

ResetResult resetToFactoryValues(ChangeJournal& log, int modelType)
{
    ResetResult r;
    // Technical parameter 9 = 255 makes the board reload its factory parameters.
    r.written = writeBoardValue(1, 9, 255, schedules::resetWrite);
    log.other(journal::reset, modelType, QStringLiteral("PT9"), text(453), QString(), QStringLiteral("255"),
        r.written ? journal::written : journal::failed);
    // Also drops the 255 that writeBoardValue has just noted. This happens after a failed write
    // too, as the board may have taken the command.
    sessionBoardValues().clear(); // the board's values are its factory ones now
    r.stored = storeParameters(schedules::storeAfterReset);
    return r;
}

} // namespace vestrel
