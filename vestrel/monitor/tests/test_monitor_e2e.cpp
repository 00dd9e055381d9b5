// The status page and the recorder against the simulated board: the real polling
// thread reads the status groups over a pseudo-terminal and the page and the recording
// follow them, also while the board stops answering.
#include "board/port.h"
#include "board/serialthread.h"
#include "common/testsupport/simboard.h"
#include "monitor/livechart.h"
#include "monitor/recordformat.h"
#include "monitor/statusdecoder.h"
#include "parameters/parametertable.h"
#include "base/programstate.h"
#include "support/monitorrig.h"

#include <fxcomm.h>

#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>

using monitortest::fileLines;
using vestrel::testing::SimBoard;

namespace {

struct BoardRig : monitortest::Rig {
    SimBoard sim;
    SerialThread thread;

    // The program's own port settings (9600 bit/s, "delay" 20 ms: every exchange first
    // drains the line for 530 ms), or a short fixed read time-out that keeps a silent
    // board's attempts brief.
    enum Port { Short, AsTheProgram };
    BoardRig(const QString& model, int modelType, Port port = Short) : Rig(modelType), sim(model)
    {
        if (!sim.start(0))
            qFatal("stove-sim did not start");
        vestrel::PortSettings settings; // as the program opens it: the link's state follows
        settings.baud = port == Short ? 19200 : 9600;
        settings.t1 = port == Short ? 10 : 20;
        settings.t2 = port == Short ? 0 : 2;
        settings.t3 = 2;
        if (vestrel::openPort(settings) != 0)
            qFatal("cannot open the simulated board's port");
        QObject::connect(&thread, &SerialThread::debugRead, &status, &StatusPage::debugSlot,
            Qt::QueuedConnection);
        QObject::connect(&thread, &SerialThread::passStarted, &status, &StatusPage::passStarted,
            Qt::QueuedConnection);
        thread.setMode(2);
        thread.start();
    }
    ~BoardRig()
    {
        thread.stopAndWait();
        vestrel::closePort();
    }
    bool allGroupsReceived() const
    {
        for (int g = 0; g < vestrel::statusGroupCount(vestrel::modelType); ++g)
            if (status.groupRecords().at(g).isEmpty())
                return false;
        return true;
    }
};

void addModels()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("type");
    QTest::newRow("SOLIS") << "SOLIS" << 1;
    QTest::newRow("UNDA") << "UNDA" << 2;
    QTest::newRow("VENTO-DUCT") << "VENTO-DUCT" << 3;
}

} // namespace

