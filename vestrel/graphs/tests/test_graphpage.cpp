// The graph page end to end: recording files in the recorder's format opened into
// graph windows, with the series of each model, and bad files reported or shown
// without harm.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QListWidget>
#include <QMessageBox>
#include <QLocale>
#include <QPainter>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QImageReader>
#include <QScrollBar>
#include <QSvgRenderer>
#include <cmath>

#include "common/prompts.h"
#include "common/testsupport/fakeshell.h"
#include "graphs/axes.h"
#include "graphs/brokenline.h"
#include "graphs/graphicsdisplayer.h"
#include "graphs/graphpage.h"
#include "graphs/graphview.h"
#include "graphs/recording.h"
#include "graphs/seriestable.h"
#include "base/qttranslation.h"
#include "base/texts.h"
#include "support/qtapp.h"
#if __has_include("monitor/recordformat.h")
#include "monitor/recordformat.h"
// Set only when the recorder's header can be found, so the test that reads back the recorder's own
// output drops out of a build without it instead of failing to compile.
#define HAVE_RECORDER 1
#endif

using namespace vestrel::graphs;
using vestrel::text;

namespace {

// One reported message, kept in the order of reporting. FakePrompts::report adds them and the
// tests check icon, title and text.
struct Message {
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

// The title line of a SOLIS file: Date and fourteen series titles, ending in its own newline so
// that it can be joined straight after the MODEL line. Series k of a window belongs to title k +
// 1, which is why the status is series 7 and the alarms are series 13.
const QByteArray solisTitles =
    "Date;Smoke Temperature;Air Temperature;Power;Environment Fan Speed;Smoke Extractor "
    "Speed;Cochlea ON time;Potenziometer;Stove Automa Status;Fuel Correction;Encoder "
    "Set;Encoder Current;Instantaneous pressure;Average pressure;Alarms\n";

// One data line for solisTitles. The closing semicolon leaves an empty piece at the end, so a
// split gives 16 pieces: the stamp, fourteen values and the empty one. With the default alarm the
// line ends in "12;;".
QByteArray solisLine(const char* stamp, int smoke, const char* state = "Stove On", const char* alarm = "")
{
    // The stamp is wrapped in a QByteArray first because adding two plain C strings does not
    // compile; from there on each + appends.
    return QByteArray(stamp) + ";" + QByteArray::number(smoke) + ";22;3;45;1200;2.5;50;" + state
           + ";0;1500;1400;10;12;" + alarm + ";\n";
}

// A SOLIS recording of `lines` lines 10 s apart from 14/12/2026 17:45:10, the smoke
// value counting up from firstSmoke.
QByteArray evenSolisRecording(int lines, int firstSmoke)
{
    QByteArray content = "MODEL=SOLIS\n" + solisTitles;
    const QDateTime start = parseTimeStamp("14/12/2026@17:45:10");
    // Line i carries the stamp start + 10 * i seconds and the value firstSmoke + i, so a value
    // found in a window tells which line it came from. The pointer from qPrintable lives until the
    // end of the statement, which is long enough for solisLine to copy the stamp.
    for (int i = 0; i < lines; ++i)
        content += solisLine(qPrintable(start.addSecs(10 * i).toString("dd/MM/yyyy@hh:mm:ss")),
            firstSmoke + i);
    return content;
}

// Keeps every message as the box would show it and answers file questions with
// `fileName` ("" = cancelled), keeping what was asked.
struct FakePrompts : vestrel::Prompts {
    // Belongs to the fixture. It must be set before anything is reported, as report() uses it
    // unchecked; Page::SetUp does that.
    std::vector<Message>* messages = nullptr;
    // The answer to both the save and the open question, until a test changes it.
    QString fileName;
    // Grows by three entries a question, so a test that compares the whole list clears it before
    // each case.
    QStringList asked; // caption, proposal and filter of each file question

    void report(QWidget*, Kind kind, const QString& title, const QString& text) override
    {
        // Indexed by kind, so the order here has to follow the values of Kind. A new kind needs
        // its entry too, or the lookup runs past the end.
        const QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Warning,
            QMessageBox::Critical};
        messages->push_back({icons[kind], title, text});
    }
    // Answers no to any question and keeps no trace of it.
    bool confirm(QWidget*, const QString&) override { return false; }
    QString saveFileName(QWidget*, const QString& caption, const QString& proposed,
        const QString& filter) override
    {
        asked << caption << proposed << filter;
        return fileName;
    }
    QString openFileName(QWidget*, const QString& caption, const QString& start,
        const QString& filter) override
    {
        asked << caption << start << filter;
        return fileName;
    }
};

// Shared ground of the tests: a page with faked prompts and a temporary folder for its files.
// GoogleTest builds a new fixture for each test, so windows, messages and file numbers do not
// carry over from one to the next.
class Page : public ::testing::Test {
protected:
    void SetUp() override
    {
        graphs_testing::app();
        prompts.messages = &messages;
        // From here on reports land in messages and file questions are answered at once. A real
        // dialog would wait for a user and stall the run.
        page.setPrompts(&prompts);
    }
    void TearDown() override
    {
        page.closeAll();
        // Closed windows are deleted through a deferred delete event, which Qt holds back while no
        // event loop runs. Sending it by hand makes the windows go now, while the page, the
        // prompts and the shell they may use still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Writes content to the test's folder and returns the path. Without a name the files become
    // r1.csv, r2.csv and so on. The QFile closes as the function returns, so everything is flushed
    // before a caller opens the path.
    QString write(const QByteArray& content, const QString& name = QString())
    {
        const QString path = dir.filePath(name.isEmpty() ? QString("r%1.csv").arg(++n) : name);
        QFile f(path);
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and does not
        // compile in a function that returns a string.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    static QStringList names(GraphicsDisplayer* w)
    {
        QStringList l;
        for (BrokenLine* s : w->series())
            l << s->name();
        return l;
    }
    // The samples of one series as text, so that numbers, states and empty values compare the same
    // way and "60.5" has to come back just as it was written.
    static QStringList values(BrokenLine* s)
    {
        QStringList l;
        for (const Sample& x : s->samples())
            l << x.value.toString();
        return l;
    }
    // Paints the whole window once, as the screen would.
    static void paint(GraphicsDisplayer* w)
    {
        // Left unfilled, since no test looks at these pixels: the point is that the drawing code
        // runs through. The painter is declared after the image and so ends before it, as Qt
        // requires.
        QImage image(w->size(), QImage::Format_ARGB32);
        QPainter painter(&image);
        w->render(&painter);
    }

    // Declared before page, which takes a reference to it, so it is built first and destroyed
    // last. The messages and prompts likewise stand before page and outlive it.
    vestrel::testing::FakeShell shell;
    std::vector<Message> messages;
    FakePrompts prompts;
    GraphPage page{shell};
    QTemporaryDir dir;
    // Counts the files that write() and the export test name, which keeps their names apart within
    // the folder.
    int n = 0;
};

} // namespace

TEST_F(Page, SolisRecordingOpensWithItsSeriesTitleAndInterval)
{
    // Three lines that differ where the checks look: the smoke value rises by 5, the alarm stands
    // in the second line alone and the state changes in the third.
    const QString path = write("MODEL=SOLIS\n" + solisTitles + solisLine("14/12/2026@17:45:10", 180)
                               + solisLine("14/12/2026@17:45:20", 185, "Stove On", "A01")
                               + solisLine("14/12/2026@17:45:30", 190, "Cleaning"));
    GraphicsDisplayer* w = page.openRecording(path);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->size(), QSize(920, 560));
    QStringList expected;
    // The names come from the table and not from a list in the test, so the check still holds when
    // a series is renamed there.
    for (const SeriesSpec& s : seriesTable(1))
        expected << s.name;
    EXPECT_EQ(names(w), expected);
    EXPECT_EQ(names(w).front(), "Smoke Temperature");
    EXPECT_EQ(values(w->series()[0]), QStringList({"180", "185", "190"}));
    EXPECT_EQ(values(w->series()[7]), QStringList({"Stove On", "Stove On", "Cleaning"}));
    // The empty alarm column gives empty samples that are not present.
    EXPECT_EQ(values(w->series()[13]), QStringList({"", "A01", ""}));
    // An empty field keeps its place as a sample, so that the series stay equally long, but is
    // marked as not present.
    EXPECT_FALSE(w->series()[13]->samples()[0].present);

