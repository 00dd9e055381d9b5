// Recordings read back by the graph page's reader: the model, every value in its
// column, the interval, and a group never received left out of the graph instead of
// pulling every series down to zero.
#include "graphs/recording.h"
#include "monitor/recordfile.h"
#include "monitor/recordformat.h"
#include "monitor/statusdecoder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

const QDateTime start(QDate(2026, 12, 14), QTime(17, 45, 0));

class ReadBack : public testing::TestWithParam<int> {};

TEST_P(ReadBack, EveryColumnInPlace)
{
    const int model = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("rec.csv");
    ASSERT_TRUE(vestrel::appendWhole(path, vestrel::recordBytes(vestrel::recordHeader(model))));

    // Line 1: every group but group 3; lines 2 and 3: all groups, 10 s apart.
    QStringList records(6);
    for (int g = 1; g <= vestrel::statusGroupCount(model); ++g)
        if (g != 3)
            records[g - 1] = vestrel::decodeStatusGroup(model, g, 111, 8, 130, 0).fragment;
    for (int line = 0; line < 3; ++line) {
        if (line == 1)
            records[2] = vestrel::decodeStatusGroup(model, 3, 50, 45, 130, 0).fragment;
        const QString stamp = vestrel::recordTimeStamp(start, 10000 * (line + 1));
        ASSERT_TRUE(
            vestrel::appendWhole(path, vestrel::recordBytes(vestrel::recordDataLine(model, stamp, records))));
    }

    const QString name = vestrel::graphs::readFileKeyNoSemicolons(path, QStringLiteral("MODEL"));
    EXPECT_EQ(vestrel::graphs::recordedModelType(name), model);
    const auto data = vestrel::graphs::readRecordingData(path, model);
    ASSERT_TRUE(data.opened);
    EXPECT_EQ(data.dataLines, 3);
    ASSERT_EQ(data.columns.size(), vestrel::recordTitles(model).size() - 1);
    for (const auto& column : data.columns)
        ASSERT_EQ(column.size(), 3);

    // Smoke temperature (column 1) is real in every line, also the incomplete one.
    EXPECT_EQ(data.columns[0][0].value.toString(), "111");
    EXPECT_TRUE(data.columns[0][0].present);
    // Group 3 starts at column 7: absent in line 1, then the state text in column 8.
    EXPECT_FALSE(data.columns[6][0].present);
    EXPECT_FALSE(data.columns[7][0].present);
    EXPECT_EQ(data.columns[7][1].value.toString(), "Stove On (modulation)");
    // The last column comes from the last group, in its own place.
    const QString last = data.columns.last()[0].value.toString();
    EXPECT_EQ(last, model == 1 ? QString() : QStringLiteral("130"));
    EXPECT_EQ(data.columns[0][1].time, start.addSecs(20));

    const auto timing = vestrel::graphs::readRecordingTiming(path);
    EXPECT_EQ(timing.start, start.addSecs(10));
    EXPECT_EQ(timing.interval, QTime(0, 0, 10));
}

INSTANTIATE_TEST_SUITE_P(Models, ReadBack, testing::Values(1, 2, 3),
    [](const auto& info) { return "model" + std::to_string(info.param); });

} // namespace
