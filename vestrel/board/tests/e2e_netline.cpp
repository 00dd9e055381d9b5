// Whole jobs through a network serial server: ser2net serves the simulated board's
// terminal as an RFC 2217 line on loopback. View all of an UNDA board reads the values
// the board holds; a firmware update into its bootloader, run once through ser2net and
// once on the terminal itself, saves the same backup of the program it replaces (the
// board's own flash) and leaves the same flash, byte for byte; a status recording by
// vestrel-cli through ser2net holds the readings the board sent.
#include "board/boardlink.h"
#include "common/testsupport/ser2net.h"
#include "common/testsupport/simboard.h"
#include "firmware/backup.h"
#include "firmware/flasher.h"
#include "firmware/update.h"
#include "monitor/recordformat.h"
#include "monitor/statusdecoder.h"
#include "parameters/boardparameters.h"
#include "parameters/boardvalues.h"
#include "parameters/parametertable.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using vestrel::testing::Ser2netLine;
using vestrel::testing::SimBoard;
using vestrel::testing::TempHome;
namespace fw = vestrel::firmware;

namespace {

// The update with nobody to ask: every question answered by its default (the backup
// made), except that an image that writes nothing at the probe address is written.
class Host : public fw::UpdateHost {
public:
    explicit Host(QString device) : device_(std::move(device)) {}
    bool portOpen() const override { return open_; }
    bool openPort() override { return open_ = vestrel::openBoardLink(0, 115200, 20, device_) == 0; }
    void closePort() override
    {
        vestrel::closeBoardLink();
        open_ = false;
    }
    bool ask(Question question, const QString&, bool defaultYes) override
    {
        return question == Question::ProbeNotReached || defaultYes;
    }
    void tell(Message message, Severity, const QString&, const QString& text) override
    {
        told << QStringLiteral("%1: %2").arg(int(message)).arg(text);
    }
    bool retryProbe(const QString&) override { return false; }
    QString chooseImage() override { return QString(); }
    QStringList told;

private:
    QString device_;
    bool open_ = false;
};

// An image file of 32-byte S2 records of random data from `start`.
void writeImage(const QString& path, unsigned int start, int size)
{
    QByteArray text = "S0030000FC\n";
    for (int offset = 0; offset < size; offset += 32) {
        QByteArray record;
        const unsigned int address = start + unsigned(offset);
        record += char(3 + 32 + 1);
        record += char(address >> 16);
        record += char(address >> 8);
        record += char(address);
        for (int i = 0; i < 32; ++i)
            record += char(QRandomGenerator::global()->bounded(256));
        unsigned sum = 0;
        for (char c : record)
            sum += quint8(c);
        record += char(~sum);
        text += "S2" + record.toHex().toUpper() + "\n";
    }
    text += "S804000000FB\n";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
}

// A plain TCP connection to the loopback's `port`; -1 when refused.
int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(quint16(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0)
        return fd;
    ::close(fd);
    return -1;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fragments (decodeStatusGroup) of every status group reply in the simulator's log,
// by group: each reply follows the DEBUGnn request it answers.
QMap<int, QSet<QString>> repliedFragments(const QString& logPath, int modelType)
{
    QMap<int, QSet<QString>> out;
    int asked = 0; // the group of the request before, 0: none
    for (const QByteArray& line : readAll(logPath).split('\n')) {
        const qsizetype rx = line.indexOf(" RX "), tx = line.indexOf(" TX ");
        if (rx >= 0) {
            const QByteArray request = vestrel::testing::unescapeLogBytes(line.mid(rx + 4));
            asked = request.startsWith("DEBUG") ? request.mid(5, 2).toInt() : 0;
        } else if (tx >= 0 && asked > 0) {
            const QByteArray reply = vestrel::testing::unescapeLogBytes(line.mid(tx + 4));
            bool ok[3];
            const short v[3] = {reply.mid(2, 3).trimmed().toShort(&ok[0]),
                reply.mid(5, 3).trimmed().toShort(&ok[1]), reply.mid(8, 3).trimmed().toShort(&ok[2])};
            if (reply.size() == 12 && reply.left(2).toInt() == asked && ok[0] && ok[1] && ok[2])
                out[asked] += vestrel::decodeStatusGroup(modelType, asked, v[0], v[1], v[2], 0).fragment;
            asked = 0;
        }
    }
    return out;
}

} // namespace

class NetLineE2E : public QObject {
    Q_OBJECT