    // 14/12/2026 is a Monday, day 1 for QLocale. Start and end are checked separately, and the
    // text between them is left open because it depends on the language of the system.
    const QString title = w->windowTitle();
    EXPECT_TRUE(title.startsWith(path + " - " + QLocale::system().dayName(1) + " ")) << title.toStdString();
    EXPECT_TRUE(title.endsWith(" 14/12/2026 17:45")) << title.toStdString();
    // Tick 1 lies one interval after the first stamp: the lines at 17:45:10 and 17:45:20 give 10
    // s.
    EXPECT_EQ(w->axes()->tickTime(1).toString("hh:mm:ss"), "17:45:20"); // 10 s interval
    EXPECT_EQ(w->findChild<QLabel*>("viewedListLabel")->text(), text(254));
    paint(w);
}

// The model is recognised whatever its letter case, in two spellings of the ducted one, and with
// the carriage return that a file with Windows line ends leaves behind.
TEST_F(Page, EveryModelGetsItsSeriesEvenInLowerCase)
{
    struct Case {
        QByteArray model;
        // Counts the stamp and the empty piece after the last semicolon as well: 16 pieces mean 14
        // series, 22 mean 20, and 21 mean 19.
        int fields; // pieces of a complete data line
        int type;
    } cases[] = {
        {"MODEL=SOLIS", 16, 1},
        {"MODEL=unda", 22, 2},
        {"MODEL=VENTO - DUCTED", 21, 3},
        {"MODEL=vento-duct\r", 21, 3},
    };
    for (const Case& c : cases) {
        // Field i gets the value i.5, so for 16 pieces the line runs from 1.5 to 14.5. A column
        // that reached the wrong series would show in its number.
        QByteArray line = "14/12/2026@08:00:00";
        for (int i = 1; i < c.fields - 1; ++i)
            line += ";" + QByteArray::number(i) + ".5";
        line += ";\n";
        // Both data lines carry the same stamp, so the time between them is zero and gives no
        // interval. The window has to open and paint all the same.
        GraphicsDisplayer* w = page.openRecording(write(c.model + "\n" + line + line));
        ASSERT_NE(w, nullptr) << c.model.constData();
        QStringList expected;
        for (const SeriesSpec& s : seriesTable(c.type))
            expected << s.name;
        EXPECT_EQ(names(w), expected) << c.model.constData();
        // Column k carries k.5: every column reached its own series.
        for (int k = 0; k < w->series().size(); ++k)
            EXPECT_EQ(values(w->series()[k]).front(), QString::number(k + 1) + ".5");
        paint(w);
    }
    EXPECT_TRUE(messages.empty());
    // None of the windows was closed in the loop, so the page must still list one for each case.
    EXPECT_EQ(page.windows().size(), 4); // several windows at once
}

// The second MODEL line and its titles stand in the middle of the file and must not become
// samples: four data lines give four values.
TEST_F(Page, AppendedRecordingsUseTheLastModelAndEveryDataLine)
{
    const QString path = write("MODEL=SOLIS\n" + solisTitles + solisLine("14/12/2026@17:45:10", 180)
                               + solisLine("14/12/2026@17:45:15", 181) + "MODEL=SOLIS\n" + solisTitles
                               + solisLine("15/12/2026@09:00:00", 150)
                               + solisLine("15/12/2026@09:00:05", 151));
    GraphicsDisplayer* w = page.openRecording(path);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(values(w->series()[0]), QStringList({"180", "181", "150", "151"}));
    EXPECT_EQ(w->axes()->tickTime(1).toString("hh:mm:ss"), "17:45:15"); // 5 s from lines 1-2
    paint(w);
}

// The short line ends three values early, at 18 of its 21 fields. All twenty series read "0"
// there, even those whose value was written and the text series, while the complete lines on both
// sides keep their values.
TEST_F(Page, LineWithAMissingGroupDropsEveryGraphToZero)
{
    const QByteArray full =
        "14/12/2026@10:00:00;60.5;21;3;40;1100;2.5;55;On;0;1;0;1;0;1500;1400;20;1;0;10;12;\n";
    const QByteArray missing = "14/12/2026@10:00:10;60.5;21;3;40;1100;2.5;55;On;0;1;0;1;0;1500;1400;20;1;\n";
    GraphicsDisplayer* w = page.openRecording(write("MODEL=UNDA\n" + full + missing + full));
    ASSERT_NE(w, nullptr);
    // Fatal on purpose, as the loop and the index below rely on the series being there.
    ASSERT_EQ(w->series().size(), 20);
    for (BrokenLine* s : w->series())
        EXPECT_EQ(values(s)[1], "0") << s->name().toStdString();
    EXPECT_EQ(values(w->series()[0]), QStringList({"60.5", "0", "60.5"}));
}

#ifdef HAVE_RECORDER
// Ties the reader to the recorder's own functions: if either side changes its columns, titles or
// stamps alone, this test fails.
TEST_F(Page, FilesWrittenByTheRecorderReadBackColumnByColumn)
{
    // Fragments as the status page keeps them, one per status group.
    const QStringList solisGroups = {"180;22;3;", "45;1200;2.5;", "50;Stove On;0;", "1500;1400;", "10;12;",
        ";"};
    const QStringList undaGroups = {"180;22;3;", "45;1200;2.5;", "60;On;0;1;0;1;0;", "1500;1400;20;",
        "1;0;10;12;"};
    const QStringList ventoGroups = {"180;22;3;", "45;1200;2.5;", "60;On;0;1;0;1;0;", "1500;1400;30;",
        "40;10;12;"};
    struct Case {
        int type;
        QStringList groups;
    } cases[] = {{1, solisGroups}, {2, undaGroups}, {3, ventoGroups}};
    const QDateTime start = parseTimeStamp("14/12/2026@17:45:10");
    for (const Case& c : cases) {
        QString content = vestrel::recordHeader(c.type);
        // The offset is in milliseconds and starts at 10000, so the three lines lie 10, 20 and 30
        // s after start. That is why the first sample is expected at start + 10 s and tick 1 at
        // start + 20 s.
        for (int i = 1; i <= 3; ++i)
            content += vestrel::recordDataLine(c.type, vestrel::recordTimeStamp(start, i * 10000), c.groups);
        GraphicsDisplayer* w = page.openRecording(write(content.toLocal8Bit()));
        ASSERT_NE(w, nullptr) << c.type;
        // The graphs carry the recorder's column titles, in the same order.
        const QStringList titles = vestrel::recordTitles(c.type);
        // One title more than there are series, because the Date column has no graph. The
        // comparison skips it with mid(1).
        ASSERT_EQ(titles.size(), w->series().size() + 1);
        EXPECT_EQ(names(w), titles.mid(1)) << c.type;
        // Joined, the groups are a data line without its stamp, so field k belongs to series k.
        // The empty pieces left by the closing semicolons lie beyond the last series or stand for
        // an empty alarm.
        const QStringList fields = c.groups.join("").split(';');
        for (int k = 0; k < w->series().size(); ++k)
            EXPECT_EQ(values(w->series()[k]).front(), fields[k]) << c.type << " " << k;
        EXPECT_EQ(w->series()[0]->samples().front().time, start.addSecs(10));
        EXPECT_EQ(w->axes()->tickTime(1), start.addSecs(20));
    }
    EXPECT_TRUE(messages.empty());
}
#endif

// Content that is not a recording gives no window and one critical message. A file that cannot be
// opened gives two: first the reason, then the same general message.
TEST_F(Page, FilesThatAreNotRecordingsAreReported)
{
    QByteArray binary;
    // 7919 is odd, so the remainders run through all 256 byte values before they repeat: the data
    // holds zero bytes, line ends and bytes above 127. The largest product is about 554 million
    // and fits an int.
    for (int i = 0; i < 70000; ++i)
        binary += char((i * 7919) % 256);
    struct Case {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"binary", binary},
        {"no model", solisTitles + solisLine("14/12/2026@17:45:10", 180)},
        {"unknown model", "MODEL=TOASTER\n" + solisLine("14/12/2026@17:45:10", 180)},
        {"empty model", "MODEL=\n" + solisLine("14/12/2026@17:45:10", 180)},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        messages.clear();
        EXPECT_EQ(page.openRecording(write(c.content)), nullptr) << c.what;
        // Must be fatal, since the checks below read messages[0].
        ASSERT_EQ(messages.size(), 1u) << c.what;
        EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
        EXPECT_EQ(messages[0].title, text(49));
        EXPECT_EQ(messages[0].text, text(158) + "Vestrel");
    }

