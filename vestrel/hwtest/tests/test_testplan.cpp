// The test page's display rules, output commands and automatic test plans.
#include "hwtest/testplan.h"

#include <gtest/gtest.h>

using namespace vestrel::hwtest;

// The cases sit on the edges of the ranges: 15 and 29 become words, 16 and 28 stay numbers, and 14
// and 30 give an empty text.
TEST(TestPage, PotentiometerText)
{
    const std::pair<short, const char*> cases[] = {
        {0, "OFF"},
        {15, "MIN"},
        {16, "16"},
        {28, "28"},
        {29, "MAX"},
        {5, ""},
        {14, ""},
        {30, ""},
        {-1, ""},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(potentiometerText(value).toStdString(), expected) << value;
}

TEST(TestPage, OneDecimal)
{
    EXPECT_EQ(d(25).toStdString(), "2.5");
    // The sign needs care here: -3 / 10 is 0 in integer arithmetic, which would lose the minus.
    EXPECT_EQ(d(-3).toStdString(), "-0.3");
    EXPECT_EQ(d(-25).toStdString(), "-2.5");
    EXPECT_EQ(d(0).toStdString(), "0.0");
    EXPECT_EQ(d(15).toStdString(), "1.5");
}

// One reading and what the page should show for it. A row of -1 means the reading is ignored, and
// dialValue counts only when dial is true.
struct ReadingCase {
    int model;
    short input, value;
    int row;
    const char* text;
    bool dial;
    int dialValue;
};

TEST(TestPage, ReadingsGoToTheirRows)
{
    // The row depends on the model as well as the input: input 6 goes to row 3 on models 1 and 3
    // but to row 4 on model 2. Its value is shown times ten, so 120 reads 1200.
    const ReadingCase cases[] = {
        {1, 4, 15, 2, "MIN", true, 15}, // dial clamps to its minimum 24 on screen
        {1, 4, 29, 2, "MAX", true, 29},
        {1, 4, 5, 2, "", true, 5},
        {1, 9, 100, 5, "0", true, 0}, // fuel correction (value - 100) * 10
        {1, 9, 0, 5, "-1000", true, -1000},
        {1, 8, 37, 4, "37", false, 0}, // SOLIS pressure comes as input 8
        {1, 6, 120, 3, "1200", false, 0},
        {2, 5, 15, 3, "1.5", false, 0}, // UNDA pressure with one decimal
        {2, 6, 120, 4, "1200", false, 0},
        {2, 3, 55, 2, "55", false, 0},
        {3, 6, 7, 3, "70", false, 0},
        {3, 8, -4, 4, "-4", false, 0},
        {3, 1, -12, 0, "-12", false, 0},
        // Inputs the model does not poll are ignored.
        {1, 3, 10, -1, "", false, 0},
        {1, 5, 10, -1, "", false, 0},
        {2, 8, 10, -1, "", false, 0},
        {3, 4, 10, -1, "", false, 0},
        {0, 1, 10, -1, "", false, 0},
    };
    for (const auto& c : cases) {
        const InputDisplay shown = inputDisplay(c.model, c.input, c.value);
        // Adds the model and input to any failure message from this round of the loop.
        SCOPED_TRACE(testing::Message() << "model " << c.model << " input " << c.input);
        EXPECT_EQ(shown.row, c.row);
        EXPECT_EQ(shown.text.toStdString(), c.text);
        EXPECT_EQ(shown.setDial, c.dial);
        if (c.dial) {
            EXPECT_EQ(shown.dial, c.dialValue);
        }
        // None of these inputs drives the LEDs; input 7, which does, has its own test below.
        EXPECT_FALSE(shown.setLeds);
    }
}

TEST(TestPage, InputBitsLightTheirLeds)
{
    // 130 = bits 1 and 7: the first and last LED on.
    const InputDisplay shown = inputDisplay(3, 7, 130);
    // Stops here if no LEDs are set, since the leds array is only meaningful with setLeds.
    ASSERT_TRUE(shown.setLeds);
    EXPECT_EQ(shown.leds, (std::array<bool, 5>{true, false, false, false, true}));
    // 0x38 is 32 + 16 + 8, bits 5, 4 and 3, which light the three middle LEDs. Together with the
    // case above, the five LEDs use bits 1, 3, 4, 5 and 7.
    EXPECT_EQ(inputDisplay(2, 7, 0x38).leds, (std::array<bool, 5>{false, true, true, true, false}));
    // Model 1 sets no LEDs even with all eight bits on.
    EXPECT_FALSE(inputDisplay(1, 7, 255).setLeds);
}

TEST(TestPage, OutputCommands)
{
    using K = OutputCommand;
    // The expected command is its kind, number and value, and an empty {} stands for a control the
    // model has no command for. Numbers are reused between models: output 4 is the sanitary pump
    // on model 2 and channel 2 on model 3.
    const struct {
        int model;
        Control control;
        short value;
        OutputCommand expected;
    } cases[] = {
        {1, Control::Resistance, 1, {K::Load, 1, 1}},
        {1, Control::Cochlea, 0, {K::Load, 3, 0}},
        {1, Control::Extractor, 250, {K::Fan, 2, 250}},
        {1, Control::Fan, 100, {K::Fan, 4, 100}},
        {1, Control::Led, 3, {K::Load, 5, 3}},
        {1, Control::Free, 1, {}},
        {2, Control::Resistance, 1, {K::Output, 0, 1}},
        {2, Control::SanitaryPump, 1, {K::Output, 4, 1}},
        {2, Control::HeatingPump, 1, {K::Output, 3, 1}},
        {2, Control::Channel1, 50, {}},
        {3, Control::Channel2, 80, {K::Output, 4, 80}},
        {3, Control::Channel1, 20, {K::Output, 3, 20}},
        {3, Control::Extractor, 300, {K::Output, 5, 300}},
        {3, Control::Fan, 45, {K::Output, 6, 45}},
        {3, Control::Free, 1, {K::Output, 7, 1}},
        {3, Control::SanitaryPump, 1, {}},
        {0, Control::Resistance, 1, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outputCommand(c.model, c.control, c.value), c.expected)
            << "model " << c.model << " control " << int(c.control);
    // Number 10 means all off for both kinds, so no single control may use it.
    EXPECT_EQ(allOffCommand(1), (OutputCommand{K::Load, 10, 0}));
    EXPECT_EQ(allOffCommand(3), (OutputCommand{K::Output, 10, 0}));
    EXPECT_EQ(allOffCommand(0).kind, K::None);
}

TEST(TestPage, AutomaticPlans)
{
    const auto solis = automaticTestPlan(1);
    // The size is asserted, not just expected, because the indexing below would run past the end
    // of a shorter plan.
    ASSERT_EQ(solis.size(), 5);
    // The step ends with 0, so the extractor is off again before the next control is tried.
    EXPECT_EQ(solis[1].values, (QList<short>{100, 200, 300, 0}));
    EXPECT_EQ(solis[4].control, Control::Led);
    const auto vento = automaticTestPlan(3);
    ASSERT_EQ(vento.size(), 7);
    EXPECT_EQ(vento[1].values, (QList<short>{20, 50, 100, 0})); // a smaller extractor
    EXPECT_EQ(automaticTestPlan(2)[1].values, (QList<short>{100, 200, 300, 0}));
    EXPECT_TRUE(automaticTestPlan(0).isEmpty());
    // The pause grows with its argument, from 75 at 0 to 175 at 4.
    EXPECT_EQ(automaticTestPause(0), 75);
    EXPECT_EQ(automaticTestPause(4), 175);
}

// These rows must match those inputDisplay() returns, or a value would appear beside the wrong
// caption. Model 2 shows input 5 in row 3, for example, and that row is captioned KTR 500.
TEST(TestPage, InputCaptionsPerModelRow)
{
    const struct {
        int model, row;
        const char* caption;
    } cases[] = {
        {1, 0, "Environment Ntc probe"}, {1, 2, "Potentiometer Input"}, {1, 5, "Fuel Correction"},
        {1, 6, ""}, // SOLIS has no LED rows
        {2, 2, "Water probe"}, {2, 3, "KTR 500"}, {2, 4, "Encoder"}, {2, 7, "Fluxstate"},
        {3, 2, "Probe channel 1"}, {3, 3, "Encoder"}, {3, 4, "Instantaneous pressure"},
        {3, 5, "Depressimetro\n(INP-G)"}, {3, 7, "External thermostat\nchannel 2"},
        {3, 9, "Heat thermostat\n(INP-T)"}, {3, 10, ""}, {0, 0, ""}, // no board identified
    };
    // A row past the model's last one, or model 0, gives an empty caption.
    for (const auto& c : cases)
        EXPECT_EQ(inputCaption(c.model, c.row).toStdString(), c.caption) << c.model << " row " << c.row;
}
