// The graph widgets: scene size and ticks, where each kind of series is drawn, the
// two lists, the wheel zoom and hit testing on lines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QListWidget>
#include <QKeyEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QPainter>
#include <QWheelEvent>

#include "common/looks.h"
#include "graphs/axes.h"
#include "graphs/brokenline.h"
#include "graphs/graphicsdisplayer.h"
#include "graphs/geometry.h"
#include "graphs/graphview.h"
#include "graphs/recording.h"
#include "graphs/seriestable.h"
#include "support/qtapp.h"

using namespace vestrel::graphs;

namespace {

const QDateTime t0 = parseTimeStamp("14/12/2026@17:45:10");

QList<Sample> samples(const QStringList& values, int stepSeconds = 10)
{
    QList<Sample> s;
    for (int i = 0; i < values.size(); ++i)
        s << Sample{t0.addSecs(qint64(i) * stepSeconds), values[i], !values[i].isEmpty()};
    return s;
}

QStringList repeat(const QString& v, int n)
{
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << v;
    return l;
}

QList<QPointF> pathPoints(const QPainterPath& path)
{
    QList<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i)
        points << QPointF(path.elementAt(i).x, path.elementAt(i).y);
    return points;
}

class Widgets : public ::testing::Test {
protected:
    void SetUp() override { graphs_testing::app(); }
    // A window owns its series; tests close it through deletion.
    std::unique_ptr<GraphicsDisplayer> window(const QList<BrokenLine*>& series,
        QTime interval = QTime(0, 0, 10))
    {
        return std::unique_ptr<GraphicsDisplayer>(new GraphicsDisplayer(series, interval));
    }
};

} // namespace

TEST_F(Widgets, SceneWidthAndTicksFollowTheLongestSeries)
{
    auto w = window({new BrokenLine("a", samples(repeat("1", 10)), Qt::red, "", NumericSeries),
        new BrokenLine("b", samples(repeat("1", 25)), Qt::red, "", NumericSeries),
        new BrokenLine("c", samples(repeat("1", 40)), Qt::red, "", NumericSeries)});
    EXPECT_EQ(w->scene()->sceneRect(), QRectF(0, 0, 2120, 480));
    EXPECT_EQ(w->axes()->tickCount(), 40);
    EXPECT_EQ(w->axes()->tickSpacing(), 53);
    const IndexRange all = tickRange(0, 2120, w->axes()->tickSpacing(), w->axes()->tickCount());
    EXPECT_EQ((all.last - 1) * 53, 2067);
    EXPECT_EQ(w->axes()->startTime(), t0);
    EXPECT_EQ(w->axes()->tickTime(39), t0.addSecs(390));
    EXPECT_EQ(w->axes()->boundingRect(), QRectF(0, 430, 2120, 100));
    EXPECT_EQ(w->scene()->objectName(), "graphScene");
    EXPECT_EQ(w->objectName(), "GraphicsDisplayer");
}

TEST_F(Widgets, NumericValuesSpanTheHeightWithMargins)
{
    auto* line = new BrokenLine("v", samples({"0", "50", "100"}), Qt::red, "[%]", NumericSeries);
    EXPECT_EQ(line->minimum().toDouble(), 0);
    EXPECT_EQ(line->maximum().toDouble(), 100);
    auto w = window({line});
    const QList<QPointF> points = pathPoints(line->outline());
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(points[0].x(), 0);
    EXPECT_NEAR(points[0].y(), 465.6, 1e-9);
    EXPECT_EQ(points[1].x(), 53);
    EXPECT_NEAR(points[1].y(), 240, 1e-9);
    EXPECT_EQ(points[2].x(), 106);
    EXPECT_NEAR(points[2].y(), 14.4, 1e-9);
}

TEST_F(Widgets, SamplesArePlacedByTheirTime)
{
    // 10 s interval; a sample 25 s after the first lies at 2.5 intervals.
    QList<Sample> s = samples({"1", "2", "3"});
    s[2].time = t0.addSecs(25);
    auto* line = new BrokenLine("v", s, Qt::red, "", NumericSeries);
    auto w = window({line});
    EXPECT_EQ(line->sampleXs(), std::vector<int>({0, 53, 132}));
}

