// Findings of small recordings written for the purpose: state times, ignitions,
// alarms, column figures, gaps and events, for the three models, in both shipped
// languages, with appended parts, pauses, unknown states and stamps going back.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "base/languagefile.h"
#include "base/qttranslation.h"
#include "base/texts.h"
#include "graphs/findings.h"
#include "graphs/findingstext.h"
#include "graphs/recording.h"
#include "graphs/stovestates.h"

using namespace vestrel::graphs;

namespace {

// The path is built from VESTREL_SOURCE_DIR, so the variable must be set to the source tree when
// the tests run. A file that cannot be opened fails the test by name without stopping it; a text
// that does not parse gives an empty list, and with it a table that adds no state names.
QStringList shippedTexts(const char* language)
{
    QFile f(qEnvironmentVariable("VESTREL_SOURCE_DIR") + "/lang/" + language + ".lng");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << language;
    return vestrel::parseLanguageFile(f.readAll()).value_or(QStringList());
}

// Both shipped languages, as the window reads them.
StateReader bothLanguages()
{
    // The order matters: where two tables give one text to different states, the first one wins,
    // so the built-in texts take precedence over the language files.
    return StateReader({vestrel::defaultTexts(), shippedTexts("English"), shippedTexts("Italiano")});
}

// Keeps the columns, the layout and the findings of one recording together, so that a test can
// compare a finding with the data it came from.
struct Read {
    RecordingData data;
    std::shared_ptr<const Timeline::Layout> layout;
    Findings findings;
    // The pointers lead into this object's own data.columns: they hold as long as the object lives
    // and that list is not changed.
    QList<const Column*> columns() const
    {
        QList<const Column*> c;
        for (const Column& column : data.columns)
            c << &column;
        return c;
    }
};

// GoogleTest builds a new fixture for each test, so the folder and the file counter start afresh
// and the recordings of one test cannot be seen by another.
class Recordings : public ::testing::Test {
protected:
    // Takes the content through a real file: written out, read back for the model, laid out, then
    // searched for findings. Limits are pairs of a column index, counted from 0 after the time
    // stamp, and a value.
    Read read(const QByteArray& content, int model, const QList<Limit>& limits = {})
    {
        // The counter is raised first, so a test that reads twice gets r1.csv and r2.csv and does
        // not write over its own recording.
        const QString path = dir.filePath(QString("r%1.csv").arg(++n));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        // Closed before reading, because the readers below open the path themselves and would miss
        // bytes still in the write buffer.
        f.close();
        Read r;
        r.data = readRecordingData(path, model);
        // The interval from the file's timing serves the stretches with no step of their own, such
        // as a recording of one line. The 53 pixels per interval are used again where the builder
        // is fed line by line.
        r.layout = r.data.timeline->layout(intervalSeconds(readRecordingTiming(path).interval), 53);
        r.findings = findFindings(model, bothLanguages(), *r.data.timeline, *r.layout, r.columns(), limits);
        return r;
    }
    QTemporaryDir dir;
    int n = 0;
};

// One data line of 14 columns after the stamp. The tests rely on these places: smoke is column 0,
// the air (22) column 1, the 2.5 column 5, the state column 7 and the alarm column 13. The date is
// fixed, so a test that runs past midnight has to replace it.
QByteArray solis(const char* time, int smoke, const char* state, const char* alarm = "")
{
    return QByteArray("14/12/2026@") + time + ";" + QByteArray::number(smoke) + ";22;3;45;1200;2.5;50;"
           + state + ";0;1500;1400;10;12;" + alarm + ";\n";
}

// A SOLIS evening in English, 10 s apart: an ignition that lights, a run, an
// ignition that ends in an alarm.
const QByteArray solisEvening =
    "MODEL=SOLIS\nDate;Smoke Temperature;x\n" + solis("17:00:00", 20, "Stove Off")
    + solis("17:00:10", 25, "Resistance Ignition") + solis("17:00:20", 30, "Resistance Ignition")
    + solis("17:00:30", 60, "Flame Stabilization") + solis("17:00:40", 120, "Stove On")
    + solis("17:00:50", 180, "Stove On (modulation)") + solis("17:01:00", 200, "Stove On")
    + solis("17:01:10", 190, "Stove Cleaning") + solis("17:01:20", 150, "Stove On")
    + solis("17:01:30", 100, "Stove Power Off") + solis("17:01:40", 80, "Resistance Ignition")
    + solis("17:01:50", 70, "Resistance Ignition", "Ignition Failure Alarm")
    + solis("17:02:00", 60, "Stove On Cooling", "Ignition Failure Alarm")
    + solis("17:02:10", 50, "Stove Off");

// Takes the whole stamp, since the UNDA recording spans two days. The water value is column 6, the
// state column 7 and the 2.0 column 15; there is no alarm text.
QByteArray unda(const char* stamp, int smoke, const char* state, int water = 40)
{
    return QByteArray(stamp) + ";" + QByteArray::number(smoke) + ";21;3;40;1100;2.5;"
           + QByteArray::number(water) + ";" + state + ";0;1;0;1;0;1500;1400;2.0;1;0;10;12;\n";
}

// UNDA in Italian: a part at 5 s, and one appended the next morning at 10 s with a
// pause of a minute in the middle of an ignition.
const QByteArray undaItalian = "MODEL=UNDA\n" + unda("14/12/2026@20:00:00", 30, "Stufa spenta")
                               + unda("14/12/2026@20:00:05", 35, "Resistenza accensione")
                               + unda("14/12/2026@20:00:10", 40, "Carico combustibile")
                               + unda("14/12/2026@20:00:15", 90, "Stufa accesa (massimo rendimento)", 50)
                               + unda("14/12/2026@20:00:20", 110, "Stufa accesa (massimo rendimento)", 60)
                               + unda("14/12/2026@20:00:25", 100, "Spegnimento stufa") + "MODEL=UNDA\n"
                               + unda("15/12/2026@07:00:00", 25, "Resistenza accensione")
                               + unda("15/12/2026@07:00:10", 26, "Resistenza accensione")
                               + unda("15/12/2026@07:01:10", 27, "Resistenza accensione")
                               + unda("15/12/2026@07:01:20", 28, "Stufa in raffreddamento");

// Has the state in column 7 like the other two models, with 33 in the place of the water value.
QByteArray vento(const char* stamp, int smoke, const char* state)
{
    return QByteArray(stamp) + ";" + QByteArray::number(smoke) + ";21;3;40;1100;2.5;33;" + state
           + ";0;1;0;1;0;1500;1400;20;30;10;12;\n";
}

} // namespace

