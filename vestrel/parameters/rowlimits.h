// What a parameter row accepts, said to the user: its limits, factory value and key in
// the box's tool tip, and the check of a typed entry against the limits, so that a
// number outside them is refused with a message naming them instead of being cut to
// what the box happens to take. No widgets.
#pragma once

#include <QString>

namespace vestrel {

// The tool tip of a row's box: "Accepts 0 to 99 [min]", "Factory value: 18 [min]" and
// "Key: PG1", one per line (empty outside the model).
QString rowLimitsTip(int modelType, int position);

// A typed entry against a row's limits. The text is the box's text without blanks; a
// comma is taken for the decimal point, as a technician may type either.
struct EntryCheck {
    enum Result { Empty, Accepted, OutOfRange, NotANumber } result = Empty;
    double value = 0; // the number typed (Accepted, OutOfRange)
};
EntryCheck checkEntry(const QString& typed, double low, double high, int decimals);

// The message of a refused entry: "PG1 Pre-heating: 500 is outside the limits 0 to 99
// [min]. The entry was refused." (empty outside the model).
QString refusedEntryText(int modelType, int position, const QString& typed);

// The note after a file whose value of a row lay outside the row's limits and was
// pulled to the nearest one: "PG1: 500 -> 99 (limits 0 to 99 [min])".
QString pulledValueText(int modelType, int position, double fileValue, double taken);

} // namespace vestrel
