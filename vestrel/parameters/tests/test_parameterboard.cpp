// The parameter pages against the simulated board on a pseudo-terminal: reading every
// value, writing one or all, single bits, Stop, a silent board, parameter files through
// the board, the factory reset and the data banks.
#include "pagesharness.h"

#include "board/commands.h"
#include "fxcomm.h"
#include "board/schedules.h"
#include "common/testsupport/simboard.h"
#include "parameters/pagelayout.h"
#include "parameters/parametertable.h"
#include "base/programstate.h"
#include "base/settingskeys.h"
#include "base/texts.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressDialog>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace vestrel;
using paramtest::boardWrite;
using paramtest::collapse;
using paramtest::modelOf;
using paramtest::Window;
using vestrel::testing::SimBoard;
using vestrel::testing::TempHome;

namespace {

// The simulator's raw value of a row's board value.
int boardRaw(const QMap<QString, QString>& state, const ParameterDefinition& d)
{
    // The simulator's keys are a table letter and the number padded to two digits, such as G01 or
    // T05.
    const QString key = QString("%1%2").arg(d.kind == 0 ? 'G' : 'T').arg(d.commandNumber, 2, 10, QChar('0'));
    // A key the simulator doesn't report becomes -1, which keeps it apart from a stored 0.
    return state.value(key, "-1").toInt();
}

// Callers note commands().size() just before an action and pass it as from, so commands of the
// set-up stay out of the result.
QList<QByteArray> since(const SimBoard& sim, int from) { return sim.commands().mid(from); }

// Keeps the general and technical parameter writes in the order sent and drops reads, bank
// commands and SAVEPAR. Repeated writes stay in; callers that don't want to count retries pass the
// result through collapse.
QList<QByteArray> writesIn(const QList<QByteArray>& commands)
{
    QList<QByteArray> out;
    for (const QByteArray& c : commands)
        if (c.startsWith("WRGENP") || c.startsWith("WRTECP"))
            out << c;
    return out;
}

// Fills every box with a value inside its row's limits, bits set except the cut-off one.
void fillAll(Window& w, int model)
{
    for (int i = 0; i < parameterCount(model); ++i) {
        const ParameterDefinition& d = *parameterAt(model, i);
        const ParameterVariant& v = activeVariant(d);
        // Two thirds of the way up the raw range, for example 66 for limits 0 and 99. Starting
        // from a raw value means the shown value is one the board can hold, so
        // setAllWritesEveryBoardValueOnceAndStores can compare it after the write.
        double shown = toDisplayValue(v.scaleCode, (v.rawMin + 2 * v.rawMax) / 3, d.positive);
        // Rows that are single bits take only 0 or 1, so the scaled value is replaced.
        if (!d.wholeValue)
            shown = d.safeToEnable ? 1 : 0;
        // Changing the value also marks the row, which stopEndsSetAllAndStillStores relies on.
        w.pages.valueBox(i)->setValue(shown);
    }
}

} // namespace

class ParameterBoardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SimBoard> sim;
    std::unique_ptr<Window> w;

    // Starts the simulator, opens the port on it and builds the pages of its model.
    void boardUp(const QString& model, const QStringList& args = {})
    {
        // The order matters: the simulator has to be running before the window opens the port on
        // it. The model name decides both the simulator and modelType, so the pages built last
        // belong to the board that answers.
        sim = std::make_unique<SimBoard>(model, args);
        QVERIFY(sim->start(0));
        modelType = modelOf(model);
        w = std::make_unique<Window>();
        QCOMPARE(w->openBoardPort(), 0);
        w->pages.build(modelType);
    }

