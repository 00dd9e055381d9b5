// The parameter procedures on the board, without widgets: reading rows with the View-all
// schedule, the write pass of Set all, writing one row as Set does (a single bit read,
// modified and written back) and the pass of such rows that Compare writes, the store,
// and the reset to the factory values. The parameters page, the safety net, the
// command-line tool and any guided flow run these; what they show, ask and journal
// stays theirs, told through the callbacks.
//
// Every exchange holds portMutex for one attempt only (board/schedules.h). Each value
// read or confirmed by the board is noted in sessionBoardValues() (the "value before" of
// the change journal); a write that fails forgets the value, since it may have landed.
#pragma once

#include "board/schedules.h"
#include "parameters/compare.h"
#include "parameters/pagelayout.h"

#include <QList>
#include <functional>
#include <optional>

namespace vestrel {

class ChangeJournal;
struct ParameterDefinition;

// readParameter / writeParameter on a schedule, noting what the board holds afterwards.
bool readBoardValue(short table, short command, short* value, const Schedule& schedule);
bool writeBoardValue(short table, short command, short value, const Schedule& schedule);
// The store command ("SAVEPAR\r") on a schedule.
bool storeParameters(const Schedule& schedule);

// Whether writing `shown` into a row cuts the board off from this tool (a row marked
// unsafe to enable, with any value but 0): the user has to confirm it.
bool cutsOffBoard(const ParameterDefinition& d, double shown);

// The board value a row's shown value stands for when written on its own: the raw value
// of a whole-value row; for a single-bit row its bit alone (the other bits are the
// board's). What the journal records for a row that was not written.
short rawForShown(const ParameterDefinition& d, double shown);

// Reading rows. beforeRow is asked before each row with the number of rows done and the
// row's position; false stops the reading there (the row is not read). afterRow gets the
// board value read, or nothing after the schedule's attempts. A lost link (the device
// went away: linkLost()) stops the reading as well, before the next row. Returns false
// when stopped, true when every row was tried.
using BeforeRow = std::function<bool(int done, int position)>;
using AfterRow = std::function<void(int position, std::optional<short> raw)>;
bool readRows(int modelType, const QList<int>& positions, const Schedule& schedule,
    const BeforeRow& beforeRow, const AfterRow& afterRow);

// Reads rows as above and keeps what each row's box would show for the value read
// (boxValueFromBoard with the ordinary variant: the one the pages show from their build
// on, and the one a file is read back with). values[i] is row i's (nullopt: not read),
// failed lists the rows that could not be read, stopped tells whether beforeRow ended
// the reading. With giveUpAtFailure the reading ends at the first row that could not be
// read (stopped stays false; the rows after it are not tried), for a front end that
// has nobody to show a half-read page to.
struct RowReading {
    RowValues values;
    QList<int> failed;
    bool stopped = false;
};
RowReading readRowValues(int modelType, const QList<int>& positions, const BeforeRow& beforeRow,
    bool giveUpAtFailure = false);

// Every row of a model, in position order.
QList<int> allRows(int modelType);

// The write pass of Set all: every board value once, with the Set-all schedule.
// beforeWrite is asked before each with the number done; false stops the pass, and then
// afterWrite is told of that one and every later one as stopped. A lost link stops the
// pass the same way: nothing is written across a reconnection. afterWrite gets each
// board value with the value the session knew before it and one of the journal results
// (journal::written, journal::failed, journal::stopped). Returns whether every board
// value was written.
using BeforeWrite = std::function<bool(int done, const BoardWrite& write)>;
using AfterWrite =
    std::function<void(const BoardWrite& write, std::optional<int> before, const char* result)>;
bool writeBoardValues(const QList<BoardWrite>& writes, const BeforeWrite& beforeWrite,
    const AfterWrite& afterWrite);

// One row written as Set writes it: a whole value with the single-write schedule; a
// single bit after reading its board value (single-read schedule), with that bit set
// (shown not 0) or cleared, on the single-bit schedule.
struct RowWriteResult {
    bool ok = false; // the board confirmed the value
    bool sent = false; // a write went out (false: the read before a bit write failed)
    bool bit = false; // a single-bit row
    std::optional<int> before; // the board value known before (for a bit: just read)
    short raw = 0; // the board value written (or that would have been)
};
RowWriteResult writeRow(int modelType, int position, double shown);

// The write pass of Compare: rows with the values wanted, each written as Set writes
// it (writeRow), in order. beforeRow is asked before each with the number done; false
// stops the pass, and then afterRow is told of that row and every later one as stopped
// (before: the value the session knows, raw: rawForShown). A lost link stops the pass
// the same way: nothing is written across a reconnection. afterRow gets every row with
// what writeRow gave and one of the journal results: written; failed (a write went out
// unconfirmed, or a bit's board value could not be read); stopped (nothing was sent:
// the pass was stopped, or the link was lost before a bit's write).
// Returns whether every row was written.
struct RowWrite {
    int position;
    double shown;
};
using AfterRowWrite =
    std::function<void(const RowWrite& row, const RowWriteResult& result, const char* journalResult)>;
bool writeRows(int modelType, const QList<RowWrite>& rows, const BeforeRow& beforeRow,
    const AfterRowWrite& afterRow);

// The reset to the factory parameters on an open port: technical parameter 9 = 255 on
// the reset schedule (the board reloads its factory values; the session forgets what it
// knew), journalled as the reset of a board of modelType, then the store on its
// schedule whatever the write gave.
struct ResetResult {
    bool written = false;
    bool stored = false;
    bool ok() const { return written && stored; }
};
ResetResult resetToFactoryValues(ChangeJournal& log, int modelType);

} // namespace vestrel
