// The hardware test page's logic without widgets: how an input reading is shown, which
// board command each output control sends, and the automatic test plans.
#pragma once

#include "board/schedules.h"

#include <QList>
#include <QString>
#include <array>

namespace vestrel::hwtest {

// The output controls of the test page.
enum class Control {
    Resistance,
    Extractor,
    Cochlea,
    Fan,
    Channel1,
    Channel2,
    HeatingPump,
    SanitaryPump,
    Free,
    Led,
};

// Potentiometer reading as the page shows it: 0 "OFF", 15 "MIN", 16..28 the number,
// 29 "MAX", anything else empty.
QString potentiometerText(short value);

// x as a decimal integer, and x / 10 with exactly one decimal.
QString n(int x);
QString d(int x);

// What one reading changes on the page. `row` is the row of the inputs grid whose box
// gets `text` (-1: no box); `dial` is set when the row has a dial; `leds` tells the
// rows 5..9 input LEDs their states.
struct InputDisplay {
    int row = -1;
    QString text;
    bool setDial = false;
    int dial = 0;
    bool setLeds = false;
    std::array<bool, 5> leds{};
};

// The reading of `input` with `value` on a board of `modelType`. An input the model
// does not poll gives row -1 and no LEDs (ignored).
InputDisplay inputDisplay(int modelType, short input, short value);

// The input LEDs of rows 5..9 show these bits of input 7.
inline constexpr std::array<int, 5> inputLedBits{1, 3, 4, 5, 7};

// One board command: which operation and its two arguments.
struct OutputCommand {
    enum Kind { None, Load, Output, Fan } kind = None;
    short first = 0; // device, output number or fan kind
    short second = 0; // state or value
    bool operator==(const OutputCommand&) const = default;
};

// The command a control of a `modelType` board sends for `value` (state 0/1 for the
// on/off buttons, the LED state 0..3 for the LED buttons, the speed otherwise).
OutputCommand outputCommand(int modelType, Control control, short value);

// The command that switches every output off.
OutputCommand allOffCommand(int modelType);

// Sends one attempt of the command with the given pause; 1 on success.
int sendOutputCommand(const OutputCommand& command, int pause);

// One step of the automatic test: a control driven through its values in order.
struct PlanStep {
    Control control;
    QList<short> values;
};

QList<PlanStep> automaticTestPlan(int modelType);

// Pause of the k-th attempt of an automatic test step (k counted from 0 per step).
constexpr int automaticTestPause(int k) { return schedules::automaticTest.pause(k + 1); }

// The caption of row `row` of the inputs grid of a `modelType` board in the language in
// use (the LED rows 5..9 on two lines); empty for a row the model does not have.
QString inputCaption(int modelType, int row);

// The caption of an output control in the language in use ("Resistance", "Led", ...).
QString controlName(Control c);

// Whether a control is an on/off button (as opposed to a slider or the LED group).
constexpr bool isSwitch(Control c)
{
    return c == Control::Resistance || c == Control::Cochlea || c == Control::HeatingPump
           || c == Control::SanitaryPump || c == Control::Free;
}

} // namespace vestrel::hwtest
