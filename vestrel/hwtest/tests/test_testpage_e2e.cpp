// The test page against the simulated board: each control sends exactly its command,
// entering and leaving the page switch the outputs off, and the automatic test walks
// its plan (also on a board that never answers); an output left on is switched off at
// its limit, and one key switches everything off.
#include "common/shell.h"
#include "common/testsupport/fakeshell.h"
#include "common/testsupport/simboard.h"
#include "hwtest/testpage.h"
#include "base/programstate.h"

#include <fxcomm.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QShortcut>
#include <QTest>
#include <QToolButton>

using vestrel::hwtest::Control;
using vestrel::testing::FakeShell;
using vestrel::testing::SimBoard;


// Stands in for the main window: its slots forward to the page, as the window's do.
class Window : public QObject {
    Q_OBJECT
public:
    // Must be set before any control fires, since the slots below use it unchecked; Rig sets it
    // before page.build().
    TestPage* page = nullptr;
public slots:
    // sender() is valid only inside a slot of the object that received the signal, so it is read
    // here and the control that fired is handed to the page as an argument.
    void digOutpSolis() { page->digOutpSolis(sender()); }
    void digOutpDisplay() { page->digOutpDisplay(sender()); }
    void anaOutpSolis() { page->anaOutpSolis(sender()); }
    void anaOutpDisplay() { page->anaOutpDisplay(sender()); }
    void triLed() { page->triLed(sender()); }
};

class TestPageE2E : public QObject {
    Q_OBJECT

    struct Rig {
        vestrel::testing::TempHome home; // the limits in the settings of this test only
        // The member order matters: page is constructed from shell, form and window, so they come
        // before it. Destruction runs in reverse, so page goes first and the simulator last.
        SimBoard sim;
        QWidget testhw;
        Window window;
        FakeShell shell;
        TestForm form;
        TestPage page{shell, form, &window};
        // How many entries of sim.commands() fresh() has already handed out.
        qsizetype seen = 0;

        Rig(const QString& model, int modelType, QStringList args = {}) : sim(model, args)
        {
            form.build(&testhw);
            window.page = &page;
            if (!sim.start(0))
                qFatal("stove-sim did not start");
            // A short fixed read time-out keeps a silent board's attempts brief.
            shell.t1 = 10, shell.t2 = 0, shell.t3 = 2;
            if (shell.openBoardPort() != 0)
                qFatal("cannot open the simulated board's port");
            vestrel::modelType = modelType;
            page.build(modelType);
            page.applyTexts();
        }
        ~Rig()
        {
            shell.closeBoardPort();
            vestrel::modelType = 0;
        }
        // The commands received since the last call.
        QList<QByteArray> fresh()
        {
            const QList<QByteArray> all = sim.commands();
            const QList<QByteArray> out = all.mid(seen);
            seen = all.size();
            return out;
        }
    };

    static QList<QByteArray> bytes(std::initializer_list<const char*> list)
    {
        QList<QByteArray> out;
        for (const char* s : list)
            out << QByteArray(s);
        return out;
    }

private slots:
    void solisControls()
    {
        Rig rig(QStringLiteral("SOLIS"), 1);
        rig.fresh();
        // A button signals only a change of state, so from off these two calls give exactly one
        // command each.
        rig.page.button(Control::Resistance)->setChecked(true);
        rig.page.button(Control::Resistance)->setChecked(false);
        QCOMPARE(rig.fresh(), bytes({"RESISTENCEON\r", "RESISTENCEOFF\r"}));

        // The LED buttons: at most one lit; red after green turns green off.
        rig.page.ledButton(0)->click();
        // Red replaces green with LEDR alone, without an LEDOFF in between. Clicking the lit red
        // button again is what sends LEDOFF, so four clicks give four commands.
        rig.page.ledButton(1)->click();
        QVERIFY(!rig.page.ledButton(0)->isChecked());
        rig.page.ledButton(1)->click();
        rig.page.ledButton(2)->click();
        QCOMPARE(rig.fresh(), bytes({"LEDG\r", "LEDR\r", "LEDOFF\r", "LEDGR\r"}));

        // A slider sends when released; the spin box follows it.
        QSlider* fan = rig.page.slider(Control::Fan);
        // setValue() does not emit sliderReleased(), so the test emits it. The value 100 goes out
        // as VENT1ON, while 45 goes out as VVENT45.
        fan->setValue(100);
        emit fan->sliderReleased();
        fan->setValue(45);
        QCOMPARE(rig.page.spinBox(Control::Fan)->value(), 45);
        emit fan->sliderReleased();
        QSlider* extractor = rig.page.slider(Control::Extractor);
        extractor->setValue(250);
        emit extractor->sliderReleased();
        QCOMPARE(rig.fresh(), bytes({"VENT1ON\r", "VVENT45\r", "EFUMI250\r"}));

        // Entering with a button still on: its off command, then all off.
        rig.page.button(Control::Cochlea)->setChecked(true);
        // Drops the COCLEAON just sent, so the next comparison starts at prepare().
        rig.fresh();
        rig.page.prepare();
        QCOMPARE(rig.fresh(), bytes({"TESTON\r", "COCLEAOFF\r", "OUTOFF\r"}));
        // The slider went from 45 back to 0 without a fan command of its own, as the list above
        // shows.
        QCOMPARE(rig.page.slider(Control::Fan)->value(), 0);
        rig.page.leave();
        QCOMPARE(rig.fresh(), bytes({"OUTOFF\r", "TESTOFF\r"}));
        QCOMPARE(rig.sim.state().value(QStringLiteral("mode")), QStringLiteral("service"));
    }