TEST_F(Widgets, FlatLinesLieInLanesOfTheirOwn)
{
    auto* a = new BrokenLine("a", samples(repeat("7.5", 4)), Qt::red, "", NumericSeries);
    auto* moving = new BrokenLine("m", samples({"1", "2", "3", "4"}), Qt::red, "", NumericSeries);
    auto* b = new BrokenLine("b", samples(repeat("7.5", 4)), Qt::red, "", NumericSeries);
    EXPECT_TRUE(a->isFlat());
    EXPECT_FALSE(moving->isFlat());
    auto w = window({a, moving, b});
    EXPECT_EQ(pathPoints(a->outline()), QList<QPointF>({{0, 160}, {53, 160}, {106, 160}, {159, 160}}));
    EXPECT_EQ(pathPoints(b->outline()).front(), QPointF(0, 320));

    // Outside a graph window a flat line lies on the bottom edge.
    QGraphicsScene scene(0, 0, 100, 300);
    auto* alone = new BrokenLine("c", samples(repeat("2", 2)), Qt::red, "", NumericSeries);
    alone->setPixelsPerInterval(53);
    alone->setInterval(QTime(0, 0, 10));
    scene.addItem(alone);
    EXPECT_EQ(pathPoints(alone->outline()), QList<QPointF>({{0, 300}, {53, 300}}));
}

TEST_F(Widgets, OnOffStepsBetweenTopAndBottom)
{
    auto* line = new BrokenLine("s", samples({"1", "1", "0", "0", "1"}), Qt::red, "", OnOffSeries);
    EXPECT_EQ(line->minimum(), QVariant(false));
    EXPECT_EQ(line->maximum(), QVariant(true));
    auto w = window({line});
    EXPECT_EQ(pathPoints(line->outline()),
        QList<QPointF>({{0, 0}, {53, 0}, {53, 480}, {106, 480}, {159, 480}, {159, 0}, {212, 0}}));
}

TEST_F(Widgets, TextRunsAreMarkedAndWrittenInTheirLane)
{
    auto* state = new BrokenLine("state", samples({"A", "A", "B", "B"}), Qt::red, "", TextSeries);
    auto* other = new BrokenLine("alarm", samples({"x"}), Qt::red, "", TextSeries);
    EXPECT_FALSE(state->minimum().isValid());
    auto w = window({state, other});
    // Marks at x = 1, at the third sample and at the last sample.
    EXPECT_EQ(pathPoints(state->outline()),
        QList<QPointF>({{1, 480}, {1, 0}, {106, 480}, {106, 0}, {159, 480}, {159, 0}}));
    ASSERT_EQ(state->textRuns().size(), 2u);
    EXPECT_EQ(state->textRuns()[0].x, 0);
    EXPECT_EQ(state->textRuns()[0].text, "A");
    EXPECT_EQ(state->textRuns()[1].x, 106);
    EXPECT_EQ(state->textRuns()[1].text, "B");
    // Two text series: lanes at 1/3 and 2/3 of the height.
    EXPECT_EQ(state->textY(), 160);
    EXPECT_EQ(other->textY(), 320);
}

TEST_F(Widgets, NewWindowListsEverySeriesAsShown)
{
    auto* a = new BrokenLine("Smoke", samples({"1", "2"}), Qt::red, "[sec]", NumericSeries);
    auto* b = new BrokenLine("Pump", samples({"1", "0"}), Qt::green, "[x]", OnOffSeries);
    auto* c = new BrokenLine("Power", samples({"1", "2"}), Qt::cyan, "", NumericSeries);
    auto w = window({a, b, c});
    auto* viewed = w->findChild<QListWidget*>("viewedList");
    auto* unviewed = w->findChild<QListWidget*>("unviewedList");
    ASSERT_TRUE(viewed && unviewed);
    ASSERT_EQ(viewed->count(), 3);
    EXPECT_EQ(unviewed->count(), 0);
    EXPECT_EQ(viewed->item(0)->text(), "Smoke [sec]");
    EXPECT_EQ(viewed->item(1)->text(), "Pump"); // units only for numeric series
    EXPECT_EQ(viewed->item(2)->text(), "Power");
    EXPECT_EQ(viewed->item(1)->foreground().color(), QColor(Qt::green));
    EXPECT_EQ(a->listItem(), viewed->item(0));
}

