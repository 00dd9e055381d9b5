// The graph window's findings end to end: recordings opened by the graph page, their
// summary and events beside the graphs, choosing an event, the state band and the
// cursor naming the state, limits kept per model, copying and saving the findings,
// following a file that grows, and another recording laid over the first.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QMenu>
#include <QToolButton>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include "base/texts.h"
#include "common/testsupport/fakeshell.h"
#include "common/testsupport/scriptedprompts.h"
#include "common/testsupport/settingshome.h"
#include "graphs/brokenline.h"
#include "graphs/findingspanel.h"
#include "graphs/findingstext.h"
#include "graphs/graphicsdisplayer.h"
#include "graphs/graphpage.h"
#include "graphs/graphview.h"
#include "graphs/recording.h"
#include "graphs/stateband.h"
#include "support/qtapp.h"

using namespace vestrel::graphs;
using vestrel::text;

namespace {

QByteArray solis(const char* time, int smoke, const char* state, const char* alarm = "")
{
    return QByteArray("14/12/2026@") + time + ";" + QByteArray::number(smoke) + ";22;3;45;1200;2.5;50;"
           + state + ";0;1500;1400;10;12;" + alarm + ";\n";
}

// An evening of a SOLIS stove in English, 10 s apart.
const QByteArray evening = "MODEL=SOLIS\nDate;x\n" + solis("17:00:00", 20, "Stove Off")
                           + solis("17:00:10", 25, "Resistance Ignition")
                           + solis("17:00:20", 30, "Resistance Ignition")
                           + solis("17:00:30", 60, "Flame Stabilization") + solis("17:00:40", 120, "Stove On")
                           + solis("17:00:50", 180, "Stove On") + solis("17:01:00", 200, "Stove On")
                           + solis("17:01:10", 150, "Stove Power Off")
                           + solis("17:01:20", 80, "Resistance Ignition", "Ignition Failure Alarm")
                           + solis("17:01:30", 60, "Stove On Cooling", "Ignition Failure Alarm");

QByteArray unda(const QDateTime& t, int smoke, const char* state)
{
    return t.toString("dd/MM/yyyy@hh:mm:ss").toLatin1() + ";" + QByteArray::number(smoke)
           + ";21;3;40;1100;2.5;55;" + state + ";0;1;0;1;0;1500;1400;2.0;1;0;10;12;\n";
}

class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        graphs_testing::app();
        page.setPrompts(&prompts);
        // The shipped languages, where the program looks for them.
        QDir().mkpath("lang");
        for (const char* name : {"English", "Italiano"})
            QFile::copy(qEnvironmentVariable("VESTREL_SOURCE_DIR") + "/lang/" + name + ".lng",
                QString("lang/%1.lng").arg(name));
    }
    void TearDown() override
    {
        page.closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString write(const QByteArray& content, const QString& name = QString())
    {
        const QString path = QDir::current().filePath(name.isEmpty() ? QString("r%1.csv").arg(++n) : name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return path;
    }
    // Opened, with its findings shown (they follow the first paint on their own).
    GraphicsDisplayer* open(const QString& path)
    {
        GraphicsDisplayer* w = page.openRecording(path);
        if (w)
            w->waitForFindings();
        return w;
    }
    static void append(const QString& path, const QByteArray& content)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
        f.write(content);
    }
    static void paint(GraphicsDisplayer* w)
    {
        QImage image(w->size(), QImage::Format_ARGB32);
        QPainter painter(&image);
        w->render(&painter);
    }
    static QStringList rows(GraphicsDisplayer* w)
    {
        QStringList out;
        const EventsModel* m = w->findingsPanel()->events();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->data(m->index(r, 1)).toString();
        return out;
    }

    SettingsHome home; // settings and working folder of this test alone
    vestrel::testing::FakeShell shell;
    vestrel::testing::ScriptedPrompts prompts;
    GraphPage page{shell};
    int n = 0;
};

} // namespace