    messages.clear();
    const QString missing = dir.filePath("missing.csv");
    EXPECT_EQ(page.openRecording(missing), nullptr);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].title, "Vestrel");
    EXPECT_EQ(messages[0].text, "Cannot open file " + missing + " for reading parameter MODEL");
    EXPECT_EQ(messages[1].text, text(158) + "Vestrel");
    // None of the failed attempts may leave a window behind in the list.
    EXPECT_TRUE(page.windows().isEmpty());
}

// Damage within the data costs at most the line it is in. A bad stamp, text in place of a number
// or a cut-off line still counts as a sample; the overlong line is dropped and reading goes on
// with the line after it, which leaves two of three.
TEST_F(Page, DamagedRecordingsStillOpenAWorkingWindow)
{
    struct Case {
        const char* what;
        QByteArray content;
        int samples; // of the first series
    } cases[] = {
        {"header only", "MODEL=SOLIS\n" + solisTitles, 0},
        {"one data line", "MODEL=SOLIS\n" + solisLine("14/12/2026@17:45:10", 180), 1},
        {"cut off in the last line",
            "MODEL=SOLIS\n" + solisLine("14/12/2026@17:45:10", 180) + "14/12/2026@17:45:20;18", 2},
        {"garbage stamps",
            "MODEL=SOLIS\n" + solisLine("14/12/2026@17:45:10", 180) + solisLine("77/12/2026@17:45:20", 181)
                + solisLine("14/12/2026@17:45:30", 182),
            3},
        {"text in numeric columns",
            "MODEL=SOLIS\n" + solisLine("14/12/2026@17:45:10", 180)
                + "14/12/2026@17:45:20;hot;x;;45;1200;2.5;50;On;0;1500;1400;10;12;;\n",
            2},
        {"overlong line",
            "MODEL=SOLIS\n" + solisLine("14/12/2026@17:45:10", 180) + "14/12/2026@17:45:20;"
                + QByteArray(3 * maxLineBytes, '9') + "\n" + solisLine("14/12/2026@17:45:30", 182),
            2},
    };
    for (const Case& c : cases) {
        messages.clear();
        GraphicsDisplayer* w = page.openRecording(write(c.content));
        ASSERT_NE(w, nullptr) << c.what;
        EXPECT_TRUE(messages.empty()) << c.what;
        EXPECT_EQ(w->series()[0]->samples().size(), c.samples) << c.what;
        paint(w);
        // At this zoom samples 53 apart lie about half a pixel apart, so several fall into one
        // pixel column. The second paint thus covers the crowded case, also with no sample or just
        // one.
        w->view()->scale(0.01, 1);
        paint(w);
    }
}

