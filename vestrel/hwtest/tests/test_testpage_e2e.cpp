// The test page against the simulated board: each control sends exactly its command,
// entering and leaving the page switch the outputs off, and the automatic test walks
// its plan (also on a board that never answers).
#include "common/shell.h"
#include "common/testsupport/fakeshell.h"
#include "common/testsupport/simboard.h"
#include "hwtest/testpage.h"
#include "base/programstate.h"

#include <fxcomm.h>

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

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

// Every private slot is a separate test that builds its own Rig, so no test depends on what
// another left switched on.
class TestPageE2E : public QObject {
    Q_OBJECT

    struct Rig {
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

        // The model name chooses the simulated board and modelType the page's layout, so the two
        // must agree: SOLIS is 1, UNDA 2 and VENTO-DUCT 3.
        Rig(const QString& model, int modelType, QStringList args = {}) : sim(model, args)
        {
            auto* layout = new QVBoxLayout(&testhw);
            form.page = &testhw;
            auto* in = form.inputGroupBox = new QGroupBox(&testhw);
            in->setObjectName(QStringLiteral("inputGroupBox"));
            auto* out = form.outputGroupBox = new QGroupBox(&testhw);
            out->setObjectName(QStringLiteral("outputGroupBox"));
            auto* automatic = form.automaticTestButton = new QToolButton(&testhw);
            // silentBoardStillWalksThePlan() finds the button by this object name.
            automatic->setObjectName(QStringLiteral("automaticTestButton"));
            layout->addWidget(in);
            layout->addWidget(out);
            layout->addWidget(automatic);
            window.page = &page;
            // qFatal() ends the program. A failed QVERIFY would only return from the constructor,
            // and the test would carry on with a half-built rig.
            if (!sim.start(0))
                qFatal("stove-sim did not start");
            // A short fixed read time-out keeps a silent board's attempts brief.
            shell.t1 = 10, shell.t2 = 0, shell.t3 = 2;
            if (shell.openBoardPort() != 0)
                qFatal("cannot open the simulated board's port");
            // This is global to the process, so the destructor puts it back to 0 for the next rig.
            vestrel::modelType = modelType;
            page.build(modelType);
            page.applyTexts();
        }
        ~Rig()
        {
            // Runs before the members are destroyed, so the port is closed while the simulator
            // still exists.
            shell.closeBoardPort();
            vestrel::modelType = 0;
        }
        // The commands received since the last call.
        QList<QByteArray> fresh()
        {
            // The simulator's list only grows here, so the new part starts at seen: with 3 entries
            // seen and 5 in the list, the last 2 are returned. Calling this and ignoring the
            // result discards everything sent so far.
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
        // The call returns after the whole plan has run, so the list is complete here. The fan's
        // 100 again becomes VENT1ON, and its 0 becomes VVENT00.
        QCOMPARE(rig.fresh(), bytes({"RESISTENCEON\r", "RESISTENCEON\r", "RESISTENCEOFF\r", "RESISTENCEOFF\r",
                                  "EFUMI100\r", "EFUMI200\r", "EFUMI300\r", "EFUMI000\r", "COCLEAON\r",
                                  "COCLEAON\r", "COCLEAOFF\r", "COCLEAOFF\r", "VVENT20\r", "VVENT50\r",
                                  "VENT1ON\r", "VVENT00\r", "LEDG\r", "LEDR\r", "LEDGR\r", "LEDOFF\r"}));
        for (int i = 0; i < 3; ++i)
            QVERIFY(!rig.page.ledButton(i)->isChecked());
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
