// The recording file format: header lines, time stamps, data lines, proposed file name.
#include "monitor/recordformat.h"
#include "monitor/statusdecoder.h"
#include "base/programstate.h"
#include "base/texts.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {

// Shared start instant of the time stamp tests. It lies on a whole second, so an elapsed time
// below 1000 ms leaves the stamp at 17:45:00.
const QDateTime start(QDate(2026, 12, 14), QTime(17, 45, 0));

// groupRecords after the board sent the given groups (values per group).
QStringList received(int model, const QList<std::array<short, 4>>& groups, int huba = 0)
{
    // Six slots, because SOLIS has the highest group number, 6. A slot whose group is not sent
    // stays an empty string, which recordDataLine treats as never received.
    QStringList records(6);
    // The first value of each entry is the group number counted from 1, so group 1 fills slot 0.
    // It must lie between 1 and 6. A group given twice keeps only its later fragment.
    for (const auto& g : groups)
        records[g[0] - 1] = vestrel::decodeStatusGroup(model, g[0], g[1], g[2], g[3], huba).fragment;
    return records;
}

TEST(RecordHeader, EachModelWithDefaultTexts)
{
    // Titles are separated by ";" with none after the last, unlike data lines, which close every
    // column with one. An unknown model still gets its MODEL line but no title line.
    const std::pair<int, const char*> headers[] = {
        {1, "MODEL=SOLIS\n"
            "Date;Smoke Temperature;Air Temperature;Power;Environment Fan Speed;"
            "Smoke Extractor Speed;Cochlea ON time;Potenziometer;Stove Automa Status;"
            "Fuel Correction;Encoder Set;Encoder Current;Instantaneous pressure;"
            "Average pressure;Alarms\n"},
        {2, "MODEL=UNDA\n"
            "Date;Smoke Temperature;Air Temperature;Power;Environment Fan Speed;"
            "Smoke Extractor Speed;Cochlea ON time;Water probe;Stove Automa Status;"
            "Depressimetro;Pellet thermostat;Fluxstate;External thermostat;Heat thermostat;"
            "Encoder Set;Encoder Current;ktr 500;Heating pump;Sanitary pump;"
            "Instantaneous pressure;Average pressure\n"},
        {3, "MODEL=VENTO - DUCTED\n"
            "Date;Smoke Temperature;Air Temperature;Power;Environment Fan Speed;"
            "Smoke Extractor Speed;Cochlea ON time;Probe channel 1;Stove Automa Status;"
            "Depressimetro;Pellet thermostat;External thermostat channel 2;"
            "External thermostat;Heat thermostat;Encoder Set;Encoder Current;Channel 1;"
            "Channel 2;Instantaneous pressure;Average pressure\n"},
        {0, "MODEL=UNKNOWN\n"},
    };
    for (auto [model, header] : headers)
        EXPECT_EQ(vestrel::recordHeader(model), QString::fromUtf8(header)) << model;
}

TEST(RecordHeader, FollowsTheLanguageAndNotHubaMode)
{
    // The text table is shared by the whole process, so it is put back at the end. The checks use
    // EXPECT and not ASSERT because a failing ASSERT would return early and leave the changed
    // texts to later tests.
    const QStringList saved = vestrel::textTable;
    // Starting from the full default table makes the indexes below valid and keeps every text that
    // is not replaced known.
    vestrel::textTable = vestrel::defaultTexts();
    vestrel::textTable[33] = QStringLiteral("Data");
    vestrel::textTable[130] = QStringLiteral("Set encoder");
    vestrel::textTable[140] = QStringLiteral("Termostato esterno");
    vestrel::textTable[38] = QStringLiteral("CANALE 2");
    vestrel::textTable[251] = QStringLiteral("Allarmi; codici"); // a ";" would add a column
    const QStringList solis = vestrel::recordTitles(1);
    EXPECT_EQ(solis.first(), "Data");
    EXPECT_EQ(solis.at(10), "Set encoder");
    EXPECT_EQ(solis.last(), "Allarmi, codici");
    // This title is joined from two texts, 140 and 38, and the second is put in lower case:
    // "CANALE 2" becomes "canale 2".
    EXPECT_EQ(vestrel::recordTitles(3).at(11), "Termostato esterno canale 2");
    // Fifteen titles need 14 separators. A fifteenth would mean that the ";" inside the alarm text
    // got through.
    EXPECT_EQ(vestrel::recordHeader(1).count(u';'), 14);
    vestrel::textTable = saved;
}