TEST_F(Page, ClosingAllClosesEveryGraphWindow)
{
    const QString path = write("MODEL=SOLIS\n" + solisLine("14/12/2026@17:45:10", 180));
    GraphicsDisplayer* first = page.openRecording(path);
    GraphicsDisplayer* second = page.openRecording(path);
    // Opening the same file twice gives two separate windows. The check is fatal because both
    // pointers are used below.
    ASSERT_TRUE(first && second && first != second);
    first->close(); // the user closes one
    // Without this the closed window would still await its deletion, as no event loop runs here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page.windows(), QList<GraphicsDisplayer*>({second}));
    page.closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.windows().isEmpty());
}

TEST_F(Page, AppendedRecordingsShareOneTimeAxisWithAMarkedGap)
{
    // Two recordings at 5 s, the second appended fifteen hours later. UNDA has every kind
    // of series: numeric, on/off and text.
    const auto line = [](const char* stamp, const char* pump) {
        // A complete UNDA line: the stamp and twenty values. The pump value is field 17 and so
        // series 16, the state "On" is field 8 and so series 7.
        return QByteArray(stamp) + ";60;21;3;40;1100;2.5;55;On;0;1;0;1;0;1500;1400;20;" + pump
               + ";0;10;12;\n";
    };
    const QString path = write("MODEL=UNDA\n" + line("14/12/2026@17:45:10", "1")
                               + line("14/12/2026@17:45:15", "0") + line("14/12/2026@17:45:20", "1")
                               + "MODEL=UNDA\n" + line("15/12/2026@09:00:00", "0")
                               + line("15/12/2026@09:00:05", "1"));
    GraphicsDisplayer* w = page.openRecording(path);
    ASSERT_NE(w, nullptr);
    // One series of each kind, since the three are drawn differently and yet have to agree on
    // where each moment lies.
    BrokenLine* smoke = w->series()[0];
    BrokenLine* pump = w->series()[16];
    BrokenLine* state = w->series()[7];
    ASSERT_EQ(pump->kind(), OnOffSeries);
    ASSERT_EQ(state->kind(), TextSeries);
    const std::vector<int> xs = smoke->sampleXs();
    ASSERT_EQ(xs.size(), 5u);
    // The same moment lies at the same place in every series.
    EXPECT_EQ(pump->sampleXs(), xs);
    EXPECT_EQ(state->sampleXs(), xs);
    // Each recording by its time; between them a gap, far narrower than fifteen hours.
    EXPECT_EQ(xs[1] - xs[0], 53);
    EXPECT_EQ(xs[2] - xs[1], 53);
    EXPECT_EQ(xs[4] - xs[3], 53);
    EXPECT_GT(xs[3] - xs[2], 53);
    // By time alone the 15:14:40 between the two recordings would be 10976 intervals, or 581728
    // pixels. The gap takes four intervals' width at the most.
    EXPECT_LE(xs[3] - xs[2], 4 * 53);
    // Everything lies inside the scene, where the view can scroll to it.
    EXPECT_LT(xs[4], w->scene()->sceneRect().right());
    // The axis labels the second recording by its own times, at its own place.
    const Axes* axes = w->axes();
    EXPECT_EQ(axes->tickTime(0), parseTimeStamp("14/12/2026@17:45:10"));
    EXPECT_EQ(axes->tickTime(2), parseTimeStamp("14/12/2026@17:45:20"));
    EXPECT_EQ(axes->tickTime(3), parseTimeStamp("15/12/2026@09:00:00"));
    // Tick 3 is the first line of the second recording. A tick placed by the time since the first
    // stamp would lie far to the right of it.
    EXPECT_EQ(axes->tickX(3), xs[3]);
    EXPECT_EQ(axes->tickCount(), 5);
    ASSERT_EQ(axes->gaps().size(), 1);
    // The gap mark lies strictly between the two samples, so it covers neither of them.
    EXPECT_GT(axes->gaps()[0].left(), xs[2]);
    EXPECT_LT(axes->gaps()[0].right(), xs[3]);
    // The line breaks at the gap: it is two polylines.
    int moves = 0;
    // A path element that is a move starts a new polyline. One move would mean a line drawn
    // straight across the gap, more than two would mean breaks inside a recording.
    const QPainterPath outline = smoke->outline();
    for (int i = 0; i < outline.elementCount(); ++i)
        moves += outline.elementAt(i).isMoveTo();
    EXPECT_EQ(moves, 2);
    paint(w);
}