    // Once the page has been left ("TESTOFF\r" sent) the controls switch nothing until
    // the page is entered again.
    void nothingSwitchedBetweenLeavingAndEntering()
    {
        Rig rig(QStringLiteral("SOLIS"), 1);
        rig.page.prepare();
        rig.fresh();
        rig.page.leave();
        QCOMPARE(rig.fresh(), bytes({"OUTOFF\r", "TESTOFF\r"}));
        // The button stays checked although nothing is sent, which is why the next prepare()
        // includes RESISTENCEOFF.
        rig.page.button(Control::Resistance)->setChecked(true);
        QSpinBox* fan = rig.page.spinBox(Control::Fan);
        fan->setValue(45);
        emit fan->editingFinished();
        emit rig.page.slider(Control::Extractor)->sliderReleased();
        rig.page.ledButton(0)->click();
        // One control of each kind was used: a button, a spin box, a slider and an LED button.
        QCOMPARE(rig.fresh(), QList<QByteArray>());

        rig.page.prepare();
        QCOMPARE(rig.fresh(), bytes({"TESTON\r", "RESISTENCEOFF\r", "OUTOFF\r"}));
        rig.page.button(Control::Cochlea)->setChecked(true);
        QCOMPARE(rig.fresh(), bytes({"COCLEAON\r"}));
    }

    void solisReadings()
    {
        Rig rig(QStringLiteral("SOLIS"), 1);
        // Input 4 is shown in row 2, where 15 reads as MIN. Input 9 below goes to row 5 as (0 -
        // 100) * 10 = -1000.
        rig.page.testhwinputSlot(4, 15);
        QCOMPARE(rig.page.readingBox(2)->text(), QStringLiteral("MIN"));
        rig.page.testhwinputSlot(9, 0);
        QCOMPARE(rig.page.readingBox(5)->text(), QStringLiteral("-1000"));
        // UNDA shows input 3 in row 2, so MIN must survive there.
        rig.page.testhwinputSlot(3, 77); // not a SOLIS input
        QCOMPARE(rig.page.readingBox(2)->text(), QStringLiteral("MIN"));
    }

    void solisAutomaticTest()
    {
        Rig rig(QStringLiteral("SOLIS"), 1);
        rig.fresh();
        rig.page.automaticTestHW();
        QCOMPARE(rig.fresh(), bytes({"RESISTENCEON\r", "RESISTENCEON\r", "RESISTENCEOFF\r", "RESISTENCEOFF\r",
                                  "EFUMI100\r", "EFUMI200\r", "EFUMI300\r", "EFUMI000\r", "COCLEAON\r",
                                  "COCLEAON\r", "COCLEAOFF\r", "COCLEAOFF\r", "VVENT20\r", "VVENT50\r",
                                  "VENT1ON\r", "VVENT00\r", "LEDG\r", "LEDR\r", "LEDGR\r", "LEDOFF\r"}));
        for (int i = 0; i < 3; ++i)
            QVERIFY(!rig.page.ledButton(i)->isChecked());
        // It ends with a line that says how it went, every value confirmed here.
        auto* said = rig.testhw.findChild<QLabel*>(QStringLiteral("automaticProgressLabel"));
        QVERIFY(said);
        QCOMPARE(said->text(),
            QStringLiteral("Automatic test: 16 of 16 output values sent, 16 confirmed by the "
                           "board, 0 not confirmed"));
    }

