// The on-time limits of the test page's outputs, driven by given clock values.
#include "hwtest/outputlimits.h"

#include "common/testsupport/settingshome.h"

#include <QSettings>
#include <gtest/gtest.h>

using namespace vestrel::hwtest;

// One event on the page's clock: a control set to a value, then what the limits say.
struct Tick {
    qint64 now;
    Control control;
    int value; // -1: nothing set at this time, only asked
    // Milliseconds, while the limits are given in seconds. -1 means the output does not count as
    // on; 0 means its limit is reached, however long ago.
    qint64 resistanceLeft, cochleaLeft, extractorLeft;
    // Compared as a list, so the order counts: at 70000 Resistance comes first although Extractor
    // ran out earlier.
    QList<Control> due;
};

TEST(OutputLimits, TimesLeftAndDueOutputs)
{
    // Resistance 60 s, cochlea 2 s, extractor 5 s.
    OutputTimers timers({{Control::Resistance, 60}, {Control::Cochlea, 2}, {Control::Extractor, 5}});
    // The rows build on each other and must stay in time order. Extractor starts at 2000 with 5 s,
    // so it ends at 7000; the new speed at 4000 leaves 3000, still ending at 7000. Resistance, set
    // again at 8000, ends at 68000, and at 70000 its time left is 0, not -2000. An output stays
    // due at each later time until it is set to off.
    const Tick ticks[] = {
        {0, Control::Resistance, 1, 60000, -1, -1, {}},
        {1000, Control::Cochlea, 1, 59000, 2000, -1, {}},
        {1500, Control::Extractor, analogOnLevel, 58500, 1500, -1, {}}, // at the level: off
        {2000, Control::Extractor, 150, 58000, 1000, 5000, {}},
        {2999, Control::Cochlea, -1, 57001, 1, 4001, {}},
        {3000, Control::Cochlea, -1, 57000, 0, 4000, {Control::Cochlea}},
        {3100, Control::Cochlea, 0, 56900, -1, 3900, {}}, // switched off: no longer due
        {4000, Control::Extractor, 300, 56000, -1, 3000, {}}, // a new speed keeps the time
        {7000, Control::Extractor, -1, 53000, -1, 0, {Control::Extractor}},
        {7000, Control::Resistance, 0, -1, -1, 0, {Control::Extractor}},
        {8000, Control::Resistance, 1, 60000, -1, 0, {Control::Extractor}}, // on again: anew
        {70000, Control::Resistance, -1, 0, -1, 0, {Control::Resistance, Control::Extractor}},
    };
    for (const Tick& t : ticks) {
        // 0 has to reach the timers as well, since it is the value that ends a count.
        if (t.value >= 0)
            timers.set(t.control, t.value, t.now);
        EXPECT_EQ(timers.left(Control::Resistance, t.now), t.resistanceLeft) << t.now;
        EXPECT_EQ(timers.left(Control::Cochlea, t.now), t.cochleaLeft) << t.now;
        EXPECT_EQ(timers.left(Control::Extractor, t.now), t.extractorLeft) << t.now;
        EXPECT_EQ(timers.due(t.now), t.due) << t.now;
    }
    // Both outputs were due at 70000 just before, so an empty list at the same time can only come
    // from the clearing.
    timers.clear();
    EXPECT_TRUE(timers.due(70000).isEmpty());
    EXPECT_FALSE(timers.running(Control::Resistance));
}

TEST(OutputLimits, WhatCountsAsOn)
{
    EXPECT_TRUE(countsAsOn(Control::Free, 1));
    EXPECT_FALSE(countsAsOn(Control::Free, 0));
    EXPECT_TRUE(countsAsOn(Control::Led, 3));
    EXPECT_FALSE(countsAsOn(Control::Led, 0));
    // The level itself still counts as off; a speed has to exceed it to start a count.
    EXPECT_TRUE(countsAsOn(Control::Fan, analogOnLevel + 1));
    EXPECT_FALSE(countsAsOn(Control::Fan, analogOnLevel));
}

TEST(OutputLimits, StoredTextsAreClamped)
{
    // Numbers out of range go to the nearer limit, even one too large for a 32-bit int, and blanks
    // around a number are ignored. Text that is not a whole number gives the control's default
    // instead.
    const std::pair<const char*, int> cases[] = {
        {"0", minimumLimitSeconds},
        {"-5", minimumLimitSeconds},
        {"86400", maximumLimitSeconds}, // a day
        {"99999999999999", maximumLimitSeconds},
        {" 45 ", 45},
        {"1800", 1800},
        {"", defaultLimitSeconds(Control::Cochlea)},
        {"ten", defaultLimitSeconds(Control::Cochlea)},
        {"2.5", defaultLimitSeconds(Control::Cochlea)},
    };
    for (const auto& [stored, seconds] : cases)
        EXPECT_EQ(limitFromText(Control::Cochlea, QString::fromLatin1(stored)), seconds) << stored;
}

TEST(OutputLimits, DefaultsProtectTheIgniterAndTheAugerMost)
{
    // Relies on Led being the last enumerator: a control added after it would go unchecked here.
    for (int i = 0; i <= static_cast<int>(Control::Led); ++i) {
        const auto c = static_cast<Control>(i);
        if (c != Control::Resistance && c != Control::Cochlea) {
            EXPECT_LT(defaultLimitSeconds(Control::Resistance), defaultLimitSeconds(c)) << i;
            EXPECT_LT(defaultLimitSeconds(Control::Cochlea), defaultLimitSeconds(c)) << i;
        }
    }
}

TEST(OutputLimits, PerModelSettings)
{
    SettingsHome home;
    QSettings().setValue(QStringLiteral("testLimits/UNDA/cochlea"), QStringLiteral("0"));
    QSettings().setValue(QStringLiteral("testLimits/UNDA/resistance"), QStringLiteral("86400"));
    QSettings().setValue(QStringLiteral("testLimits/SOLIS/cochlea"), QStringLiteral("7"));
    const QMap<Control, int> unda = storedLimits(2);
    EXPECT_EQ(unda.value(Control::Cochlea), minimumLimitSeconds);
    EXPECT_EQ(unda.value(Control::Resistance), maximumLimitSeconds);
    // No fan value was stored for this model, so the default applies.
    EXPECT_EQ(unda.value(Control::Fan), defaultLimitSeconds(Control::Fan));
    // The same control has another value under UNDA, so this fails if the models' settings mix.
    EXPECT_EQ(storedLimits(1).value(Control::Cochlea), 7);
}

TEST(OutputLimits, LeftText)
{
    // A started second counts in full: 59001 ms is shown as 60 s, while exactly 9000 ms stays at 9
    // s.
    EXPECT_EQ(leftText(60000).toStdString(), "1:00");
    EXPECT_EQ(leftText(59001).toStdString(), "1:00");
    EXPECT_EQ(leftText(9000).toStdString(), "0:09");
    EXPECT_EQ(leftText(0).toStdString(), "0:00");
}