// Checks the reading of cells by text and by code. The two are not joined by a fixed offset: code
// 13 gives 113, but 20 gives 115, and 7 is unknown although 107 is a named state.
TEST(StateReading, NamesInEitherLanguageAndCodes)
{
    const StateReader states = bothLanguages();
    struct Case {
        QString cell;
        int state;
    } cases[] = {
        {"Resistance Ignition", 110},
        {"Resistenza accensione", 110},
        {" Stove On ", 113},
        {"Stufa accesa (modulazione)", 117},
        {"Stove On (maximum efficiency)", 120},
        {"Stove Power Off", 115},
        {"Spegnimento con pulizia stufa", 116},
        {"Stufa in standby", 118},
        {"", NoState},
        {"   ", NoState},
        {"Zuendung", UnknownState},
        {"stove on", UnknownState}, // the recorder writes the texts as they are
        // Codes: the state number and, for a running stove, its kind above it.
        {"10", 110},
        {"13", 113},
        {"45", 117}, // 13 + 1 * 32
        {"109", 113}, // 13 + 3 * 32
        {"20", 115},
        {"7", UnknownState}, // a state without a name
        {"99999", UnknownState},
    };
    // Code 109 is 13 with kind 3 above it, which has no name of its own and falls back to the
    // plain running state 113, where kind 1 (code 45) gives 117.
    for (const Case& c : cases)
        EXPECT_EQ(states.read(c.cell), c.state) << c.cell.toStdString();
    // Every state with a name, each once; the kinds of a running stove among them.
    const QList<int> named = namedStates();
    // Sixteen entries here and sixteen different indices found below prove together that the list
    // holds exactly these, with none twice.
    EXPECT_EQ(named.size(), 16);
    for (int s : {105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120})
        EXPECT_TRUE(named.contains(s)) << s;
    // The built-in texts alone do not read Italian.
    EXPECT_EQ(StateReader().read("Resistenza accensione"), UnknownState);
}