TEST_F(Widgets, ActivatingAnItemTwiceRestoresItsListAndScene)
{
    auto* a = new BrokenLine("a", samples({"1", "2"}), Qt::red, "", NumericSeries);
    auto* b = new BrokenLine("b", samples({"1", "2"}), Qt::red, "", NumericSeries);
    auto* c = new BrokenLine("c", samples({"1", "2"}), Qt::red, "", NumericSeries);
    auto w = window({a, b, c});
    auto* viewed = w->findChild<QListWidget*>("viewedList");
    auto* unviewed = w->findChild<QListWidget*>("unviewedList");

    w->updateLists(a->listItem());
    EXPECT_EQ(a->scene(), nullptr);
    EXPECT_EQ(unviewed->count(), 1);
    EXPECT_EQ(unviewed->item(0), a->listItem());
    EXPECT_EQ(viewed->count(), 2);

    w->updateLists(a->listItem());
    EXPECT_EQ(a->scene(), w->scene());
    EXPECT_EQ(unviewed->count(), 0);
    EXPECT_EQ(viewed->item(2), a->listItem()); // back at the end
    EXPECT_EQ(viewed->item(0), b->listItem());

    // An item of no list of this window changes nothing.
    QListWidgetItem stray("stray");
    w->updateLists(&stray);
    w->updateLists(nullptr);
    EXPECT_EQ(viewed->count(), 3);

    // A series hidden when the window goes away is released with it (the leak checker
    // of the sanitizer build watches this).
    w->updateLists(b->listItem());
}

TEST_F(Widgets, WheelZoomsTimeAxisOnly)
{
    auto w = window({new BrokenLine("a", samples(repeat("1", 40)), Qt::red, "", NumericSeries)});
    w->show();
    GraphView* view = w->view();
    const auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(50, 50), view->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
            QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &e);
    };
    wheel(120);
    EXPECT_NEAR(view->transform().m11(), 1.05, 1e-12);
    EXPECT_EQ(view->transform().m22(), 1);
    wheel(-120);
    EXPECT_NEAR(view->transform().m11(), 1.0, 1e-12);
    wheel(0); // zero counts as a step out
    EXPECT_NEAR(view->transform().m11(), 1 / 1.05, 1e-12);
    EXPECT_EQ(view->transform().m22(), 1);
    EXPECT_EQ(view->dragMode(), QGraphicsView::ScrollHandDrag);
}

// After zooming in, Home and the window's button show the whole recording again, the
// height unchanged.
TEST_F(Widgets, HomeAndTheButtonShowTheWholeRecording)
{
    auto w = window({new BrokenLine("a", samples(repeat("1", 400)), Qt::red, "", NumericSeries)});
    w->resize(900, 500);
    w->show();
    GraphView* view = w->view();
    auto* button = w->findChild<QToolButton*>("wholeRecordingButton");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text().toStdString(), "Whole recording");
    for (int way = 0; way < 2; ++way) {
        view->scale(8, 1);
        ASSERT_GT(view->sceneRect().width() * view->transform().m11(), view->viewport()->width() * 2.0);
        if (way == 0) {
            QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
            QApplication::sendEvent(view, &home);
        } else {
            button->click();
        }
        EXPECT_NEAR(view->sceneRect().width() * view->transform().m11(), view->viewport()->width(), 1.0);
        EXPECT_EQ(view->transform().m22(), 1);
        EXPECT_EQ(view->horizontalScrollBar()->value(), view->horizontalScrollBar()->minimum());
    }
}

TEST_F(Widgets, OnlyPointsOnTheLineHitIt)
{
    auto* line = new BrokenLine("v", samples({"0", "100"}), Qt::red, "", NumericSeries);
    auto w = window({line});
    // The line runs from (0, 465.6) to (53, 14.4); its middle is (26.5, 240).
    EXPECT_TRUE(w->scene()->items(QPointF(26.5, 240)).contains(line));
    EXPECT_FALSE(w->scene()->items(QPointF(26.5, 100)).contains(line));
    EXPECT_FALSE(w->scene()->items(QPointF(45, 465)).contains(line));
}

TEST_F(Widgets, EmptySeriesAndNullIntervalStillPaint)
{
    // A recording with a MODEL line and no data: series without samples, no interval.
    auto w = window({new BrokenLine("a", QList<Sample>(), Qt::red, "", NumericSeries),
                        new BrokenLine("b", QList<Sample>(), Qt::red, "", TextSeries)},
        QTime());
    EXPECT_EQ(w->scene()->sceneRect().width(), 53);
    QImage image(200, 500, QImage::Format_ARGB32);
    QPainter painter(&image);
    w->scene()->render(&painter);

    // One sample and a zero interval: drawn as one second per sample.
    auto* one = new BrokenLine("o", samples({"5", "6"}, 0), Qt::red, "", NumericSeries);
    auto w2 = window({one}, QTime(0, 0, 0));
    EXPECT_EQ(one->sampleXs(), std::vector<int>({0, 0}));
    w2->scene()->render(&painter);
}

