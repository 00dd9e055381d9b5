// Decoding of status groups: what each group shows and the fragment it records.
#include "monitor/statusdecoder.h"
#include "base/texts.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using vestrel::decodeStatusGroup;
using vestrel::StatusBox;

namespace {

using Boxes = QList<std::pair<StatusBox, QString>>;

// One row of the decoding table: the raw input of decodeStatusGroup and what must come out of it.
// The parameterized test below runs once per row and checks both results of a decode, the texts
// for the page and the fragment for the recording, which often differ for the same value.
struct GroupCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    int model, group;
    short first, second, third;
    int huba;
    // Compared as a list, so the order of the boxes counts as well as their texts.
    Boxes boxes;
    const char* fragment;
};

// GoogleTest finds this by the argument's type and prints the row's name in place of its raw
// bytes. It has to stay in the same namespace as GroupCase.
void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

class DecodeGroup : public testing::TestWithParam<GroupCase> {};

TEST_P(DecodeGroup, ShowsAndRecords)
{
    const GroupCase& c = GetParam();
    const auto u = decodeStatusGroup(c.model, c.group, c.first, c.second, c.third, c.huba);
    // A rejected group has no boxes or fragment, so the comparisons below would only add noise.
    ASSERT_TRUE(u.accepted);
    EXPECT_EQ(u.boxes, c.boxes);
    EXPECT_EQ(u.fragment, QString::fromUtf8(c.fragment));
    // Every field is closed by ";", the last one too, so the separators count the fields. An empty
    // alarm, ";", is still one field.
    EXPECT_EQ(u.fragment.count(u';'), vestrel::statusGroupFieldCount(c.model, c.group));
}