    void undaAndVentoOutputs()
    {
        {
            // The block destroys this rig before the next one is built, as both open a board port
            // and set the global modelType.
            Rig rig(QStringLiteral("UNDA"), 2);
            rig.fresh();
            rig.page.button(Control::SanitaryPump)->setChecked(true);
            // Two digits give the output and three the value: output 4, value 1. The 80 on channel
            // 2 below becomes OUT04080 in the same way.
            QCOMPARE(rig.fresh(), bytes({"OUT04001\r"}));
            QVERIFY(rig.page.button(Control::Free));
            QVERIFY(!rig.page.slider(Control::Channel1));
        }
        Rig rig(QStringLiteral("VENTO-DUCT"), 3);
        rig.fresh();
        QSpinBox* channel2 = rig.page.spinBox(Control::Channel2);
        // Changing the spin box moves the slider but sends nothing; only editingFinished() sends,
        // hence the single command below.
        channel2->setValue(80);
        emit channel2->editingFinished();
        QCOMPARE(rig.page.slider(Control::Channel2)->value(), 80);
        QCOMPARE(rig.fresh(), bytes({"OUT04080\r"}));

        rig.page.automaticTestHW();
        const QList<QByteArray> sent = rig.fresh();
        // Finds the extractor's step by its first value, 20 on output 5. Without a match indexOf()
        // gives -1, and the QVERIFY stops the test before the slice is taken.
        const qsizetype at = sent.indexOf("OUT05020\r");
        QVERIFY(at >= 0);
        QCOMPARE(sent.mid(at, 4), bytes({"OUT05020\r", "OUT05050\r", "OUT05100\r", "OUT05000\r"}));
        QCOMPARE(rig.page.slider(Control::Extractor)->toolTip(), QStringLiteral("0%"));
        // The plan ends by switching off output 7, the Free control.
        QCOMPARE(sent.last(), QByteArray("OUT07000\r"));
    }

