// Entering a board page against the simulated board: identification of each model, the
// labels on both pages, the messages of a silent board and of a missing port, the port
// list.
#include "board/preflight.h"
#include "board/serialthread.h"
#include "common/testsupport/simboard.h"
#include "connectedshell.h"
#include "base/programstate.h"
#include "base/settingskeys.h"
#include "base/texts.h"

#include <QComboBox>
#include <QFile>
#include <QScreen>
#include <QtTest>

#include <unistd.h>

using vestrel::testing::SimBoard;
using vestrel::testing::TempHome;

namespace {
// Written as "title|text", the form in which shown() lists a message, so the tests compare the
// title and the whole text, line breaks included.
const QString communicationError = QStringLiteral(
    "Vestrel|Communication error with the board.\nMake sure:\n - the card is powered;\n"
    " - the board is connected;\n - to disable the technical parameter \"enable sms modem\".");

// Counts only whole commands equal to "MODELLO\r". Each identification attempt sends one, so the
// count is the number of attempts the simulator has seen.
int modelCommands(const SimBoard& sim) { return int(sim.commands().count(QByteArray("MODELLO\r"))); }
} // namespace

// A test sets up its home, the simulator and the shell in that order. Locals are destroyed in
// reverse, so the shell stops its polling thread while the simulated board is still there.
// Entering a page is judged from four sides: the page number handed back, the messages shown, the
// calls made on the window and the commands the board received.
class ConnectionE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { vestrel::settings::setApplicationIdentity(); }
    // QtTest runs this before each test and each data row. modelType is global and outlives the
    // shell, so without the reset the type found by one row would still stand in the next, and the
    // checks for 0 after a failed identification would mean nothing.
    void init() { vestrel::modelType.store(0); }

    void identifiesEachModelOnBothPages_data()
    {
        // The test passes args[1] as the model and what follows as simulator options; args[0] is
        // there only to make the row readable.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("revision");
        QTest::addColumn<QStringList>("calls");
        // Page 2 asks for the test page, so "test" follows "build". With no version or revision
        // option the simulator's own values are expected.
        QTest::newRow("SOLIS, test page") << QStringList{"--model", "SOLIS"} << 2 << 1 << "SOLIS"
                                          << " 1.23"
                                          << "12/03/13" << QStringList{"build", "test"};
        // The leading zero of the version becomes a blank, "02.05" to " 2.05", and the six
        // revision digits are grouped by slashes, "991231" to "99/12/31".
        QTest::newRow("UNDA, status page")
            << QStringList{"--model", "UNDA", "--fw-version", "02.05", "--revision", "991231"} << 4 << 2
            << "UNDA"
            << " 2.05"
            << "99/12/31" << QStringList{"build", "status"};
        // Page 3 has no prepare call of its own, so only "build" is recorded. The label breaks the
        // name over two lines, and "11.00" has no leading zero to blank out.
        QTest::newRow("VENTO-DUCT, parameters page")
            << QStringList{"--model", "VENTO-DUCT", "--fw-version", "11.00"} << 3 << 3 << "VENTO -\nDUCT."
            << "11.00"
            << "12/03/13" << QStringList{"build"};
        // The case of the name does not matter: "solis" still gives type 1 and the label in
        // capitals.
        QTest::newRow("lower-case name")
            << QStringList{"--model", "SOLIS", "--name", "solis"} << 2 << 1 << "SOLIS"
            << " 1.23"
            << "12/03/13" << QStringList{"build", "test"};
        // An unknown name is not a failed identification: the page is kept, no message appears,
        // and version and revision are shown. Only the type stays 0 and the model pages are not
        // built.
        QTest::newRow("unknown name builds nothing")
            << QStringList{"--model", "SOLIS", "--name", "STUFA"} << 2 << 0 << "UNKNOWN"
            << " 1.23"
            << "12/03/13" << QStringList{"test"};
    }
    void identifiesEachModelOnBothPages()
    {
        QFETCH(QStringList, args);
        QFETCH(int, page);
        QFETCH(int, type);
        QFETCH(QString, model);
        QFETCH(QString, version);
        QFETCH(QString, revision);
        QFETCH(QStringList, calls);
        TempHome home;
        SimBoard sim(args[1], args.mid(2));
        QVERIFY(sim.start(0));
        ConnectedShell shell;
        // enterBoardPage takes the page by reference and sets it to 0 when the page cannot be
        // entered, so a copy goes in and is compared with the request afterwards.
        int asked = page;
        shell.connection.enterBoardPage(asked);
        QCOMPARE(shell.prompts.shown(), QStringList());
        QCOMPARE(asked, page);
        QCOMPARE(vestrel::modelType.load(), type);
        QVERIFY(shell.connection.connected());
        // The test page's labels have the bare names, the status page's the same names ending in
        // "Debug"; one identification must fill both sets.
        for (const char* suffix : {"", "Debug"}) {
            QCOMPARE(shell.label(QByteArray("modelValue").append(suffix)), model);
            QCOMPARE(shell.label(QByteArray("versionValue").append(suffix)), version);
            QCOMPARE(shell.label(QByteArray("revisionValue").append(suffix)), revision);
        }
        QCOMPARE(shell.calls, calls);
        // One command means that the first reply was accepted, without a retry.
        QCOMPARE(modelCommands(sim), 1);
    }

    void laterVisitsNeitherIdentifyNorBuildAgain()
    {
        TempHome home;
        SimBoard sim("UNDA");
        QVERIFY(sim.start(0));
        ConnectedShell shell;
        int page = 4;
        shell.connection.enterBoardPage(page);
        QCOMPARE(page, 4);
        shell.connection.closeBoardPort(); // as the setup page does
        page = 2;
        shell.connection.enterBoardPage(page);
        QCOMPARE(page, 2);
        QVERIFY(shell.connection.connected()); // opened again
        // The list covers both visits: the first builds and prepares the status page, the second
        // only prepares the test page.
        QCOMPARE(shell.calls, QStringList({"build", "status", "test"}));
        QCOMPARE(modelCommands(sim), 1);
        // The offscreen screen is narrower than 1173 pixels: the pages got the small font
        // when they were built.
        QVERIFY(QGuiApplication::primaryScreen()->geometry().width() < 1173);
        for (const char* box : {"inputGroupBox", "outputGroupBox", "debugGB"})
            QCOMPARE(shell.window.findChild<QWidget*>(box)->styleSheet(), QStringLiteral("font: 8pt Arial;"));
        QCOMPARE(shell.prompts.shown(), QStringList());
    }

    void silentBoardGivesTheMessageAfterFourAttempts()
    {
        TempHome home;
        SimBoard sim("SOLIS", {"--silent"});
        QVERIFY(sim.start(0));
        ConnectedShell shell;
        int page = 2;
        shell.connection.enterBoardPage(page);
        QCOMPARE(page, 0);
        QCOMPARE(shell.prompts.shown(), QStringList{communicationError});
        // Waits up to two seconds for the simulator to have recorded the fourth command, so that
        // the exact counts below are not taken too early.
        QVERIFY(sim.waitForCommands(4, 2000));
        QCOMPARE(modelCommands(sim), 4);
        // The total equals the number of MODELLO commands, so nothing else was sent to the silent
        // board.
        QCOMPARE(sim.commands().size(), 4);
        QVERIFY(shell.connection.connected()); // the port stays open
        QVERIFY(shell.calls.isEmpty());
        QCOMPARE(vestrel::modelType.load(), 0);

        // The board wakes up: a new visit closes and reopens the port and asks again.
        sim.setSilent(false);
        // The failed visit left 0 in this variable, so the page has to be asked for again.
        page = 2;
        shell.connection.enterBoardPage(page);
        QCOMPARE(page, 2);
        QCOMPARE(vestrel::modelType.load(), 1);
    }

    void damagedIdentificationFails_data()
    {
        // Both faults spoil each reply, so retrying cannot help and the four attempts are used up
        // as with a silent board.
        QTest::addColumn<QStringList>("fault");
        QTest::newRow("half replies") << QStringList{"--partial"};
        QTest::newRow("stray bytes before every reply") << QStringList{"--stray"};
    }
    void damagedIdentificationFails()
    {
        QFETCH(QStringList, fault);
        TempHome home;
        SimBoard sim("UNDA", fault);
        QVERIFY(sim.start(0));
        ConnectedShell shell;
        int page = 4;
        shell.connection.enterBoardPage(page);
        QCOMPARE(page, 0);
        QCOMPARE(shell.prompts.shown(), QStringList{communicationError});
        QCOMPARE(modelCommands(sim), 4);
        QCOMPARE(vestrel::modelType.load(), 0);
        // Nothing taken from a damaged reply may reach the labels; one label of each page is
        // looked at.
        QCOMPARE(shell.label("modelValue"), QString());
        QCOMPARE(shell.label("versionValueDebug"), QString());
    }

    void missingPortGivesTheOpeningError()
    {
        TempHome home;
        // The stored port number counts from 0, so 4 is COM5, the port whose device path the
        // variable below replaces.
        vestrel::settings::write(vestrel::settings::com, 4);
        qputenv("FXCOMM_COM5", "/nonexistent/vestrel-no-such-port");
        ConnectedShell shell;
        int page = 3;
        shell.connection.enterBoardPage(page);
        // Cleared before the checks, because a failing QCOMPARE returns from the test at once and
        // would leave the variable set for the tests after it.
        qunsetenv("FXCOMM_COM5");
        QCOMPARE(page, 0);
        // Identification's open fails, then the page's own second attempt fails again.
        QCOMPARE(shell.prompts.shown(), QStringList(2, QStringLiteral("Vestrel|Error opening serial COM5")));
        // Unlike with a silent board, there is no open port left behind.
        QVERIFY(!shell.connection.connected());
        QVERIFY(shell.calls.isEmpty());
    }

    void portListShowsPresentPortsWithTheirDevices()
    {
        TempHome home;
        SimBoard sim("SOLIS");
        QVERIFY(sim.start(1)); // COM2
        vestrel::settings::write(vestrel::settings::com, 4);
        qputenv("FXCOMM_COM5", "/nonexistent/vestrel-no-such-port");
        ConnectedShell shell;
        QWidget page;
        // The combo box belongs to the page, which deletes it at the end of the test.
        auto* combo = new QComboBox(&page);
        shell.thread.setMode(1);
        shell.connection.probePorts(combo);
        qunsetenv("FXCOMM_COM5");
        // Probing leaves the thread's mode at Stopped (4); the input polling set above is not
        // restored.
        QCOMPARE(shell.thread.mode(), 4);
        const int com2 = combo->findText(QStringLiteral("COM2"));
        QVERIFY(com2 >= 0);
        // The tooltip begins with the device path behind the port name, here the simulator's
        // terminal.
        QVERIFY(combo->itemData(com2, Qt::ToolTipRole).toString().startsWith(sim.ptyPath()));
        QCOMPARE(combo->findText(QStringLiteral("COM5")), -1);
        QCOMPARE(combo->currentIndex(), -1); // the stored COM5 is not there
        QVERIFY(shell.prompts.shown().isEmpty());

        // Now the stored number 1 stands for COM2, which is present, so probing again must select
        // it.
        vestrel::settings::write(vestrel::settings::com, 1);
        shell.connection.probePorts(combo);
        QCOMPARE(combo->currentText(), QStringLiteral("COM2"));
    }

    void linkMessagesAreShownOnTheGuiThread()
    {
        // Notes the calling thread, then lets the base class keep the report as usual. It is
        // declared before the shell and so outlives the connection that is given it.
        struct Watched : vestrel::testing::ScriptedPrompts {
            QList<QThread*> shownOn;
            void report(QWidget* parent, Kind kind, const QString& title, const QString& text) override
            {
                shownOn << QThread::currentThread();
                ScriptedPrompts::report(parent, kind, title, text);
            }
        } watched;
        ConnectedShell shell;
        shell.connection.setPrompts(watched);
        BoardConnection::showLinkMessage("FxComm", "from the GUI thread");
        // The GUI thread blocks in wait() below and handles no events meanwhile. If
        // showLinkMessage waited for the box to be shown, the worker could not finish and the wait
        // would time out.
        QThread* worker = QThread::create(
            [] { BoardConnection::showLinkMessage("FxComm", "from the polling thread"); });
        worker->start();
        QVERIFY(worker->wait(5000)); // the caller did not wait for the box
        delete worker;
        // QTRY_COMPARE runs the event loop, which is what lets the worker's message arrive.
        QTRY_COMPARE(watched.reports.size(), 2);
        for (const auto& r : watched.reports)
            QVERIFY(r.parent == nullptr);
        QCOMPARE(watched.shown(),
            QStringList({"FxComm|from the GUI thread", "FxComm|from the polling thread"}));
        // Two entries, both the GUI thread: the worker's message was handed over, not shown where
        // it was raised.
        QCOMPARE(watched.shownOn, QList<QThread*>(2, QThread::currentThread()));
    }

    void portWithoutPermissionIsExplained()
    {
        // Permission bits do not stop the superuser, so the locked file would open and there would
        // be no problem to explain.
        if (::geteuid() == 0)
            QSKIP("the superuser may open any device");
        TempHome home;
        QFile locked(home.path() + QStringLiteral("/locked-port"));
        QVERIFY(locked.open(QIODevice::WriteOnly));
        locked.close();
        // An empty set takes away the owner's rights too. This comes after the file has been
        // created and closed, since creating it needs write access.
        QVERIFY(locked.setPermissions(QFileDevice::Permissions()));
        const QString problem = vestrel::portAccessProblem(locked.fileName());
        // The user owns it: joining a group would not help.
        QCOMPARE(problem, vestrel::text(333).arg(locked.fileName()));
        // A path that does not exist is not a matter of permission, so the explanation is empty.
        QVERIFY(vestrel::portAccessProblem(home.path() + QStringLiteral("/absent")).isEmpty());
    }
};

// The test class is defined in this source file, so its moc output has to be included here, after
// the class.
QTEST_MAIN(ConnectionE2E)
#include "e2e_connection.moc"