// State 45 is 13 + 32: code 13 with variant 1, modulation. Fuel correction is (value - 100) * 10,
// so 0 gives -1000 and 150 gives 500. With huba set, only the set value loses its factor of ten;
// the encoder current keeps it. The inputs are bits 1, 3, 4, 5 and 7: 0xAA has all but bit 4 and
// gives 1;1;0;1;1. Pumps are bits 3 and 4 of the first value, so 24 is both and 8 the first alone.
// Fan words and "%" are for the page; the fragment holds the plain number.
const GroupCase groupCases[] = {
    {"g1_plain_numbers", 1, 1, 180, 22, -3, 0,
        {{StatusBox::SmokeTemperature, "180"}, {StatusBox::AirTemperature, "22"}, {StatusBox::Power, "-3"}},
        "180;22;-3;"},
    {"g2_off", 2, 2, 0, 0, 25, 0,
        {{StatusBox::EnvironmentFan, "OFF"}, {StatusBox::SmokeExtractor, "OFF"}, {StatusBox::Cochlea, "2.5"}},
        "0;0;2.5;"},
    {"g2_max", 3, 2, 100, 1200, 7, 0,
        {{StatusBox::EnvironmentFan, "MAX"}, {StatusBox::SmokeExtractor, "1200"},
            {StatusBox::Cochlea, "0.7"}},
        "100;1200;0.7;"},
    {"g2_percent_and_negative_tenths", 1, 2, 45, -5, -3, 0,
        {{StatusBox::EnvironmentFan, "45%"}, {StatusBox::SmokeExtractor, "-5"}, {StatusBox::Cochlea, "-0.3"}},
        "45;-5;-0.3;"},
    {"g2_extreme_tenths", 1, 2, -32768, 32767, -32768, 0,
        {{StatusBox::EnvironmentFan, "-32768%"}, {StatusBox::SmokeExtractor, "32767"},
            {StatusBox::Cochlea, "-3276.8"}},
        "-32768;32767;-3276.8;"},
    {"solis_g3_modulation", 1, 3, 50, 45, 100, 0,
        {{StatusBox::Potentiometer, "50"}, {StatusBox::StateCode, "13"},
            {StatusBox::StateText, "Stove On (modulation)"}, {StatusBox::FuelCorrection, "0"}},
        "50;Stove On (modulation);0;"},
    {"solis_g3_variant3_and_fuel", 1, 3, 24, 109, 0, 0,
        {{StatusBox::Potentiometer, "24"}, {StatusBox::StateCode, "13"}, {StatusBox::StateText, "Stove On"},
            {StatusBox::FuelCorrection, "-1000"}},
        "24;Stove On;-1000;"},
    {"solis_g3_unnamed_state", 1, 3, 70, 7, 150, 0,
        {{StatusBox::Potentiometer, "70"}, {StatusBox::StateCode, "7"}, {StatusBox::StateText, ""},
            {StatusBox::FuelCorrection, "500"}},
        "70;;500;"},
    {"solis_g4_times_ten", 1, 4, 150, 140, 99, 0,
        {{StatusBox::SetValue, "1500"}, {StatusBox::EncoderCurrent, "1400"}}, "1500;1400;"},
    {"solis_g4_huba", 1, 4, 150, 140, 99, 1,
        {{StatusBox::SetValue, "150"}, {StatusBox::EncoderCurrent, "1400"}}, "150;1400;"},
    {"solis_g5_pressures", 1, 5, 99, 10, 12, 0,
        {{StatusBox::InstantaneousPressure, "10"}, {StatusBox::AveragePressure, "12"}}, "10;12;"},
    {"solis_g6_no_alarm", 1, 6, 0, 5, 5, 0, {{StatusBox::Alarm, ""}}, ";"},
    {"solis_g6_huba_alarm", 1, 6, 8, 0, 0, 0, {{StatusBox::Alarm, "Huba alarm"}}, "Huba alarm;"},
    {"solis_g6_unknown_alarm", 1, 6, 9, 0, 0, 0, {{StatusBox::Alarm, ""}}, ";"},
    {"unda_g3_inputs", 2, 3, 61, 8, 0xAA, 0,
        {{StatusBox::WaterProbe, "61"}, {StatusBox::StateCode, "8"}, {StatusBox::StateText, "Stove Off"}},
        "61;Stove Off;1;1;0;1;1;"},
    {"unda_g3_high_byte_ignored", 2, 3, 61, 8, 0x7F10, 0,
        {{StatusBox::WaterProbe, "61"}, {StatusBox::StateCode, "8"}, {StatusBox::StateText, "Stove Off"}},
        "61;Stove Off;0;0;1;0;0;"},
    {"unda_g4_water_pressure", 2, 4, 150, 140, 25, 0,
        {{StatusBox::SetValue, "1500"}, {StatusBox::EncoderCurrent, "1400"},
            {StatusBox::WaterPressure, "2.5"}},
        "1500;1400;2.5;"},
    {"unda_g5_pumps", 2, 5, 24, 3, 4, 0,
        {{StatusBox::InstantaneousPressure, "3"}, {StatusBox::AveragePressure, "4"}}, "1;1;3;4;"},
    {"unda_g5_one_pump", 2, 5, 8, 3, 4, 0,
        {{StatusBox::InstantaneousPressure, "3"}, {StatusBox::AveragePressure, "4"}}, "1;0;3;4;"},
    {"vento_g3_inputs", 3, 3, 20, 18, 130, 0,
        {{StatusBox::ProbeChannel1, "20"}, {StatusBox::StateCode, "18"},
            {StatusBox::StateText, "Stove in Standby"}},
        "20;Stove in Standby;1;0;0;0;1;"},
    {"vento_g4_channel1", 3, 4, 150, 140, 55, 1,
        {{StatusBox::SetValue, "150"}, {StatusBox::EncoderCurrent, "1400"}, {StatusBox::Channel1, "55"}},
        "150;1400;55;"},
    {"vento_g5_channel2", 3, 5, 7, 8, 9, 0,
        {{StatusBox::Channel2, "7"}, {StatusBox::InstantaneousPressure, "8"},
            {StatusBox::AveragePressure, "9"}},
        "7;8;9;"},
};

