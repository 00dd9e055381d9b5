/*
 * Translates between the board's numbers and the test page, without widgets or stored state.
 * Readings go through inputDisplay to a grid row, text, dial position or LED states, and
 * inputCaption names the same rows. In the other direction outputCommand turns a control and value
 * into a command, which sendOutputCommand hands to the matching board call. automaticTestPlan
 * lists the values to drive through those same controls. The functions that take a model answer an
 * unsupported one with an empty result, so callers need no check of their own.
 */
#include "hwtest/testplan.h"

#include "base/programstate.h"
#include "base/texts.h"
#include "board/commands.h"

namespace vestrel::hwtest {

// The empty result matters: the page sets the text whatever it is, so a reading such as 7 or 40
// blanks the box instead of leaving the older text there.
QString potentiometerText(short value)
{
    if (value == 0)
        return QStringLiteral("OFF");
    if (value == 15)
        return QStringLiteral("MIN");
    if (value >= 16 && value <= 28)
        return QString::number(value);
    if (value == 29)
        return QStringLiteral("MAX");
    return QString();
}

QString n(int x) { return QString::number(x); }

QString d(int x)
{
    // Integer arithmetic, so -3 gives "-0.3" and no rounding ever creeps in.
    const int whole = x / 10;
    // Division truncates toward zero and the remainder takes the sign of x, so the digit is
    // negated for negative x: -35 gives whole -3 and tenth 5, "-3.5". Only when whole is 0 is the
    // minus lost and added by hand.
    const int tenth = x < 0 ? -(x % 10) : x % 10;
    const QString sign = (x < 0 && whole == 0) ? QStringLiteral("-") : QString();
    return sign + QString::number(whole) + QLatin1Char('.') + QString::number(tenth);
}

InputDisplay inputDisplay(int modelType, short input, short value)
{
    InputDisplay out;
    // Widened to int so that the scaling below cannot overflow a short: a reading of 4000 on input
    // 6 becomes 40000.
    const int v = value;
    const bool solis = modelType == Solis, unda = modelType == Unda, vento = modelType == VentoDuct;
    if (!solis && !unda && !vento)
        return out;
    switch (input) {
    case 1:
        out.row = 0;
        out.text = n(v);
        break;
    case 2:
        out.row = 1;
        out.text = n(v);
        break;
    case 3:
        if (!solis) {
            out.row = 2;
            out.text = n(v);
        }
        break;
    case 4:
        if (solis) {
            out.row = 2;
            out.text = potentiometerText(value);
            out.setDial = true;
            out.dial = v;
        }
        break;
    case 5:
        if (unda) {
            out.row = 3;
            out.text = d(v);
        }
        break;
    case 6:
        // The same input lands on different rows, because Unda has one more reading, input 5, in
        // row 3. A change here must be matched in inputCaption.
        out.row = unda ? 4 : 3;
        out.text = n(v * 10);
        break;
    case 7:
        if (!solis) {
            out.setLeds = true;
            // LED i takes bit inputLedBits[i]. For value 138, bits 1, 3 and 7 are set, which
            // lights LEDs 0, 1 and 4, the rows 5, 6 and 9.
            for (size_t i = 0; i < inputLedBits.size(); ++i)
                out.leds[i] = (v >> inputLedBits[i]) & 1;
        }
        break;
    case 8:
        if (!unda) {
            out.row = 4;
            out.text = n(v);
        }
        break;
    case 9:
        if (solis) {
            // The reading carries an offset of 100 so that it can stand for negative values: 87
            // gives -130. Text and dial get the same number.
            const int f = (v - 100) * 10;
            out.row = 5;
            out.text = n(f);
            out.setDial = true;
            out.dial = f;
        }
        break;
    default: break;
    }
    return out;
}

// The second field is the device, fan kind or output number the board call expects; value passes
// through unchanged and unchecked. A control the model lacks gives the None command.
OutputCommand outputCommand(int modelType, Control control, short value)
{
    using K = OutputCommand;
    if (modelType == Solis) {
        switch (control) {
        case Control::Resistance: return {K::Load, 1, value};
        case Control::Cochlea: return {K::Load, 3, value};
        case Control::Extractor: return {K::Fan, 2, value};
        case Control::Fan: return {K::Fan, 4, value};
        case Control::Led: return {K::Load, 5, value};
        default: return {};
        }
    }
    if (modelType != Unda && modelType != VentoDuct)
        return {};
    const bool unda = modelType == Unda;
    switch (control) {
    case Control::Resistance: return {K::Output, 0, value};
    case Control::Cochlea: return {K::Output, 1, value};
    case Control::Extractor: return {K::Output, 5, value};
    case Control::Fan: return {K::Output, 6, value};
    case Control::Free: return {K::Output, 7, value};
    // Outputs 3 and 4 serve the two pumps on Unda and the two channels on VentoDuct, so the model
    // has to be checked before the number is used.
    case Control::HeatingPump: return unda ? K{K::Output, 3, value} : K{};
    case Control::SanitaryPump: return unda ? K{K::Output, 4, value} : K{};
    case Control::Channel1: return unda ? K{} : K{K::Output, 3, value};
    case Control::Channel2: return unda ? K{} : K{K::Output, 4, value};
    default: return {};
    }
}

// Number 10 is not among the single controls' numbers in outputCommand; it addresses the outputs
// together. An unsupported model gives None, for which nothing is sent.
OutputCommand allOffCommand(int modelType)
{
    if (modelType == Solis)
        return {OutputCommand::Load, 10, 0};
    if (modelType == Unda || modelType == VentoDuct)
        return {OutputCommand::Output, 10, 0};
    return {};
}

// None reaches no board call and returns 0, which a caller reads as an attempt without success.
int sendOutputCommand(const OutputCommand& c, int pause)
{
    switch (c.kind) {
    case OutputCommand::Load: return switchLoad(c.first, c.second, pause);
    case OutputCommand::Output: return switchOutput(c.first, c.second, pause);
    case OutputCommand::Fan: return driveFan(c.first, c.second, pause);
    case OutputCommand::None: break;
    }
    return 0;
}

QString inputCaption(int modelType, int row)
{
    const bool unda = modelType == Unda;
    if (modelType != Solis && !unda && modelType != VentoDuct)
        return QString();
    // Rows 0 and 1 are common to the three models. From row 2 on the meaning depends on the model,
    // and the rows must agree with those set in inputDisplay.
    switch (row) {
    case 0: return text(67);
    case 1: return text(68);
    default: break;
    }
    if (modelType == Solis) {
        switch (row) {
        case 2: return text(69);
        case 3: return text(131);
        case 4: return text(248);
        case 5: return text(132);
        default: return QString();
        }
    }
    switch (row) {
    case 2: return text(unda ? 137 : 39);
    case 3: return unda ? QStringLiteral("KTR 500") : QStringLiteral("Encoder");
    case 4: return unda ? QStringLiteral("Encoder") : text(248);
    case 5: return text(138) + QStringLiteral("\n(INP-G)");
    case 6: return text(139) + QStringLiteral("\n(INP-D)");
    case 7: return unda ? text(141) : text(140) + QLatin1Char('\n') + text(38).toLower();
    case 8: return text(140);
    case 9: return text(142) + QStringLiteral("\n(INP-T)");
    default: return QString();
    }
}

// Takes no model, because the page asks only for the controls it builds.
QString controlName(Control c)
{
    switch (c) {
    case Control::Resistance: return text(70);
    case Control::Extractor: return text(71);
    case Control::Cochlea: return text(72);
    case Control::Fan: return text(73);
    case Control::Channel1: return text(37);
    case Control::Channel2: return text(38);
    case Control::HeatingPump: return text(143);
    case Control::SanitaryPump: return text(144);
    case Control::Free: return text(145);
    case Control::Led: return text(74);
    }
    return QString();
}

// Each list ends in 0, so a control is switched off before the next one starts. Values must also
// fit the page's sliders, where setControl shows them. Solis has 2 + 4 + 2 + 4 + 4 = 16 values.
QList<PlanStep> automaticTestPlan(int modelType)
{
    const QList<short> onOff{1, 0};
    const QList<short> extractor{100, 200, 300, 0};
    const QList<short> speeds{20, 50, 100, 0};
    switch (modelType) {
    case Solis:
        return {{Control::Resistance, onOff}, {Control::Extractor, extractor}, {Control::Cochlea, onOff},
            {Control::Fan, speeds}, {Control::Led, {1, 2, 3, 0}}};
    case Unda:
        return {{Control::Resistance, onOff}, {Control::Extractor, extractor}, {Control::Cochlea, onOff},
            {Control::Fan, speeds}, {Control::HeatingPump, onOff}, {Control::SanitaryPump, onOff},
            {Control::Free, onOff}};
    case VentoDuct:
        // The extractor runs through 20, 50, 100 and 0 on this model, not through the hundreds
        // used for the other two.
        return {{Control::Resistance, onOff}, {Control::Extractor, speeds}, {Control::Cochlea, onOff},
            {Control::Fan, speeds}, {Control::Channel1, speeds}, {Control::Channel2, speeds},
            {Control::Free, onOff}};
    default: return {};
    }
}

} // namespace vestrel::hwtest