    // One route: the board's terminal itself (empty) or ser2net serving it.
    enum Route { Direct, ThroughSer2net };

private slots:
    // Every row read through ser2net holds what the board holds: the simulator's own
    // record of its values is the reference (a run on the terminal itself would read the
    // same and take as long again).
    void viewAllReadsTheSameValuesThroughSer2net()
    {
        TempHome home;
        SimBoard sim(QStringLiteral("UNDA"));
        QVERIFY(sim.start(0));
        QTRY_VERIFY(!sim.state().isEmpty());
        Ser2netLine server(sim.ptyPath());
        if (!server.ready())
            QSKIP("ser2net is not installed or did not start");
        QCOMPARE(vestrel::openBoardLink(0, 9600, 20, server.url()), 0);
        QCOMPARE(vestrel::readBoardIdentity().modelType, int(vestrel::Unda));
        const vestrel::RowReading reading = vestrel::readRowValues(vestrel::Unda,
            vestrel::allRows(vestrel::Unda), {});
        vestrel::closeBoardLink();
        QVERIFY(!reading.stopped);
        QCOMPARE(reading.failed, QList<int>());
        const QMap<QString, QString> state = sim.state();
        QCOMPARE(reading.values.size(), qsizetype(vestrel::parameterCount(vestrel::Unda)));
        for (int i = 0; i < vestrel::parameterCount(vestrel::Unda); ++i) {
            const vestrel::ParameterDefinition& d = *vestrel::parameterAt(vestrel::Unda, i);
            const QString name = QLatin1String(d.kind == 0 ? "G" : "T")
                                 + QString::number(d.commandNumber).rightJustified(2, u'0');
            const double expected = vestrel::boxValueFromBoard(d, d.variants[0], state.value(name).toInt());
            QVERIFY2(reading.values[i] == expected, qPrintable(QStringLiteral("row %1").arg(i)));
        }
    }

    void firmwareUpdateLeavesTheSameFlashThroughSer2net()
    {
        TempHome home;
        QTemporaryDir dir;
        const QString image = dir.filePath(QStringLiteral("small.mot"));
        // Up to the end of the configuration's read-back range (0xFFFF): the backup reads
        // the older program from 0xF000 up to there, 128 reads.
        const unsigned int start = 0xF000, flashBase = 0x2000;
        const auto limit = unsigned(
            fw::boardConfiguration(QStringLiteral("Display 2x16 Unda/Vento"))->verificationLimit);
        writeImage(image, start, 4064);
        QByteArray flash[2], backup[2];
        for (Route route : {Direct, ThroughSer2net}) {
            const QString dump = dir.filePath(QStringLiteral("flash%1.bin").arg(int(route)));
            SimBoard sim(QStringLiteral("UNDA"),
                {QStringLiteral("--bootloader"), QStringLiteral("--baud"), QStringLiteral("115200"),
                    QStringLiteral("--flash-dump"), dump});
            QVERIFY(sim.start(0));
            QTRY_COMPARE(QFileInfo(dump).size(), 0x20000 - flashBase); // written at start
            const QByteArray before = readAll(dump);
            std::unique_ptr<Ser2netLine> server;
            QString device;
            if (route == ThroughSer2net) {
                server = std::make_unique<Ser2netLine>(sim.ptyPath());
                if (!server->ready())
                    QSKIP("ser2net is not installed or did not start");
                device = server->url();
            }
            Host host(device);
            fw::LibraryBootloaderLink link;
            fw::UpdateRequest request;
            request.configuration = QStringLiteral("Display 2x16 Unda/Vento");
            request.image = image;
            request.backupFolder = dir.filePath(QStringLiteral("backup%1").arg(int(route)));
            const fw::UpdateOutcome outcome = fw::runUpdate(host, link, request);
            QVERIFY2(outcome.end == fw::UpdateOutcome::Succeeded, qPrintable(host.told.join('\n')));
            QCOMPARE(outcome.flash.differences, 0);
            QCOMPARE(outcome.flash.recordsWritten, 127);
            sim.stop(); // the dump is written on exit
            flash[route] = readAll(dump);
            // The backup holds what the board held there before the erase.
            QVERIFY(!outcome.backup.isEmpty());
            backup[route] = readAll(outcome.backup);
            QVERIFY(
                backup[route] == fw::formatImage(start, before.mid(start - flashBase, limit - start), 32));
        }
        QVERIFY(!flash[Direct].isEmpty());
        QVERIFY(flash[ThroughSer2net] == flash[Direct]);
        QVERIFY(backup[ThroughSer2net] == backup[Direct]);
    }