    // A button and a speed left on: each is switched off by its own off command once
    // its limit from the settings has passed (0 is pulled up to one second), the page
    // says why, and nothing is switched off before its time. Leaving ends the count.
    void outputLeftOnIsSwitchedOffAtItsLimit()
    {
        Rig rig(QStringLiteral("SOLIS"), 1);
        QSettings().setValue(QStringLiteral("testLimits/SOLIS/cochlea"), QStringLiteral("0"));
        QSettings().setValue(QStringLiteral("testLimits/SOLIS/extractor"), QStringLiteral("2"));
        QSettings().setValue(QStringLiteral("testLimits/SOLIS/resistance"), QStringLiteral("86400"));
        rig.page.prepare();
        QVERIFY(rig.form.testModeBar->isVisibleTo(&rig.testhw));
        QCOMPARE(rig.form.testModeBanner->text(), QStringLiteral("Test mode: outputs under manual control"));
        QVERIFY(rig.page.timeLeftLabel(Control::Resistance)->toolTip().contains(QStringLiteral("1800 s")));
        rig.fresh();

        QPushButton* cochlea = rig.page.button(Control::Cochlea);
        cochlea->setChecked(true);
        QSlider* extractor = rig.page.slider(Control::Extractor);
        extractor->setValue(250);
        emit extractor->sliderReleased();
        QCOMPARE(rig.fresh(), bytes({"COCLEAON\r", "EFUMI250\r"}));
        QCOMPARE(rig.page.timeLeftLabel(Control::Cochlea)->text(), QStringLiteral("0:01"));
        QCOMPARE(rig.page.timeLeftLabel(Control::Extractor)->text(), QStringLiteral("0:02"));
        if (const QString shots = qEnvironmentVariable("VESTREL_SHOT_DIR"); !shots.isEmpty()) {
            rig.testhw.resize(808, 494);
            rig.testhw.show();
            QTest::qWait(100);
            rig.testhw.grab().save(shots + QStringLiteral("/testpage-countdown.png"));
        }

        QTRY_VERIFY_WITH_TIMEOUT(!cochlea->isChecked(), 10000);
        QCOMPARE(rig.fresh(), bytes({"COCLEAOFF\r"}));
        if (const QString shots = qEnvironmentVariable("VESTREL_SHOT_DIR"); !shots.isEmpty())
            rig.testhw.grab().save(shots + QStringLiteral("/testpage-limit.png"));
        QCOMPARE(rig.form.limitNotice->text(),
            QStringLiteral("Cochlea motor switched off: it reached its limit of 1 s in test mode"));
        QVERIFY(rig.page.timeLeftLabel(Control::Cochlea)->text().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(extractor->value(), 0, 10000);
        QCOMPARE(rig.fresh(), bytes({"EFUMI000\r"}));
        QCOMPARE(rig.page.spinBox(Control::Extractor)->value(), 0);

        // Left with an output on: the page's own all-off, and no count runs on.
        cochlea->setChecked(true);
        rig.page.leave();
        QCOMPARE(rig.fresh(), bytes({"COCLEAON\r", "OUTOFF\r", "TESTOFF\r"}));
        QVERIFY(!rig.form.testModeBar->isVisibleTo(&rig.testhw));
        QVERIFY(!rig.page.timers().running(Control::Cochlea));
        QTest::qWait(1500);
        rig.page.checkLimits();
        QCOMPARE(rig.fresh(), QList<QByteArray>());
    }

    // Esc anywhere on the page, and the page's button, switch every output off with
    // the one all-off command and put the controls at rest.
    void escapeAndButtonSwitchEverythingOff()
    {
        Rig rig(QStringLiteral("UNDA"), 2);
        rig.page.prepare();
        rig.fresh();
        rig.page.button(Control::HeatingPump)->setChecked(true);
        rig.page.button(Control::Resistance)->setChecked(true);
        QSpinBox* fan = rig.page.spinBox(Control::Fan);
        fan->setValue(50);
        emit fan->editingFinished();
        QCOMPARE(rig.fresh(), bytes({"OUT03001\r", "OUT00001\r", "OUT06050\r"}));

        // The page's Esc key (its shortcut, as a key press on the page's window sets it off;
        // the page is not shown here, so no window of the machine's is needed).
        QShortcut* escape = nullptr;
        for (QShortcut* s : rig.form.page->findChildren<QShortcut*>())
            if (s->key() == QKeySequence(Qt::Key_Escape))
                escape = s;
        QVERIFY(escape);
        QCOMPARE(escape->context(), Qt::WidgetWithChildrenShortcut);
        emit escape->activated();
        QCOMPARE(rig.fresh(), bytes({"OUT10000\r"}));
        QVERIFY(!rig.page.button(Control::HeatingPump)->isChecked());
        QVERIFY(!rig.page.button(Control::Resistance)->isChecked());
        QCOMPARE(rig.page.slider(Control::Fan)->value(), 0);
        QVERIFY(rig.page.timeLeftLabel(Control::Resistance)->text().isEmpty());
        QCOMPARE(rig.form.limitNotice->text(), QStringLiteral("Every output switched off"));

        rig.page.button(Control::Free)->setChecked(true);
        rig.form.allOffButton->click();
        QCOMPARE(rig.fresh(), bytes({"OUT07001\r", "OUT10000\r"}));
        QVERIFY(!rig.page.button(Control::Free)->isChecked());
    }

    void silentBoardStillWalksThePlan()
    {
        // The silent simulator still records what it receives, so the attempts can be counted
        // below.
        Rig rig(QStringLiteral("VENTO-DUCT"), 3, {QStringLiteral("--silent")});
        auto* automatic = rig.testhw.findChild<QToolButton*>(QStringLiteral("automaticTestButton"));
        rig.page.automaticTestHW();
        // The button must be usable again after a run in which no command was answered.
        QVERIFY(automatic->isEnabled());
        QCOMPARE(rig.page.slider(Control::Channel2)->toolTip(), QStringLiteral("0%"));
        QVERIFY(!rig.page.button(Control::Free)->isChecked());
        // Four attempts for the first value of a step, one for each further value.
        const QList<QByteArray> sent = rig.fresh();
        QCOMPARE(sent.count("OUT05020\r"), 4);
        QCOMPARE(sent.count("OUT05050\r"), 1);
    }
};

// The .moc include that follows is needed because classes with Q_OBJECT are defined in this .cpp.
QTEST_MAIN(TestPageE2E)
#include "test_testpage_e2e.moc"