TEST_F(Recordings, SolisEveningInEnglish)
{
    // The limit of 100 on the smoke column is there for the one event of kind 6 expected further
    // down.
    const Read r = read(solisEvening, 1, {Limit{0, 100}});
    const Findings& f = r.findings;
    // An ASSERT, not an EXPECT, because the next line indexes the list and must not run on an
    // empty one.
    ASSERT_EQ(f.parts.size(), 1);
    const PartFindings& p = f.parts[0];
    EXPECT_EQ(p.firstLine, 0);
    // The end is exclusive: the lines are 0 to 13.
    EXPECT_EQ(p.endLine, 14);
    EXPECT_EQ(momentText(p.start), "14/12/2026 17:00:00");
    EXPECT_EQ(momentText(p.end), "14/12/2026 17:02:10");
    EXPECT_EQ(p.length, 130);
    EXPECT_EQ(p.gaps, 0);
    // Each line lasts until the next; the last one no time.
    const std::map<int, qint64> times{{108, 10}, {110, 40}, {112, 10}, {113, 30}, {117, 10}, {114, 10},
        {115, 10}, {109, 10}};
    EXPECT_EQ(p.stateSeconds, times);

    ASSERT_EQ(f.ignitions.size(), 2);
    EXPECT_EQ(f.ignitions[0].outcome, IgnitionOutcome::Lit);
    EXPECT_EQ(f.ignitions[0].seconds, 30);
    EXPECT_EQ(f.ignitions[0].line, 1);
    EXPECT_EQ(f.ignitions[0].endLine, 4);
    EXPECT_EQ(f.ignitions[1].outcome, IgnitionOutcome::Alarm);
    EXPECT_EQ(f.ignitions[1].seconds, 10);
    EXPECT_EQ(f.ignitions[1].alarm, "Ignition Failure Alarm");

    ASSERT_EQ(f.alarms.size(), 1);
    EXPECT_EQ(f.alarms[0].line, 11);
    EXPECT_EQ(f.alarms[0].seconds, 20);
    EXPECT_EQ(f.alarms[0].text, "Ignition Failure Alarm");

    // Smoke: over the part and while on (113, 117, 120).
    const ValueFigures& smoke = p.values[0];
    EXPECT_EQ(smoke.count, 14);
    EXPECT_EQ(smoke.minimum, 20);
    EXPECT_EQ(smoke.maximum, 200);
    EXPECT_NEAR(smoke.mean(), 1335.0 / 14, 1e-9);
    const ValueFigures& running = p.valuesRunning[0];
    // The four values are 120, 180, 200 and 150, together 650. The 190 on the cleaning line does
    // not count as running. The mean 162.5 is exact in binary and can be compared directly, unlike
    // 1335 / 14 above.
    EXPECT_EQ(running.count, 4);
    EXPECT_EQ(running.minimum, 120);
    EXPECT_EQ(running.maximum, 200);
    EXPECT_EQ(running.mean(), 162.5);
    // Cochlea (2.5 everywhere) and the columns that are not numbers.
    EXPECT_EQ(p.values[5].maximum, 2.5);
    EXPECT_EQ(p.values[7].count, 0); // the state
    EXPECT_EQ(p.values[13].count, 0); // the alarm

    // The events in line order.
    QStringList events;
    for (const Event& e : f.events)
        events << QString("%1 %2 %3").arg(e.line).arg(int(e.kind)).arg(e.seconds);
    const QStringList expected = {"0 1 -1", "1 1 -1", "1 2 30", "3 1 -1", "4 1 -1", "4 6 50", "5 1 -1",
        "6 1 -1", "7 1 -1", "8 1 -1", "9 1 -1", "10 1 -1", "10 2 10", "11 3 20", "12 1 -1", "13 1 -1"};
    EXPECT_EQ(events, expected);
    EXPECT_TRUE(f.gaps.isEmpty());
    EXPECT_EQ(f.unknownLines, 0);
}