TEST_F(Window, SummaryAndEventsBesideTheGraphs)
{
    GraphicsDisplayer* w = page.openRecording(write(evening));
    ASSERT_NE(w, nullptr);
    // The graphs come first, the findings after their first paint, in the place kept
    // for them: the graphs keep their width.
    EXPECT_TRUE(w->findingsPending());
    EXPECT_EQ(w->findingsPanel(), nullptr);
    EXPECT_TRUE(w->stateBand()->segments().empty());
    const int graphsWidth = w->view()->width();
    QSignalSpy shown(w, &GraphicsDisplayer::findingsShown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->findingsPending(); }, 10000));
    EXPECT_EQ(shown.size(), 1);
    ASSERT_NE(w->findingsPanel(), nullptr);
    EXPECT_FALSE(w->stateBand()->segments().empty());
    QApplication::processEvents();
    // (The panel may take a few pixels more than the place kept, if it needs them.)
    EXPECT_NEAR(w->view()->width(), graphsWidth, 8);
    EXPECT_GT(w->findingsPanel()->width(), 0);
    const FindingsForm& form = w->findingsPanel()->form();
    EXPECT_TRUE(w->findingsPanel()->isVisibleTo(w));
    const QString summary = form.summary->toPlainText();
    EXPECT_TRUE(summary.contains("    Stove On: 0:00:30")) << summary.toStdString();
    EXPECT_TRUE(summary.contains(text(708).arg(2).arg(1).arg(1).arg(0).arg(0).arg(0)))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(": 20 / 200 / 92.5; while on: 120 / 200 / 166.67")) << summary.toStdString();
    EXPECT_EQ(rows(w).value(0), text(721).arg("Stove Off"));
    EXPECT_EQ(rows(w).value(2), text(722).arg(text(709).arg("0:00:30")));
    EXPECT_TRUE(rows(w).contains(text(723).arg("Ignition Failure Alarm")));

    // Choosing an event moves the view there and pins the cursor on its line; down
    // walks on to the next one.
    w->show();
    w->view()->resetTransform();
    w->view()->scale(4, 1); // far enough in that the view has to move
    w->view()->horizontalScrollBar()->setValue(0);
    QTreeView* events = form.events;
    events->setCurrentIndex(events->model()->index(5, 0)); // the run ends: Stove Power Off, line 7
    EXPECT_EQ(w->pinnedLines(), QList<qsizetype>({7}));
    const double x = w->series()[0]->sampleXs()[7];
    const QRectF seen = w->view()->mapToScene(w->view()->viewport()->rect()).boundingRect();
    EXPECT_TRUE(seen.contains(QPointF(x, seen.center().y())));
    EXPECT_GT(w->view()->horizontalScrollBar()->value(), 0);
    EXPECT_TRUE(w->legendLines().value(8).endsWith(": Stove Power Off"))
        << w->legendLines().join('|').toStdString();
    events->setFocus();
    QTest::keyClick(events, Qt::Key_Down);
    EXPECT_EQ(w->pinnedLines(), QList<qsizetype>({8})); // the second ignition
    QTest::keyClick(events, Qt::Key_Up);
    QTest::keyClick(events, Qt::Key_Up);
    EXPECT_EQ(w->pinnedLines(), QList<qsizetype>({4})); // Stove On
    paint(w);
}

TEST_F(Window, AWindowClosedBeforeItsFindingsGoesQuietly)
{
    // A long recording, whose findings are still being worked out when the window
    // goes, and a short one, whose findings wait for a paint that never comes.
    const QDateTime t0 = parseTimeStamp("14/12/2026@20:00:00");
    QByteArray day = "MODEL=UNDA\n";
    for (int i = 0; i < 30000; ++i)
        day += unda(t0.addSecs(i), 100 + i % 50, i / 600 % 2 ? "Stove On" : "Stove Off");
    const QString path = write(day);
    for (const QString& recording : {path, write(evening)}) {
        QPointer<GraphicsDisplayer> w = page.openRecording(recording);
        ASSERT_FALSE(w.isNull());
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
        QApplication::processEvents(); // nothing left to hand the findings to
    }
    // Left open, the same recording shows them.
    GraphicsDisplayer* w = page.openRecording(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->findingsPending(); }, 10000));
    EXPECT_EQ(w->findings().lines, 30000);
    EXPECT_EQ(w->findingsPanel()->events()->rowCount(), int(w->findings().events.size()));
}

