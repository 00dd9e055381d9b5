// Parameter keys and values as a command line gives them: "PG12", "45", "2.5". Pure
// functions of the model's parameter table.
#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace vestrel {
struct ParameterFile;
}

namespace vestrel::cli {

// The row of a model that a key names ("PG12", "PT5"; upper case), -1 when it has none.
int rowOfKeyText(int modelType, const QString& key);

// A value for a row as typed: a number in the unit the row shows (a point as decimal
// sign, an optional minus sign), within the row's limits and with no more decimals than
// the row shows. Nothing, and the reason in *error, otherwise.
std::optional<double> rowValueFromText(int modelType, int position, const QString& text, QString* error);

// The lines of a parameter file that give a row of the model a value rowValueFromText
// refuses: one the window would load as 0 ("1,8", "5-3") or pull into the row's limits,
// or round. Nobody here sees what the window's boxes would show, so such a file is not
// written.
struct UnusableValue {
    int line; // from 1
    int position; // the row
    QString key; // "PG1"
    QString text; // the value as written
    QString why;
};
QList<UnusableValue> unusableValues(int modelType, const ParameterFile& file);

} // namespace vestrel::cli
