// Where each parameter row sits on the parameter sub-pages, and which board values a
// full write sends. Pure functions of the model type (and the values shown).
#pragma once

#include <QList>

namespace vestrel {

// One slot of a sub-page: grid row, column group (0 left, 1 right) and the parameter
// position it shows, or -1 for an empty slot.
struct PageSlot {
    int row;
    int column;
    int position;
};

// The sub-pages of a model: general pages of two columns of ROWSPERCOLUMN rows, filled
// column by column, empty slots at the end of the last general page, and the technical
// parameters starting on a fresh page. Empty for an unknown model.
QList<QList<PageSlot>> pageLayout(int modelType);

// The sub-page showing a position, or -1.
int pageOfPosition(int modelType, int position);

// One board value of a full write: table (0 general, 1 technical), command number, raw
// value, and the rows it carries (several for a group of single-bit rows).
struct BoardWrite {
    short table;
    short command;
    short value;
    QList<int> positions;
};

// Every board value of the model once, in the order of the first row that carries it.
// shown[i] is the value of row i as displayed. Single-bit rows sharing a table and
// command number are summed into one value; bits no row describes are written as 0.
QList<BoardWrite> boardWrites(int modelType, const QList<double>& shown);

} // namespace vestrel
