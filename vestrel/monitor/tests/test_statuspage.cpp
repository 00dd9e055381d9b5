// The status page's widgets: the layout of each model, its captions, and what a
// status group changes on it.
#include "board/serialthread.h"
#include "monitor/statuspage.h"
#include "parameters/parametertable.h"
#include "base/programstate.h"
#include "base/texts.h"
#include "support/monitorrig.h"
#include "common/testsupport/simboard.h"
#include "monitor/livechart.h"

#include <QAccessible>
#include <QDial>
#include <QLineEdit>
#include <QTest>

#include <utility>

using monitortest::Rig;
using vestrel::StatusBox;

namespace {

QStringList captionTexts(const QWidget* group)
{
    QStringList texts;
    for (const QLabel* label : group->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts;
}

// How a widget shows whether its value is current: 1 as not current (grey, a mark that
// needs no colour, "not current" as a screen reader gets it through the accessibility
// interface), 0 as current, -1 a mixture.
int shownOld(const QWidget* w)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(w));
    const bool described = a && a->text(QAccessible::Description) == QStringLiteral("not current");
    bool grey, mark;
    if (const auto* box = qobject_cast<const QLineEdit*>(w)) {
        grey = box->styleSheet().contains(QStringLiteral("color: rgb(105, 105, 120)"));
        mark = box->styleSheet().contains(QStringLiteral("border-style: dashed"));
    } else {
        grey = !w->isEnabled(); // LEDs are drawn greyed
        mark = w->styleSheet().contains(QStringLiteral("dashed"));
    }
    return grey && mark && described ? 1 : !grey && !mark && !described ? 0 : -1;
}

// The freshness clock, stepped by the test.
qint64 fakeNow = 0;
qint64 fakeClock() { return fakeNow; }

} // namespace

class StatusPageTest : public QObject {
    Q_OBJECT
private slots:
    // The page build of the parameter pages leaves the extractor mode at 0.
    void init() { vestrel::hubaMode = 0; }
    void cleanup() { vestrel::setMonotonicClock(nullptr); }

    void clickingAValueChartsItAndTheChoiceStaysWithTheModel()
    {
        vestrel::testing::TempHome home; // settings of this test only
        const int smoke = int(StatusBox::SmokeTemperature), water = int(StatusBox::WaterProbe);
        {
            Rig rig(2);
            LiveChart* chart = rig.status.liveChart();
            QVERIFY(chart);
            QVERIFY(chart->data().pickedKeys().isEmpty());
            QTest::mouseClick(rig.status.box(StatusBox::SmokeTemperature), Qt::LeftButton);
            QTest::mouseClick(rig.status.box(StatusBox::WaterProbe), Qt::LeftButton);
            QTest::mouseClick(rig.status.box(StatusBox::Power), Qt::LeftButton);
            QTest::mouseClick(rig.status.box(StatusBox::Power), Qt::LeftButton); // off again
            // A text is no line: the state text box does not join.
            QTest::mouseClick(rig.status.box(StatusBox::StateText), Qt::LeftButton);
            QCOMPARE(chart->data().pickedKeys(), QList<int>({smoke, water}));
            // Readings of charted values reach the chart, others do not.
            rig.status.debugSlot(1, 180, 22, 3);
            rig.status.debugSlot(2, 0, 1200, 25);
            QCOMPARE(chart->data().points(smoke).size(), size_t(1));
            QCOMPARE(chart->data().points(smoke).back().value, 180.0);
            QVERIFY(chart->data().points(int(StatusBox::Power)).empty());
            // Pausing keeps taking readings.
            rig.status.chartPauseButton()->click();
            rig.status.debugSlot(1, 181, 22, 3);
            QCOMPARE(chart->data().points(smoke).size(), size_t(2));
        }
        {
            Rig rig(2); // the next run with an UNDA board
            QCOMPARE(rig.status.liveChart()->data().pickedKeys(), QList<int>({smoke, water}));
        }
        {
            Rig rig(1); // another model: its own choice, none yet
            QVERIFY(rig.status.liveChart()->data().pickedKeys().isEmpty());
        }
    }