TEST_F(Window, StateBandLegendAndCursorNameTheState)
{
    // Italian state texts, read with the program in English.
    const QDateTime t0 = parseTimeStamp("14/12/2026@20:00:00");
    const QByteArray content =
        "MODEL=UNDA\n" + unda(t0, 30, "Stufa spenta") + unda(t0.addSecs(5), 35, "Resistenza accensione")
        + unda(t0.addSecs(10), 40, "Resistenza accensione") + unda(t0.addSecs(15), 90, "Stufa accesa")
        + unda(t0.addSecs(20), 95, "Stufa accesa") + unda(t0.addSecs(25), 96, "Zuendung");
    GraphicsDisplayer* w = open(write(content));
    ASSERT_NE(w, nullptr);
    const StateBand* band = w->stateBand();
    ASSERT_EQ(band->segments().size(), 4u);
    EXPECT_EQ(band->segments()[0].state, 108);
    EXPECT_EQ(band->segments()[1].state, 110);
    EXPECT_EQ(band->segments()[1].x0, 53);
    EXPECT_EQ(band->segments()[1].x1, 159);
    EXPECT_EQ(band->segments()[2].state, 113);
    EXPECT_EQ(band->segments()[3].state, UnknownState);
    EXPECT_EQ(band->stateAt(100), 110);
    EXPECT_EQ(w->stateLegend()->states(), QList<int>({108, 110, 113, UnknownState}));
    EXPECT_TRUE(w->stateLegend()->text().contains(text(110).replace(" ", "&nbsp;")));

    // The cursor names the state in the language in use.
    w->setHover(w->xOfTime(t0.addSecs(7)));
    EXPECT_EQ(w->readout(w->xOfTime(t0.addSecs(7))).state, 110);
    const QStringList legend = w->legendLines();
    EXPECT_TRUE(legend.value(8).endsWith(": Resistenza accensione [Resistance Ignition]"))
        << legend.join('|').toStdString();
    w->setHover(w->xOfTime(t0.addSecs(25)));
    EXPECT_TRUE(w->legendLines().value(8).endsWith(": Zuendung [" + text(706) + "]"));
    // What could not be read is said.
    EXPECT_TRUE(w->note().contains(text(718).arg(1).arg("Zuendung"))) << w->note().toStdString();
    paint(w);
}

TEST_F(Window, LimitsAreEventsAndAreKeptPerModel)
{
    GraphicsDisplayer* w = open(write(evening));
    ASSERT_NE(w, nullptr);
    // Through the panel: smoke above 100.
    const FindingsForm& form = w->findingsPanel()->form();
    ASSERT_EQ(form.limitSeries->itemText(0), w->series()[0]->listItem()->text());
    form.limitSeries->setCurrentIndex(0);
    form.limitValue->setText("100");
    form.setLimit->click();
    EXPECT_EQ(w->series()[0]->limit(), std::optional<double>(100));
    EXPECT_TRUE(rows(w).contains(text(726).arg(w->series()[0]->listItem()->text(), "100", "0:00:40")))
        << rows(w).join('|').toStdString();
    paint(w);

    // A new window of the same model has it; one of another model does not.
    GraphicsDisplayer* again = open(write(evening));
    EXPECT_EQ(again->limits().size(), 1);
    EXPECT_EQ(again->series()[0]->limit(), std::optional<double>(100));
    const QByteArray other = "MODEL=UNDA\n" + unda(parseTimeStamp("14/12/2026@20:00:00"), 300, "Stove On");
    GraphicsDisplayer* undaWindow = open(write(other));
    EXPECT_TRUE(undaWindow->limits().isEmpty());
    // Cleared, it is gone for the next window too.
    again->setLimit(0, std::nullopt);
    EXPECT_FALSE(again->series()[0]->limit());
    EXPECT_TRUE(open(write(evening))->limits().isEmpty());
}

TEST_F(Window, FindingsAreCopiedAndSaved)
{
    GraphicsDisplayer* w = open(write(evening, "evening.csv"));
    ASSERT_NE(w, nullptr);
    w->findingsPanel()->form().copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), w->findingsPanel()->form().summary->toPlainText());

    prompts.saveName = QDir::current().filePath("summary.csv");
    w->findingsPanel()->form().save->menu()->actions()[0]->trigger();
    QFile summary(prompts.saveName);
    ASSERT_TRUE(summary.open(QIODevice::ReadOnly));
    FindingsNames names;
    for (BrokenLine* s : w->series())
        names.columns << s->listItem()->text();
    EXPECT_EQ(summary.readAll(), summaryCsv(w->findings(), names));
    prompts.saveName = QDir::current().filePath("events.csv");
    w->findingsPanel()->form().save->menu()->actions()[1]->trigger();
    QFile events(prompts.saveName);
    ASSERT_TRUE(events.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = events.readAll().split('\n');
    EXPECT_EQ(lines[0], "Time;Line;Event;Seconds");
    EXPECT_EQ(lines[3], "14/12/2026 17:00:10;2;Ignition: lit after 0:00:30;30");
    // A folder that cannot be written to is reported.
    prompts.saveName = QDir::current().filePath("missing/events.csv");
    w->findingsPanel()->form().save->menu()->actions()[1]->trigger();
    ASSERT_EQ(prompts.reports.size(), 1);
    EXPECT_EQ(prompts.reports[0].text, text(371).arg(prompts.saveName));
}