TEST_F(Recordings, UndaInItalianWithAppendedPartsAndAPause)
{
    const Read r = read(undaItalian, 2);
    const Findings& f = r.findings;
    ASSERT_EQ(f.parts.size(), 2);
    EXPECT_EQ(f.parts[0].length, 25);
    // The stove is switched off on the part's last line, so 115 is listed with 0 s: a state that
    // occurs keeps its entry even when no time falls to it.
    EXPECT_EQ(f.parts[0].stateSeconds,
        (std::map<int, qint64>{{108, 5}, {110, 5}, {111, 5}, {120, 10}, {115, 0}}));
    // The second part: a pause of a minute (six of its 10 s) is a gap, not state time.
    const PartFindings& second = f.parts[1];
    EXPECT_EQ(second.firstLine, 6);
    // The length runs from 07:00:00 to 07:01:20 with the pause inside it: 20 s of states plus the
    // 60 s gap. The line before the pause adds nothing to its state's time.
    EXPECT_EQ(second.length, 80);
    EXPECT_EQ(second.gaps, 1);
    EXPECT_EQ(second.gapSeconds, 60);
    EXPECT_EQ(second.stateSeconds, (std::map<int, qint64>{{110, 20}, {109, 0}}));

    ASSERT_EQ(f.ignitions.size(), 3);
    EXPECT_EQ(f.ignitions[0].outcome, IgnitionOutcome::Lit);
    EXPECT_EQ(f.ignitions[0].seconds, 10); // through the fuel load
    // Broken off by the pause: unfinished; after it the recording shows a new one,
    // which ends when the stove cools down.
    EXPECT_EQ(f.ignitions[1].outcome, IgnitionOutcome::Unfinished);
    EXPECT_EQ(f.ignitions[1].seconds, 10);
    EXPECT_EQ(f.ignitions[2].outcome, IgnitionOutcome::PowerOff);
    EXPECT_EQ(f.ignitions[2].seconds, 10);
    EXPECT_EQ(f.ignitions[2].endState, 109);
    EXPECT_TRUE(f.alarms.isEmpty()); // UNDA records no alarm

    // The water probe while the stove ran at maximum efficiency.
    EXPECT_EQ(f.parts[0].valuesRunning[6].minimum, 50);
    EXPECT_EQ(f.parts[0].valuesRunning[6].maximum, 60);
    // Ktr 500 is written with a decimal.
    EXPECT_EQ(f.parts[0].values[15].maximum, 2.0);

    ASSERT_EQ(f.gaps.size(), 2);
    EXPECT_TRUE(f.gaps[0].betweenParts);
    EXPECT_EQ(f.gaps[0].before, 5);
    EXPECT_FALSE(f.gaps[1].betweenParts);
    EXPECT_EQ(f.gaps[1].to - f.gaps[1].from, 60);
    int partStarts = 0;
    for (const Event& e : f.events)
        partStarts += e.kind == EventKind::PartStart && e.line == 6;
    EXPECT_EQ(partStarts, 1);

    // The summary gives both parts together first: their lines' time and states.
    const QString summary = summaryText(f, FindingsNames{});
    // The 45 s are the 25 s of the first part and the 20 s of state time in the second; the night
    // and the pause are left out. Ignition takes 5 + 20 of them, and 25 / 45 is the 55.6 % below.
    EXPECT_TRUE(summary.contains(
        vestrel::text(768).arg(2).arg("14/12/2026 20:00:00", "15/12/2026 07:01:20", "0:00:45")))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains("    " + vestrel::text(110) + ": 0:00:25 (55.6 %)"))
        << summary.toStdString();
}

TEST_F(Recordings, LongListsInTheSummaryNameTheirFirstItems)
{
    // 61 stretches of two lines an hour apart: 60 gaps.
    QByteArray content = "MODEL=SOLIS\n";
    const QDateTime start = parseTimeStamp("14/12/2026@00:00:00");
    // The stretches run over 60 hours and so over several days. The helper writes a fixed date,
    // which is replaced in the new line alone, before it is added to the content.
    for (int k = 0; k <= 60; ++k)
        for (int i = 0; i < 2; ++i)
            content += solis(qPrintable(start.addSecs(k * 3600 + i * 10).toString("hh:mm:ss")), 20,
                "Stove On")
                           .replace("14/12/2026", start.addSecs(k * 3600).toString("dd/MM/yyyy").toLatin1());
    const Read r = read(content, 1);
    ASSERT_EQ(r.findings.gaps.size(), 60);
    const QString summary = summaryText(r.findings, FindingsNames{});
    // Fifty gaps are written out, each with one " - " between its times, and the other 10 are
    // given as a number. The empty names keep a file name from adding a dash of its own.
    EXPECT_EQ(summary.count(" - "), 50);
    EXPECT_TRUE(summary.contains(vestrel::text(769).arg(10))) << summary.toStdString();
}

