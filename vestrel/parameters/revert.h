// Going back: the values from before chosen changes of the change journal, planned
// against the model's table and then checked against what the board holds now. Pure:
// the history and its compare window call these; the writing is the parameters core's.
#pragma once

#include "parameters/compare.h"
#include "parameters/journal.h"

#include <QList>
#include <QString>
#include <optional>

namespace vestrel {

// One row to put back: the value from before the oldest chosen change of the row, and
// what the newest chosen change left on the board.
struct RevertRow {
    int position = -1;
    QString key;
    QString restore; // shown text to write, as the journal holds it
    double restoreValue = 0;
    QString expected; // what the newest chosen change wrote
    JournalEntry change; // that newest change: the one the journal line of the revert names
};

// A chosen journal line that cannot be put back, and why.
struct RevertProblem {
    enum Why {
        NotARow, // no parameter row: a bank, a reset, a firmware update
        NotInTable, // its key is no row of the model's table (any more)
        OtherModel, // written to a board of another model
        NotWritten, // the write failed or was stopped: nothing to go back from
        BeforeUnknown, // the value before was not known when it was written
        BadValue, // the value before is no number within the row's limits
    };
    JournalEntry entry;
    Why why;
};

struct RevertPlan {
    QList<RevertRow> rows; // in position order, each row once
    QList<RevertProblem> problems; // newest first
};

// The plan for going back from `changes` (any order) on a board of modelType.
RevertPlan planRevert(int modelType, const QList<JournalEntry>& changes);

// A planned row against the board's value read now.
struct RevertCheck {
    enum State {
        Write, // the board holds what the change wrote: the old value goes back
        ChangedSince, // the board holds something else now: shown, written only when chosen
        AlreadyBack, // the board holds the old value already: nothing to write
        Unread, // the board's value could not be read: nothing written
    };
    RevertRow row;
    QString board; // the board's value now (empty when unread)
    State state = Unread;
    bool chosen = false; // written unless the user changes it (Write only, by default)
    bool choosable() const { return state == Write || state == ChangedSince; }
};

// board: values read now, one per row of the model (see readRowValues).
QList<RevertCheck> checkRevert(int modelType, const QList<RevertRow>& rows, const RowValues& board);

} // namespace vestrel