TEST_F(Widgets, FlatLineAndItsLabelsReachTheLastSample)
{
    // Equal values make a line without height: it still runs through every sample.
    auto* flat = new BrokenLine("f", samples(repeat("20", 7), 1), Qt::red, "", NumericSeries);
    auto* off = new BrokenLine("o", samples(repeat("0", 7), 1), Qt::green, "", OnOffSeries);
    auto w = window({flat, off}, QTime(0, 0, 1));
    // Painted by the view, as on screen: only the exposed part of each line is drawn.
    w->resize(800, 600);
    w->show();
    QGraphicsView* view = w->view();
    view->horizontalScrollBar()->setValue(0);
    const QImage image = view->viewport()->grab().toImage();
    const QPoint origin = view->mapFromScene(QPointF(0, 0));

    // Lines are antialiased: a pixel counts as drawn when its colour dominates.
    const auto drawnAt = [&](int x, int y, Qt::GlobalColor colour) {
        for (int dy = -1; dy <= 1; ++dy) {
            const QColor c = image.pixelColor(origin.x() + x, origin.y() + y + dy);
            const int own = colour == Qt::red ? c.red() : c.green();
            const int other = colour == Qt::red ? c.green() : c.red();
            if (own > 100 && other < 80)
                return true;
        }
        return false;
    };
    const int y = int(std::lround(flat->sampleYs().front()));
    const int last = flat->sampleXs().back();
    ASSERT_EQ(last, 6 * 53);
    for (int x : {30, 3 * 53 + 26, last - 3})
        EXPECT_TRUE(drawnAt(x, y, Qt::red)) << "flat line missing at x " << x;
    EXPECT_TRUE(drawnAt(last - 3, int(off->sampleYs().front()) - 1, Qt::green));
    // The last sample's value label sits above its point.
    bool labelled = false;
    const QColor background = image.pixelColor(origin.x() + last + 30, origin.y() + y - 6);
    for (int x = last; x < last + 12; ++x)
        for (int yy = y - 14; yy < y - 1; ++yy)
            labelled = labelled || image.pixelColor(origin + QPoint(x, yy)) != background;
    EXPECT_TRUE(labelled);
}

TEST_F(Widgets, RecordedTextsReadAsNumbers)
{
    // Plain decimals take a short way; every other text must read as before.
    const struct {
        const char* text;
        double value;
    } cases[] = {{"12.25", 12.25}, {"-3.5", -3.5}, {"0", 0}, {"+5", 5}, {" 7", 7}, {"1e2", 100}, {"1,5", 0},
        {"-", 0}, {"", 0}, {"1.2.3", 0}, {"Stove On", 0}};
    for (const auto& c : cases) {
        const BrokenLine line("n", samples({c.text}), Qt::red, "", NumericSeries);
        EXPECT_EQ(line.minimum().toDouble(), c.value) << c.text;
    }
}

TEST_F(Widgets, FarOutEachColumnShowsItsSpreadAndAverage)
{
    // Four thousand samples on a few hundred pixels: a value swinging between 0 and
    // 100 shows as a faint band over its whole range with its average drawn solid; an
    // on/off series that stays on shows a solid line at the top.
    QStringList swinging, on;
    for (int i = 0; i < 4000; ++i) {
        swinging << (i % 2 ? "100" : "0");
        on << "1";
    }
    auto* numeric = new BrokenLine("n", samples(swinging, 1), Qt::red, "", NumericSeries);
    auto* pump = new BrokenLine("p", samples(on, 1), Qt::green, "", OnOffSeries);
    auto w = window({numeric, pump}, QTime(0, 0, 1));
    w->resize(800, 600);
    w->show();
    QGraphicsView* view = w->view();
    view->scale(view->viewport()->width() / w->scene()->sceneRect().width(), 1);
    const QImage image = view->viewport()->grab().toImage();
    const double h = w->scene()->sceneRect().height();
    const auto at = [&](double sceneX, double sceneY) {
        return image.pixelColor(view->mapFromScene(QPointF(sceneX, sceneY)));
    };
    const double middle = w->scene()->sceneRect().width() / 2;
    for (double v : {10.0, 30.0, 70.0, 90.0}) {
        const QColor band = at(middle, valueY(v, 0, 100, h));
        EXPECT_GT(band.red(), 30) << v;
        EXPECT_LT(band.red(), 160) << v; // faint, not solid
    }
    int average = 0; // the solid line at 50
    for (int dy = -1; dy <= 1; ++dy)
        average = qMax(average, at(middle, valueY(50, 0, 100, h) + dy).red());
    EXPECT_GT(average, 200);
    EXPECT_EQ(at(middle, valueY(50, 0, 100, h) + 40).green(), 0); // pump not in between
    bool rail = false;
    for (int dy = -1; dy <= 2; ++dy)
        rail = rail || at(middle, dy).green() > 200;
    EXPECT_TRUE(rail);
}