TEST_F(Window, FollowsAFileThatGrowsIsCutAndGoes)
{
    const QDateTime t0 = parseTimeStamp("14/12/2026@20:00:00");
    QByteArray content = "MODEL=UNDA\n";
    for (int i = 0; i < 30; ++i)
        content += unda(t0.addSecs(i), 100 + i, i < 10 ? "Stove Off" : "Resistance Ignition");
    const QString path = write(content);
    GraphicsDisplayer* w = open(path);
    ASSERT_NE(w, nullptr);
    w->show();
    QScrollBar* bar = w->view()->horizontalScrollBar();
    bar->setValue(bar->maximum());
    w->findingsPanel()->form().follow->setChecked(true);
    ASSERT_TRUE(w->isFollowing());
    EXPECT_TRUE(w->note().isEmpty());

    // Lines appended show within a look or two of the timer; the view stays at the end.
    append(path, unda(t0.addSecs(30), 200, "Stove On") + unda(t0.addSecs(31), 201, "Stove On"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->series()[0]->sampleCount() == 32; }, 10000));
    EXPECT_EQ(w->series()[0]->column().text(31), "201");
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(w->findings().ignitions.value(0).outcome, IgnitionOutcome::Lit); // the summary follows
    EXPECT_EQ(w->findings().ignitions.value(0).seconds, 20);
    EXPECT_GE(w->scene()->sceneRect().width(), w->series()[0]->sampleXs().back());

    // Scrolled away, the view stays where the user put it.
    bar->setValue(0);
    append(path, unda(t0.addSecs(32), 202, "Stove On"));
    w->followNow();
    EXPECT_EQ(w->series()[0]->sampleCount(), 33);
    EXPECT_EQ(bar->value(), 0);

    // Cut short (a new recording in the same file): read again from its start, said.
    write("MODEL=UNDA\n" + unda(t0.addSecs(100), 50, "Stove Off"), QFileInfo(path).fileName());
    w->followNow();
    EXPECT_EQ(w->series()[0]->sampleCount(), 1);
    EXPECT_EQ(w->series()[0]->column().text(0), "50");
    EXPECT_TRUE(w->note().contains(text(736)));
    EXPECT_TRUE(w->findings().ignitions.isEmpty());
    paint(w);

    // Gone: said, and what was read stays.
    ASSERT_TRUE(QFile::remove(path));
    w->followNow();
    EXPECT_TRUE(w->note().contains(text(737).arg(path)));
    EXPECT_EQ(w->series()[0]->sampleCount(), 1);
    w->findingsPanel()->form().follow->setChecked(false);
    EXPECT_FALSE(w->isFollowing());
    paint(w);
}