// Two parts with different intervals in one file. The interval of the first part must not be used
// for the second, and a first part of a single line has no interval of its own to give.
TEST_F(Page, AppendedPartsAtAnotherIntervalKeepTheirOwn)
{
    // Data lines a given number of seconds apart, with smoke values counting up from 100.
    const auto stamps = [](const char* first, int lines, int step) {
        QByteArray out;
        const QDateTime start = parseTimeStamp(first);
        for (int i = 0; i < lines; ++i)
            out += solisLine(qPrintable(start.addSecs(qint64(i) * step).toString("dd/MM/yyyy@hh:mm:ss")),
                100 + i);
        return out;
    };
    struct Case {
        const char* what;
        QByteArray content;
        // Samples are counted through the whole file from 0, so 20 is the line after the twenty of
        // the first part.
        int firstOfSecond; // first line of the second part
        int secondInterval;
    } cases[] = {
        {"a part at 10 s appended to one at 1 s",
            "MODEL=SOLIS\n" + solisTitles + stamps("14/12/2026@17:45:10", 20, 1) + "MODEL=SOLIS\n"
                + solisTitles + stamps("14/12/2026@17:45:40", 8, 10),
            20, 10},
        {"a first part of one line, the next at 10 s a day later",
            "MODEL=SOLIS\n" + solisTitles + stamps("14/12/2026@17:45:10", 1, 1) + "MODEL=SOLIS\n"
                + solisTitles + stamps("15/12/2026@08:00:00", 8, 10),
            1, 10},
    };
    for (const Case& c : cases) {
        GraphicsDisplayer* w = page.openRecording(write(c.content));
        ASSERT_NE(w, nullptr) << c.what;
        // The check below starts one line after firstOfSecond, as the step into the second part is
        // the gap and has a width of its own.
        const std::vector<int> xs = w->series()[0]->sampleXs();
        // The second part: one stretch, its lines an interval's width apart, not dots
        // each behind a gap mark nor squeezed into a few pixels.
        for (size_t i = size_t(c.firstOfSecond) + 1; i < xs.size(); ++i)
            EXPECT_EQ(xs[i] - xs[i - 1], 53) << c.what << " line " << i;
        EXPECT_EQ(w->axes()->gaps().size(), 1) << c.what;
        const int tick = w->axes()->tickCount() - 1;
        // The last two ticks both lie in the second part, so the time between them is that part's
        // interval.
        EXPECT_EQ(w->axes()->tickTime(tick - 1).secsTo(w->axes()->tickTime(tick)), c.secondInterval)
            << c.what;
        paint(w);
    }
}

TEST_F(Page, CursorStepsThroughLinesThatShareASecond)
{
    // A 1 s recording now and then writes two lines in the same second.
    const QString path = write("MODEL=SOLIS\n" + solisTitles + solisLine("14/12/2026@17:45:10", 100)
                               + solisLine("14/12/2026@17:45:11", 101) + solisLine("14/12/2026@17:45:11", 102)
                               + solisLine("14/12/2026@17:45:12", 103));
    GraphicsDisplayer* w = page.openRecording(path);
    ASSERT_NE(w, nullptr);
    w->pin(w->xOfTime(parseTimeStamp("14/12/2026@17:45:12")));
    // value() gives an empty string if the legend is too short, so a failure shows up as a failed
    // check and not as an access out of range.
    const auto shown = [&] { return w->legendLines().value(1); };
    EXPECT_TRUE(shown().endsWith(": 103")) << shown().toStdString();
    // Left walks back line by line: both lines of 17:45:11 are read, then the one before.
    for (const char* expected : {": 102", ": 101", ": 100", ": 100"}) {
        w->stepPin(-1);
        EXPECT_TRUE(shown().endsWith(expected)) << shown().toStdString() << " " << expected;
    }
    for (const char* expected : {": 101", ": 102", ": 103", ": 103"}) {
        w->stepPin(+1);
        EXPECT_TRUE(shown().endsWith(expected)) << shown().toStdString() << " " << expected;
    }
    // Two pins on the two lines of the same second compare them.
    w->clearPins();
    // The time 17:45:11 leads to the later of its two lines, value 102. The step back puts this
    // pin on 101, and pinning the same time again sets the second pin on 102, hence 101 to 102
    // with no time between them.
    w->pin(w->xOfTime(parseTimeStamp("14/12/2026@17:45:11")));
    w->stepPin(-1);
    w->pin(w->xOfTime(parseTimeStamp("14/12/2026@17:45:11")));
    const QStringList legend = w->legendLines();
    EXPECT_TRUE(legend.value(0).endsWith(QString::fromUtf8("\u0394t +0:00:00")))
        << legend.value(0).toStdString();
    EXPECT_TRUE(legend.value(1).endsWith(QString::fromUtf8("101 \u2192 102   \u0394 +1")))
        << legend.value(1).toStdString();
    paint(w);
}

// 31 February cannot be read as a date, yet its line keeps a place of its own one interval before
// the next, in all series alike. The interval comes from the stamps that can be read.
TEST_F(Page, AnUnreadableFirstStampDoesNotCollapseTheGraph)
{
    // The first data line's date does not exist; the others are 10 s apart.
    const QString path = write("MODEL=SOLIS\n" + solisLine("31/02/2026@17:45:00", 170)
                               + solisLine("14/12/2026@17:45:10", 180) + solisLine("14/12/2026@17:45:20", 185)
                               + solisLine("14/12/2026@17:45:30", 190));
    GraphicsDisplayer* w = page.openRecording(path);
    ASSERT_NE(w, nullptr);
    for (BrokenLine* s : w->series())
        EXPECT_EQ(s->sampleXs(), std::vector<int>({0, 53, 106, 159})) << s->name().toStdString();
    EXPECT_EQ(w->axes()->tickTime(1), parseTimeStamp("14/12/2026@17:45:10"));
    paint(w);
}

TEST_F(Page, FilesBeyondTheCapShowTheirFirstPartAndSaySo)
{
    QByteArray content = "MODEL=SOLIS\n" + solisTitles;
    for (int i = 0; i < 50; ++i)
        content += solisLine(
            qPrintable(parseTimeStamp("14/12/2026@17:45:10").addSecs(10 * i).toString("dd/MM/yyyy@hh:mm:ss")),
            100 + i);
    // The limit counts samples over all series: 14 series of 20 lines are 280. It has to be set
    // before the file is opened.
    page.setSampleLimit(14 * 20);
    const QString path = write(content);
    GraphicsDisplayer* w = page.openRecording(path);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->series()[0]->sampleCount(), 20);
    EXPECT_EQ(values(w->series()[0]).back(), "119");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
    // The warning names the file, the lines shown and the lines it holds, so the rest is counted
    // although it is not kept.
    EXPECT_EQ(messages[0].text, text(360).arg(path, "20", "50"));
}