TEST_F(Widgets, NothingRecordedIsAGapNotAZero)
{
    // An empty field (a status group not received for that line) breaks the line; it
    // is neither drawn at zero nor joined across.
    auto* numeric = new BrokenLine("n", samples({"10", "20", "", "40"}), Qt::red, "", NumericSeries);
    auto* pump = new BrokenLine("p", samples({"1", "", "0", "0"}), Qt::green, "", OnOffSeries);
    auto w = window({numeric, pump});
    EXPECT_EQ(numeric->minimum().toDouble(), 10);
    const QPainterPath line = numeric->outline();
    ASSERT_EQ(line.elementCount(), 4); // the lone last value: a dot
    EXPECT_TRUE(line.elementAt(0).isMoveTo());
    EXPECT_TRUE(line.elementAt(2).isMoveTo());
    EXPECT_EQ(QPointF(line.elementAt(2)), QPointF(159, valueY(40, 10, 40, 480)));
    EXPECT_TRUE(std::isnan(numeric->sampleYs()[2]));
    // A state alone before the gap still shows, as a line of no length to speak of.
    const QPainterPath steps = pump->outline();
    ASSERT_EQ(steps.elementCount(), 4);
    EXPECT_EQ(QPointF(steps.elementAt(0)), QPointF(0, 0));
    EXPECT_NEAR(steps.elementAt(1).x, 0, 0.01);
    EXPECT_EQ(steps.elementAt(1).y, 0);
    EXPECT_TRUE(steps.elementAt(2).isMoveTo());
    EXPECT_EQ(QPointF(steps.elementAt(2)), QPointF(106, 480));
}

// In the light look every series colour is drawn dark enough to read on white (3:1 at
// least, in its own hue); the dark look draws them as they are.
TEST(SeriesLook, EverySeriesColourReadsOnWhiteInTheLightLook)
{
    QList<QColor> colours{Qt::white, Qt::yellow, Qt::cyan, QColor(175, 255, 0), QColor(20, 20, 20)};
    for (int model = 1; model <= 3; ++model)
        for (const SeriesSpec& s : seriesTable(model))
            colours << s.colour;
    for (const QColor& c : colours) {
        const QColor light = vestrel::lookInk(c, vestrel::Look::Light);
        EXPECT_GE(vestrel::contrastRatio(light, Qt::white), 3.0)
            << c.name().toStdString() << " -> " << light.name().toStdString();
        if (c.hslSaturation() > 0)
            EXPECT_EQ(light.hslHue(), c.hslHue()) << c.name().toStdString();
        EXPECT_EQ(vestrel::lookInk(c, vestrel::Look::Dark), c);
    }
}

// An open window follows a change of look: its ground, its series and their list rows.
TEST_F(Widgets, OpenWindowFollowsTheLookAndBack)
{
    auto* a = new BrokenLine("Smoke", samples({"1", "2"}), QColor(175, 255, 0), "[sec]", NumericSeries);
    auto w = window({a});
    w->show();
    QApplication::processEvents();
    auto* viewed = w->findChild<QListWidget*>("viewedList");
    ASSERT_TRUE(viewed);
    vestrel::applyLooks(vestrel::Look::Light, 100);
    QApplication::processEvents();
    const QColor light = vestrel::lookInk(QColor(175, 255, 0), vestrel::Look::Light);
    EXPECT_EQ(a->colour(), light);
    EXPECT_EQ(viewed->item(0)->foreground().color(), light);
    EXPECT_EQ(a->scene()->palette().color(QPalette::Window).rgb(), QColor(Qt::white).rgb());
    vestrel::applyLooks(vestrel::Look::Dark, 100);
    QApplication::processEvents();
    EXPECT_EQ(a->colour(), QColor(175, 255, 0));
    EXPECT_EQ(viewed->item(0)->foreground().color(), QColor(175, 255, 0));
    EXPECT_EQ(a->scene()->palette().color(QPalette::Window).rgb(), QColor(Qt::black).rgb());
}