TEST_F(Window, AnotherRecordingLaidOverTheFirst)
{
    // Before: an ignition at 10 s lines; after: a longer one at 5 s, a day later.
    const QDateTime before = parseTimeStamp("14/12/2026@17:00:00"),
                    after = parseTimeStamp("15/12/2026@09:00:00");
    QByteArray first = "MODEL=UNDA\n", second = "MODEL=UNDA\n";
    for (int i = 0; i < 10; ++i)
        first += unda(before.addSecs(10 * i), 100 + 10 * i,
            i < 2   ? "Stove Off"
            : i < 5 ? "Resistance Ignition"
                    : "Stove On");
    for (int i = 0; i < 40; ++i)
        second += unda(after.addSecs(5 * i), 90 + 5 * i,
            i < 10   ? "Stove Off"
            : i < 20 ? "Resistance Ignition"
                     : "Stove On");
    GraphicsDisplayer* w = open(write(first));
    ASSERT_NE(w, nullptr);
    const QString secondPath = write(second, "after.csv");
    ASSERT_TRUE(w->compareWith(secondPath, AlignAt::Starts));
    ASSERT_TRUE(w->isComparing());
    const QList<BrokenLine*> over = w->comparisonSeries();
    ASSERT_EQ(over.size(), 20);
    ASSERT_NE(over[0], nullptr);
    EXPECT_TRUE(over[0]->isDashed());
    EXPECT_EQ(over[0]->colour(), w->series()[0]->colour());
    EXPECT_EQ(w->comparisonShift(), before.secsTo(after) * -1);
    // On this recording's axis: 5 s are half an interval here.
    EXPECT_EQ(over[0]->sampleXs()[1], 26);
    EXPECT_EQ(over[0]->sampleXs()[18], 477);
    // Longer than this recording: the scene reaches to its end.
    EXPECT_GE(w->scene()->sceneRect().right(), over[0]->sampleXs().back());
    // One scale for both.
    EXPECT_EQ(w->series()[0]->yOf(0), over[0]->yOf(2)); // 100 in both

    // The cursor reads both, with the difference.
    w->setHover(w->xOfTime(before.addSecs(20)));
    GraphicsDisplayer::Readout r = w->readout(w->xOfTime(before.addSecs(20)));
    EXPECT_EQ(r.otherLine, 4);
    EXPECT_EQ(r.otherValues.value(0).text, "110");
    QStringList legend = w->legendLines();
    EXPECT_TRUE(legend.value(0).contains("15/12/2026 09:00:20")) << legend.value(0).toStdString();
    EXPECT_TRUE(legend.value(1).endsWith(QString::fromUtf8(": 120   |   110   \u0394 +10")))
        << legend.value(1).toStdString();
    paint(w);

    // At the first ignitions: 17:00:20 over 09:00:50.
    w->align(AlignAt::FirstIgnitions);
    EXPECT_EQ(w->comparisonShift(), after.addSecs(50).secsTo(before.addSecs(20)));
    EXPECT_EQ(w->readout(w->xOfTime(before.addSecs(20))).otherValues.value(0).text, "140");
    // At a chosen event (the first Stove On here) and the first like it there.
    w->findingsPanel()->form().events->setCurrentIndex(w->findingsPanel()->events()->index(3, 0));
    ASSERT_EQ(w->findingsPanel()->chosenEvent()->state, 113);
    w->align(AlignAt::ChosenEvent);
    EXPECT_EQ(w->comparisonShift(), after.addSecs(100).secsTo(before.addSecs(50)));
    EXPECT_TRUE(w->note().contains(text(743).arg("after.csv", durationText(w->comparisonShift()))));
    paint(w);

    // Hiding a series hides the one laid over it.
    QListWidgetItem* item = w->series()[0]->listItem();
    w->updateLists(item);
    EXPECT_EQ(over[0]->scene(), nullptr);
    w->updateLists(item);
    EXPECT_EQ(over[0]->scene(), w->scene());

    w->removeComparison();
    EXPECT_FALSE(w->isComparing());
    EXPECT_TRUE(w->note().isEmpty());
    EXPECT_EQ(w->legendLines().value(0).contains("|"), false);
}

TEST_F(Window, ComparingWithAnotherModelComparesWhatBothHave)
{
    GraphicsDisplayer* w = open(write(evening));
    ASSERT_NE(w, nullptr);
    const QByteArray undaFile = "MODEL=UNDA\n" + unda(parseTimeStamp("14/12/2026@17:00:00"), 300, "Stove On")
                                + unda(parseTimeStamp("14/12/2026@17:00:10"), 310, "Stove On");
    ASSERT_TRUE(w->compareWith(write(undaFile), AlignAt::FirstIgnitions));
    // The first six columns (temperatures, power, speeds) and the state are common,
    int common = 0;
    for (BrokenLine* line : w->comparisonSeries())
        common += line != nullptr;
    EXPECT_EQ(common, 10); // and the encoder current and the pressures

    EXPECT_TRUE(w->note().contains(text(744).left(20))) << w->note().toStdString();
    EXPECT_TRUE(w->note().contains(text(745))) << w->note().toStdString(); // the other has no ignition
    paint(w);
    // What cannot be read is reported, and changes nothing: the comparison stays.
    QString error;
    EXPECT_FALSE(w->compareWith(write("not a recording\n"), AlignAt::Starts, &error));
    EXPECT_EQ(error, text(764).arg(QDir::current().filePath(QString("r%1.csv").arg(n))));
    EXPECT_TRUE(w->isComparing());
}

TEST_F(Window, OneLineRecordingsAndUnknownStatesStillShow)
{
    GraphicsDisplayer* w = open(write("MODEL=SOLIS\n" + solis("17:00:00", 20, "Zuendung")));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->findings().parts.size(), 1);
    EXPECT_EQ(w->findings().unknownLines, 1);
    EXPECT_TRUE(w->note().contains("Zuendung"));
    EXPECT_EQ(w->stateBand()->segments().size(), 1u);
    paint(w);
}