TEST_F(Page, CursorReadsTheRecordedValuesAtEachTime)
{
    // Two recordings at 5 s, the second appended the next morning; an empty value in
    // the first.
    const auto line = [](const char* stamp, const char* smoke, const char* state, const char* pump) {
        // The state and the pump value are set per line, which puts a text series and an on/off
        // series beside the numeric smoke value. An empty smoke gives two semicolons in a row, a
        // field without a value.
        return QByteArray(stamp) + ";" + smoke + ";21;3;40;1100;2.5;55;" + state + ";0;1;0;1;0;1500;1400;20;"
               + pump + ";0;10;12;\n";
    };
    const QString path = write("MODEL=UNDA\n" + line("14/12/2026@17:45:10", "180", "Stove On", "1")
                               + line("14/12/2026@17:45:15", "", "Stove On", "0")
                               + line("14/12/2026@17:45:20", "182.5", "Cleaning", "1") + "MODEL=UNDA\n"
                               + line("15/12/2026@09:00:00", "150", "Stove Off", "0")
                               + line("15/12/2026@09:00:05", "151", "Stove Off", "1"));
    GraphicsDisplayer* w = page.openRecording(path);
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* time;
        const char* smoke; // nullptr: nothing recorded at that place
        const char* state;
        const char* pump;
        const char* legendPump;
    } cases[] = {
        {"14/12/2026@17:45:10", "180", "Stove On", "1", "On"},
        {"14/12/2026@17:45:13", "180", "Stove On", "1", "On"}, // between lines: the one before
        {"14/12/2026@17:45:15", "", "Stove On", "0", "Off"}, // an empty value stays empty
        {"14/12/2026@17:45:20", "182.5", "Cleaning", "1", "On"},
        {"15/12/2026@09:00:00", "150", "Stove Off", "0", "Off"},
        {"15/12/2026@09:00:05", "151", "Stove Off", "1", "On"}, // the last sample
    };
    for (const Case& c : cases) {
        const double x = w->xOfTime(parseTimeStamp(c.time));
        // xOfTime gives NaN for a time that has no place on the axis, such as one within the gap.
        // Without this check a NaN would go on into readout and setHover.
        ASSERT_FALSE(std::isnan(x)) << c.time;
        const GraphicsDisplayer::Readout r = w->readout(x);
        ASSERT_GE(r.line, 0) << c.time;
        ASSERT_EQ(r.values.size(), 20);
        EXPECT_EQ(r.values[0].text, c.smoke) << c.time;
        EXPECT_EQ(r.values[0].present, QByteArray(c.smoke) != "") << c.time;
        EXPECT_EQ(r.values[7].text, c.state) << c.time;
        EXPECT_EQ(r.values[16].text, c.pump) << c.time;
        w->setHover(x);
        const QStringList legend = w->legendLines();
        // The time line and one line for each of the twenty series, so series k stands in legend
        // line k + 1.
        ASSERT_EQ(legend.size(), 21);
        // The readout keeps the recorded "1" or "0", while the legend writes an on/off value as On
        // or Off.
        EXPECT_TRUE(legend[17].endsWith(QString(": ") + c.legendPump)) << legend[17].toStdString();
        // An empty value shows as a dash. The value before it, 180, must not be carried over into
        // the line at 17:45:15.
        EXPECT_TRUE(legend[1].endsWith(QByteArray(c.smoke) == "" ? ": -" : QString(": ") + c.smoke));
    }
    // Nothing before the first sample, in the gap, or beyond the last.
    const double gap = w->axes()->gaps().at(0).center().x();
    // Three places without a sample: left of the first, in the middle of the gap and right of the
    // scene. Line -1 stands for no reading, and the legend shrinks to a single text.
    for (double x : {-20.0, gap, w->scene()->sceneRect().right() + 100}) {
        EXPECT_EQ(w->readout(x).line, -1) << x;
        w->setHover(x);
        EXPECT_EQ(w->legendLines(), QStringList({text(364)}));
    }
    EXPECT_TRUE(std::isnan(w->xOfTime(parseTimeStamp("15/12/2026@03:00:00"))));

    // Two pins: the time between them and each value's difference.
    w->clearHover();
    w->pin(w->xOfTime(parseTimeStamp("14/12/2026@17:45:10")));
    w->pin(w->xOfTime(parseTimeStamp("15/12/2026@09:00:05")));
    QStringList legend = w->legendLines();
    ASSERT_EQ(legend.size(), 21);
    // From 17:45:10 to midnight are 6:14:50, and 9:00:05 follow, which makes 15:14:55. The real
    // time counts here, not the narrowed gap on the axis.
    EXPECT_TRUE(legend[0].endsWith(QString::fromUtf8("\u0394t +15:14:55"))) << legend[0].toStdString();
    EXPECT_TRUE(legend[1].endsWith(QString::fromUtf8("180 \u2192 151   \u0394 -29")))
        << legend[1].toStdString();
    EXPECT_TRUE(legend[8].endsWith(QString::fromUtf8("Stove On \u2192 Stove Off")))
        << legend[8].toStdString();
    // Left moves the second pin one sample back, over the gap; right at the end stays.
    w->stepPin(-1);
    legend = w->legendLines();
    EXPECT_TRUE(legend[1].endsWith(QString::fromUtf8("180 \u2192 150   \u0394 -30")))
        << legend[1].toStdString();
    w->stepPin(-1);
    legend = w->legendLines();
    EXPECT_TRUE(legend[1].endsWith(QString::fromUtf8("180 \u2192 182.5   \u0394 +2.5")))
        << legend[1].toStdString();
    // Three steps from 182.5: over the gap to 150, on to 151, and a third that changes nothing
    // because 151 is the last sample.
    w->stepPin(+1);
    w->stepPin(+1);
    w->stepPin(+1);
    EXPECT_TRUE(w->legendLines()[1].endsWith(QString::fromUtf8("\u2192 151   \u0394 -29")));
    // A third click starts again with one pin.
    w->pin(w->xOfTime(parseTimeStamp("14/12/2026@17:45:20")));
    // Both earlier pins are gone, so the legend shows a plain value again and not a comparison.
    EXPECT_EQ(w->pins().size(), 1);
    EXPECT_TRUE(w->legendLines()[1].endsWith(": 182.5"));
    paint(w);
}

