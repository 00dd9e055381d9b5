// The recorder: the file it writes at each interval, its controls, and how it carries
// on when the file cannot be written.
#include "board/serialthread.h"
#include "monitor/statuspage.h"
#include "parameters/parametertable.h"
#include "support/monitorrig.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <csignal>

using monitortest::fileLines;
using monitortest::Rig;

namespace {

const QRegularExpression stampPattern(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}@\\d\\d:\\d\\d:\\d\\d;"));

void feedSolis(Rig& rig, short smoke)
{
    rig.status.debugSlot(1, smoke, 22, 3);
    rig.status.debugSlot(2, 45, 1200, 25);
    rig.status.debugSlot(3, 50, 13, 100);
    rig.status.debugSlot(4, 150, 140, 0);
    rig.status.debugSlot(5, 0, 10, 12);
    rig.status.debugSlot(6, 0, 0, 0);
}

// The freshness clock, stepped by the test.
qint64 fakeNow = 0;
qint64 fakeClock() { return fakeNow; }

QDateTime stampOf(const QString& line)
{
    return QDateTime::fromString(line.section(u';', 0, 0), QStringLiteral("dd/MM/yyyy@hh:mm:ss"));
}

} // namespace

class RecorderTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void init() { vestrel::hubaMode = 0; }
    void cleanup() { vestrel::setMonotonicClock(nullptr); }

    void cancelledDialogRecordsNothing()
    {
        Rig rig(3);
        rig.dialogs->path.clear();
        const QDateTime before = QDateTime::currentDateTime();
        rig.debug.record->click();
        QVERIFY(!rig.recorder.isRecording());
        QVERIFY(!rig.debug.record->isChecked());
        QVERIFY(rig.debug.gap->isEnabled());
        QCOMPARE(rig.dialogs->caption, QString("Save as"));
        QCOMPARE(rig.dialogs->filter, QString("Files (*.csv)"));
        const QString expected = QStringLiteral("log/VENTO - DUCTED_") + before.toString("dd_MM_yy_hh_mm");
        const QString later = QStringLiteral("log/VENTO - DUCTED_")
                              + before.addSecs(60).toString("dd_MM_yy_hh_mm");
        QVERIFY2(rig.dialogs->proposed == expected + ".csv" || rig.dialogs->proposed == later + ".csv",
            qPrintable(rig.dialogs->proposed));
        QTest::qWait(100);
        QVERIFY(rig.debug.recStatus->text().isEmpty());
    }

    void linesAtTheInterval()
    {
        Rig rig(1);
        rig.setGapSeconds(1);
        rig.dialogs->path = dir.filePath("solis.csv");
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-999);
        rig.debug.record->click();
        feedSolis(rig, 180); // the first line holds what arrived since the start
        QVERIFY(rig.recorder.isRecording());
        QVERIFY(rig.debug.record->isChecked());
        QVERIFY(!rig.debug.gap->isEnabled());
        QVERIFY(rig.debug.counter->isVisibleTo(&rig.debug.page));
        QCOMPARE(rig.debug.record->toolTip(), QString("Stop"));

        QTRY_COMPARE_WITH_TIMEOUT(rig.debug.recStatus->text(), QString("RECORD"), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(fileLines(rig.dialogs->path).size() >= 3, 5000);
        // Lines are written on this thread: the count read here is the line the feed goes to.
        const qsizetype next = fileLines(rig.dialogs->path).size();
        feedSolis(rig, 181); // the next line carries the new value
        QTRY_VERIFY_WITH_TIMEOUT(fileLines(rig.dialogs->path).size() > next, 5000);
        rig.debug.record->click();
        QVERIFY(!rig.recorder.isRecording());
        QVERIFY(rig.debug.gap->isEnabled());
        QVERIFY(!rig.debug.counter->isVisibleTo(&rig.debug.page));
        QCOMPARE(rig.debug.record->toolTip(), QString("Record"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.debug.recStatus->text().isEmpty(), 5000);

        const QStringList lines = fileLines(rig.dialogs->path);
        QCOMPARE(lines.at(0), QString("MODEL=SOLIS"));
        QVERIFY(lines.at(1).startsWith("Date;Smoke Temperature;"));
        const qsizetype columns = lines.at(1).split(u';').size();
        QCOMPARE(columns, 15);
        for (const QString& line : lines.mid(2)) {
            QVERIFY2(stampPattern.match(line).hasMatch(), qPrintable(line));
            QCOMPARE(line.split(u';').size(), columns + 1);
            QVERIFY(line.endsWith(";;")); // no alarm: the last column is empty
        }
        QCOMPARE(lines.at(2).section(u';', 1),
            QString("180;22;3;45;1200;2.5;50;Stove On;0;1500;1400;10;12;;"));
        QVERIFY(lines.at(next).startsWith(lines.at(next).section(u';', 0, 0) + ";181;"));
        // Time stamps: the start plus whole seconds, the first one interval after it.
        const QDateTime first = stampOf(lines.at(2));
        QVERIFY(first.isValid());
        QVERIFY2(first >= before.addSecs(1), qPrintable(lines.at(2)));
        QVERIFY(first <= QDateTime::currentDateTime());
        QVERIFY(stampOf(lines.at(3)) > first);

        // Stopped: no further lines.
        const qsizetype count = lines.size();
        QTest::qWait(1300);
        QCOMPARE(fileLines(rig.dialogs->path).size(), count);
    }

    // A group's values are written while they are current: received in the polling
    // pass under way or the one before it, and not failed since. Once a whole pass has
    // gone by without it, or its request got no answer, the group is written as empty
    // fields (the polling stopped: all of them), never as its old values under a new
    // time stamp. The freshness clock stands still unless the test moves it.
    void groupsAreWrittenWhileCurrent()
    {
        vestrel::setMonotonicClock(fakeClock);
        fakeNow = 0;
        Rig rig(1);
        rig.setGapSeconds(1);
        const QString path = dir.filePath("fresh.csv");
        rig.dialogs->path = path;
        rig.debug.record->click();
        QTRY_VERIFY_WITH_TIMEOUT(fileLines(path).size() >= 3, 5000);
        const QString empty(14, u';');
        QCOMPARE(fileLines(path).at(2).section(u';', 1), empty); // nothing received yet

        // Lines are written on this thread: a count read here is the line the feed goes to.
        rig.status.passStarted(SerialThread::StatusPolling);
        feedSolis(rig, 180);
        qsizetype next = fileLines(path).size();
        const QString all("180;22;3;45;1200;2.5;50;Stove On;0;1500;1400;10;12;;");
        QTRY_VERIFY_WITH_TIMEOUT(fileLines(path).size() > next, 5000);
        QCOMPARE(fileLines(path).at(next).section(u';', 1), all);
        // A pass longer than the gap: the lines written meanwhile keep every value.
        fakeNow = 600;
        rig.status.passStarted(SerialThread::StatusPolling);
        next = fileLines(path).size();
        QTRY_VERIFY_WITH_TIMEOUT(fileLines(path).size() > next, 5000);
        QCOMPARE(fileLines(path).at(next).section(u';', 1), all);

        // This pass brings only groups 1 and 5: the others stay current through it.
        rig.status.debugSlot(1, 190, 23, 4);
        rig.status.debugSlot(5, 0, 11, 13);
        next = fileLines(path).size();
        QTRY_VERIFY_WITH_TIMEOUT(fileLines(path).size() > next, 5000);
        QCOMPARE(fileLines(path).at(next).section(u';', 1),
            QString("190;23;4;45;1200;2.5;50;Stove On;0;1500;1400;11;13;;"));
        // A whole pass has gone by without groups 2, 3, 4 and 6.
        fakeNow = 800;
        rig.status.passStarted(SerialThread::StatusPolling);
        next = fileLines(path).size();
        QTRY_VERIFY_WITH_TIMEOUT(fileLines(path).size() > next, 5000);
        QCOMPARE(fileLines(path).at(next).section(u';', 1), QString("190;23;4;;;;;;;;;11;13;;"));
        // The request for group 5 got no answer in this pass.
        rig.status.requestFailed(5);
        next = fileLines(path).size();
        QTRY_VERIFY_WITH_TIMEOUT(fileLines(path).size() > next, 5000);
        QCOMPARE(fileLines(path).at(next).section(u';', 1), QString("190;23;4;;;;;;;;;;;;"));

        // Polling stops: one pass length later nothing is current any more.
        rig.status.passStarted(SerialThread::Idle);
        fakeNow += 600;
        next = fileLines(path).size();
        QTRY_VERIFY_WITH_TIMEOUT(fileLines(path).size() > next, 5000);
        rig.debug.record->click();
        const QStringList lines = fileLines(path);
        QCOMPARE(lines.at(next).section(u';', 1), empty);
        for (const QString& line : lines.mid(2))
            QCOMPARE(line.split(u';').size(), 16);
    }

    void appendsToAnExistingFile()
    {
        const QString path = dir.filePath("existing.csv");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("MODEL=UNDA\nold title\nold line;\n");
        }
        Rig rig(2);
        rig.setGapSeconds(1);
        rig.dialogs->path = path;
        rig.debug.record->click();
        QTRY_VERIFY_WITH_TIMEOUT(fileLines(path).size() >= 6, 5000);
        rig.debug.record->click();
        const QStringList lines = fileLines(path);
        QCOMPARE(lines.mid(0, 4), (QStringList{"MODEL=UNDA", "old title", "old line;", "MODEL=UNDA"}));
        QCOMPARE(lines.at(4).split(u';').size(), 21);
        // Nothing received yet: every column there, all empty.
        QCOMPARE(lines.at(5).section(u';', 1), QString(20, u';'));
    }

    void unwritableFileKeepsRecording_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing folder") << dir.filePath("no/such/folder/rec.csv");
        QTest::newRow("a folder") << dir.path();
        QTest::newRow("full disk") << QStringLiteral("/dev/full");
    }

    void unwritableFileKeepsRecording()
    {
        QFETCH(QString, path);
        Rig rig(1);
        feedSolis(rig, 100);
        rig.setGapSeconds(1);
        rig.dialogs->path = path;
        rig.debug.record->click();
        // Reported at the start, and again at the next interval; recording goes on.
        QCOMPARE(rig.dialogs->failures.value(0), "Impossible to write to file " + path);
        QVERIFY(rig.recorder.isRecording());
        QVERIFY(rig.debug.record->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialogs->failures.size() >= 2, 5000);
        QVERIFY(rig.recorder.isRecording());
        rig.debug.record->click();
        QVERIFY(!QDir(dir.filePath("no")).exists());
    }

    void oneFailureReportAtATime()
    {
        // The file disappears mid-recording and a folder takes its name.
        Rig rig(1);
        rig.setGapSeconds(1);
        const QString path = dir.filePath("vanishing.csv");
        rig.dialogs->path = path;
        rig.debug.record->click();
        QVERIFY(rig.dialogs->failures.isEmpty());
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
        // Each report stays open for several intervals, as an unattended box would.
        rig.dialogs->holdMs = 2600;
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialogs->failures.size() >= 2, 9000);
        QCOMPARE(rig.dialogs->mostOpen, 1);
        rig.debug.record->click();
    }

    void linesGoOnBehindAFailureReport()
    {
        // A file size limit cuts one line short; the limit is lifted while the report
        // is still on screen, as on an unattended machine. The lines of the following
        // intervals reach the file without waiting for somebody to close the box.
        Rig rig(1);
        feedSolis(rig, 120);
        rig.setGapSeconds(1);
        const QString path = dir.filePath("limited.csv");
        rig.dialogs->path = path;
        rig.dialogs->holdMs = 4500;
        auto* previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rig.debug.record->click();
        QTRY_VERIFY_WITH_TIMEOUT(fileLines(path).size() >= 3, 5000);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray kept = f.readAll();
        f.close();
        rlimit tight = saved;
        tight.rlim_cur = rlim_t(kept.size() + 10);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
        qsizetype linesAtReport = -1, mostWhileShown = -1;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (rig.dialogs->open == 0)
                return;
            if (linesAtReport < 0) {
                linesAtReport = fileLines(path).size();
                setrlimit(RLIMIT_FSIZE, &saved);
            }
            mostWhileShown = std::max(mostWhileShown, fileLines(path).size());
        });
        watch.start(100);
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialogs->failures.size() == 1 && rig.dialogs->open == 0, 15000);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        rig.debug.record->click();
        QCOMPARE(rig.dialogs->failures.size(), 1);
        QVERIFY(linesAtReport >= 3);
        QVERIFY2(mostWhileShown >= linesAtReport + 2,
            qPrintable(QStringLiteral("%1 lines when the report came, %2 while it was shown")
                           .arg(linesAtReport)
                           .arg(mostWhileShown)));
        // Nothing of what came before was lost, and no line was left half written.
        QFile g(path);
        QVERIFY(g.open(QIODevice::ReadOnly));
        const QByteArray after = g.readAll();
        QVERIFY(after.startsWith(kept));
        QVERIFY(after.endsWith('\n'));
        const QStringList lines = fileLines(path);
        const qsizetype columns = lines.at(1).split(u';').size();
        for (const QString& line : lines.mid(2))
            QVERIFY2(stampPattern.match(line).hasMatch() && line.split(u';').size() == columns + 1,
                qPrintable(line));
    }

    void leavingThroughParametersKeepsRecording()
    {
        Rig rig(1);
        feedSolis(rig, 180);
        rig.setGapSeconds(1);
        rig.dialogs->path = dir.filePath("kept.csv");
        rig.debug.record->click();
        QTRY_VERIFY_WITH_TIMEOUT(fileLines(rig.dialogs->path).size() >= 3, 5000);

        // Back on the page: it shows the recording that went on meanwhile.
        rig.status.prepare();
        rig.recorder.resetRecordingWidgets();
        QVERIFY(rig.recorder.isRecording());
        QVERIFY(rig.debug.record->isChecked());
        QVERIFY(!rig.debug.gap->isEnabled());
        QVERIFY(rig.debug.counter->isVisibleTo(&rig.debug.page));
        QVERIFY(rig.debug.counter->time() >= QTime(0, 0, 1));
        const qsizetype count = fileLines(rig.dialogs->path).size();
        QTRY_VERIFY_WITH_TIMEOUT(fileLines(rig.dialogs->path).size() > count, 5000);

        // Leaving with the home button and answering Yes stops it for good.
        rig.recorder.stop();
        QVERIFY(!rig.recorder.isRecording());
        QVERIFY(!rig.debug.record->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(rig.debug.recStatus->text().isEmpty(), 5000);
        const qsizetype stopped = fileLines(rig.dialogs->path).size();
        rig.recorder.resetRecordingWidgets();
        QVERIFY(rig.debug.gap->isEnabled());
        QVERIFY(!rig.debug.counter->isVisibleTo(&rig.debug.page));
        QTest::qWait(1300);
        QCOMPARE(fileLines(rig.dialogs->path).size(), stopped);
    }
};

QTEST_MAIN(RecorderTest)
#include "test_recorder.moc"
