// Comparing the values of the pages (or the board) with a parameter file, row by row.
// Pure functions of the model, the values and the file's text.
#pragma once

#include "parameters/parameterfile.h"

#include <QList>
#include <QString>
#include <optional>

namespace vestrel {

using RowValues = QList<std::optional<double>>; // one per row; nullopt: no value

// The file's value of every row of a model as a value box would take it (pulled into
// the row's limits, rounded to its decimals); nullopt where the file has no line.
RowValues fileValuesForRows(int modelType, const ParameterFile& file);

// Lines of a file's text that give no value to the model: not a MODEL, FIRMWARE or HUBA
// line and not a well-formed PG/PT line of one of its rows (empty lines not counted).
int unusedLines(int modelType, const QByteArray& content);

struct CompareRow {
    int position;
    std::optional<double> page;
    std::optional<double> file;
    bool differs; // both known and different at the row's decimals
    bool readFromBoard = false; // page: read from the board for a row the page had no value for
};

QList<CompareRow> compareRows(int modelType, const RowValues& page, const RowValues& file);

} // namespace vestrel