    // vestrel-cli records the status through ser2net, once the client before it has
    // gone: every group of every line is one the board sent (its reply in the
    // simulator's log, decoded); a group is empty only in the lines before it first
    // arrived.
    void statusRecordingHoldsTheBoardsReadingsThroughSer2net()
    {
        TempHome home;
        SimBoard sim(QStringLiteral("UNDA"));
        QVERIFY(sim.start(0));
        // ser2net as installed: a newcomer is turned away while another client is served.
        Ser2netLine server(sim.ptyPath(), {QStringLiteral("kickolduser: false")});
        if (!server.ready())
            QSKIP("ser2net is not installed or did not start");
        // Another client holds the line as the tool starts and goes half a second later:
        // the tool's first open is refused, and it tries again.
        const int holder = connectTo(server.port());
        QVERIFY(holder >= 0);
        QTest::qWait(200); // served
        std::thread leave([holder] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            ::close(holder);
        });
        QProcess cli;
        cli.start(vestrel::testing::binDir() + QStringLiteral("/vestrel-cli"),
            {QStringLiteral("--speed"), QStringLiteral("19200"), QStringLiteral("--delay"),
                QStringLiteral("10"), QStringLiteral("--port"), server.url(), QStringLiteral("status"),
                QStringLiteral("--record"), home.path() + QStringLiteral("/rec.csv"),
                QStringLiteral("--duration"), QStringLiteral("4"), QStringLiteral("--interval"),
                QStringLiteral("1")});
        QVERIFY(cli.waitForFinished(30000));
        leave.join();
        QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());

        const int model = vestrel::Unda;
        const QMap<int, QSet<QString>> replied = repliedFragments(sim.logPath(), model);
        const QList<QByteArray> lines = readAll(home.path() + QStringLiteral("/rec.csv")).split('\n');
        QCOMPARE(QString::fromLocal8Bit(lines[0] + "\n" + lines[1] + "\n"), vestrel::recordHeader(model));
        QVERIFY(lines.size() >= 5); // header, at least three lines, the empty end
        QSet<int> arrived;
        for (int k = 2; k < lines.size() - 1; ++k) {
            const QStringList fields = QString::fromLocal8Bit(lines[k]).split(u';');
            QCOMPARE(fields.size(), vestrel::recordFieldCount(model));
            int at = 1; // after the time stamp
            for (int g = 1; g <= vestrel::statusGroupCount(model); ++g) {
                const int n = vestrel::statusGroupFieldCount(model, g);
                const QString fragment = fields.mid(at, n).join(u';') + u';';
                at += n;
                if (!arrived.contains(g) && fragment == QString(n, u';'))
                    continue;
                arrived += g;
                QVERIFY2(replied.value(g).contains(fragment),
                    qPrintable(QStringLiteral("line %1, group %2: %3").arg(k).arg(g).arg(fragment)));
            }
        }
        QCOMPARE(arrived.size(), vestrel::statusGroupCount(model));
    }
};

QTEST_GUILESS_MAIN(NetLineE2E)
#include "e2e_netline.moc"
