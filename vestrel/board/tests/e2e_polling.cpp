// The polling thread with the real command channel and link against the simulated board:
// the inputs and status groups of each model in order, with the values the board sent,
// damaged replies never shown, and a prompt stop in the middle of a pass.
#include "board/serialthread.h"
#include "common/testsupport/simboard.h"
#include "connectedshell.h"
#include "base/programstate.h"
#include "base/settingskeys.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

using vestrel::testing::SimBoard;
using vestrel::testing::TempHome;
using vestrel::testing::unescapeLogBytes;

namespace {

// The simulator's log as (received command, reply sent) pairs, in order.
QList<QPair<QByteArray, QByteArray>> exchanges(const SimBoard& sim)
{
    QList<QPair<QByteArray, QByteArray>> out;
    QFile log(sim.logPath());
    if (!log.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const qsizetype rx = line.indexOf(" RX "), tx = line.indexOf(" TX ");
        if (rx >= 0)
            out.append({unescapeLogBytes(line.mid(rx + 4)), QByteArray()});
        else if (tx >= 0 && !out.isEmpty() && out.last().second.isEmpty())
            out.last().second = unescapeLogBytes(line.mid(tx + 4));
    }
    return out;
}

// Reply to command `c` as the technician should see it: the digits after '=' (inputs)
// or the three fields (status), for a reply of the documented shape only.
QList<short> replyValues(const QByteArray& c, const QByteArray& r)
{
    if (c.startsWith("DEBUG")) {
        if (r.size() != 12 || r.left(2) != c.mid(5, 2) || !r.endsWith('\r'))
            return {};
        return {short(r.mid(2, 3).trimmed().toInt()), short(r.mid(5, 3).trimmed().toInt()),
            short(r.mid(8, 3).trimmed().toInt())};
    }
    const qsizetype eq = r.indexOf('=');
    if (r.size() != 7 || eq < 2 || !r.endsWith('\r'))
        return {};
    return {short(r.mid(eq + 1, 6 - eq - 1).trimmed().toInt())};
}

const char* inputCommand(short i)
{
    static const char* const c[] = {"", "READT1\r", "READT2\r", "READT3\r", "READPOT\r", "READPR\r",
        "READEN\r", "READIN\r", "READPR\r", "READPCC\r"};
    return c[i];
}

// Collects the thread's signals on the GUI thread, as the window does (queued).
// A faster line than the default, so that each drain of the line is short.
void fastLine()
{
    vestrel::settings::write(vestrel::settings::baudRate, 115200);
    vestrel::settings::write(vestrel::settings::delay, 10);
}

struct Receiver : QObject {
    QList<QList<short>> inputs, groups;
    explicit Receiver(SerialThread& t)
    {
        connect(
            &t, &SerialThread::testhwinputRead, this,
            [this](short i, short v) {
            inputs << QList<short>{i, v};
            },
            Qt::QueuedConnection);
        connect(
            &t, &SerialThread::debugRead, this,
            [this](short g, short a, short b, short c) {
            groups << QList<short>{g, a, b, c};
            },
            Qt::QueuedConnection);
    }
};

} // namespace