// The columns are what the status groups write: as many as their fields, and each
// holding the kind of value its kind says (on-off columns only "0" or "1", numeric
// columns numbers or the "OFF"/"MAX" words of the speeds, never a state or alarm name;
// a text column may hold any text).
TEST(RecordColumns, KindsAndCountFollowTheGroupsWritten)
{
    using K = vestrel::RecordColumnKind;
    // The global generator is seeded differently on each run, so the failure messages carry the
    // model, column and value needed to understand a failure.
    auto* rng = QRandomGenerator::global();
    for (int model = vestrel::Solis; model <= vestrel::VentoDuct; ++model) {
        const QList<vestrel::RecordColumn> columns = vestrel::recordColumns(model);
        int fields = 0;
        // For SOLIS the sum is 3+3+3+2+2+1 = 14, for UNDA 3+3+7+3+4 = 20 and for VENTO 3+3+7+3+3 =
        // 19.
        for (int g = 1; g <= vestrel::statusGroupCount(model); ++g)
            fields += vestrel::statusGroupFieldCount(model, g);
        ASSERT_EQ(columns.size(), fields) << model;
        // The two extra pieces are the time stamp in front and what follows the last ";" when a
        // line is split, so a SOLIS line has 16.
        EXPECT_EQ(vestrel::recordFieldCount(model), fields + 2) << model;
        const QStringList titles = vestrel::recordTitles(model);
        // ASSERT, because the loop below indexes titles one past the column number: the date title
        // has no entry in recordColumns.
        ASSERT_EQ(titles.size(), columns.size() + 1);
        for (qsizetype k = 0; k < columns.size(); ++k)
            EXPECT_EQ(titles[k + 1], vestrel::csvField(columns[k].title)) << model << " " << k;

        for (int i = 0; i < 300; ++i) {
            QList<std::array<short, 4>> groups;
            // The second value is held to 0 to 127: a state code of 0 to 31 in the low five bits
            // and a variant of 0 to 3 above them. In group 3 this reaches the named states often,
            // for example 13 | (1 << 5) = 45 for "Stove On (modulation)". The other two values
            // take the full 16-bit range.
            for (int g = 1; g <= vestrel::statusGroupCount(model); ++g)
                groups.append({short(g), short(rng->generate()),
                    short(rng->bounded(0, 32) | (rng->bounded(0, 4) << 5)), short(rng->generate())});
            const QStringList pieces = vestrel::recordDataLine(model, "T",
                received(model, groups, int(rng->bounded(2))))
                                           .split(u';');
            // The line is split with its newline still on, so the last piece is "\n". Piece 0 is
            // the stamp "T", hence the k + 1 below.
            ASSERT_EQ(pieces.size(), columns.size() + 2);
            for (qsizetype k = 0; k < columns.size(); ++k) {
                const QString& v = pieces[k + 1];
                bool number = false;
                v.toDouble(&number);
                switch (columns[k].kind) {
                case K::OnOff:
                    EXPECT_TRUE(v == "0" || v == "1") << model << " " << k << " " << v.toStdString();
                    break;
                case K::Numeric:
                    EXPECT_TRUE(number || v == "OFF" || v == "MAX" || v.endsWith('%'))
                        << model << " " << k << " " << v.toStdString();
                    break;
                case K::Text: break;
                }
            }
        }
    }
    // The casts give the list one element type, which the loop needs to deduce it. The values lie
    // just outside both ends of the model range.
    for (int model : {int(vestrel::NoModel), 4, -1}) {
        EXPECT_TRUE(vestrel::recordColumns(model).isEmpty()) << model;
        // Zero and not 2: without a model there is no line, so stamp and end piece do not count
        // either.
        EXPECT_EQ(vestrel::recordFieldCount(model), 0) << model;
    }
}

TEST(RecordTimeStamp, StartPlusWholeSeconds)
{
    // The elapsed time is cut to whole seconds before it is added. The last case shows the order:
    // 07:08:09.900 plus 100 ms would reach 07:08:10, but 100 ms counts as 0 seconds and the stamp
    // stays at 07:08:09.
    const std::tuple<QDateTime, qint64, const char*> cases[] = {
        {start, 0, "14/12/2026@17:45:00"},
        {start, 999, "14/12/2026@17:45:00"},
        {start, 10999, "14/12/2026@17:45:10"},
        {start, 90000, "14/12/2026@17:46:30"},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), 1500, "01/01/2027@00:00:00"},
        {QDateTime(QDate(2027, 3, 5), QTime(7, 8, 9, 900)), 100, "05/03/2027@07:08:09"},
    };
    for (const auto& [begin, elapsed, stamp] : cases)
        EXPECT_EQ(vestrel::recordTimeStamp(begin, elapsed), QString::fromLatin1(stamp)) << elapsed;
}