class MonitorE2E : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void init() { vestrel::hubaMode = 0; }

    void pageFillsAndKeepsChanging_data() { addModels(); }
    void pageFillsAndKeepsChanging()
    {
        QFETCH(QString, model);
        QFETCH(int, type);
        BoardRig rig(model, type);
        QTRY_VERIFY_WITH_TIMEOUT(rig.allGroupsReceived(), 10000);
        QLineEdit* smoke = rig.status.box(vestrel::StatusBox::SmokeTemperature);
        QVERIFY(!smoke->text().isEmpty());
        QVERIFY(!rig.status.box(vestrel::StatusBox::EncoderCurrent)->text().isEmpty());
        QVERIFY(!rig.status.box(vestrel::StatusBox::StateCode)->text().isEmpty());

        // Every group of the model was asked for, and no other.
        QSet<QByteArray> asked;
        for (const QByteArray& c : rig.sim.commands())
            asked.insert(c);
        for (int g = 1; g <= vestrel::statusGroupCount(type); ++g)
            QVERIFY(asked.contains(QByteArray("DEBUG0") + char('0' + g) + '\r'));
        QVERIFY(
            !asked.contains(QByteArray("DEBUG0") + char('0' + vestrel::statusGroupCount(type) + 1) + '\r'));

        const QStringList first = rig.status.groupRecords();
        QTRY_VERIFY_WITH_TIMEOUT(rig.status.groupRecords() != first, 20000);
    }

    void liveChartHoldsTheDeliveredReadings()
    {
        vestrel::testing::TempHome home; // the chart's choice is a setting
        BoardRig rig("UNDA", 2);
        QVERIFY(rig.status.liveChart()->data().pickedKeys().isEmpty());
        // Every smoke temperature the polling thread delivers, in order.
        QList<double> delivered;
        QObject::connect(
            &rig.thread, &SerialThread::debugRead, &rig.status,
            [&](short group, short first, short, short) {
            if (group == 1)
                delivered << first;
            },
            Qt::QueuedConnection);
        // The user clicks the smoke temperature box (connected after the recording
        // slot above, so both see the same readings).
        QLineEdit* smoke = rig.status.box(vestrel::StatusBox::SmokeTemperature);
        const qsizetype atClick = delivered.size();
        QTest::mouseClick(smoke, Qt::LeftButton);
        LiveChart* chart = rig.status.liveChart();
        QVERIFY(chart->data().picked(int(vestrel::StatusBox::SmokeTemperature)));
        const qsizetype before = rig.sim.commands().size();
        QTRY_VERIFY_WITH_TIMEOUT(delivered.size() >= 6, 20000);
        // Paused: the chart still takes every reading, the polling goes on.
        rig.status.chartPauseButton()->click();
        QVERIFY(chart->isPaused());
        const qsizetype atPause = delivered.size();
        QTRY_VERIFY_WITH_TIMEOUT(delivered.size() >= atPause + 3, 20000);
        rig.status.chartPauseButton()->click();
        rig.thread.setMode(0);
        QTest::qWait(500); // readings under way arrive

        const auto& points = chart->data().points(int(vestrel::StatusBox::SmokeTemperature));
        QList<double> charted;
        for (const auto& p : points)
            charted << p.value;
        // The readings from the click on: the tail of what was delivered, all of it (a
        // reading under way at the click may fall either side).
        QVERIFY(!charted.isEmpty());
        QCOMPARE(charted, delivered.mid(delivered.size() - charted.size()));
        QVERIFY(charted.size() >= delivered.size() - atClick - 1);
        // The chart asks the board nothing: only the polling thread's status reads.
        const QList<QByteArray> commands = rig.sim.commands();
        for (qsizetype i = before; i < commands.size(); ++i)
            QVERIFY2(commands[i].startsWith("DEBUG0"), commands[i].constData());

        // A shorter window drops what is older than it.
        chart->data().setWindow(1);
        rig.thread.setMode(2);
        const qsizetype count = delivered.size();
        QTRY_VERIFY_WITH_TIMEOUT(delivered.size() >= count + 2, 20000);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (const auto& p : chart->data().points(int(vestrel::StatusBox::SmokeTemperature)))
            QVERIFY(p.ms >= now - 1000);
        QVERIFY(chart->data().points(int(vestrel::StatusBox::SmokeTemperature)).size() < size_t(count));
    }

    void recordingFollowsTheBoard_data() { addModels(); }
    void recordingFollowsTheBoard()
    {
        QFETCH(QString, model);
        QFETCH(int, type);
        BoardRig rig(model, type);
        rig.setGapSeconds(1);
        const QString path = dir.filePath(model + ".csv");
        rig.dialogs->path = path;
        rig.debug.record->click();
        QVERIFY(rig.recorder.isRecording());
        QTRY_VERIFY_WITH_TIMEOUT(fileLines(path).size() >= 4, 8000);

        // The board goes silent: lines go on, with empty fields where nothing arrived.
        rig.sim.setSilent(true);
        const qsizetype beforeSilence = fileLines(path).size();
        QTRY_VERIFY_WITH_TIMEOUT(fileLines(path).size() >= beforeSilence + 2, 8000);
        rig.sim.setSilent(false);
        rig.debug.record->click();
        QTRY_VERIFY_WITH_TIMEOUT(rig.debug.recStatus->text().isEmpty(), 5000);

        // A second recording into the same file follows the first one.
        const qsizetype firstRecording = fileLines(path).size();
        rig.debug.record->click();
        QTRY_VERIFY_WITH_TIMEOUT(fileLines(path).size() >= firstRecording + 3, 8000);
        rig.debug.record->click();
        QVERIFY(rig.dialogs->failures.isEmpty());

        const QStringList lines = fileLines(path);
        const QString header = vestrel::recordHeader(type);
        const QStringList headerLines = header.trimmed().split(u'\n');
        QCOMPARE(lines.mid(0, 2), headerLines);
        QCOMPARE(lines.mid(firstRecording, 2), headerLines);
        const qsizetype columns = headerLines.at(1).split(u';').size();
        int data = 0;
        for (const QString& line : lines) {
            if (line.startsWith("MODEL=") || line == headerLines.at(1))
                continue;
            ++data;
            QCOMPARE(line.split(u';').size(), columns + 1);
            QVERIFY2(QDateTime::fromString(line.section(u';', 0, 0), "dd/MM/yyyy@hh:mm:ss").isValid(),
                qPrintable(line));
        }
        QVERIFY(data >= 5);
    }

    // With the program's port settings a polling pass takes seconds (each exchange
    // drains the line first), yet a recording at a 1 s gap has every field of every line
    // once the first pass is over: a group stays current through the pass after it.
    void oneSecondRecordingHasEveryField()
    {
        BoardRig rig(QStringLiteral("UNDA"), 2, BoardRig::AsTheProgram);
        int passes = 0;
        QObject::connect(&rig.thread, &SerialThread::passStarted, &rig.status, [&] { ++passes; });
        QTRY_VERIFY_WITH_TIMEOUT(rig.allGroupsReceived(), 20000);
        rig.setGapSeconds(1);
        const QString path = dir.filePath("every.csv");
        rig.dialogs->path = path;
        const int passesAtStart = passes;
        rig.debug.record->click();
        QTRY_VERIFY_WITH_TIMEOUT(fileLines(path).size() >= 2 + 8, 20000);
        rig.debug.record->click();
        // The case at hand: more lines than passes.
        QVERIFY2(passes - passesAtStart < 8, qPrintable(QString::number(passes - passesAtStart)));

        const QStringList lines = fileLines(path);
        for (const QString& line : lines.mid(2)) {
            const QStringList fields = line.split(u';');
            QCOMPARE(fields.size(), 22); // 21 columns and the closing ";"
            for (int f = 1; f < 21; ++f)
                QVERIFY2(!fields.at(f).isEmpty(), qPrintable(line));
        }
    }

    // Recording goes on while the page is left for the parameters page, where the status
    // is not read: the lines written meanwhile have empty status fields (never the last
    // values under new time stamps) and the header's column count.
    void recordingWhileAwayWritesEmptyFields()
    {
        BoardRig rig(QStringLiteral("SOLIS"), 1);
        rig.setGapSeconds(1);
        const QString path = dir.filePath("away.csv");
        rig.dialogs->path = path;
        rig.debug.record->click();
        QTRY_VERIFY_WITH_TIMEOUT(fileLines(path).size() >= 4, 8000);

        rig.thread.setMode(0); // off to the parameters page, as its button does
        const qsizetype left = fileLines(path).size();
        QTRY_VERIFY_WITH_TIMEOUT(fileLines(path).size() >= left + 6, 15000);

        rig.thread.setMode(2); // back on the status page
        rig.status.prepare();
        rig.recorder.resetRecordingWidgets();
        QVERIFY(rig.recorder.isRecording());
        const qsizetype back = fileLines(path).size();
        QTRY_VERIFY_WITH_TIMEOUT(fileLines(path).size() >= back + 3, 15000);
        rig.debug.record->click();

        const QStringList lines = fileLines(path);
        const qsizetype columns = lines.at(1).split(u';').size();
        const QString empty(int(columns) - 1, u';');
        for (const QString& line : lines.mid(2))
            QCOMPARE(line.split(u';').size(), columns + 1);
        QVERIFY(lines.at(2).section(u';', 1) != empty || lines.at(3).section(u';', 1) != empty);
        // The pass under way when the page was left may still reach the first lines.
        for (qsizetype i = left + 3; i < back; ++i)
            QCOMPARE(lines.at(i).section(u';', 1), empty);
        QVERIFY(lines.last().section(u';', 1) != empty);
    }
};

QTEST_MAIN(MonitorE2E)
#include "test_monitor_e2e.moc"