class PollingE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { vestrel::settings::setApplicationIdentity(); }

    void inputsAndGroupsOfEachModelInOrder_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QList<short>>("inputs");
        QTest::addColumn<int>("groups");
        QTest::newRow("SOLIS") << "SOLIS" << QList<short>{1, 2, 4, 6, 8, 9} << 6;
        QTest::newRow("UNDA") << "UNDA" << QList<short>{1, 2, 3, 5, 6, 7} << 5;
        QTest::newRow("VENTO-DUCT") << "VENTO-DUCT" << QList<short>{1, 2, 3, 6, 8, 7} << 5;
    }
    void inputsAndGroupsOfEachModelInOrder()
    {
        QFETCH(QString, model);
        QFETCH(QList<short>, inputs);
        QFETCH(int, groups);
        TempHome home;
        fastLine();
        SimBoard sim(model);
        QVERIFY(sim.start(0));
        ConnectedShell shell;
        Receiver got(shell.thread);
        int page = 2;
        shell.connection.enterBoardPage(page); // identifies and starts the thread (idle)
        QCOMPARE(page, 2);

        shell.thread.setMode(1);
        // Status polling from the end of this first input pass on.
        QVERIFY(sim.waitForCommands(1 + int(inputs.size()), 20000));
        shell.thread.setMode(2);
        QTRY_VERIFY_WITH_TIMEOUT(got.inputs.size() >= inputs.size(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(got.groups.size() >= groups, 20000);
        shell.thread.stopAndWait();
        QTest::qWait(50); // the last queued signals

        // Every exchange after the identification, paired with the board's reply.
        auto log = exchanges(sim);
        QCOMPARE(log.first().first, QByteArray("MODELLO\r"));
        log.removeFirst();
        for (int n = 0; n < inputs.size(); ++n) {
            const short i = inputs[n];
            QCOMPARE(got.inputs[n][0], i);
            QCOMPARE(log[n].first, QByteArray(inputCommand(i)));
            QCOMPARE(QList<short>{got.inputs[n][1]}, replyValues(log[n].first, log[n].second));
        }
        // The status groups follow right after the input pass.
        const qsizetype first = inputs.size();
        for (int g = 1; g <= groups; ++g) {
            const auto& e = log[first + g - 1];
            QCOMPARE(e.first, QStringLiteral("DEBUG%1\r").arg(g, 2, 10, QLatin1Char('0')).toLatin1());
            QCOMPARE(got.groups[g - 1][0], short(g));
            QCOMPARE(got.groups[g - 1].mid(1), replyValues(e.first, e.second));
        }
        QCOMPARE(shell.prompts.shown(), QStringList()); // no message
    }

    void damagedRepliesAreRetriedAndNeverShown_data()
    {
        QTest::addColumn<QStringList>("fault");
        QTest::newRow("every other reply damaged") << QStringList{"--garble", "2"};
        QTest::newRow("every third reply damaged") << QStringList{"--garble", "3"};
    }
    void damagedRepliesAreRetriedAndNeverShown()
    {
        QFETCH(QStringList, fault);
        TempHome home;
        fastLine();
        SimBoard sim("UNDA", fault);
        QVERIFY(sim.start(0));
        ConnectedShell shell;
        Receiver got(shell.thread);
        vestrel::modelType.store(2);
        QCOMPARE(shell.connection.openBoardPort(), 0);
        shell.thread.setMode(2);
        shell.thread.start();
        QTRY_VERIFY_WITH_TIMEOUT(got.groups.size() >= 5, 30000);
        shell.thread.stopAndWait();
        QTest::qWait(50);

        // Each value shown is the one an undamaged reply carried for that group.
        const auto log = exchanges(sim);
        for (const QList<short>& g : got.groups) {
            const QByteArray command =
                QStringLiteral("DEBUG%1\r").arg(g[0], 2, 10, QLatin1Char('0')).toLatin1();
            bool found = false;
            for (const auto& e : log)
                found = found || (e.first == command && replyValues(e.first, e.second) == g.mid(1));
            QVERIFY2(found, qPrintable(command));
        }
        QCOMPARE(got.groups.first()[0], short(1));
        QCOMPARE(shell.prompts.shown(), QStringList()); // no message
    }

    void closingMidPassEndsPromptly()
    {
        TempHome home;
        SimBoard sim("SOLIS");
        QVERIFY(sim.start(0));
        ConnectedShell shell;
        vestrel::modelType.store(1);
        QCOMPARE(shell.connection.openBoardPort(), 0);
        sim.setSilent(true); // a pass now takes 6 inputs x 7 attempts
        shell.thread.setMode(1);
        shell.thread.start();
        QVERIFY(sim.waitForCommands(3, 10000));
        QElapsedTimer clock;
        clock.start();
        shell.thread.stopAndWait();
        const qint64 ms = clock.elapsed();
        qInfo("stopped %lld ms after the request", ms);
        QVERIFY(shell.thread.isFinished());
        // At most the one drain in progress (about half a second at 9600 bit/s) is
        // waited out; a pass would take over ten seconds (six inputs, seven attempts
        // each). The bound lies between the two, seconds from either, so that a loaded
        // machine's scheduling does not decide it.
        QVERIFY2(ms < 5000, qPrintable(QString::number(ms)));
        QVERIFY(vestrel::portMutex().tryLock());
        vestrel::portMutex().unlock();
        shell.connection.closeBoardPort();
        QCOMPARE(shell.prompts.shown(), QStringList()); // no message
    }
};

QTEST_MAIN(PollingE2E)
#include "e2e_polling.moc"
