// Parameter keys and values as a command line gives them: "PG12", "45", "2.5". Pure
// functions of the model's parameter table.
#pragma once

#include <QString>
#include <optional>

namespace vestrel::cli {

// The row of a model that a key names ("PG12", "PT5"; upper case), -1 when it has none.
int rowOfKeyText(int modelType, const QString& key);

// A value for a row as typed: a number in the unit the row shows (a point as decimal
// sign, an optional minus sign), within the row's limits and with no more decimals than
// the row shows. Nothing, and the reason in *error, otherwise.
std::optional<double> rowValueFromText(int modelType, int position, const QString& text, QString* error);

} // namespace vestrel::cli