    void anEmptyLiveChartSaysHowToAddAValue()
    {
        vestrel::testing::TempHome home;
        Rig rig(1);
        LiveChart* chart = rig.status.liveChart();
        chart->resize(600, 240);
        const auto middle = [chart] {
            // The middle third of the chart, where the hint is written.
            const QImage image = chart->grab().toImage();
            int lit = 0;
            for (int y = image.height() / 3; y < image.height() * 2 / 3; ++y)
                for (int x = image.width() / 3; x < image.width() * 2 / 3; ++x)
                    lit += qGray(image.pixel(x, y)) > 60;
            return lit;
        };
        QCOMPARE(chart->hint(), vestrel::text(746));
        QVERIFY(middle() > 0);
        QTest::mouseClick(rig.status.box(StatusBox::SmokeTemperature), Qt::LeftButton);
        QCOMPARE(chart->hint(), QString());
        QCOMPARE(middle(), 0); // a value chosen, nothing read yet: the chart is empty
    }

    void layouts_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QList<int>>("roles");
        QTest::addColumn<int>("inputLeds");
        QTest::addColumn<int>("outputLeds");
        QTest::addColumn<QStringList>("captions");
        const QList<int> common{int(StatusBox::SmokeTemperature), int(StatusBox::AirTemperature),
            int(StatusBox::Power), int(StatusBox::EnvironmentFan), int(StatusBox::SmokeExtractor),
            int(StatusBox::Cochlea), int(StatusBox::StateCode), int(StatusBox::StateText),
            int(StatusBox::SetValue), int(StatusBox::EncoderCurrent), int(StatusBox::InstantaneousPressure),
            int(StatusBox::AveragePressure)};
        QTest::newRow("SOLIS") << 1
                               << (common
                                      + QList<int>{int(StatusBox::Potentiometer),
                                          int(StatusBox::FuelCorrection), int(StatusBox::Alarm)})
                               << 0 << 0
                               << QStringList{"Smoke Temperature", "Potenziometer", "Fuel Correction",
                                      "Encoder Set", "Encoder Current", "Instantaneous pressure",
                                      "Average pressure"};
        QTest::newRow("UNDA")
            << 2 << (common + QList<int>{int(StatusBox::WaterProbe), int(StatusBox::WaterPressure)}) << 5 << 2
            << QStringList{"Water probe", "KTR 500", "Depressimetro\n(INP-G)", "Pellet thermostat\n(INP-D)",
                   "Fluxstate", "External thermostat", "Heat thermostat\n(INP-T)", "Heating pump",
                   "Sanitary pump", "Encoder Set"};
        QTest::newRow("VENTO-DUCT") << 3
                                    << (common
                                           + QList<int>{int(StatusBox::ProbeChannel1),
                                               int(StatusBox::Channel1), int(StatusBox::Channel2)})
                                    << 5 << 0
                                    << QStringList{"Probe channel 1", "Channel 1", "Channel 2",
                                           "Depressimetro\n(INP-G)", "External thermostat\nchannel 2",
                                           "External thermostat", "Heat thermostat\n(INP-T)", "Encoder Set"};
    }

    void layouts()
    {
        QFETCH(int, model);
        QFETCH(QList<int>, roles);
        QFETCH(int, inputLeds);
        QFETCH(int, outputLeds);
        QFETCH(QStringList, captions);
        Rig rig(model);
        QCOMPARE(rig.status.builtModel(), model);
        QSet<QLineEdit*> distinct;
        for (int role = 0; role <= int(StatusBox::Channel2); ++role) {
            QLineEdit* box = rig.status.box(StatusBox(role));
            QCOMPARE(box != nullptr, roles.contains(role));
            if (box) {
                QVERIFY(box->isReadOnly());
                distinct.insert(box);
            }
        }
        QCOMPARE(distinct.size(), roles.size()); // no box plays two roles
        QCOMPARE(rig.status.inputLed(inputLeds - 1) != nullptr, inputLeds > 0);
        QVERIFY(!rig.status.inputLed(inputLeds));
        QCOMPARE(rig.status.outputLed(outputLeds - 1) != nullptr, outputLeds > 0);
        QVERIFY(!rig.status.outputLed(outputLeds));
        QCOMPARE(rig.status.potentiometerDial() != nullptr, model == 1);
        const QStringList shown = captionTexts(rig.debug.group);
        for (const QString& caption : captions)
            QVERIFY2(shown.contains(caption), qPrintable(caption));
        // The page is built once per run.
        rig.status.build(model == 1 ? 2 : 1);
        QCOMPARE(rig.status.builtModel(), model);
    }

    void solisNamesAndDials()
    {
        Rig rig(1);
        for (const char* name : {"tSmoke", "tAir", "potenz", "envFanSpeed", "smokeExtrFan", "cochlea",
                 "stStove", "stoveStatus", "roundsLevel", "encoder", "fuelCorr", "currentPressureReading",
                 "averagePressureReading", "alarmDisplaying"})
            QVERIFY2(rig.debug.group->findChild<QLineEdit*>(name), name);
        QCOMPARE(rig.debug.group->findChild<QLineEdit*>("stoveStatus"), rig.status.box(StatusBox::StateText));
        QDial* pot = rig.debug.group->findChild<QDial*>("potentiometerDial");
        QDial* fuel = rig.debug.group->findChild<QDial*>("fuelCorrectionDial");
        QVERIFY(pot && fuel);

        rig.status.debugSlot(3, 50, 45, 100);
        QCOMPARE(pot->value(), 50);
        QCOMPARE(fuel->value(), 0);
        QCOMPARE(rig.status.box(StatusBox::StateText)->text(), QString("Stove On (modulation)"));
        QCOMPARE(rig.status.box(StatusBox::StateCode)->text(), QString("13"));
        // Out of range: the dials stop at their ends, the boxes show the value as it came.
        rig.status.debugSlot(3, 500, 8, 250);
        QCOMPARE(pot->value(), 100);
        QCOMPARE(fuel->value(), 1000);
        QCOMPARE(rig.status.box(StatusBox::FuelCorrection)->text(), QString("1500"));
        rig.status.debugSlot(3, 0, 8, 0);
        QCOMPARE(rig.status.box(StatusBox::FuelCorrection)->text(), QString("-1000"));

        // Entering the page again empties the boxes; the dials keep their position.
        rig.status.prepare();
        QVERIFY(rig.status.box(StatusBox::Potentiometer)->text().isEmpty());
        QCOMPARE(fuel->value(), -1000);
    }

    void setCaptionFollowsHubaMode()
    {
        Rig rig(3);
        QVERIFY(captionTexts(rig.debug.group).contains("Encoder Set"));
        vestrel::hubaMode = 1;
        rig.status.applyTexts();
        QVERIFY(captionTexts(rig.debug.group).contains("Huba Set"));
        QVERIFY(!captionTexts(rig.debug.group).contains("Encoder Set"));
        rig.status.debugSlot(4, 150, 140, 0);
        QCOMPARE(rig.status.box(StatusBox::SetValue)->text(), QString("150"));
        vestrel::hubaMode = 0;
        rig.status.debugSlot(4, 150, 140, 0);
        QCOMPARE(rig.status.box(StatusBox::SetValue)->text(), QString("1500"));
    }

    void groupsKeptForTheRecorder()
    {
        Rig rig(2);
        QCOMPARE(rig.status.groupRecords(), QStringList(6));
        rig.status.debugSlot(1, 180, 22, 3);
        rig.status.debugSlot(5, 24, 3, 4);
        QCOMPARE(rig.status.groupRecords().at(0), QString("180;22;3;"));
        QCOMPARE(rig.status.groupRecords().at(4), QString("1;1;3;4;"));
        QCOMPARE(rig.status.box(StatusBox::SmokeTemperature)->text(), QString("180"));

        // A group UNDA lacks and any group with no model change nothing.
        const QStringList before = rig.status.groupRecords();
        rig.status.debugSlot(6, 8, 0, 0);
        rig.status.debugSlot(0, 1, 1, 1);
        vestrel::modelType = 0;
        rig.status.debugSlot(1, 9, 9, 9);
        QCOMPARE(rig.status.groupRecords(), before);
        QCOMPARE(rig.status.box(StatusBox::SmokeTemperature)->text(), QString("180"));

        // Entering the page again keeps the fragments (recordings go on with them).
        rig.status.prepare();
        QCOMPARE(rig.status.groupRecords(), before);
    }

    // A group missing for a whole polling pass, or whose request got no answer, or that
    // has grown too old, is shown as unknown: its boxes keep the last value in grey in a
    // dashed frame, its LEDs are greyed in one, all are described as "not current", and
    // the chart does not join its next reading to the last one. The values are live
    // again as soon as the group arrives.
    void oldValuesAreShownAsUnknown()
    {
        vestrel::testing::TempHome home; // the chart's choice is a setting
        vestrel::setMonotonicClock(fakeClock);
        fakeNow = 0;
        Rig rig(2);
        const auto grey = [](QWidget* w) {
            const int shown = shownOld(w);
            if (shown < 0)
                qWarning() << w << "is shown half as not current";
            return shown == 1;
        };
        const auto current = [](QWidget* w) { return shownOld(w) == 0; };
        QLineEdit* smoke = rig.status.box(StatusBox::SmokeTemperature);
        QLineEdit* water = rig.status.box(StatusBox::WaterProbe);
        QLineEdit* state = rig.status.box(StatusBox::StateText);
        QTest::mouseClick(smoke, Qt::LeftButton); // charted
        const int polling = SerialThread::StatusPolling;

        rig.status.passStarted(polling);
        rig.status.debugSlot(1, 180, 22, 3);
        rig.status.debugSlot(3, 61, 8, 0xAA);
        fakeNow = 600;
        rig.status.passStarted(polling);
        rig.status.debugSlot(1, 181, 22, 3);
        // Group 3 came in the pass before: still current.
        for (QWidget* w : {static_cast<QWidget*>(smoke), static_cast<QWidget*>(water),
                 static_cast<QWidget*>(state), static_cast<QWidget*>(rig.status.inputLed(0))})
            QVERIFY(current(w));
        fakeNow = 1100;
        rig.status.passStarted(polling); // a whole pass without group 3
        QVERIFY(grey(water));
        QVERIFY(grey(state));
        QCOMPARE(water->text(), QString("61")); // the last value, readable
        QVERIFY(grey(rig.status.inputLed(0)));
        QVERIFY(grey(rig.status.inputLed(4)));
        QVERIFY(!grey(smoke));
        QVERIFY(smoke->styleSheet().contains(QStringLiteral("border: 2px solid"))); // still charted
        rig.status.debugSlot(3, 62, 8, 0xAA);
        QVERIFY(current(water));
        QVERIFY(current(rig.status.inputLed(0)));

        // The smoke temperature misses a pass: its next reading starts a new line.
        fakeNow = 1600;
        rig.status.passStarted(polling);
        QVERIFY(grey(smoke));
        QVERIFY(smoke->styleSheet().contains(QStringLiteral("border: 2px solid")));
        rig.status.debugSlot(1, 182, 22, 3);
        QVERIFY(current(smoke));
        QVERIFY(rig.status.liveChart()->isCurrent(int(StatusBox::SmokeTemperature)));
        const auto& points = rig.status.liveChart()->data().points(int(StatusBox::SmokeTemperature));
        QCOMPARE(points.size(), size_t(3));
        QVERIFY(points[1].joined);
        QVERIFY(!points[2].joined);

        // Its request gets no answer: not current at once, the other groups still are.
        // The chart's legend says so too.
        rig.status.requestFailed(1);
        QVERIFY(grey(smoke));
        QVERIFY(!rig.status.liveChart()->isCurrent(int(StatusBox::SmokeTemperature)));
        QVERIFY(current(water));
        // The language changes: the description follows.
        const QStringList texts = std::exchange(vestrel::textTable, vestrel::defaultTexts());
        vestrel::textTable[820] = QStringLiteral("non aggiornato");
        rig.status.applyTexts();
        QCOMPARE(smoke->accessibleDescription(), QStringLiteral("non aggiornato"));
        QCOMPARE(water->accessibleDescription(), QString());
        vestrel::textTable = texts;
        rig.status.applyTexts();

        // A second (the shortest bound; the last good pass took 500 ms) after group 3
        // arrived, nothing of it is current, without a further call.
        fakeNow = 2100;
        QTRY_VERIFY_WITH_TIMEOUT(grey(water) && grey(rig.status.inputLed(0)), 10000);

        // Polling stops (the page is left, the link is lost): one pass length later
        // nothing is current, without a further call.
        rig.status.debugSlot(1, 183, 22, 3);
        rig.status.debugSlot(3, 63, 8, 0xAA);
        rig.status.passStarted(SerialThread::Idle);
        fakeNow += 600;
        QTRY_VERIFY_WITH_TIMEOUT(grey(smoke) && grey(water), 10000);

        // Entering the page again starts afresh.
        rig.status.prepare();
        QVERIFY(smoke->text().isEmpty());
        QVERIFY(current(smoke));
        QVERIFY(current(water));
        QVERIFY(current(rig.status.inputLed(0)));
    }

    void layoutOfAnotherModel()
    {
        // The page stays as first built when a board of another model is identified:
        // values the layout has no box for are not shown, and nothing breaks.
        Rig rig(1);
        vestrel::modelType = 2;
        rig.status.debugSlot(3, 61, 8, 0xAA);
        rig.status.debugSlot(4, 150, 140, 25);
        QCOMPARE(rig.status.box(StatusBox::StateText)->text(), QString("Stove Off"));
        QCOMPARE(rig.status.box(StatusBox::SetValue)->text(), QString("1500"));
        QVERIFY(!rig.status.box(StatusBox::WaterProbe));
    }
};

QTEST_MAIN(StatusPageTest)
#include "test_statuspage.moc"
