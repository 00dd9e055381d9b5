// The built-in parameter definitions of each model and the value scaling.
//
// The board keeps its settings as numbered values of two tables, general and technical,
// each travelling as a three-digit number. parameterTable says, per model type, which
// parameters the pages show, in which order, with which name, unit, limits and scaling.
#pragma once

#include "base/programstate.h" // hubaMode selects the variant in force

#include <QString>
#include <cstdint>

namespace vestrel {

struct ParameterVariant {
    int32_t rawMin;
    int32_t rawMax;
    int32_t rawDefault; // factory default in raw units (reference only)
    int32_t decimals; // 0 or 1
    int32_t nameText; // text-table index of the name
    int32_t unitCode; // see unitText()
    int32_t scaleCode; // see toDisplayValue()
};

struct ParameterDefinition {
    int32_t position; // place in the model's list, equal to its index
    uint16_t kind; // 0 general ("PG"), 1 technical ("PT")
    int32_t commandNumber; // number in the board's read and write commands
    uint32_t keyNumber; // number the user and the parameter files see
    uint8_t safeToEnable; // 0: writing 1 cuts the board off from the tool
    uint8_t ordinary; // 0: the extractor management mode parameter
    uint8_t positive; // 0: the value is shown negated
    uint8_t wholeValue; // 1: whole board value; 0: one bit of it
    uint8_t bitNumber; // the bit when wholeValue is 0, else 255
    ParameterVariant variants[2];
};

inline constexpr int maxParameters = 80;

// Slot index = model type (0 none, 1 SOLIS, 2 UNDA, 3 VENTO-DUCT). Entries from
// GENPAR + TECPAR on are all zero.
extern const ParameterDefinition parameterTable[4][maxParameters];

// "GENPAR", "TECPAR", "GENPARPAGES", "TECPARPAGES", "PARPAGES", "ROWSPERCOLUMN" (exact
// case) of model types 1..3; anything else gives 0.
int modelConstant(int modelType, const QString& key);

// Text of a unit label; codes that name a word take it from the current text table.
QString unitText(int unitCode);

// Displayed value from a raw board value (scale codes 0..6; codes above 6 behave as 1).
double toDisplayValue(int scaleCode, int raw, bool positive);

// Raw board value from a displayed value: the exact inverse of toDisplayValue, truncated
// toward zero, low 16 bits kept.
uint16_t toRawValue(int scaleCode, double value, bool positive);

// Number of rows of a model (GENPAR + TECPAR), 0 for an unknown model.
int parameterCount(int modelType);

// The definition at a position of a model, or nullptr outside 0..parameterCount-1.
const ParameterDefinition* parameterAt(int modelType, int position);

// The row's key as the user and the parameter files see it: "PG12", "PT5".
QString parameterKey(const ParameterDefinition& d);

// The variant in force (variants[hubaMode]).
const ParameterVariant& activeVariant(const ParameterDefinition& d);

// What one row shows: name, "PG12"-style key, unit, "[low -> high]" and the value box's
// limits and decimals (low is never above high, also for negated rows).
struct RowPresentation {
    QString name;
    QString nameTip;
    QString unit;
    QString unitTip;
    double low = 0;
    double high = 0;
    int decimals = 0;
};
RowPresentation presentRow(const ParameterDefinition& d, const ParameterVariant& v);

// The value shown for a row from the whole board value: the scaled value for whole-value
// rows; for single-bit rows the board value masked with the row's bit (non-zero = set).
double displayFromBoard(const ParameterDefinition& d, const ParameterVariant& v, int raw);

// Board value after setting (on) or clearing one bit of it; clearing also drops any bit
// above 7.
int withBit(int boardValue, int bitNumber, bool on);

// Display name of a model type, one line ("SOLIS", "UNDA", "VENTO - DUCTED"), as used in
// parameter files and their default names; "unknown" for other types.
QString modelName(int modelType);

} // namespace vestrel