// The row name replaces the default numeric suffix, so a single case can be picked with a test
// filter.
INSTANTIATE_TEST_SUITE_P(Groups, DecodeGroup, testing::ValuesIn(groupCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeGroup, LedsAndDials)
{
    // The dials get numbers and not texts: 50 as it came, and the fuel correction after scaling,
    // (100 - 100) * 10 = 0.
    const auto solis = decodeStatusGroup(1, 3, 50, 45, 100, 0);
    EXPECT_EQ(solis.potentiometerDial, 50);
    EXPECT_EQ(solis.fuelCorrectionDial, 0);
    // SOLIS has no input LEDs, so the field holds no value at all, which differs from five LEDs
    // that are off.
    EXPECT_FALSE(solis.inputLeds);

    const auto unda5 = decodeStatusGroup(2, 5, 24, 0, 0, 0);
    EXPECT_EQ(unda5.outputLeds, (std::array<bool, 2>{true, true}));
    // 16 is bit 4 alone, which lights only the second LED.
    EXPECT_EQ(decodeStatusGroup(2, 5, 16, 0, 0, 0).outputLeds, (std::array<bool, 2>{false, true}));

    // Bits 1, 3, 4, 5, 7 of the low byte, in LED order.
    const auto vento3 = decodeStatusGroup(3, 3, 0, 0, 130, 0);
    EXPECT_EQ(vento3.inputLeds, (std::array<bool, 5>{true, false, false, false, true}));
    // 0x38 has bits 3, 4 and 5 set, the three middle LEDs.
    EXPECT_EQ(decodeStatusGroup(2, 3, 0, 0, 0x38, 0).inputLeds,
        (std::array<bool, 5>{false, true, true, true, false}));
    // In VENTO's group 5 the first value is the reading of channel 2, so even with all its low
    // bits set it must not be taken for pump states.
    EXPECT_FALSE(decodeStatusGroup(3, 5, 255, 0, 0, 0).outputLeds);
}

TEST(DecodeGroup, IgnoresGroupsTheModelLacks)
{
    // Group 6 exists for SOLIS only. The other pairs try group numbers just outside 1 to 6 and
    // model numbers just outside 1 to 3.
    const std::pair<int, int> rejected[] = {{2, 6}, {3, 6}, {1, 7}, {1, 0}, {1, -1}, {0, 1}, {4, 1}, {-1, 2}};
    for (auto [model, group] : rejected) {
        const auto u = decodeStatusGroup(model, group, 1, 2, 3, 0);
        EXPECT_FALSE(u.accepted) << model << "/" << group;
        EXPECT_TRUE(u.boxes.isEmpty());
        EXPECT_TRUE(u.fragment.isEmpty());
    }
}

TEST(DecodeGroup, AnyValuesKeepTheFieldCount)
{
    auto* rng = QRandomGenerator::global();
    for (int model = 1; model <= 3; ++model)
        for (int group = 1; group <= vestrel::statusGroupCount(model); ++group)
            for (int i = 0; i < 300; ++i) {
                // The casts keep the low 16 bits, so negative values and unnamed states and alarms
                // occur too.
                const auto u = decodeStatusGroup(model, group, short(rng->generate()), short(rng->generate()),
                    short(rng->generate()), int(rng->bounded(2)));
                // recordDataLine blanks a fragment whose field count does not fit the model, so a
                // wrong count here would lose the whole group from a recording.
                ASSERT_EQ(u.fragment.count(u';'), vestrel::statusGroupFieldCount(model, group));
            }
}

TEST(StoveStateName, EveryState)
{
    // The low five bits select the state, and the bits above them a variant that changes only
    // state 13: 1 adds modulation, 2 maximum efficiency, and 3 leaves the plain name. Negative
    // values follow the same split: -19 is 0xFFED, whose low five bits are 13, while -1 gives 31,
    // which has no name. State 8 with variant 1 stays "Stove Off".
    const std::pair<short, const char*> states[] = {{0, ""}, {3, ""}, {4, "Executing Stove Calibration"},
        {5, "Check blackout alarm"}, {6, "Manual Fuel Load"}, {7, ""}, {8, "Stove Off"},
        {9, "Stove On Cooling"}, {10, "Resistance Ignition"}, {11, "Fuel Load"}, {12, "Flame Stabilization"},
        {13, "Stove On"}, {13 + 32, "Stove On (modulation)"}, {13 + 64, "Stove On (maximum efficiency)"},
        {13 + 96, "Stove On"}, {13 + 8192, "Stove On"}, // variant 256 taken as a byte is 0
        {13 + 8192 + 32, "Stove On (modulation)"}, {short(0x800D), "Stove On"}, {-19, "Stove On"},
        {14, "Stove Cleaning"}, {15, "Stove Power Off"}, {16, "Stove Cleaning Power Off"}, {17, ""},
        {18, "Stove in Standby"}, {19, "Stove in TEST"}, {20, "Stove Power Off"}, {21, ""}, {31, ""},
        {32 + 8, "Stove Off"}, {-1, ""}};
    for (auto [state, name] : states)
        EXPECT_EQ(vestrel::stoveStateName(state), QString::fromUtf8(name)) << state;
}

TEST(AlarmName, EveryCode)
{
    // The index is the alarm code. The empty ends are code 0, no alarm, and code 9, the first one
    // without a name.
    const char* names[] = {"", "End fuel alarm", "Smoke sensor alarm", "Environment probe alarm",
        "Ignition Failure Alarm", "Blackout alarm", "Encoder alarm", "Electric alarm", "Huba alarm", ""};
    for (short code = 0; code <= 9; ++code)
        EXPECT_EQ(vestrel::alarmName(code), QString::fromUtf8(names[code])) << code;
    EXPECT_EQ(vestrel::alarmName(-8), QString());
    // 264 would turn into 8, the Huba alarm, if it were cut to a byte. Unlike the state's variant,
    // the alarm code is compared whole.
    EXPECT_EQ(vestrel::alarmName(8 + 256), QString());
}

TEST(ValueTexts, FanSpeedOffOrNumberAndTenths)
{
    EXPECT_EQ(vestrel::fanSpeedText(0), "OFF");
    EXPECT_EQ(vestrel::fanSpeedText(100), "MAX");
    EXPECT_EQ(vestrel::fanSpeedText(99), "99%");
    // Only exactly 0 and 100 become words; values outside 0 to 100 are neither limited nor
    // rejected.
    EXPECT_EQ(vestrel::fanSpeedText(101), "101%");
    EXPECT_EQ(vestrel::fanSpeedText(-1), "-1%");
    EXPECT_EQ(vestrel::offOrNumber(0), "OFF");
    // Here only 0 has a word, because this text is a plain number and not a percentage.
    EXPECT_EQ(vestrel::offOrNumber(100), "100");
    EXPECT_EQ(vestrel::offOrNumber(-7), "-7");
    // -3 is the delicate case: whole-number division by ten gives 0, which has no sign, so the
    // minus must be written separately.
    const std::pair<int, const char*> tenths[] = {{25, "2.5"}, {-3, "-0.3"}, {0, "0.0"}, {10, "1.0"},
        {-10, "-1.0"}, {-25, "-2.5"}, {7, "0.7"}};
    for (auto [value, shown] : tenths)
        EXPECT_EQ(vestrel::tenths(value), shown) << value;
}

// Texts of a language table go into the recording as they are, except the characters
// that would break the line into wrong columns or lines.
TEST(DecodeGroup, LanguageTextsInFragments)
{
    // The table is global, so later tests need it back. EXPECT lets the test run on to the
    // restoring line even when a check fails.
    const QStringList saved = vestrel::textTable;
    vestrel::textTable = vestrel::defaultTexts();
    // The replaced texts are those of state 13 with modulation (117), state 8 (108) and alarm 8
    // (250).
    vestrel::textTable[117] = QStringLiteral("Acceso (modulazione)");
    vestrel::textTable[108] = QStringLiteral("Spenta; fredda");
    vestrel::textTable[250] = QStringLiteral("Allarme\rHuba");
    EXPECT_EQ(decodeStatusGroup(1, 3, 50, 45, 100, 0).fragment, "50;Acceso (modulazione);0;");
    const auto off = decodeStatusGroup(2, 3, 1, 8, 0, 0);
    // The ";" in the text becomes a comma. Left alone, it would make eight fields of the seven
    // that UNDA's group 3 has.
    EXPECT_EQ(off.fragment, "1;Spenta, fredda;0;0;0;0;0;");
    EXPECT_EQ(off.boxes.at(2).second, "Spenta; fredda"); // the page shows the text unchanged
    // A carriage return could end the line early for a reader of the file, so it is recorded as a
    // space.
    EXPECT_EQ(decodeStatusGroup(1, 6, 8, 0, 0, 0).fragment, "Allarme Huba;");
    vestrel::textTable = saved;
}

} // namespace
