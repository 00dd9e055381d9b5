// Reading recordings back: key reader, time stamps, data lines, timing, series tables.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "graphs/recording.h"
#include "graphs/seriestable.h"
#include "base/texts.h"

using namespace vestrel::graphs;

namespace {

// Googletest builds a fresh fixture object for every TEST_F, so each test starts with its own
// temporary folder and with n at 0. The folder and the files in it go away when the fixture is
// destroyed.
class Files : public ::testing::Test {
protected:
    // Writes content to a new file and returns its path. The QFile closes on leaving the function,
    // which flushes its buffer, so the caller can read the full content at once. An open failure
    // is reported with EXPECT because googletest's ASSERT macros need a function returning void.
    QString write(const QByteArray& content)
    {
        // Counting up gives f1.csv, f2.csv and so on, so a test that writes several files in a
        // loop does not overwrite an earlier one.
        const QString path = dir.filePath(QString("f%1.csv").arg(++n));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    QTemporaryDir dir;
    int n = 0;
};

// A SOLIS line splits at ";" into 16 pieces: the stamp, 14 values and an empty tail after the last
// ";". Here the 14th value is empty too, hence the double ";" at the end.
const QByteArray solisLine1 = "14/12/2026@17:45:10;180;22;3;45;1200;2.5;50;Stove On;0;1500;1400;10;12;;\n";
// Ten seconds after solisLine1. It differs in the first value (181) and in the last one, which is
// filled here, so tests can tell the two lines apart at both ends.
const QByteArray solisLine2 = "14/12/2026@17:45:20;181;22;3;45;1200;2.5;50;Stove On;0;1500;1400;10;12;A01;\n";

} // namespace

// Two readers of the same text are held together here: one gives a QDateTime, the other plain
// seconds. Shape and calendar both count, so 29 February passes in 2024 and fails in 2026, and a
// seconds field of one or three digits fails.
TEST(TimeStamp, ReadsOnlyExactStampsOfRealDates)
{
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"14/12/2026@17:45:10", true},
        {"29/02/2024@00:00:00", true},
        {"29/02/2026@00:00:00", false}, // no such day
        {"32/01/2026@10:00:00", false},
        {"14/13/2026@10:00:00", false},
        {"14/12/2026@24:00:00", false},
        {"14/12/2026@23:60:00", false},
        {"14-12-2026@17:45:10", false},
        {"14/12/2026 17:45:10", false},
        {"14/12/2026@17:45:1", false},
        {"14/12/2026@17:45:100", false},
        {"1a/12/2026@17:45:10", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseTimeStamp(QByteArrayView(c.text)).isValid(), c.valid) << c.text;
        // The seconds form has no invalid date to return, so it reports an unreadable stamp as
        // Timeline::noStamp, the same mark the timeline takes for a line without a time.
        EXPECT_EQ(parseTimeStampSeconds(QByteArrayView(c.text)),
            c.valid ? parseTimeStamp(QByteArrayView(c.text)).toSecsSinceEpoch() : Timeline::noStamp)
            << c.text;
    }

    const QDateTime t = parseTimeStamp("14/12/2026@17:45:10");
    EXPECT_EQ(t.toString("dd/MM/yyyy@hh:mm:ss"), "14/12/2026@17:45:10");
    // From 17:45:10 to midnight is 6 h 14 min 50 s, or 22490 s. Swapped day and month or a lost
    // field would change the difference.
    EXPECT_EQ(t.secsTo(parseTimeStamp("15/12/2026@00:00:00")), 6 * 3600 + 14 * 60 + 50);
}

