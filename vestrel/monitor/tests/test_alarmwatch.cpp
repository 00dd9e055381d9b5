// The alarm followed over the status readings, and what the banner says.
#include "monitor/alarmwatch.h"
#include "base/texts.h"

#include <gtest/gtest.h>

using namespace vestrel;

TEST(AlarmWatch, BeginsChangesAndEnds)
{
    // The expected banners are the default texts, so the table is set before any reading.
    textTable = defaultTexts();
    const QDate today(2027, 1, 4);
    const auto at = [&](int h, int m, int s, int daysBack = 0) {
        return QDateTime(today.addDays(-daysBack), QTime(h, m, s));
    };
    // One watch takes all the readings in order, so each row depends on those before it: code 4
    // straight after 1 counts as a change and restarts the time, with no 0 between them.
    AlarmWatch w;
    const struct {
        short code;
        QDateTime at;
        bool changed;
        const char* banner;
    } readings[] = {
        {0, at(9, 0, 0), false, ""}, // none yet
        {1, at(9, 0, 5), true, "End fuel alarm - since 09:00:05"},
        {1, at(9, 0, 10), false, "End fuel alarm - since 09:00:05"}, // the same: the time stays
        {4, at(9, 1, 0), true, "Ignition Failure Alarm - since 09:01:00"}, // another one
        {0, at(9, 2, 0), true, ""}, // ended
        {0, at(9, 2, 5), false, ""},
        {42, at(9, 3, 0), true, "Alarm code 42 - since 09:03:00"}, // unknown: its number
        {42, at(9, 3, 0), false, "Alarm code 42 - since 09:03:00"},
    };
    for (const auto& r : readings) {
        EXPECT_EQ(w.reading(r.code, r.at), r.changed) << r.code << " " << r.banner;
        EXPECT_EQ(w.bannerText(today).toStdString(), r.banner);
        // Any nonzero code is active, even 42, which has no text of its own.
        EXPECT_EQ(w.active(), r.code != 0);
    }
    w.reset();
    EXPECT_FALSE(w.active());
    // daysBack 1 puts the start on 2027-01-03, before today, so the banner adds the date to the
    // time.
    EXPECT_TRUE(w.reading(8, at(23, 59, 0, 1)));
    EXPECT_EQ(w.bannerText(today).toStdString(), "Huba alarm - since 2027-01-03 23:59:00"); // yesterday
}
