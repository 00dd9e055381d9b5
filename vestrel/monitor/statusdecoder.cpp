/*
 * Turns the three numbers of a status group into what the page shows and what the recording
 * stores. decodeStatusGroup first checks model and group, then handles groups 1 and 2 alike for
 * the three models and splits by model from group 3 on. Boxes and fragment are filled side by side
 * from the same numbers, though the texts may differ, as with "MAX" against 100. The fields of a
 * fragment must match statusGroupFieldCount in number and recordColumns in order. Nothing is kept
 * between calls.
 */
#include "monitor/statusdecoder.h"

#include "base/programstate.h"
#include "base/texts.h"

namespace vestrel {

namespace {

QString n(int x) { return QString::number(x); }

// Looks at the low byte only, so the higher bits of a reading, sign included, play no part.
bool bit(int x, int k) { return ((x & 0xFF) >> k) & 1; }
QString b(int x, int k) { return bit(x, k) ? QStringLiteral("1") : QStringLiteral("0"); }

std::array<bool, 5> inputLeds(int x)
{
    std::array<bool, 5> leds{};
    for (size_t i = 0; i < leds.size(); ++i)
        leds[i] = bit(x, statusInputBits[i]);
    return leds;
}

// Goes through the same bit list as inputLeds, so field and LED order agree: 10 has bits 1 and 3
// set and gives "1;1;0;0;0;".
QString inputFields(int x)
{
    QString out;
    for (int k : statusInputBits)
        out += b(x, k) + u';';
    return out;
}

// The state code box and the state text box, shared by groups 3 of every model.
void addState(StatusUpdate& u, int second)
{
    // The low five bits are the state number, but the name can depend on the bits above as well.
    // 45 is 32 + 13: the code box shows 13 and the name is text 117.
    u.boxes.append({StatusBox::StateCode, n(second & 31)});
    u.boxes.append({StatusBox::StateText, stoveStateName(short(second))});
}

int setValue(int first, int hubaMode) { return hubaMode == 1 ? first : first * 10; }

} // namespace

int statusGroupCount(int modelType)
{
    switch (modelType) {
    case Solis: return 6;
    case Unda:
    case VentoDuct: return 5;
    default: return 0;
    }
}

int statusGroupFieldCount(int modelType, int group)
{
    if (group < 1 || group > statusGroupCount(modelType))
        return 0;
    if (group <= 2)
        return 3;
    // Indexed by group - 3, so each table needs one entry for each group from 3 up to the model's
    // group count: four for SOLIS, three for the other two.
    static const int solis[] = {3, 2, 2, 1};
    static const int unda[] = {7, 3, 4};
    static const int vento[] = {7, 3, 3};
    switch (modelType) {
    case Solis: return solis[group - 3];
    case Unda: return unda[group - 3];
    default: return vento[group - 3];
    }
}

QString tenths(int value)
{
    // The sign is set apart because -3 / 10 is 0 in integer division and the minus would be lost.
    const int magnitude = value < 0 ? -value : value;
    return QStringLiteral("%1%2.%3")
        .arg(value < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 10)
        .arg(magnitude % 10);
}

QString csvField(QString text)
{
    text.replace(u';', u',');
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

int stoveStateTextIndex(short state)
{
    switch (state & 31) {
    case 4: return 107;
    case 5: return 105;
    case 6: return 106;
    case 8: return 108;
    case 9: return 109;
    case 10: return 110;
    case 11: return 111;
    case 12: return 112;
    case 13:
        // The bits above the state number tell which kind of running state it is.
        switch (quint8(int(state) >> 5)) {
        // A state of 13 leaves 0 here and gets text 113, 45 leaves 1 and 77 leaves 2.
        case 1: return 117;
        case 2: return 120;
        default: return 113;
        }
    case 14: return 114;
    case 15: return 115;
    case 16: return 116;
    case 18: return 118;
    case 19: return 119;
    case 20: return 115;
    default: return -1;
    }
}

QString stoveStateName(short state)
{
    const int index = stoveStateTextIndex(state);
    return index < 0 ? QString() : text(index);
}

QString alarmName(short code)
{
    switch (code) {
    case 1: return text(240);
    case 2: return text(241);
    case 3: return text(242);
    case 4: return text(243);
    case 5: return text(244);
    case 6: return text(245);
    case 7: return text(246);
    // Code 8 leaves the run of 240 to 246, because texts 247 to 249 serve as captions.
    case 8: return text(250);
    default: return QString();
    }
}

QString fanSpeedText(short value)
{
    if (value == 0)
        return QStringLiteral("OFF");
    if (value == 100)
        return QStringLiteral("MAX");
    return n(value) + u'%';
}

QString offOrNumber(short value) { return value == 0 ? QStringLiteral("OFF") : n(value); }

StatusUpdate decodeStatusGroup(int modelType, int group, short first, short second, short third, int hubaMode)
{
    StatusUpdate u;
    if (group < 1 || group > statusGroupCount(modelType))
        return u;
    u.accepted = true;
    const int v1 = first, v2 = second, v3 = third;

    if (group == 1) {
        u.boxes = {{StatusBox::SmokeTemperature, n(v1)}, {StatusBox::AirTemperature, n(v2)},
            {StatusBox::Power, n(v3)}};
        u.fragment = n(v1) + u';' + n(v2) + u';' + n(v3) + u';';
        return u;
    }
    if (group == 2) {
        // The page shows "OFF"/"MAX"/"%"; the recording keeps the plain numbers.
        u.boxes = {{StatusBox::EnvironmentFan, fanSpeedText(first)},
            {StatusBox::SmokeExtractor, offOrNumber(second)}, {StatusBox::Cochlea, tenths(v3)}};
        u.fragment = n(v1) + u';' + n(v2) + u';' + tenths(v3) + u';';
        return u;
    }

    // Only the fragment gets the csvField form; addState puts the plain name in the box. Group 3
    // is the one group that uses it.
    const QString state = csvField(stoveStateName(second));
    if (modelType == Solis) {
        switch (group) {
        case 3: {
            // 100 stands for no correction: 105 gives 50, 0 gives -1000 and 200 gives 1000.
            const int fuel = (v3 - 100) * 10;
            u.potentiometerDial = v1;
            u.fuelCorrectionDial = fuel;
            u.boxes = {{StatusBox::Potentiometer, n(v1)}};
            addState(u, v2);
            u.boxes.append({StatusBox::FuelCorrection, n(fuel)});
            u.fragment = n(v1) + u';' + state + u';' + n(fuel) + u';';
            break;
        }
        case 4: {
            const int set = setValue(v1, hubaMode);
            u.boxes = {{StatusBox::SetValue, n(set)}, {StatusBox::EncoderCurrent, n(v2 * 10)}};
            u.fragment = n(set) + u';' + n(v2 * 10) + u';';
            break;
        }
        case 5:
            u.boxes = {{StatusBox::InstantaneousPressure, n(v2)}, {StatusBox::AveragePressure, n(v3)}};
            u.fragment = n(v2) + u';' + n(v3) + u';';
            break;
        default: { // 6
            const QString alarm = alarmName(first);
            u.boxes = {{StatusBox::Alarm, alarm}};
            u.fragment = csvField(alarm) + u';';
            break;
        }
        }
        return u;
    }

    // UNDA (2) and VENTO-DUCT (3).
    const bool unda = modelType == Unda;
    switch (group) {
    case 3:
        u.boxes = {{unda ? StatusBox::WaterProbe : StatusBox::ProbeChannel1, n(v1)}};
        addState(u, v2);
        u.inputLeds = inputLeds(v3);
        u.fragment = n(v1) + u';' + state + u';' + inputFields(v3);
        break;
    case 4: {
        const int set = setValue(v1, hubaMode);
        const QString last = unda ? tenths(v3) : n(v3);
        u.boxes = {{StatusBox::SetValue, n(set)}, {StatusBox::EncoderCurrent, n(v2 * 10)},
            {unda ? StatusBox::WaterPressure : StatusBox::Channel1, last}};
        u.fragment = n(set) + u';' + n(v2 * 10) + u';' + last + u';';
        break;
    }
    default: // 5
        u.boxes = {{StatusBox::InstantaneousPressure, n(v2)}, {StatusBox::AveragePressure, n(v3)}};
        if (unda) {
            u.outputLeds = std::array<bool, 2>{bit(v1, statusOutputBits[0]), bit(v1, statusOutputBits[1])};
            // Bits 3 and 4 are those of statusOutputBits, so LEDs and recorded fields agree as
            // long as both places change together.
            u.fragment = b(v1, 3) + u';' + b(v1, 4) + u';';
        } else {
            // Put in front so that the boxes keep the order of the fields.
            u.boxes.prepend({StatusBox::Channel2, n(v1)});
            u.fragment = n(v1) + u';';
        }
        u.fragment += n(v2) + u';' + n(v3) + u';';
        break;
    }
    return u;
}

} // namespace vestrel
