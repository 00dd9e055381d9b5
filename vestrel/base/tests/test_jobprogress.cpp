// How far a long job is, in words.
#include "base/jobprogress.h"
#include "base/texts.h"

#include <gtest/gtest.h>

using namespace vestrel;

TEST(JobProgress, CountAndTimeLeft)
{
    textTable = defaultTexts();
    const struct {
        int done, total;
        qint64 elapsed, left;
        const char* text;
    } cases[] = {
        {0, 80, 0, -1, "0 of 80"}, // nothing done: no estimate
        {0, 80, 5000, -1, "0 of 80"},
        {5, 80, 900, -1, "5 of 80"}, // under a second: too early
        {10, 80, 5000, 35000, "10 of 80, about 0:35 left"},
        {40, 80, 60000, 60000, "40 of 80, about 1:00 left"},
        {79, 80, 79000, 1000, "79 of 80, about 0:01 left"},
        {80, 80, 80000, 0, "80 of 80, about 0:00 left"},
        {1, 3, 1001, 2002, "1 of 3, about 0:03 left"}, // rounded up
        {90, 80, 5000, 0, "80 of 80, about 0:00 left"}, // past the end
        {-1, 80, 5000, -1, "0 of 80"},
        {3, 0, 5000, -1, "0 of 0"},
        {1, 600, 10000, 5990000, "1 of 600, about 99:50 left"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timeLeftMs(c.done, c.total, c.elapsed), c.left) << c.done << "/" << c.total;
        EXPECT_EQ(progressText(c.done, c.total, c.elapsed).toStdString(), c.text);
    }
}