// The stamp takes 19 characters, so the ";" must be the 20th, with nothing before the stamp. A
// line of the right shape but with an impossible date still counts as data; it later gives samples
// whose time is invalid.
TEST(DataLine, StartsWithStampAndSemicolon)
{
    struct Case {
        const char* line;
        bool data;
    } cases[] = {
        {"14/12/2026@17:45:10;180;", true},
        {"99/99/2026@99:99:99;x", true}, // shape only; the stamp is read later
        {"14/12/2026@17:45:10", false},
        {"14/12/2026@17:45:10,180", false},
        {" 14/12/2026@17:45:10;180", false},
        {"MODEL=SOLIS", false},
        {"Date;Smoke Temperature", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isDataLine(QByteArrayView(c.line)), c.data) << c.line;
}

// The numbers are the model types that readRecordingData and seriesTable take; 0 means unknown,
// and its series table is empty. Several names may share a type, but a longer name such as SOLIS2
// must not match by its beginning.
TEST(ModelName, ComparesWholeNameIgnoringCase)
{
    struct Case {
        const char* name;
        int type;
    } cases[] = {
        {"SOLIS", 1},
        {"solis", 1},
        {"DEFAULT", 1},
        {"UNDA", 2},
        {"unda", 2},
        {"VENTO - DUCTED", 3},
        {"VENTO-DUCT", 3},
        {"vento - ducted", 3},
        {"SOLIS2", 0},
        {"", 0},
        {"unknown", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recordedModelType(c.name), c.type) << c.name;
}

TEST_F(Files, KeyReaderTakesLastMatchingLineAfterLastEquals)
{
    // The lines compete on purpose: the key occurs several times, once with two "=" and a CR LF
    // end, once in lower case and once only as the start of a longer word.
    const QString path = write("MODEL=UNDA\nx\nMODEL=SO=LIS;\r\nmodel=VENTO\nMODELX\n");
    // "MODELX" starts with the key but has no "=": its whole text is the value.
    EXPECT_EQ(readFileKey(path, "MODEL"), "MODELX");
    // With "=" in the key, MODELX no longer matches, so the last match is "MODEL=SO=LIS;". The
    // text after its last "=" is "LIS;", with the CR already removed.
    EXPECT_EQ(readFileKey(path, "MODEL="), "LIS;");
    EXPECT_EQ(readFileKeyNoSemicolons(path, "MODEL="), "LIS");
    // Keys are compared with case, unlike model names: "model" finds only the fourth line.
    EXPECT_EQ(readFileKey(path, "model"), "VENTO");
    EXPECT_EQ(readFileKey(path, "FIRMWARE"), "");

    // Starts as true so that the call has to clear it. An absent key and a missing file both
    // return an empty text, and this flag is what tells them apart.
    bool opened = true;
    EXPECT_EQ(readFileKey(dir.filePath("missing.csv"), "MODEL", &opened), "");
    EXPECT_FALSE(opened);
    // The flag is still false from the missing file, so a successful call must set it as well, not
    // just leave it alone.
    readFileKey(path, "MODEL", &opened);
    EXPECT_TRUE(opened);
}

TEST_F(Files, KeyReaderSkipsOverlongLinesWithoutKeepingThem)
{
    QByteArray content = "MODEL=UNDA\n";
    // This line starts with the key and comes after the good one, so by the last-match rule it
    // would win if it were not dropped for its length.
    content += "MODEL=" + QByteArray(maxLineBytes * 3, 'x') + "\n";
    // The 20 bytes of stamp and ";" push this line just over the limit.
    content += "14/12/2026@17:45:10;" + QByteArray(maxLineBytes, '1') + "\n";
    const QString path = write(content);
    EXPECT_EQ(readFileKey(path, "MODEL"), "UNDA");
}

// The start is the first stamp that counts and the interval is the distance to the second. In the
// second case the first two lines are passed over, so timing runs from 17:45:10 to 17:46:40, which
// is 1 min 30 s. In the third case "10:00:00." is not an exact stamp, so only the second line
// counts.
TEST_F(Files, TimingFromFirstTwoValidStampsOfLinesWithDecimals)
{
    struct Case {
        QByteArray content;
        QString start; // "" for none
        // A null QTime means that there was no second stamp to measure to.
        QTime interval;
    } cases[] = {
        {"MODEL=SOLIS\nDate;x\n" + solisLine1 + solisLine2, "14/12/2026@17:45:10", QTime(0, 0, 10)},
        // Lines without "." or "," do not count, nor do unreadable stamps.
        {"14/12/2026@17:45:00;1;2;\n99/12/2026@17:45:05;1.5\n" + solisLine1 + "14/12/2026@17:46:40;2,5\n",
            "14/12/2026@17:45:10", QTime(0, 1, 30)},
        // CR LF line ends and a stamp followed by nothing else.
        {"14/12/2026@10:00:00.\r\n14/12/2026@10:00:05;.\r\n", "14/12/2026@10:00:05", QTime()},
        {solisLine1, "14/12/2026@17:45:10", QTime()},
        {"MODEL=SOLIS\n", "", QTime()},
        // Two equal stamps give a zero interval; the widgets draw it as one second.
        {solisLine1 + solisLine1, "14/12/2026@17:45:10", QTime(0, 0, 0)},
    };
    for (const Case& c : cases) {
        const RecordingTiming t = readRecordingTiming(write(c.content));
        // A file without any usable stamp still counts as opened; only a file that cannot be
        // opened clears the flag.
        EXPECT_TRUE(t.opened);
        // An invalid QDateTime formats to an empty text, so the cases without a start compare
        // equal here.
        EXPECT_EQ(t.start.toString("dd/MM/yyyy@hh:mm:ss"), c.start) << c.content.constData();
        // QTime() is null while QTime(0, 0, 0) is a valid time, and they compare unequal. This
        // keeps "one stamp only" apart from "two equal stamps".
        EXPECT_EQ(t.interval, c.interval) << c.content.constData();
    }
    EXPECT_FALSE(readRecordingTiming(dir.filePath("missing.csv")).opened);
}

// Both a zero interval (two equal stamps) and a null one (fewer than two stamps) come out as 1, so
// callers get a positive number of seconds in either case.
TEST(Interval, SecondsAreAtLeastOne)
{
    EXPECT_EQ(intervalSeconds(QTime(0, 0, 10)), 10);
    EXPECT_EQ(intervalSeconds(QTime(0, 1, 30)), 90);
    EXPECT_EQ(intervalSeconds(QTime(0, 0, 0)), 1);
    EXPECT_EQ(intervalSeconds(QTime()), 1);
}

TEST_F(Files, SamplesOfEveryColumnInFileOrder)
{
    // The model line, the header and the empty line between the two data lines must add no
    // samples, hence two data lines below.
    const QString path = write("MODEL=SOLIS\nDate;Smoke\n" + solisLine1 + "\n" + solisLine2);
    const RecordingData d = readRecordingData(path, 1);
    ASSERT_TRUE(d.opened);
    ASSERT_EQ(d.columns.size(), 14);
    EXPECT_EQ(d.dataLines, 2);
    EXPECT_FALSE(d.truncated);
    const QStringList first = {"180", "22", "3", "45", "1200", "2.5", "50", "Stove On", "0", "1500", "1400",
        "10", "12", ""};
    for (int k = 0; k < 14; ++k) {
        ASSERT_EQ(d.columns[k].size(), 2);
        const Sample& s = d.columns[k][0];
        EXPECT_EQ(s.value.toString(), first[k]) << k;
        // An empty field still takes its place in the column, marked as not present. Leaving it
        // out would shift that column against the others.
        EXPECT_EQ(s.present, !first[k].isEmpty()) << k;
        EXPECT_EQ(s.time.toString("hh:mm:ss"), "17:45:10");
    }
    EXPECT_EQ(d.columns[0][1].value.toString(), "181");
    EXPECT_EQ(d.columns[13][1].value.toString(), "A01");
    // Presence belongs to the sample, not the column: the same column is empty in the first line
    // and filled in the second.
    EXPECT_TRUE(d.columns[13][1].present);
}

// UNDA has 20 columns, so a whole line gives 22 pieces: stamp, 20 values and the empty tail. With
// any other count the position of a value no longer tells its column, so the whole line reads as
// 0. In the cut-off line the final "14" is all that is left of a value, and would pass for a real
// reading.
TEST_F(Files, LineWithWrongFieldCountGivesZeroEverywhere)
{
    struct Case {
        QByteArray line;
        bool zeros;
    } cases[] = {
        // UNDA: 22 pieces expected.
        {"14/12/2026@17:45:10;1;2;3;4;5;6;7;On;0;1;0;1;0;1500;1400;20;1;0;10;12;\n", false},
        // A status group missing (4 fields short).
        {"14/12/2026@17:45:10;1;2;3;4;5;6;7;On;0;1;0;1;0;1500;1400;20;1;\n", true},
        // A line cut off at the end of a truncated file.
        {"14/12/2026@17:45:10;1;2;3;4;5;6;7;On;0;1;0;1;0;1500;14", true},
        // Garbage time stamp: still samples, with an invalid time.
        {"99/99/9999@99:99:99;1;2;3;4;5;6;7;On;0;1;0;1;0;1500;1400;20;1;0;10;12;\n", false},
    };
    for (const Case& c : cases) {
        const RecordingData d = readRecordingData(write("MODEL=UNDA\n" + c.line), 2);
        ASSERT_EQ(d.columns.size(), 20);
        for (const auto& column : d.columns) {
            // Even a rejected line gives exactly one sample per column, so sample i belongs to
            // line i in all columns.
            ASSERT_EQ(column.size(), 1) << c.line.constData();
            if (c.zeros) {
                EXPECT_EQ(column[0].value.toString(), "0");
                // The zeros count as present values, unlike the sample of an empty field.
                EXPECT_TRUE(column[0].present);
            }
        }
        // Index 15 is the 16th value after the stamp, 20 in both whole lines. It shows that an
        // unreadable stamp does not cost the line its values.
        if (!c.zeros) {
            EXPECT_EQ(d.columns[15][0].value.toString(), "20");
        }
        // The stamp is judged apart from the field count: the lines that read as zeros keep their
        // valid time.
        EXPECT_EQ(d.columns[0][0].time.isValid(), !c.line.startsWith("99"));
    }
}

TEST_F(Files, ReaderStopsAtItsSampleLimit)
{
    QByteArray content = "MODEL=SOLIS\n";
    for (int i = 0; i < 100; ++i)
        content += solisLine1;
    const RecordingData d = readRecordingData(write(content), 1, 14 * 30);
    EXPECT_TRUE(d.truncated);
    EXPECT_EQ(d.dataLines, 30);
    EXPECT_EQ(d.columns[0].size(), 30);
    // The same 100 lines make 1400 samples, well within the default limit.
    EXPECT_FALSE(readRecordingData(write(content), 1).truncated);
    EXPECT_FALSE(readRecordingData(dir.filePath("missing.csv"), 1).opened);
}

// Reaching the limit is not yet truncation. The reader has to look past the last line it kept and
// report a cut only if another data line follows; empty lines, headers and other text lose
// nothing.
TEST_F(Files, AFileThatFillsTheLimitExactlyIsWhole)
{
    // Thirty lines fill the limit; what follows them decides whether anything was cut.
    QByteArray full = "MODEL=SOLIS\n";
    for (int i = 0; i < 30; ++i)
        full += solisLine1;
    struct Case {
        const char* what;
        QByteArray after;
        bool truncated;
    } cases[] = {
        {"nothing", "", false},
        {"an empty line", "\n", false},
        {"empty lines with CR LF", "\r\n\r\n", false},
        {"the header of an appended part without data", "MODEL=SOLIS\nDate;Smoke\n", false},
        {"a line that is not data", "garbage\n", false},
        {"one more data line", solisLine2, true},
        {"an appended part with data", "MODEL=SOLIS\nDate;Smoke\n" + solisLine2, true},
    };
    for (const Case& c : cases) {
        const RecordingData d = readRecordingData(write(full + c.after), 1, 14 * 30);
        EXPECT_EQ(d.truncated, c.truncated) << c.what;
        // The line that proves the cut is not itself kept, so the count stays at 30 in every case.
        EXPECT_EQ(d.dataLines, 30) << c.what;
    }
}

TEST(SeriesTable, NamesUnitsColoursAndKindsPerModel)
{
    using vestrel::text;
    // The table sizes must match the number of columns read for each model, as a column and its
    // series are paired by position.
    const QList<SeriesSpec> solis = seriesTable(1), unda = seriesTable(2), vento = seriesTable(3);
    ASSERT_EQ(solis.size(), 14);
    ASSERT_EQ(unda.size(), 20);
    ASSERT_EQ(vento.size(), 19);
    EXPECT_TRUE(seriesTable(0).isEmpty());

    struct Case {
        const QList<SeriesSpec>* table;
        int column;
        QString name;
        // The units with a degree sign are Latin-1, where it is 0xB0. Their literals are split
        // after \xB0 because C is a hex digit too, and "\xB0C" would be read as one escape.
        QString unit;
        QColor colour;
        int kind;
    } cases[] = {
        {&solis, 1, text(122),
            QString::fromLatin1("[\xB0"
                                "C]"),
            Qt::red, NumericSeries},
        {&solis, 8, text(129), "", QColor(255, 75, 3), TextSeries},
        {&solis, 14, text(251), "", Qt::blue, TextSeries},
        {&unda, 7, text(137),
            QString::fromLatin1("[\xB0"
                                "C]"),
            Qt::darkYellow, NumericSeries},
        {&unda, 12, text(140), "", QColor(101, 63, 11), OnOffSeries},
        {&unda, 14, text(130), "", Qt::blue, TextSeries},
        {&unda, 16, "ktr 500", "", QColor(255, 190, 25), NumericSeries},
        {&vento, 4, text(125), "[%]", Qt::magenta, NumericSeries},
        {&vento, 7, text(39),
            QString::fromLatin1("[\xB0"
                                "C]"),
            Qt::darkYellow, NumericSeries},
        {&vento, 11, text(140) + " " + text(38).toLower(), "", QColor(203, 136, 53), OnOffSeries},
        {&vento, 17, text(38), "[%]", QColor(175, 0, 255), NumericSeries},
        {&vento, 19, text(249), "", Qt::darkMagenta, NumericSeries},
    };
    for (const Case& c : cases) {
        // Columns are numbered from 1 in the cases, and the list is indexed from 0.
        const SeriesSpec& s = (*c.table)[c.column - 1];
        EXPECT_EQ(s.name, c.name) << c.column;
        EXPECT_EQ(s.unit, c.unit) << c.column;
        EXPECT_EQ(s.colour, c.colour) << c.column;
        EXPECT_EQ(s.kind, c.kind) << c.column;
    }
    // This is column 11 again. The case above builds the expected name from the same text lookups,
    // so only this line pins the actual words.
    EXPECT_EQ(seriesTable(3)[10].name, "External thermostat channel 2");
}

// A line's x follows from its time since the start of its stretch: 35 s at 53 pixels per 10 s is
// 185.5, cut to 185. A new stretch starts when time runs backwards or pauses for more than three
// intervals, and its first line lies two interval widths after the last one, as in 106 + 2 * 53 =
// 212. Lines without a readable stamp are placed one interval apart.
TEST(Timeline, StretchesPlaceLinesByTimeWithMarkedGaps)
{
    // Stamps in seconds after 17:45:00 (-1: unreadable); 10 s interval, 53 pixels.
    const qint64 base = parseTimeStamp("14/12/2026@17:45:00").toSecsSinceEpoch();
    struct Case {
        const char* what;
        std::vector<qint64> stamps;
        std::vector<int> xs;
        // Index of the first line of each stretch, counted over all appended lines.
        std::vector<qsizetype> stretchFirsts;
    } cases[] = {
        {"uninterrupted", {0, 10, 20, 35}, {0, 53, 106, 185}, {0}},
        {"a pause of three intervals still runs on", {0, 10, 40}, {0, 53, 212}, {0}},
        {"appended hours later", {0, 10, 20, 50000, 50010}, {0, 53, 106, 212, 265}, {0, 3}},
        {"clock set back", {100, 110, 0, 10}, {0, 53, 159, 212}, {0, 2}},
        {"unreadable first stamps", {-1, -1, 20, 30}, {0, 53, 106, 159}, {0}},
        {"unreadable stamp in between", {0, -1, 20, 30}, {0, 53, 106, 159}, {0}},
        {"nothing readable", {-1, -1, -1}, {0, 53, 106}, {0}},
    };
    for (const Case& c : cases) {
        Timeline line;
        for (qint64 s : c.stamps)
            line.append(s < 0 ? Timeline::noStamp : base + s);
        const auto layout = line.layout(10, 53);
        EXPECT_EQ(layout->xs, c.xs) << c.what;
        std::vector<qsizetype> firsts;
        for (const auto& s : layout->stretches)
            firsts.push_back(s.first);
        EXPECT_EQ(firsts, c.stretchFirsts) << c.what;
        // The drawing ends one interval width after the last line.
        EXPECT_EQ(layout->width, c.xs.back() + 53) << c.what;
    }
}

// A stretch takes its interval from its own stamps, so 1 s and 10 s parts both advance 53 pixels
// per line. A new part opens a stretch only if its interval differs or a pause precedes it. At 10
// s, a pause of 30 s runs on and one of 31 s is a gap.
TEST(Timeline, EachStretchKeepsItsOwnInterval)
{
    // Stamps in seconds after 17:45:00; a "|" before a stamp starts an appended part.
    // 53 pixels per interval, 10 s when a stretch does not tell.
    const qint64 base = parseTimeStamp("14/12/2026@17:45:00").toSecsSinceEpoch();
    // Here -1 marks a new part, not an unreadable stamp as in the test before. The real entries
    // are offsets from 0 upwards, so they cannot be mistaken for it.
    constexpr qint64 part = -1;
    struct Case {
        const char* what;
        std::vector<qint64> stamps;
        std::vector<qsizetype> stretchFirsts;
        std::vector<int> intervals;
        std::vector<int> xs;
    } cases[] = {
        {"1 s, then a part at 10 s", {0, 1, 2, part, 12, 22, 32}, {0, 3}, {1, 10},
            {0, 53, 106, 212, 265, 318}},
        {"10 s, then a part at 1 s right after", {0, 10, 20, part, 21, 22, 23}, {0, 3}, {10, 1},
            {0, 53, 106, 212, 265, 318}},
        {"a part of one line, then one at 10 s a day later", {0, part, 86400, 86410, 86420}, {0, 1}, {10, 10},
            {0, 106, 159, 212}},
        {"a part at the same interval without a pause runs on", {0, 5, 10, part, 15, 20}, {0}, {5},
            {0, 53, 106, 159, 212}},
        {"a pause of up to three of the stretch's intervals runs on", {0, 10, 20, 50, 60}, {0}, {10},
            {0, 53, 106, 265, 318}},
        {"a longer pause is a gap", {0, 10, 20, 51, 61}, {0, 3}, {10, 10}, {0, 53, 106, 212, 265}},
        {"the odd second more or less keeps the interval", {0, 10, 21, 30, 40, 50, 60}, {0}, {10},
            {0, 53, 111, 159, 212, 265, 318}},
        {"two lines in the same second", {0, 1, 1, 2}, {0}, {1}, {0, 53, 53, 106}},
    };
    for (const Case& c : cases) {
        Timeline line;
        for (qint64 s : c.stamps) {
            if (s == part)
                line.startPart();
            else
                line.append(base + s);
        }
        // The 10 s is only a fallback, used for the part of a single line, which has no second
        // stamp to give an interval.
        const auto layout = line.layout(10, 53);
        std::vector<qsizetype> firsts;
        std::vector<int> intervals;
        for (const auto& s : layout->stretches) {
            firsts.push_back(s.first);
            intervals.push_back(s.interval);
        }
        EXPECT_EQ(firsts, c.stretchFirsts) << c.what;
        EXPECT_EQ(intervals, c.intervals) << c.what;
        EXPECT_EQ(layout->xs, c.xs) << c.what;
        // Each stretch's moments lie where its lines are.
        for (const auto& s : layout->stretches)
            EXPECT_EQ(layout->xOfTime(line.stamp(s.end - 1)), layout->xs[size_t(s.end - 1)]) << c.what;
    }
}

TEST(Timeline, ManyPausesStayManyStretchesOfTheirOwnWidth)
{
    // 10,000 pauses of an hour between stretches of five lines, alternately at 1 s and 10 s.
    Timeline line;
    qint64 t = 1'800'000'000;
    // Counting to 10000 inclusive makes 10,001 stretches with 10,000 pauses between them.
    for (int k = 0; k <= 10000; ++k) {
        // Also called before the very first line, where it must not leave an empty stretch behind.
        line.startPart();
        const int step = k % 2 ? 10 : 1;
        for (int i = 0; i < 5; ++i)
            line.append(t + i * step);
        t += 3600;
    }
    const auto layout = line.layout(1, 53);
    ASSERT_EQ(layout->stretches.size(), 10001u);
    for (const auto& s : layout->stretches) {
        // The end index is one past the last line of the stretch.
        ASSERT_EQ(s.end - s.first, 5);
        // Five lines span four intervals, so each stretch is 212 pixels wide whether its step is 1
        // s or 10 s. A single interval for the whole recording would make half of them ten times
        // too wide or too narrow.
        ASSERT_EQ(s.lastX - s.x0, 4 * 53);
        ASSERT_EQ(s.ticks, 5);
    }
}

TEST(Column, TextsComeBackAsRecorded)
{
    // Numbers are stored as floats, repeated texts as runs: every text must come back
    // exactly, including those that are not plain numbers.
    const QStringList numeric = {"180", "2.5", "-3", "0", "", "007", "1e2", "+5", "-0", "12345678", "hot",
        "1,5", "0.0", "99999.9", "-12.5"};
    // "Stove On" repeats, stops and returns later, so a text must be found by its run and not only
    // by its first occurrence.
    const QStringList states = {"Stove On", "Stove On", "", "Cleaning", "Stove On",
        QString::fromUtf8("Accensione \u00e8"), "1", "0"};
    for (int kind : {NumericSeries, OnOffSeries, TextSeries}) {
        // On/off columns get the same free texts as text columns: a value that is neither 1 nor 0
        // must survive there too.
        const QStringList& texts = kind == NumericSeries ? numeric : states;
        QList<Sample> samples;
        for (int i = 0; i < texts.size(); ++i)
            samples << Sample{QDateTime::fromSecsSinceEpoch(1000 + i, Qt::UTC), texts[i],
                !texts[i].isEmpty()};
        const Column c = Column::fromSamples(kind, samples);
        ASSERT_EQ(c.size(), texts.size());
        for (int i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(c.text(i), texts[i]) << kind << " " << i;
            EXPECT_EQ(c[i].present, !texts[i].isEmpty()) << kind << " " << i;
            EXPECT_EQ(c[i].time, samples[i].time);
        }
    }
    // On/off texts read as truth values; an empty one is no state at all.
    const Column pump = Column::fromSamples(OnOffSeries,
        {Sample{{}, "1", true}, Sample{{}, "0", true}, Sample{{}, "", false}});
    // The three texts all differ, so no run joins two samples and the index into runTexts equals
    // the sample's index.
    EXPECT_EQ(pump.stateOf(pump.runTexts()[0]), 1);
    EXPECT_EQ(pump.stateOf(pump.runTexts()[1]), 0);
    EXPECT_EQ(pump.stateOf(pump.runTexts()[2]), -1);
}

TEST_F(Files, AWeekAtOneSecondOpensWhole)
{
    // UNDA, 604,800 lines a second apart: 20 columns each, about 60 MB.
    constexpr int lines = 7 * 86400;
    const QString path = dir.filePath("week.csv");
    {
        // The inner block closes the file before it is read back; otherwise the last buffered
        // bytes could be missing.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("MODEL=UNDA\n");
        QByteArray chunk;
        const QDateTime start = parseTimeStamp("14/12/2026@00:00:00");
        for (int i = 0; i < lines; ++i) {
            const QDateTime t = start.addSecs(i);
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "%02d/%02d/%04d@%02d:%02d:%02d", t.date().day(),
                t.date().month(), t.date().year(), t.time().hour(), t.time().minute(), t.time().second());
            chunk += stamp;
            // The values repeat after 97, 50 and 1200 lines. With such different periods a lost or
            // doubled line shows up in the check of the last line.
            chunk += ";" + QByteArray::number(100 + i % 97) + ";21;3;40;1100;"
                     + QByteArray::number(i % 50 / 10.0, 'f', 1) + ";55;Stove On;0;1;"
                     + QByteArray::number(i / 600 % 2) + ";1;0;1500;1400;20;1;0;10;12;\n";
            // Written out in pieces of about 4 MB, so the whole file is never held in memory here.
            if (chunk.size() > (1 << 22)) {
                f.write(chunk);
                chunk.clear();
            }
        }
        f.write(chunk);
    }
    const RecordingData d = readRecordingData(path, 2);
    ASSERT_TRUE(d.opened);
    EXPECT_FALSE(d.truncated);
    EXPECT_EQ(d.dataLines, lines);
    qint64 samples = 0;
    for (const Column& c : d.columns)
        samples += c.size();
    EXPECT_EQ(samples, qint64(lines) * 20);
    // The time is kept once per line and shared by the columns, so this counts lines, not samples.
    EXPECT_EQ(d.timeline->size(), lines);
    // The last line, every column in place.
    const qsizetype last = lines - 1;
    // The last index is 604799, which leaves 4 when divided by 97, so the text is "104". The
    // decimal column then ends on "4.9" and the switching one on "1", as 604799 / 600 is 1007.
    EXPECT_EQ(d.columns[0].text(last), QString::number(100 + last % 97));
    EXPECT_EQ(d.columns[5].text(last), QString::number(last % 50 / 10.0, 'f', 1));
    EXPECT_EQ(d.columns[7].text(last), "Stove On");
    EXPECT_EQ(d.columns[10].text(last), QString::number(last / 600 % 2));
    EXPECT_EQ(d.columns[19].text(last), "12");
    EXPECT_EQ(d.timeline->time(last), parseTimeStamp("20/12/2026@23:59:59"));
}

TEST_F(Files, LinesComeWholeWhereverTheFileIsCut)
{
    // Several megabytes, read a block at a time: CR LF and LF line ends, and overlong
    // lines every few hundred kilobytes, so some of them straddle where a block ends.
    constexpr int lines = 40000;
    QByteArray content = "MODEL=SOLIS\n";
    for (int i = 0; i < lines; ++i) {
        // Since 3001 leaves 1 when divided by 3, these lines cycle through one, two and three
        // times maxLineBytes, plus 20 bytes of stamp. They start like data lines, so only their
        // length keeps them out of the count.
        if (i % 3001 == 0)
            content += "14/12/2026@17:45:10;" + QByteArray(maxLineBytes * (1 + i % 3), '7') + "\n";
        content += "14/12/2026@17:45:10;" + QByteArray::number(i % 1000)
                   + ";22;3;45;1200;2.5;50;Stove On;0;1500;1400;10;12;;" + (i % 2 ? "\r\n" : "\n");
    }
    content += "14/12/2026@17:45:10;5;22;3;45;1200;2.5;50;Stove On;0;1500;1400;10;12;;"; // no line end
    const RecordingData d = readRecordingData(write(content), 1);
    // The 40000 regular lines plus the final one without a line end; none of the overlong lines.
    ASSERT_EQ(d.dataLines, lines + 1);
    // The first column holds the line's own number modulo 1000, so a line that is lost, split or
    // doubled shows at the first index where it happens.
    for (int i = 0; i < lines; ++i)
        ASSERT_EQ(d.columns[0].text(i), QString::number(i % 1000)) << i;
    EXPECT_EQ(d.columns[0].text(lines), "5");
}

// The graph page lists recordings only: the change journal beside them in the same folder
// is none.
TEST(Recording, OnlyRecordingsAreListed)
{
    QTemporaryDir dir;
    // The content decides, not the file name: all of these end in .csv, and only a file starting
    // with "MODEL=" in capitals is listed. The bare "MODEL" is too short to qualify.
    const struct {
        const char* name;
        QByteArray content;
        bool listed;
    } files[] = {
        {"solis.csv", "MODEL=SOLIS\nDate;Smoke Temperature\n", true},
        {"changes.csv", "time;model;firmware;revision;action;key;name;before;written;result\n", false},
        {"empty.csv", "", false},
        {"lower.csv", "model=SOLIS\n", false},
        {"short.csv", "MODEL", false},
    };
    for (const auto& f : files) {
        QFile out(dir.filePath(f.name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.content);
        // Closed by hand because the file object is still alive when isRecordingFile reads the
        // same path; unflushed content would look like an empty file.
        out.close();
        EXPECT_EQ(isRecordingFile(out.fileName()), f.listed) << f.name;
    }
    EXPECT_FALSE(isRecordingFile(dir.filePath("missing.csv")));
}