// Exports what the view shows, opens the result and compares it sample by sample with the window
// it came from, for the whole recording and for three parts of it.
TEST_F(Page, ExportedRecordingOfTheVisibleTimeOpensWithTheSameSamples)
{
    QByteArray content = "MODEL=SOLIS\n" + solisTitles;
    const QDateTime start = parseTimeStamp("14/12/2026@17:45:10");
    // The state changes on every seventh line and the alarm is set on every fifth, so a line that
    // is lost or shifted shows in the text columns as well as in the smoke value.
    for (int i = 0; i < 60; ++i)
        content += solisLine(qPrintable(start.addSecs(10 * i).toString("dd/MM/yyyy@hh:mm:ss")), 100 + i,
            i % 7 ? "Stove On" : "Cleaning", i % 5 ? "" : "A01");
    // A second recording of one line on the next day, so that the export of everything has to
    // cross a gap.
    content += "MODEL=SOLIS\n" + solisTitles + solisLine("15/12/2026@08:00:00", 50);
    GraphicsDisplayer* w = page.openRecording(write(content));
    ASSERT_NE(w, nullptr);
    GraphView* view = w->view();
    struct Case {
        const char* what;
        // 0 stands for the scale that fits the whole scene into the view; other values leave the
        // view at its normal size.
        double scale; // of the view
        double scroll; // scroll bar position, part of its range
    } cases[] = {{"all of it", 0, 0}, {"the start", 1, 0}, {"the middle", 1, 0.5}, {"the end", 1, 1}};
    for (const Case& c : cases) {
        // Each case starts from the normal scale, as scale() multiplies whatever the case before
        // it left.
        view->resetTransform();
        if (c.scale == 0)
            view->scale(view->viewport()->width() / w->scene()->sceneRect().width(), 1);
        // Gives the view a chance to bring the scroll bar's range in line with the new scale,
        // since the position below is taken as a part of that range.
        QApplication::processEvents();
        view->horizontalScrollBar()->setValue(int(view->horizontalScrollBar()->maximum() * c.scroll));
        // The visible part in scene coordinates. A sample counts as seen if its x lies within it,
        // both edges included.
        const QRectF seen = view->mapToScene(view->viewport()->rect()).boundingRect();
        // The lines in view, as the window has them.
        QList<qsizetype> expected;
        const std::vector<int> xs = w->series()[0]->sampleXs();
        for (qsizetype i = 0; i < qsizetype(xs.size()); ++i)
            if (xs[size_t(i)] >= seen.left() && xs[size_t(i)] <= seen.right())
                expected << i;
        // With no line in view the comparisons below would pass without checking a thing.
        ASSERT_FALSE(expected.isEmpty()) << c.what;

        const QString out = dir.filePath(QString("export-%1.csv").arg(++n));
        QString error;
        ASSERT_TRUE(w->exportRecording(out, &error)) << error.toStdString();
        GraphicsDisplayer* again = page.openRecording(out);
        ASSERT_NE(again, nullptr) << c.what;
        // The title starts with the path of the file, so its first part shows that this window
        // holds the export and not the source.
        EXPECT_EQ(again->windowTitle().section(" - ", 0, 0), out);
        ASSERT_EQ(again->series().size(), w->series().size());
        for (int k = 0; k < w->series().size(); ++k) {
            const QList<Sample> was = w->series()[k]->samples(), is = again->series()[k]->samples();
            ASSERT_EQ(is.size(), expected.size()) << c.what << " " << k;
            for (int j = 0; j < expected.size(); ++j) {
                EXPECT_EQ(is[j].value.toString(), was[expected[j]].value.toString()) << c.what;
                // The times must survive as well, so the export has to write the recorded stamps
                // and not positions on the axis.
                EXPECT_EQ(is[j].time, was[expected[j]].time) << c.what;
            }
        }
        // The recorder's header lines come first.
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readLine(), "MODEL=SOLIS\n");
        // readLine keeps the newline, and solisTitles ends in one.
        EXPECT_EQ(f.readLine(), solisTitles);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(Page, ExportedPicturesAreValidFiles)
{
    const QString path = write("MODEL=SOLIS\n" + solisTitles + solisLine("14/12/2026@17:45:10", 180)
                               + solisLine("14/12/2026@17:45:20", 185, "Stove On", "A01")
                               + solisLine("14/12/2026@17:45:30", 190, "Cleaning"));
    GraphicsDisplayer* w = page.openRecording(path);
    ASSERT_NE(w, nullptr);
    w->setHover(60); // the cursor is not part of the picture
    const QSize size = w->view()->viewport()->size();
    QString error;

    const QString png = dir.filePath("view.png");
    ASSERT_TRUE(w->exportView(png, &error)) << error.toStdString();
    QImageReader reader(png);
    // Asked of the file's reader, so the format is taken from what was written and not assumed
    // from the name.
    EXPECT_EQ(reader.format(), "png");
    const QImage image = reader.read();
    // The picture has the size of the viewport, without the frame and scroll bars around it.
    EXPECT_EQ(image.size(), size);
    // The window's look: black, with the red smoke line somewhere.
    bool red = false;
    // Looks for a pixel with strong red and little green and stops at the first. The thresholds
    // leave room for smoothed edges, where the line's colour mixes with the background.
    for (int y = 0; y < image.height() && !red; ++y)
        for (int x = 0; x < image.width() && !red; ++x)
            red = image.pixelColor(x, y).red() > 200 && image.pixelColor(x, y).green() < 60;
    EXPECT_TRUE(red);
    // The three samples end at x = 106, so the upper right corner shows bare background.
    EXPECT_EQ(image.pixelColor(size.width() - 3, 3), QColor(Qt::black));

    const QString svg = dir.filePath("view.svg");
    ASSERT_TRUE(w->exportView(svg, &error)) << error.toStdString();
    QSvgRenderer renderer(svg);
    EXPECT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.viewBox().size(), size);
    EXPECT_FALSE(renderer.defaultSize().isEmpty());

    const QString pdf = dir.filePath("view.pdf");
    ASSERT_TRUE(w->exportView(pdf, &error)) << error.toStdString();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    // Trimmed first, because a line end may follow the end mark of a PDF. Start and end together
    // show that the file was completed.
    EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
    EXPECT_GT(bytes.size(), 1000);

    // A folder that cannot take the file: a clear refusal, nothing written.
    const QString blocked = path + "/not-a-folder/view";
    for (const char* suffix : {".png", ".svg", ".pdf"}) {
        error.clear();
        EXPECT_FALSE(w->exportView(blocked + suffix, &error)) << suffix;
        EXPECT_EQ(error, text(371).arg(blocked + suffix));
    }
    error.clear();
    EXPECT_FALSE(w->exportRecording(blocked + ".csv", &error));
    EXPECT_EQ(error, text(371).arg(blocked + ".csv"));
    // The export functions hand back their refusal through the result and the error text. Showing
    // a box is left to exportAs.
    EXPECT_TRUE(messages.empty());
}