TEST_F(Recordings, VentoDuctWithUnknownStatesCodesAndTimeGoingBack)
{
    const QByteArray content =
        "MODEL=VENTO - DUCTED\n" + vento("14/12/2026@09:00:00", 20, "Zuendung")
        + vento("14/12/2026@09:00:10", 21, "Zuendung") + vento("14/12/2026@09:00:20", 22, "10")
        + vento("14/12/2026@09:00:30", 23, "7") + vento("14/12/2026@09:00:40", 24, "45")
        + vento("14/12/2026@08:00:00", 25, "Stove On") // the clock set back an hour
        + vento("14/12/2026@08:00:10", 26, "Stove On");
    const Read r = read(content, 3);
    const Findings& f = r.findings;
    ASSERT_EQ(f.parts.size(), 1);
    const PartFindings& p = f.parts[0];
    // Unknown texts and codes are counted apart, and named.
    EXPECT_EQ(p.stateSeconds, (std::map<int, qint64>{{UnknownState, 30}, {110, 10}, {117, 0}, {113, 10}}));
    EXPECT_EQ(f.unknownLines, 3);
    EXPECT_EQ(f.unknownStates, QStringList({"Zuendung", "7"}));
    // The code 10 is an ignition; the unknown state after it does not end it.
    ASSERT_EQ(f.ignitions.size(), 1);
    // From code 10 at 09:00:20 to code 45, a running state, at 09:00:40.
    EXPECT_EQ(f.ignitions[0].outcome, IgnitionOutcome::Lit);
    EXPECT_EQ(f.ignitions[0].seconds, 20);
    // Going back is no gap of negative length: it is said apart.
    EXPECT_EQ(f.backwards, 1);
    // The step back is in the list of gaps, marked as such, but not in the part's gap count. The
    // length is the 40 s before it and the 10 s after it, not the difference between the first and
    // last stamps.
    ASSERT_EQ(f.gaps.size(), 1);
    EXPECT_TRUE(f.gaps[0].backwards);
    EXPECT_EQ(p.gaps, 0);
    EXPECT_EQ(p.length, 50);
    const QString summary = summaryText(f, FindingsNames{});
    EXPECT_TRUE(summary.contains(vestrel::text(718).arg(3).arg("Zuendung, 7"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(vestrel::text(719).arg(1))) << summary.toStdString();
}

TEST_F(Recordings, OneLineAndNoLine)
{
    const Read one = read("MODEL=SOLIS\n" + solis("17:00:00", 20, "Resistance Ignition"), 1);
    ASSERT_EQ(one.findings.parts.size(), 1);
    // A single line has no next line to last until, so length and state time are 0, yet the state,
    // the open ignition and the smoke value are still reported.
    EXPECT_EQ(one.findings.parts[0].length, 0);
    EXPECT_EQ(one.findings.parts[0].stateSeconds, (std::map<int, qint64>{{110, 0}}));
    ASSERT_EQ(one.findings.ignitions.size(), 1);
    EXPECT_EQ(one.findings.ignitions[0].outcome, IgnitionOutcome::Unfinished);
    EXPECT_EQ(one.findings.parts[0].values[0].mean(), 20);

    // Headers without a data line make no part, but the summary still has something to say.
    const Read none = read("MODEL=SOLIS\nDate;x\n", 1);
    EXPECT_TRUE(none.findings.parts.isEmpty());
    EXPECT_TRUE(none.findings.events.empty());
    EXPECT_FALSE(summaryText(none.findings, FindingsNames{}).isEmpty());
}

TEST_F(Recordings, LimitsMakeEventsOfEachStretchAbove)
{
    // Smoke above 100: 17:00:40 to 17:01:30; the air (22 throughout) never above 30,
    // always above 21 (until the recording ends).
    const Read r = read(solisEvening, 1, {Limit{0, 100}, Limit{1, 30}, Limit{1, 21}});
    QList<std::pair<qsizetype, qint64>> above;
    for (const Event& e : r.findings.events)
        if (e.kind == EventKind::AboveLimit)
            above << std::make_pair(e.line, e.seconds);
    EXPECT_EQ(above, (QList<std::pair<qsizetype, qint64>>{{0, 130}, {4, 50}}));
    const FindingsNames names{{"Smoke", "Air"}, ""};
    for (const Event& e : r.findings.events) {
        if (e.kind == EventKind::AboveLimit && e.line == 4) {
            // The limits are passed again in the order used for the findings.
            EXPECT_EQ(eventText(e, r.findings, names, {Limit{0, 100}, Limit{1, 30}, Limit{1, 21}}),
                vestrel::text(726).arg("Smoke", "100", "0:00:50"));
        }
    }
}

// The third recording is the evening twice over: its second part begins 130 s before the first one
// ends, so a new part and a clock set back are met together.
TEST_F(Recordings, FollowingLineByLineFindsWhatReadingWholeFinds)
{
    // Fed one line at a time, with the findings brought up to date after each, the
    // builder ends where one pass over the whole recording ends.
    for (const auto& [content, model] : {std::make_pair(solisEvening, 1), std::make_pair(undaItalian, 2),
             std::make_pair(solisEvening + solisEvening, 1)}) {
        const Read whole = read(content, model, {Limit{0, 50}});
        FindingsBuilder builder(model, bothLanguages(), {Limit{0, 50}});
        // The columns created below share this time line and see it grow, so it is one object for
        // the whole recording and not remade for each line.
        std::shared_ptr<Timeline> timeline = std::make_shared<Timeline>();
        QList<Column> columns;
        for (const QByteArray& line : content.split('\n')) {
            DataLineReader one(model);
            one.addLine(line);
            RecordingData piece = one.take();
            // The mark waits in the time line until the next data line arrives. It must be set
            // before the skip below, because a header line holds no data and goes no further.
            if (line.startsWith("MODEL"))
                timeline->startPart();
            // Headers and the empty piece after the last line break end here.
            if (piece.dataLines == 0)
                continue;
            timeline->appendTimeline(*piece.timeline);
            // The column kinds are known from the first data line on, so the columns are created
            // there, once.
            if (columns.isEmpty())
                for (const Column& c : piece.columns)
                    columns << Column(c.kind(), timeline);
            // The time line has just grown by this piece; the columns must follow before the
            // update so that both have the same number of lines.
            for (int k = 0; k < columns.size(); ++k)
                columns[k].appendColumn(piece.columns[k]);
            QList<const Column*> view;
            for (const Column& c : columns)
                view << &c;
            // The layout is asked for again after each line, as the old one does not cover it. The
            // first line has no step to tell an interval, so the whole recording's is passed. The
            // temporary layout lives until the call returns.
            builder.update(*timeline, *timeline->layout(whole.layout->intervalSeconds, 53), view);
        }
        // Comparing the written summary and event list covers many findings at once and shows the
        // differing text when one is off.
        EXPECT_EQ(summaryText(builder.findings(), FindingsNames{}),
            summaryText(whole.findings, FindingsNames{}));
        EXPECT_EQ(eventsCsv(builder.findings(), FindingsNames{}, {Limit{0, 50}}),
            eventsCsv(whole.findings, FindingsNames{}, {Limit{0, 50}}));
    }
}

TEST_F(Recordings, SummaryAndEventsInWordsAndCsv)
{
    const Read r = read(solisEvening, 1);
    const FindingsNames names{{"Smoke Temperature [C]"}, "evening.csv"};
    const QString summary = summaryText(r.findings, names);
    // Worked figures: Stove On has 30 of 130 s, which is 23.1 %; the smoke mean is 1335 / 14,
    // rounded to 95.36; of the 2 ignitions 1 lit and 1 ended in an alarm, with 0 for the remaining
    // outcomes.
    for (const QString& line :
        QStringList{vestrel::text(703).arg(1).arg("14/12/2026 17:00:00", "14/12/2026 17:02:10", "0:02:10"),
            "    Stove On: 0:00:30 (23.1 %)",
            "    Smoke Temperature [C]: 20 / 200 / 95.36; while on: 120 / 200 / 162.5",
            vestrel::text(708).arg(2).arg(1).arg(1).arg(0).arg(0).arg(0),
            "  14/12/2026 17:00:10: lit after 0:00:30",
            "  14/12/2026 17:01:40: alarm after 0:00:10 (Ignition Failure Alarm)",
            "  14/12/2026 17:01:50: Ignition Failure Alarm (0:00:20)"})
        EXPECT_TRUE(summary.contains(line)) << line.toStdString() << "\n" << summary.toStdString();

    const QList<QByteArray> csv = summaryCsv(r.findings, names).split('\n');
    EXPECT_EQ(csv[0], "Part;What;Name;From;To;Seconds;Minimum;Maximum;Mean;Count");
    // Rows keep all ten fields, with the ones that do not apply left empty, so the columns stay
    // aligned under the header.
    EXPECT_EQ(csv[1], "1;Part;;14/12/2026 17:00:00;14/12/2026 17:02:10;130;;;;");
    EXPECT_TRUE(csv.contains("1;state;Resistance Ignition;;;40;;;;"));
    EXPECT_TRUE(csv.contains("1;values while on;Smoke Temperature [C];;;;120;200;162.5;4"));
    EXPECT_TRUE(csv.contains("1;ignition;lit after 0:00:30;14/12/2026 17:00:10;14/12/2026 17:00:40;30;;;;"));
    EXPECT_TRUE(
        csv.contains("1;alarm;Ignition Failure Alarm;14/12/2026 17:01:50;14/12/2026 17:02:10;20;;;;"));

    const QList<QByteArray> events = eventsCsv(r.findings, names, {}).split('\n');
    EXPECT_EQ(events[0], "Time;Line;Event;Seconds");
    EXPECT_EQ(events[1], "14/12/2026 17:00:00;1;State: Stove Off;");
    EXPECT_EQ(events[3], "14/12/2026 17:00:10;2;Ignition: lit after 0:00:30;30");
}

TEST_F(Recordings, ShownFiguresAsTheLanguageWritesThemCsvWithAPoint)
{
    const Read r = read(solisEvening, 1, {Limit{1, 21.5}});
    const FindingsNames names{{"Smoke", "Air"}, ""};
    // Points into the findings held by r, which outlives its use. The air is 22 throughout, so the
    // limit of 21.5 gives a single event.
    const Event* above = nullptr;
    for (const Event& e : r.findings.events)
        if (e.kind == EventKind::AboveLimit)
            above = &e;
    ASSERT_NE(above, nullptr);
    for (const auto& [language, point] :
        {std::pair{"English", "."}, {"Deutsch", ","}, {"Fran\u00e7ais", ","}}) {
        SCOPED_TRACE(language);
        // This changes the number format for the whole program but not the text table, so the
        // state names below stay English while the decimal sign changes.
        vestrel::useNumberFormat(QString::fromUtf8(language));
        const QString p = QString::fromUtf8(point);
        const QString summary = summaryText(r.findings, names);
        for (const QString& line :
            {"    Stove On: 0:00:30 (23" + p + "1 %)", "    Smoke: 20 / 200 / 95" + p + "36"})
            EXPECT_TRUE(summary.contains(line)) << line.toStdString() << "\n" << summary.toStdString();
        EXPECT_EQ(eventText(*above, r.findings, names, {Limit{1, 21.5}}),
            vestrel::text(726).arg("Air", "21" + p + "5", durationText(above->seconds)));
        // The files are read by other programs: always the point.
        EXPECT_TRUE(summaryCsv(r.findings, names).contains(";120;200;162.5;4"));
        const QByteArray events = eventsCsv(r.findings, names, {Limit{1, 21.5}});
        EXPECT_TRUE(events.contains("Air above 21.5")) << events.toStdString();
        EXPECT_FALSE(events.contains("21,5"));
    }
    // Puts the format back for the tests that run later and expect a point. The checks in the loop
    // are EXPECTs, which do not leave the function on failure, so this line is still reached.
    vestrel::useNumberFormat("English");
}