private slots:
    // Qt Test runs this once, before the first test of the class.
    void initTestCase() { paramtest::setUpProgram(); }

    // Qt Test runs this after each test and each data row, also after a failed one. The window
    // goes first, so that the user of the port is gone before the simulator at its other end.
    void cleanup()
    {
        w.reset();
        sim.reset();
    }

    void viewAllShowsTheBoardValues_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("faults");
        QTest::newRow("SOLIS") << "SOLIS" << QStringList{};
        QTest::newRow("UNDA") << "UNDA" << QStringList{};
        QTest::newRow("VENTO-DUCT") << "VENTO-DUCT" << QStringList{};
        // Every third reply damaged: the damaged ones are read again.
        QTest::newRow("SOLIS-garbled") << "SOLIS" << QStringList{"--garble", "3"};
    }

    void viewAllShowsTheBoardValues()
    {
        QFETCH(QString, model);
        QFETCH(QStringList, faults);
        boardUp(model, faults);
        const int m = modelType;
        // Marks row 0 through an edit, so that the check after viewAll can tell a replaced value
        // from a removed mark.
        w->pages.valueBox(0)->setValue(w->pages.valueBox(0)->maximum());
        QVERIFY(w->pages.isMarked(0));
        const int before = sim->commands().size();
        w->pages.viewAll();
        QVERIFY(w->prompts.reports.isEmpty());
        const QMap<QString, QString> state = sim->state();
        for (int i = 0; i < parameterCount(m); ++i) {
            const ParameterDefinition& d = *parameterAt(m, i);
            const ParameterVariant& v = activeVariant(d);
            // The expected value comes from the simulator's own raw state through the scaling of
            // the active variant, not from a list of constants, so the test holds for each model.
            const double expected = displayFromBoard(d, v, boardRaw(state, d));
            QDoubleSpinBox* box = w->pages.valueBox(i);
            // Whole values must match exactly and also in the number of decimals shown. A bit row
            // can only show 0 or 1, whatever the weight of its bit.
            if (d.wholeValue) {
                QVERIFY2(box->value() == expected,
                    qPrintable(QString("row %1: %2 != %3").arg(i).arg(box->value()).arg(expected)));
                QCOMPARE(box->text(), QString::number(expected, 'f', v.decimals));
            } else {
                QCOMPARE(box->value(), expected != 0 ? 1.0 : 0.0); // any set bit shows 1
            }
        }
        QList<QByteArray> expectedReads; // one read per row, in row order
        for (int i = 0; i < parameterCount(m); ++i) {
            const ParameterDefinition& d = *parameterAt(m, i);
            expectedReads << (d.kind == 0 ? "READGENP" : "READTECP") + formatDigits(d.commandNumber, 2)
                                 + "\r";
        }
        // Both sides are collapsed, since the expected list has repeats of its own: UNDA rows 70
        // to 76 all read READTECP05. It also evens out the repeated reads of the garbled run. The
        // check on the plain size below then makes sure that shared values were not read just once
        // for all their rows.
        QCOMPARE(collapse(since(*sim, before)), collapse(expectedReads));
        // Rows sharing a board value (single bits) are each read: at least one read
        // per row, retries allowed.
        QVERIFY(since(*sim, before).size() >= parameterCount(m));
        QVERIFY(w->pages.isMarked(0)); // reading leaves marks as they were
        // Pages count from 0, so this is the last page: viewAll leaves the page of the last row on
        // show.
        QCOMPARE(w->pages.currentPage(), modelConstant(m, "PARPAGES") - 1);

        // Show on a row removes its mark and shows the board's value again.
        QDoubleSpinBox* box = w->pages.valueBox(0);
        w->pages.showButton(0)->click();
        QVERIFY(!w->pages.isMarked(0));
        // Row 0 is compared with the raw number directly, so its shown value has no scaling.
        QCOMPARE(box->value(), double(boardRaw(state, *parameterAt(m, 0))));
    }

    void setWritesTheScaledValueAndReadsBack()
    {
        boardUp("SOLIS");
        struct Row {
            int position;
            double typed;
            QByteArray command;
            QString shownAfter;
        };
        // A write is the command name, two digits of number and three of raw value: WRGENP33073
        // sets general value 33 to 73. The typed -17 lies between two steps of 5, is sent as 3 and
        // therefore comes back as -15. In the same way 1234 comes back as 1230, while 4.3 is sent
        // as 43 and loses nothing.
        const Row rows[] = {
            {23, 1234, "WRGENP33073\r", "1230"}, // RPM, truncated
            {31, -17, "WRGENP46003\r", "-15"}, // negated, steps of 5
            {14, 4.3, "WRGENP24043\r", "4.3"}, // tenths
        };
        for (const Row& r : rows) {
            // Reports pile up over the rows, and the size check below expects just the one of this
            // row.
            w->prompts.reports.clear();
            w->pages.valueBox(r.position)->setValue(r.typed);
            QVERIFY(w->pages.isMarked(r.position));
            const int before = sim->commands().size();
            w->pages.setButton(r.position)->click();
            QCOMPARE(collapse(writesIn(since(*sim, before))), QList<QByteArray>{r.command});
            QCOMPARE(w->prompts.reports.size(), 1);
            QCOMPARE(w->prompts.reports[0].text, QString("Parameter properly set"));
            QVERIFY(!w->pages.isMarked(r.position));
            // Show fetches the value from the board again, so the text compared next is what the
            // board holds and not what was typed.
            w->pages.showButton(r.position)->click();
            QCOMPARE(w->pages.valueBox(r.position)->text(), r.shownAfter);
        }
    }

    void singleBitSetReadsTheBoardValueFirst()
    {
        boardUp("UNDA");
        struct Row {
            int position;
            double value;
            QByteArray written;
        };
        // Each row starts from raw 10, bits 1 and 3. Clearing bit 1 leaves 8, setting bit 0 gives
        // 11 and setting bit 7 gives 10 + 128 = 138. Bit 3 survives in all three, which is
        // possible only because the old value is read before the write.
        const Row rows[] = {{71, 0, "WRTECP05008\r"}, {70, 1, "WRTECP05011\r"}, {76, 1, "WRTECP05138\r"}};
        for (const Row& r : rows) {
            // Repeated for each row so that the results don't build on each other, and done before
            // the command count is taken so that this write is not among those compared.
            QVERIFY(boardWrite(1, 5, 10)); // bits 1 and 3
            w->pages.valueBox(r.position)->setValue(r.value);
            const int before = sim->commands().size();
            w->pages.setButton(r.position)->click();
            const QList<QByteArray> sent = collapse(since(*sim, before));
            QCOMPARE(sent, (QList<QByteArray>{"READTECP05\r", r.written}));
        }
    }

    void setAllWritesEveryBoardValueOnceAndStores()
    {
        boardUp("UNDA");
        fillAll(*w, 2);
        const int before = sim->commands().size();
        w->pages.setAll();
        const QList<QByteArray> sent = since(*sim, before);
        const QList<QByteArray> writes = collapse(writesIn(sent));
        // UNDA has 80 rows; the 7 bit rows share one board value, which leaves 73 + 1 = 74 writes.
        QCOMPARE(writes.size(), 74);
        QSet<QByteArray> values; // table and number of each board value written
        // The first 8 characters are the command and the number without the value. 74 different
        // ones among 74 writes mean that no board value is sent twice with different contents.
        for (const QByteArray& c : writes)
            values.insert(c.left(8));
        QCOMPARE(values.size(), 74);
        // 159 = 31 + 128. The full set of rows would give 191; the missing 32 is bit 5, whose row
        // fillAll leaves at 0.
        QVERIFY(writes.contains("WRTECP05159\r")); // bits 0-4 and 7 in one write
        // The store has to come after the last write, or it would save a board that is only partly
        // set.
        QCOMPARE(sent.last(), QByteArray("SAVEPAR\r"));
        QCOMPARE(w->prompts.reports.size(), 2);
        QCOMPARE(w->prompts.reports[0].text, QString("Parameters"));
        QCOMPARE(w->prompts.reports[1].text, QString("Storage successed"));
        const QMap<QString, QString> state = sim->state();
        for (int i = 0; i < parameterCount(2); ++i) {
            QVERIFY(!w->pages.isMarked(i));
            const ParameterDefinition& d = *parameterAt(2, i);
            // Bit rows are left out because their raw value holds the bits of several rows; the
            // T05 write checked above covers them.
            if (d.wholeValue)
                QCOMPARE(boardRaw(state, d),
                    int(toRawValue(activeVariant(d).scaleCode, w->pages.valueBox(i)->value(), d.positive)));
        }
        QCOMPARE(state.value("stored"), QString("1"));
    }

    void stopEndsViewAllAtTheNextRow()
    {
        boardUp("SOLIS");
        const int before = sim->commands().size();
        int atStop = -1;
        QTimer poll;
        // viewAll returns only when it is done, so Stop has to come from a timer that fires while
        // it runs. The progress dialog is looked up each time because it doesn't exist until
        // viewAll has opened it.
        connect(&poll, &QTimer::timeout, [&] {
            // Collapsed, so that a retry doesn't count as a further row. This works as a row count
            // because the first 36 rows of SOLIS share no board value.
            const int reads = collapse(since(*sim, before)).size();
            auto* progress = w->findChild<QProgressDialog*>();
            // The atStop test makes the cancel happen once and keeps the count taken at that
            // moment.
            if (reads >= 3 && progress && atStop < 0) {
                atStop = reads;
                progress->cancel();
            }
        });
        poll.start(10);
        w->pages.viewAll();
        poll.stop();
        const int reads = collapse(since(*sim, before)).size(); // rows read
        QVERIFY(atStop >= 3);
        // One more read is allowed, as the row in progress when Stop arrives may still be
        // completed.
        QVERIFY2(reads <= atStop + 1,
            qPrintable(QString("%1 reads after stop at %2").arg(reads).arg(atStop)));
        // Rows count from 0, so after n reads row n - 1 is the last with a value and row n the
        // first without.
        QVERIFY(w->pages.hasValue(reads - 1));
        QVERIFY(!w->pages.hasValue(reads));
        // Row 37 is the last row of SOLIS; a box that was never read shows no text, not a 0.
        QVERIFY(w->pages.valueBox(37)->text().isEmpty());
    }

    // Stop in Set all ends the writing; the board is told it is not all written, and the
    // store still follows.
    void stopEndsSetAllAndStillStores()
    {
        boardUp("SOLIS");
        // Marks the rows by giving them values, so a mark found at the end means that the row was
        // not written.
        fillAll(*w, 1);
        const int before = sim->commands().size();
        bool stopped = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            auto* progress = w->findChild<QProgressDialog*>();
            // Waits for three writes so that the stop falls inside the writing and not before it.
            if (!stopped && progress && writesIn(since(*sim, before)).size() >= 3) {
                stopped = true;
                progress->cancel();
            }
        });
        poll.start(10);
        w->pages.setAll();
        poll.stop();
        QVERIFY(stopped);
        const QList<QByteArray> sent = since(*sim, before);
        // A full run on SOLIS takes 37 writes (33 general and 4 technical), so fewer than 10 shows
        // that it broke off early.
        QVERIFY(collapse(writesIn(sent)).size() < 10);
        QCOMPARE(sent.last(), QByteArray("SAVEPAR\r"));
        QCOMPARE(w->prompts.reports.size(), 2);
        QCOMPARE(w->prompts.reports[0].kind, Prompts::Warning);
        QCOMPARE(w->prompts.reports[0].text, QString("One or more parameters are not correctly set"));
        QCOMPARE(w->prompts.reports[1].text, QString("Storage successed"));
        QVERIFY(w->pages.isMarked(36)); // rows not written keep their marks
    }

    // The three ways an edit can stand when Set is clicked: confirmed with Enter, ended by moving
    // the focus, or not ended at all.
    void typingTheMinimumAfterAFailedRead_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("Enter") << "enter";
        QTest::newRow("focus moved on") << "focus";
        QTest::newRow("still typing") << "none";
    }

    // A failed read leaves "ERR" on a 0/1 row, at its minimum 0. Typing 0 is a value like
    // any other: the box shows it, the row is marked and Set writes it.
    void typingTheMinimumAfterAFailedRead()
    {
        QFETCH(QString, ending);
        boardUp("SOLIS", {"--silent"});
        w->show();
        // Key clicks and focus changes need an active window, so the test waits for it.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        const int row = 36; // "Enable fuel correction", bit 1 of technical value 4
        const ParameterDefinition& d = *parameterAt(1, row);
        // These three checks make sure that the row still suits the test: a bit row whose minimum
        // is the 0 typed below.
        QCOMPARE(d.wholeValue, 0);
        QDoubleSpinBox* box = w->pages.valueBox(row);
        QCOMPARE(box->minimum(), 0.0);
        QCOMPARE(box->maximum(), 1.0);
        w->pages.showButton(row)->click();
        QCOMPARE(box->text(), QString("ERR"));
        QVERIFY(!w->pages.hasValue(row));
        QVERIFY(!w->pages.isMarked(row));

        // From here on the board answers, so that the later Set can succeed; the failed read is
        // already on screen.
        sim->setSilent(false);
        box->setFocus();
        // Selects the "ERR" text so that the typed character replaces it.
        box->selectAll();
        // The box already holds the number 0, so typing 0 changes no value and QDoubleSpinBox
        // sends no valueChanged. The row must count as edited all the same.
        QTest::keyClicks(box, "0");
        if (ending == "enter")
            QTest::keyClick(box, Qt::Key_Return);
        else if (ending == "focus")
            w->pages.valueBox(row - 1)->setFocus();
        QCOMPARE(box->text(), QString("0"));
        QVERIFY(w->pages.hasValue(row));
        QVERIFY(w->pages.isMarked(row));

        const int before = sim->commands().size();
        w->pages.setButton(row)->click();
        QCOMPARE(w->prompts.reports.size(), 1);
        QCOMPARE(w->prompts.reports[0].text, text(78));
        QVERIFY(!writesIn(since(*sim, before)).isEmpty());
        // Only this row's bit is looked at, since row 37 keeps its own bit in the same board
        // value.
        QCOMPARE(boardRaw(sim->state(), d) & (1 << d.bitNumber), 0);
        QCOMPARE(box->text(), QString("0"));
        QVERIFY(!w->pages.isMarked(row));
    }

    void silentBoardGivesErrAndFailureBoxes()
    {
        boardUp("SOLIS", {"--silent"});
        QDoubleSpinBox* box = w->pages.valueBox(1);
        // Gives the row a value first, so that the check on hasValue shows the failed read taking
        // it away.
        box->setValue(30);
        int before = sim->commands().size();
        w->pages.showButton(1)->click();
        QCOMPARE(box->text(), QString("ERR"));
        QVERIFY(!w->pages.hasValue(1));
        // A failed Show is told by the text in the box alone, while a failed Set below also raises
        // a report.
        QVERIFY(w->prompts.reports.isEmpty());
        // Counted without collapse, because the number of attempts is the point here: seven
        // commands go out before Show gives up.
        QCOMPARE(since(*sim, before).size(), 7);

        // Set with a value the board never confirms: error box, the box is emptied.
        box->setValue(31);
        before = sim->commands().size();
        w->pages.setButton(1)->click();
        // writesIn leaves out whatever else Set sends, so this is the number of write attempts
        // alone.
        QCOMPARE(writesIn(since(*sim, before)).size(), 5);
        QCOMPARE(w->prompts.reports.size(), 1);
        QCOMPARE(w->prompts.reports[0].kind, Prompts::Critical);
        QCOMPARE(w->prompts.reports[0].text, QString(text(79)));
        QVERIFY(box->text().isEmpty());

        w->prompts.reports.clear();
        // Storing on its own gives only a warning when no answer comes, where a failed Set is
        // critical.
        w->pages.memo();
        QCOMPARE(w->prompts.reports.size(), 1);
        QCOMPARE(w->prompts.reports[0].kind, Prompts::Warning);
        QCOMPARE(w->prompts.reports[0].text, QString("Non-response error"));
    }

    void fileBringsTheBoardBack()
    {
        TempHome home;
        boardUp("SOLIS");
        // The file is written from the boxes, so they have to be filled from the board first.
        w->pages.viewAll();
        const QMap<QString, QString> original = sim->state();
        w->prompts.saveName = home.path() + "/stove.prm";
        w->pages.saveToFile();
        QCOMPARE(w->prompts.reports.size(), 1);
        QCOMPARE(w->prompts.reports[0].kind, Prompts::Information);

        // Changes one general and one technical value, so that the comparison at the end would
        // fail if the file brought nothing back.
        QVERIFY(boardWrite(0, 1, 50));
        QVERIFY(boardWrite(1, 4, 0));
        QCOMPARE(sim->state().value("G01"), QString("50"));
        w->prompts.reports.clear();
        w->prompts.openName = w->prompts.saveName;
        w->pages.loadFromFile();
        QVERIFY(w->prompts.reports.isEmpty());
        // Loading fills the boxes without marking them. setAll then writes them anyway, as it goes
        // by the values and not by the marks.
        QVERIFY(!w->pages.isMarked(0));
        w->pages.setAll();
        QCOMPARE(w->prompts.reports.value(0).text, QString("Parameters"));
        const QMap<QString, QString> after = sim->state();
        // Only board values are compared; other entries of the state, such as stored, may differ
        // after the store.
        for (const QString& key : original.keys())
            if (key.startsWith('G') || key.startsWith('T'))
                QCOMPARE(after.value(key), original.value(key));
    }

    void resetReloadsFactoryValuesAndLeavesThePortClosed()
    {
        boardUp("SOLIS");
        // Read before the value is changed, to have something to compare the reset with.
        const QString factory = sim->state().value("G01");
        QVERIFY(boardWrite(0, 1, 77));
        QCOMPARE(sim->state().value("G01"), QString("77"));
        const int before = sim->commands().size();
        // The polling thread idles for the reset and gets its mode back afterwards.
        w->pollingThread().setMode(SerialThread::KeepClear);
        int modeDuringReset = -1;
        // The report comes while parDef is still running, which makes it the moment to look at the
        // thread's mode during the reset.
        w->prompts.onReport = [&] { modeDuringReset = w->pollingThread().mode(); };
        w->pages.parDef(w->parDefResult, w->imageFile);
        QCOMPARE(modeDuringReset, int(SerialThread::Idle));
        QCOMPARE(w->pollingThread().mode(), int(SerialThread::KeepClear));
        w->pollingThread().setMode(SerialThread::Idle);
        // The reset is an ordinary technical write, value 9 set to 255, followed by the store.
        QCOMPARE(collapse(since(*sim, before)), (QList<QByteArray>{"WRTECP09255\r", "SAVEPAR\r"}));
        QCOMPARE(sim->state().value("G01"), factory);
        QCOMPARE(w->prompts.reports.size(), 1);
        QCOMPARE(w->prompts.reports[0].title, QString("Caution!"));
        QCOMPARE(w->prompts.reports[0].text, QString(text(103)));
        // A successful reset leads to the home page; the failed one in the next test stays on the
        // parameter page. Both end disconnected.
        QCOMPARE(w->shownPage, Shell::Home);
        QVERIFY(!w->isConnected());
        QVERIFY(w->imageFile->text().isEmpty());
        QVERIFY(!w->parDefResult->pixmap().isNull());
        QCOMPARE(ClearComm(), 0); // the port is closed
    }

    void resetOnASilentBoardFailsAndClosesThePort()
    {
        boardUp("SOLIS", {"--silent"});
        const int before = sim->commands().size();
        w->pages.parDef(w->parDefResult, w->imageFile);
        const QList<QByteArray> sent = since(*sim, before);
        // Both commands are tried six times: the store is still sent when the reset write got no
        // answer.
        QCOMPARE(sent.count("WRTECP09255\r"), 6);
        QCOMPARE(sent.count("SAVEPAR\r"), 6);
        QCOMPARE(w->prompts.reports.size(), 1);
        QCOMPARE(w->prompts.reports[0].kind, Prompts::Critical);
        QCOMPARE(w->prompts.reports[0].text, QString(text(32)));
        QCOMPARE(w->shownPage, Shell::Parameters);
        QVERIFY(!w->isConnected());
    }

    void bankSelectsAndStores_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("answering") << false;
        QTest::newRow("silent") << true;
    }

    void bankSelectsAndStores()
    {
        QFETCH(bool, silent);
        boardUp("UNDA", silent ? QStringList{"--silent"} : QStringList{});
        const int before = sim->commands().size();
        // Buttons count from 0 and banks from 1, so index 2 selects bank 3.
        w->pages.bankButtons().at(2)->click();
        const QList<QByteArray> sent = since(*sim, before);
        QCOMPARE(w->prompts.reports.size(), 1);
        if (silent) {
            QCOMPARE(sent.count("WRBANP03333\r"), 6);
            QCOMPARE(sent.count("SAVEPAR\r"), 6); // stored although the bank got no answer
            QCOMPARE(w->prompts.reports[0].kind, Prompts::Warning);
            QCOMPARE(w->prompts.reports[0].text, QString(text(32)));
        } else {
            // Collapsed here because only the order matters; the silent case counts the plain list
            // to see the attempts.
            QCOMPARE(collapse(sent), (QList<QByteArray>{"WRBANP03333\r", "SAVEPAR\r"}));
            QCOMPARE(sim->state().value("bank"), QString("3"));
            QCOMPARE(w->prompts.reports[0].text, QString("Storage successed"));
        }
        // Holds in both cases: the button stays selected even when the board didn't answer.
        QVERIFY(w->pages.bankButtons().at(2)->isChecked());
    }
};

QTEST_MAIN(ParameterBoardTest)
#include "test_parameterboard.moc"