// The window's Export menu: the file is asked for with a proposal beside the source,
// a refusal is reported in a box, and a cancelled question writes nothing.
TEST_F(Page, ExportMenuAsksForTheFileAndReportsARefusal)
{
    // Named, because the proposed file name is built from it: day.csv leads to day-view.csv in the
    // same folder.
    const QString path = write("MODEL=SOLIS\n" + solisTitles + solisLine("14/12/2026@17:45:10", 180)
                                   + solisLine("14/12/2026@17:45:20", 185),
        "day.csv");
    GraphicsDisplayer* w = page.openRecording(path);
    ASSERT_NE(w, nullptr);
    const QString blocked = path + "/not-a-folder/view.csv";
    // The order matters: out.csv must not exist after the first two cases, and the last one
    // creates it.
    struct Case {
        const char* what;
        QString answer;
        bool written;
        QString message; // "" = none
    } cases[] = {
        {"cancelled", "", false, ""},
        {"refused", blocked, false, text(371).arg(blocked)},
        {"written", dir.filePath("out.csv"), true, ""},
    };
    for (const Case& c : cases) {
        messages.clear();
        prompts.asked.clear();
        prompts.fileName = c.answer;
        w->exportAs(GraphicsDisplayer::CsvRecording);
        // The question is the same whatever the answer will be: caption, proposed path and the
        // filter for CSV files.
        EXPECT_EQ(prompts.asked,
            QStringList({text(366), dir.filePath("day-view.csv"), QString("%1 (*.csv)").arg(text(370))}))
            << c.what;
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.empty()) << c.what;
        } else {
            ASSERT_EQ(messages.size(), 1u) << c.what;
            EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
            EXPECT_EQ(messages[0].title, text(366));
            EXPECT_EQ(messages[0].text, c.message);
        }
        // Also checked after the cancelled and the refused export, where the file must be missing.
        EXPECT_EQ(QFile::exists(dir.filePath("out.csv")), c.written) << c.what;
    }
}

TEST_F(Page, ExportedDrawingHoldsTheVisibleViewOnly)
{
    // Three hundred lines; the view shows the first few. The drawing must not carry
    // the rest of the recording out of sight (a week would take gigabytes).
    GraphicsDisplayer* w = page.openRecording(write(evenSolisRecording(300, 1000)));
    ASSERT_NE(w, nullptr);
    w->view()->horizontalScrollBar()->setValue(0);
    const QString svg = dir.filePath("start.svg");
    // No error string is passed: a caller that wants just the result may leave it out.
    ASSERT_TRUE(w->exportView(svg));
    QFile f(svg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray drawing = f.readAll();
    // The brackets match the text between two tags, so the digits are not found by chance inside a
    // coordinate.
    EXPECT_TRUE(drawing.contains(">1001<")); // a value label in view
    EXPECT_FALSE(drawing.contains(">1299<")); // the last one, far out of view
    EXPECT_TRUE(drawing.contains(">17:45:")); // times on the axis in view
    EXPECT_FALSE(drawing.contains(">18:34:50<"));
}

TEST_F(Page, ArrowKeysMoveThePinOrElseScroll)
{
    GraphicsDisplayer* w = page.openRecording(write(evenSolisRecording(100, 100)));
    ASSERT_NE(w, nullptr);
    GraphView* view = w->view();
    QScrollBar* bar = view->horizontalScrollBar();
    // Starts from the left end, so that any move to the right shows as a value above 0.
    bar->setValue(0);
    // No pin: the keys scroll the view as usual.
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_GT(bar->value(), 0);
    bar->setValue(0);
    // A pin (clicked in the view): the keys move it by one sample.
    const QPoint at = view->mapFromScene(QPointF(53 * 3 + 10, 100));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(w->pins(), QList<double>({159}));
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(w->pins(), QList<double>({212}));
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Left);
    // From 212 two steps of 53 to the left: sample 2, whose value is 100 + 2.
    EXPECT_EQ(w->pins(), QList<double>({106}));
    // With a pin set the keys must not scroll the view as well.
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(w->legendLines().value(1).endsWith(": 102"));
}

TEST_F(Page, CursorFiguresAsTheLanguageWritesThem)
{
    QByteArray later = solisLine("14/12/2026@17:45:20", 101);
    // Changes one field alone, as 2.5 occurs once in the line. "3.0" checks that the recorded
    // decimal place stays and is not shortened to 3.
    later.replace(";2.5;", ";3.0;");
    const QString path = write("MODEL=SOLIS\n" + solisTitles + solisLine("14/12/2026@17:45:10", 100) + later);
    GraphicsDisplayer* w = page.openRecording(path);
    ASSERT_NE(w, nullptr);
    w->pin(w->xOfTime(parseTimeStamp("14/12/2026@17:45:10")));
    w->pin(w->xOfTime(parseTimeStamp("14/12/2026@17:45:20")));
    for (const auto& [language, shown] : {std::pair{"English", "2.5 \u2192 3.0   \u0394 +0.5"},
             {"Deutsch", "2,5 \u2192 3,0   \u0394 +0,5"}, {"Italiano", "2,5 \u2192 3,0   \u0394 +0,5"}}) {
        // Applies to the whole program and not to this window, which is why the legend follows it
        // without the file being opened again.
        vestrel::useNumberFormat(language);
        const QString legend = w->legendLines().join('|');
        EXPECT_TRUE(legend.contains(QString::fromUtf8(shown))) << language << ": " << legend.toStdString();
        // Whole numbers look the same in all three languages and get no decimals.
        EXPECT_TRUE(legend.contains(QString::fromUtf8("100 \u2192 101   \u0394 +1"))) << language;
        paint(w); // the sample labels laid out again with the language's decimal point
    }
    // Put back for the tests that run after this one, which expect a decimal point. The loop uses
    // EXPECT, so a failed check in it does not skip this line.
    vestrel::useNumberFormat("English");
}