TEST(RecordDataLine, SolisLineFromGroups)
{
    // Group 3 carries state 13 and fuel correction (100 - 100) * 10 = 0. Group 4 is multiplied by
    // ten as huba is 0, and alarm code 0 gives an empty last column.
    const QStringList records = received(1, {{1, 180, 22, 3}, {2, 45, 1200, 25}, {3, 50, 13, 100},
                                                {4, 150, 140, 0}, {5, 0, 10, 12}, {6, 0, 0, 0}});
    EXPECT_EQ(vestrel::recordDataLine(1, vestrel::recordTimeStamp(start, 10000), records),
        "14/12/2026@17:45:10;180;22;3;45;1200;2.5;50;Stove On;0;1500;1400;10;12;;\n");
}

TEST(RecordDataLine, GroupNeverReceivedKeepsLaterColumnsInPlace)
{
    // UNDA without group 3: its seven columns stay empty, groups 4 and 5 keep their place.
    const QStringList records = received(2, {{1, 1, 2, 3}, {2, 4, 5, 6}, {4, 7, 8, 9}, {5, 24, 10, 11}});
    const QString line = vestrel::recordDataLine(2, "14/12/2026@17:45:10", records);
    EXPECT_EQ(line, "14/12/2026@17:45:10;1;2;3;4;5;0.6;;;;;;;;70;80;0.9;1;1;10;11;\n");

    // Nothing received at all: the time stamp and empty columns.
    EXPECT_EQ(vestrel::recordDataLine(1, "T", QStringList(6)), "T;;;;;;;;;;;;;;;\n");
    // An empty list works like six empty slots: groups beyond its end count as not received.
    EXPECT_EQ(vestrel::recordDataLine(3, "T", {}), "T;;;;;;;;;;;;;;;;;;;;\n");
}

TEST(RecordDataLine, FragmentsOfAnotherModelDoNotShiftColumns)
{
    // Groups decoded while another model was identified have other field counts.
    QStringList records = received(1, {{1, 1, 2, 3}, {3, 50, 13, 100}, {4, 1, 2, 0}, {5, 0, 7, 8}});
    const QString line = vestrel::recordDataLine(3, "T", records);
    EXPECT_EQ(line, "T;1;2;3;;;;;;;;;;;;;;;;;\n");
}

TEST(RecordDataLine, ColumnsMatchTitlesForAnyValues)
{
    auto* rng = QRandomGenerator::global();
    for (int model = 1; model <= 3; ++model) {
        const int columns = vestrel::recordTitles(model).size();
        for (int i = 0; i < 200; ++i) {
            QList<std::array<short, 4>> groups;
            // Each group is left out about one time in four, so gaps occur at the start, middle
            // and end of the line.
            for (int g = 1; g <= vestrel::statusGroupCount(model); ++g)
                if (rng->bounded(4) != 0) // some groups missing
                    groups.append(
                        {short(g), short(rng->generate()), short(rng->generate()), short(rng->generate())});
            const QString line = vestrel::recordDataLine(model, "14/12/2026@17:45:10",
                received(model, groups, int(rng->bounded(2))));
            ASSERT_TRUE(line.endsWith(";\n"));
            // The pieces after splitting: every column plus the empty one after the last ";".
            ASSERT_EQ(line.chopped(1).split(u';').size(), columns + 1) << model << line.toStdString();
        }
    }
    // Without a model not even the time stamp is written.
    EXPECT_EQ(vestrel::recordDataLine(0, "T", QStringList(6)), QString());
}

TEST(DefaultRecordFileName, ModelAndMinute)
{
    // The 59 seconds are dropped, not rounded up, so names differ only from minute to minute.
    const QDateTime at(QDate(2026, 12, 14), QTime(17, 45, 59));
    EXPECT_EQ(vestrel::defaultRecordFileName(1, at), "log/SOLIS_14_12_26_17_45.csv");
    EXPECT_EQ(vestrel::defaultRecordFileName(2, QDateTime(QDate(2030, 1, 2), QTime(3, 4))),
        "log/UNDA_02_01_30_03_04.csv");
    EXPECT_EQ(vestrel::defaultRecordFileName(3, at), "log/VENTO - DUCTED_14_12_26_17_45.csv");
}

} // namespace
