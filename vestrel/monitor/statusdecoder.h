// Decoding of the board's status groups: what each group shows on the status page and
// the CSV fragment it contributes to a recording line. Pure functions, no widgets.
#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace vestrel {

// The roles of the status page's value boxes. SOLIS uses the first fifteen; UNDA and
// VENTO-DUCT reuse the shared boxes for their own readings (water probe, channels).
enum class StatusBox {
    SmokeTemperature,
    AirTemperature,
    Power,
    EnvironmentFan,
    SmokeExtractor,
    Cochlea,
    Potentiometer,
    StateCode,
    StateText,
    SetValue,
    EncoderCurrent,
    FuelCorrection,
    InstantaneousPressure,
    AveragePressure,
    Alarm,
    WaterProbe,
    WaterPressure,
    ProbeChannel1,
    Channel1,
    Channel2,
};

// Input bits shown by the five input LEDs (UNDA, VENTO-DUCT), in LED order, and the two
// pump output bits (UNDA).
inline constexpr std::array<int, 5> statusInputBits{1, 3, 4, 5, 7};
inline constexpr std::array<int, 2> statusOutputBits{3, 4};

// What one status group changes on the page.
struct StatusUpdate {
    bool accepted = false; // false: wrong model or group number, nothing changes
    QList<std::pair<StatusBox, QString>> boxes;
    std::optional<std::array<bool, 5>> inputLeds;
    std::optional<std::array<bool, 2>> outputLeds;
    std::optional<int> potentiometerDial;
    std::optional<int> fuelCorrectionDial;
    QString fragment; // CSV fields of the group, each ending with ";"
};

// Groups the board reports for a model type: 6 for SOLIS, 5 for UNDA and VENTO-DUCT,
// none otherwise.
int statusGroupCount(int modelType);
// Fields of a group's fragment (its count of ";"), 0 for a group the model lacks.
int statusGroupFieldCount(int modelType, int group);

// Decodes status group `group` with its three values for a model type. hubaMode 1 shows
// the set value as it comes, otherwise times ten.
StatusUpdate decodeStatusGroup(int modelType, int group, short first, short second, short third,
    int hubaMode);

QString stoveStateName(short state); // "" for states without a name
// Index in the text table of a state's name, -1 for states without one.
int stoveStateTextIndex(short state);
QString alarmName(short code); // "" for 0 and unknown codes
QString fanSpeedText(short value); // "OFF", "MAX" or the value with "%"
QString offOrNumber(short value); // "OFF" or the value

// A value tenths shown with exactly one decimal: 25 gives "2.5", -3 gives "-0.3".
QString tenths(int value);

// A text made safe for one CSV field: a ";" would shift the columns and a line break
// would split the line, so ";" becomes "," and line breaks become blanks.
QString csvField(QString text);

} // namespace vestrel
