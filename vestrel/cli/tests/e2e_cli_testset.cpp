// vestrel-cli test set against a simulated board: outputs switched on by hand are
// switched off at their limits in test mode (the test page's limits, from the same
// settings), each with its own off command and the reason printed; the rest when the
// run ends; outputs the board lacks and values out of range refused before anything
// is sent.
#include "base/settingskeys.h"
#include "common/testsupport/simboard.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QTime>

using vestrel::testing::SimBoard;
using vestrel::testing::TempHome;

namespace {

struct Run {
    int status = -1;
    QByteArray out, err;
};

Run cli(const QStringList& args)
{
    QProcess p;
    p.start(vestrel::testing::binDir() + QStringLiteral("/vestrel-cli"),
        QStringList{QStringLiteral("--speed"), QStringLiteral("19200"), QStringLiteral("--delay"),
            QStringLiteral("10"), QStringLiteral("--port"), QStringLiteral("COM1")}
            + args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
        p.readAllStandardError()};
}

// When the simulator received `command` (its log's time of day), in ms of the day; -1
// when it did not.
int receivedAt(const SimBoard& sim, const QByteArray& command)
{
    QFile f(sim.logPath());
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const qsizetype at = line.indexOf(" RX ");
        if (at > 0 && vestrel::testing::unescapeLogBytes(line.mid(at + 4)) == command)
            return QTime::fromString(QString::fromLatin1(line.left(at)), QStringLiteral("hh:mm:ss.zzz"))
                .msecsSinceStartOfDay();
    }
    return -1;
}

} // namespace

class CliTestSet : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(vestrel::settings::organizationName);
        QCoreApplication::setApplicationName(vestrel::settings::applicationName);
    }

    void outputsGoOffAtTheirLimits()
    {
        TempHome home;
        // The auger's limit stored as 0 (pulled up to 1 s), the resistance's as 2 s; the
        // fan keeps its 300 s and goes off when the run ends.
        {
            QSettings s;
            s.setValue(QStringLiteral("%1/UNDA/cochlea").arg(QLatin1String(vestrel::settings::testLimits)),
                "0");
            s.setValue(QStringLiteral("%1/UNDA/resistance").arg(QLatin1String(vestrel::settings::testLimits)),
                "2");
        }
        SimBoard sim(QStringLiteral("UNDA"));
        QVERIFY(sim.start(0));
        const Run r = cli({"test", "set", "cochlea", "resistance=1", "fan=50", "--duration", "4"});
        QVERIFY2(r.status == 0, r.err.constData());
        QCOMPARE(sim.commands(),
            QList<QByteArray>({"MODELLO\r", "TESTON\r", "OUT10000\r", "OUT01001\r", "OUT00001\r",
                "OUT06050\r", "OUT01000\r", "OUT00000\r", "OUT10000\r", "TESTOFF\r"}));
        QVERIFY2(r.out.contains("Cochlea motor switched off: it reached its limit of 1 s in test mode\n"),
            r.out.constData());
        QVERIFY2(r.out.contains(" switched off: it reached its limit of 2 s in test mode\n"),
            r.out.constData());
        QVERIFY(r.out.contains("fan 50 ok (limit 300 s)\n"));
        // Off at the limit: not before, and within a second after.
        for (const auto& [on, off, limitMs] :
            {std::tuple{"OUT01001\r", "OUT01000\r", 1000}, std::tuple{"OUT00001\r", "OUT00000\r", 2000}}) {
            const int lasted = receivedAt(sim, off) - receivedAt(sim, on);
            QVERIFY2(lasted >= limitMs - 50 && lasted < limitMs + 1000, qPrintable(QString::number(lasted)));
        }

        // Refused before anything goes to the board (an UNDA board has no LED group).
        const struct {
            QStringList args;
            int status;
            const char* says;
        } refused[] = {
            {{"test", "set"}, 2, "OUTPUT"},
            {{"test", "set", "auger"}, 2, "names no output"},
            {{"test", "set", "fan"}, 2, "fan takes a whole number from 0 to 100"},
            {{"test", "set", "extractor=301"}, 2, "0 to 300"},
            {{"test", "set", "cochlea=2"}, 2, "0 to 1"},
            {{"test", "set", "led"}, 2, "has no output led"},
        };
        const qsizetype sent = sim.commands().size();
        for (const auto& c : refused) {
            const Run bad = cli(c.args);
            QCOMPARE(bad.status, c.status);
            QVERIFY2(bad.err.contains(c.says), bad.err.constData());
        }
        QCOMPARE(sim.commands().mid(sent), QList<QByteArray>({"MODELLO\r"})); // only the one asked who it is
    }
};

QTEST_GUILESS_MAIN(CliTestSet)
#include "e2e_cli_testset.moc"
