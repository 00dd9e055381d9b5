// The link in the field, against the simulated board through the whole window: a board
// that falls silent or is switched off and on, an adapter pulled and plugged in again,
// another board plugged in, and a device that comes and goes. What a technician sees
// (the link's line over the board pages, values that are no longer current in grey), what
// the recording writes, and what the board is sent.
#include "common/testsupport/scriptedprompts.h"
#include "common/testsupport/settingshome.h"

#include "base/programstate.h"
#include "base/settingskeys.h"
#include "base/texts.h"
#include "board/linkstate.h"
#include "board/serialthread.h"
#include "parameters/parameterpages.h"
#include "shell/vestrel.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace vestrel;

namespace {

const QString staleColour = QStringLiteral("color: rgb(105, 105, 120)");

QStringList lines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out = QString::fromLocal8Bit(f.readAll()).split(u'\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// A data line's fields after the time stamp, without the closing empty one.
QStringList fields(const QString& line)
{
    QStringList f = line.split(u';').mid(1);
    if (!f.isEmpty())
        f.removeLast();
    return f;
}

bool allFilled(const QString& line)
{
    const QStringList f = fields(line);
    return !f.isEmpty() && std::none_of(f.cbegin(), f.cend(), [](const QString& s) { return s.isEmpty(); });
}

bool allEmpty(const QString& line)
{
    const QStringList f = fields(line);
    return !f.isEmpty() && std::all_of(f.cbegin(), f.cend(), [](const QString& s) { return s.isEmpty(); });
}

} // namespace

class FieldTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsHome> home_;
    std::unique_ptr<testing::SimBoard> board_;
    std::unique_ptr<SerialThread> thread_;
    testing::ScriptedPrompts prompts_;
    std::unique_ptr<Vestrel> window_;
    QElapsedTimer clock_;

    void startBoard(const QString& model, const QStringList& args)
    {
        board_ = std::make_unique<testing::SimBoard>(model, args);
        // The link lives in the test's folder: it outlives the simulator, so another
        // one can come at the same place.
        QVERIFY(QDir(home_->home->path()).mkpath(QStringLiteral("line")));
        board_->followLink(home_->home->path() + QStringLiteral("/line/tty"));
        QVERIFY(board_->start(0));
    }
    void openWindow()
    {
        // A short read time-out: a drain on a quiet line lasts 10 + 255 ms.
        settings::write(settings::baudRate, 19200);
        settings::write(settings::delay, 10);
        // The adapter chosen by its own name, as "this adapter" on the setup page.
        if (board_)
            settings::write(settings::comDevice, board_->linkPath());
        thread_ = std::make_unique<SerialThread>();
        window_ = std::make_unique<Vestrel>(*thread_);
        prompts_.otherwise = true;
        window_->setPrompts(&prompts_);
    }
    void click(const char* name)
    {
        auto* b = window_->findChild<QToolButton*>(QString::fromLatin1(name));
        QVERIFY2(b, name);
        b->click();
    }
    int page() { return window_->findChild<QStackedWidget*>("stackedWidget")->currentIndex(); }
    QString banner()
    {
        const auto* l = window_->findChild<QLabel*>("linkBanner");
        return l && l->isVisibleTo(window_.get()) ? l->text() : QString();
    }
    QList<QLineEdit*> valueBoxes()
    {
        QList<QLineEdit*> out;
        for (QLineEdit* b : window_->findChild<QGroupBox*>("debugGB")->findChildren<QLineEdit*>())
            if (b->isVisibleTo(window_.get()))
                out << b;
        return out;
    }
    int greyBoxes()
    {
        int n = 0;
        for (QLineEdit* b : valueBoxes())
            n += b->styleSheet().contains(staleColour) ? 1 : 0;
        return n;
    }
    int filledBoxes()
    {
        int n = 0;
        for (QLineEdit* b : valueBoxes())
            n += b->text().isEmpty() ? 0 : 1;
        return n;
    }
    void record(const QString& path)
    {
        window_->findChild<QTimeEdit*>("gapSecondsTimeEdit")->setTime(QTime(0, 0, 1));
        prompts_.saveName = path;
        click("registrationToolButton");
    }
    // Waits for `n` more lines of the file than it has now.
    bool moreLines(const QString& path, int n, int timeoutMs = 15000)
    {
        const qsizetype now = lines(path).size();
        QElapsedTimer t;
        t.start();
        while (lines(path).size() < now + n) {
            if (t.elapsed() > timeoutMs)
                return false;
            QTest::qWait(50);
        }
        return true;
    }
    // The commands the board got from index `from` on.
    QList<QByteArray> commandsFrom(qsizetype from) { return board_->commands().mid(from); }
    static bool switchesSomethingOn(const QByteArray& c)
    {
        if (c == "OUTON\r" || c == "RESISTENCEON\r" || c == "COCLEAON\r" || c == "VENT1ON\r")
            return true;
        if (c.startsWith("LEDG") || c.startsWith("LEDR"))
            return true;
        if (c.startsWith("OUT") && c.size() == 9) // OUTnnvvv: a value above 0 switches on
            return c.mid(5, 3).toInt() > 0;
        if (c.startsWith("EFUMI") || c.startsWith("VVENT"))
            return c.mid(5).trimmed().toInt() > 0;
        return false;
    }
    void report(const char* what, qint64 ms) { qInfo("%s: %lld ms", what, static_cast<long long>(ms)); }

private slots:
    void init()
    {
        home_ = std::make_unique<SettingsHome>();
        textTable = defaultTexts();
        clock_.start();
    }

    void cleanup()
    {
        if (window_)
            window_->close();
        window_.reset();
        thread_.reset();
        board_.reset();
        home_.reset();
        prompts_ = testing::ScriptedPrompts();
        qInfo("run time: %lld ms", static_cast<long long>(clock_.elapsed()));
    }

    // The board falls silent on the status page with a recording running: the line over
    // the page says so, the values turn grey (and say "not current") and the recording
    // writes empty fields long before the pass under way, which now runs every
    // request's whole retry schedule, is over; the values come back by themselves.
    void silentBoardOnTheStatusPage()
    {
        startBoard(QStringLiteral("UNDA"), {});
        openWindow();
        click("debugToolButton");
        QCOMPARE(page(), int(Vestrel::Debug));
        QTRY_VERIFY_WITH_TIMEOUT(banner().startsWith("live, last answer "), 10000);
        const QString path = home_->home->path() + QStringLiteral("/silent.csv");
        record(path);
        QTRY_VERIFY_WITH_TIMEOUT(lines(path).size() >= 4 && allFilled(lines(path).last()), 20000);
        QCOMPARE(greyBoxes(), 0);

        const qsizetype beforeSilence = board_->commands().size();
        QElapsedTimer silence;
        silence.start();
        board_->setSilent(true);
        QTRY_VERIFY_WITH_TIMEOUT(banner().startsWith("no answer since "), 10000);
        report("silent board: state shown after", silence.elapsed());
        QVERIFY(!banner().contains(QStringLiteral("live")));
        // Every value is old within a couple of seconds (the goal, measured by bench_field:
        // 2 s); a margin for a busy machine, far short of the half minute the pass lasts.
        QTRY_VERIFY_WITH_TIMEOUT(greyBoxes() == valueBoxes().size(), 8000);
        report("silent board: values not current after", silence.elapsed());
        QVERIFY(filledBoxes() > 0); // the last values stay readable
        for (const QLineEdit* box : valueBoxes())
            if (!box->text().isEmpty())
                QCOMPARE(box->accessibleDescription(), QStringLiteral("not current"));
        QTRY_VERIFY_WITH_TIMEOUT(allEmpty(lines(path).last()),
            int(std::max<qint64>(0, 9000 - silence.elapsed())));
        report("silent board: empty recording line after", silence.elapsed());

        board_->setSilent(false);
        QTRY_VERIFY_WITH_TIMEOUT(banner().startsWith("live, last answer "), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(greyBoxes() == 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(allFilled(lines(path).last()), 20000);

        QVERIFY(moreLines(path, 2));
        click("registrationToolButton");

        // One recording in one file: its header once, every line whole, a stretch of
        // empty lines while the board was silent, filled lines around it.
        const QStringList all = lines(path);
        QCOMPARE(all.count(QStringLiteral("MODEL=UNDA")), 1);
        const qsizetype columns = all.at(1).split(u';').size();
        bool sawEmpty = false;
        for (const QString& line : all.mid(2)) {
            QCOMPARE(line.split(u';').size(), columns + 1);
            sawEmpty = sawEmpty || allEmpty(line);
        }
        QVERIFY(sawEmpty);
        // Nothing but status reads went to the board meanwhile.
        for (const QByteArray& c : commandsFrom(beforeSilence))
            QVERIFY2(c.startsWith("DEBUG0"), c.constData());
    }

    // The adapter is pulled and plugged in again while the status page records: the line
    // says the device is gone, the recording goes on in the same file with empty fields
    // and then the values again, without a click; the board is identified before
    // anything else. Then another board comes at the same place: it is left alone.
    void unplugAndReplugWhileRecordingThenAnotherBoard()
    {
        startBoard(QStringLiteral("UNDA"), {"--unplugged-ms", "2500"});
        openWindow();
        click("debugToolButton");
        QTRY_VERIFY_WITH_TIMEOUT(banner().startsWith("live, last answer "), 10000);
        const QString path = home_->home->path() + QStringLiteral("/unplug.csv");
        record(path);
        QTRY_VERIFY_WITH_TIMEOUT(lines(path).size() >= 4 && allFilled(lines(path).last()), 20000);

        board_->unplug();
        QTRY_COMPARE_WITH_TIMEOUT(banner(), QStringLiteral("disconnected, waiting for the board"), 10000);
        QCOMPARE(page(), int(Vestrel::Debug)); // the page stays
        QTRY_VERIFY_WITH_TIMEOUT(greyBoxes() == valueBoxes().size(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(allEmpty(lines(path).last()), 5000);
        const qsizetype atLoss = board_->commands().size();
        QElapsedTimer back;
        back.start();
        QTRY_VERIFY_WITH_TIMEOUT(banner().startsWith("live, last answer "), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(greyBoxes() == 0, 20000);
        report("device back: live values after (from the unplug's end, about)", back.elapsed());
        QTRY_VERIFY_WITH_TIMEOUT(allFilled(lines(path).last()), 20000);
        const QList<QByteArray> after = commandsFrom(atLoss);
        QVERIFY(!after.isEmpty());
        QCOMPARE(after.first(), QByteArray("MODELLO\r"));
        for (const QByteArray& c : after.mid(after.lastIndexOf("MODELLO\r") + 1))
            QVERIFY2(c.startsWith("DEBUG0"), c.constData());
        QVERIFY(window_->findChild<QToolButton*>("registrationToolButton")->isChecked());

        // The adapter now leads to another board (another firmware).
        const QString link = board_->linkPath();
        board_.reset(); // the device goes
        QTRY_COMPARE_WITH_TIMEOUT(banner(), QStringLiteral("disconnected, waiting for the board"), 10000);
        board_ = std::make_unique<testing::SimBoard>(QStringLiteral("UNDA"),
            QStringList{"--fw-version", "01.24"});
        board_->followLink(link);
        QVERIFY(board_->start(0));
        QTRY_VERIFY_WITH_TIMEOUT(page() == int(Vestrel::Home), 20000);
        QTRY_VERIFY(!prompts_.reports.isEmpty());
        QVERIFY2(
            prompts_.reports.last().text.startsWith("Another board answers on the port: UNDA 1.24 12/03/13."),
            qPrintable(prompts_.reports.last().text));
        QVERIFY(!window_->findChild<QToolButton*>("registrationToolButton")->isChecked());
        QTest::qWait(500);
        QCOMPARE(board_->commands(), QList<QByteArray>({"MODELLO\r"})); // nothing else
        QCOMPARE(thread_->mode(), int(SerialThread::Idle));

        // A board page now asks the board who it is, and works with it.
        click("debugToolButton");
        QCOMPARE(page(), int(Vestrel::Debug));
        QCOMPARE(window_->findChild<QLabel*>("versionValueDebug")->text(), QStringLiteral(" 1.24"));
        QTRY_VERIFY_WITH_TIMEOUT(banner().startsWith("live, last answer "), 10000);

        // A board of another model: the pages of this run are not made for it. It is
        // asked who it is, and nothing else, also when a board page is chosen.
        board_.reset();
        QTRY_COMPARE_WITH_TIMEOUT(banner(), QStringLiteral("disconnected, waiting for the board"), 10000);
        board_ = std::make_unique<testing::SimBoard>(QStringLiteral("SOLIS"));
        board_->followLink(link);
        QVERIFY(board_->start(0));
        QTRY_VERIFY_WITH_TIMEOUT(page() == int(Vestrel::Home), 20000);
        click("debugToolButton");
        QCOMPARE(page(), int(Vestrel::Home));
        QCOMPARE(prompts_.reports.last().text,
            text(486).arg(QStringLiteral("SOLIS"), QStringLiteral("UNDA")));
        click("testHWToolButton");
        QCOMPARE(page(), int(Vestrel::Home));
        QTest::qWait(500);
        // Asked who it is on arriving and at each page chosen (an answer late on a busy
        // machine asks once more), and nothing else.
        const QList<QByteArray> asked = board_->commands();
        QVERIFY2(asked.size() >= 3 && asked.count("MODELLO\r") == asked.size(), asked.join(' ').constData());
    }

    // On the test page: an adapter pulled and plugged in again while an output is on, and
    // a board switched off and on. Each time the page enters test mode again and switches
    // every output off; nothing is switched on by itself.
    void testPageAfterUnplugAndPowerCycle()
    {
        startBoard(QStringLiteral("SOLIS"), {"--unplugged-ms", "1500", "--off-ms", "2500"});
        openWindow();
        click("testHWToolButton");
        QCOMPARE(page(), int(Vestrel::TestHw));
        QTRY_VERIFY_WITH_TIMEOUT(banner().startsWith("live, last answer "), 10000);
        auto* outputs = window_->findChild<QGroupBox*>("outputGroupBox");
        auto* grid = qobject_cast<QGridLayout*>(outputs->layout());
        QVERIFY(grid);
        auto* resistance = qobject_cast<QPushButton*>(grid->itemAtPosition(0, 1)->widget());
        QVERIFY(resistance);
        resistance->click();
        QTRY_COMPARE_WITH_TIMEOUT(board_->state().value("out.RESISTENCE"), QStringLiteral("1"), 10000);

        const qsizetype atUnplug = board_->commands().size();
        board_->unplug();
        QTRY_COMPARE_WITH_TIMEOUT(banner(), QStringLiteral("disconnected, waiting for the board"), 10000);
        // The board kept running with its output on; the page switches it off once back.
        QTRY_COMPARE_WITH_TIMEOUT(board_->state().value("out.RESISTENCE"), QStringLiteral("0"), 30000);
        QCOMPARE(board_->state().value("mode"), QStringLiteral("test"));
        QVERIFY(!resistance->isChecked());
        QList<QByteArray> sent = commandsFrom(atUnplug);
        QCOMPARE(sent.value(0), QByteArray("MODELLO\r"));
        QVERIFY(sent.contains("TESTON\r"));
        QVERIFY(sent.contains("OUTOFF\r"));
        for (const QByteArray& c : sent)
            QVERIFY2(!switchesSomethingOn(c), c.constData());

        const qsizetype atCycle = board_->commands().size();
        board_->powerCycle();
        QTRY_VERIFY_WITH_TIMEOUT(banner().startsWith("no answer since "), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(commandsFrom(atCycle).contains("TESTON\r"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(board_->state().value("mode"), QStringLiteral("test"), 10000);
        sent = commandsFrom(atCycle);
        QVERIFY(sent.contains("OUTOFF\r"));
        for (const QByteArray& c : sent)
            QVERIFY2(!switchesSomethingOn(c), c.constData());
        QCOMPARE(page(), int(Vestrel::TestHw));
    }

    // The adapter is pulled in the middle of View all: the reading ends at once and says
    // how far it got; once the adapter is back the board is asked who it is and nothing
    // else is sent by itself.
    void unplugDuringViewAll()
    {
        startBoard(QStringLiteral("SOLIS"), {"--unplugged-ms", "1000"});
        openWindow();
        testing::ScriptedPrompts pagePrompts;
        click("parametersToolButton");
        QCOMPARE(page(), int(Vestrel::Parameters));
        window_->findChild<ParameterPages*>()->setPrompts(&pagePrompts);
        QTRY_VERIFY_WITH_TIMEOUT(banner().startsWith("live, last answer "), 10000);
        const qsizetype before = board_->commands().size();
        std::atomic<bool> over{false};
        std::thread puller([&] {
            while (!over.load()) {
                if (board_->commands().size() >= before + 6) {
                    board_->unplug();
                    return;
                }
                QThread::msleep(10);
            }
        });
        click("viewAllButton");
        over = true;
        puller.join();
        QCOMPARE(pagePrompts.reports.size(), 1);
        const QString said = pagePrompts.reports.last().text;
        QVERIFY2(said.startsWith(QStringLiteral("The link to the board was lost: ")), qPrintable(said));
        QVERIFY(!said.startsWith(QStringLiteral("The link to the board was lost: 0 of")));
        const qsizetype atEnd = board_->commands().size();
        QTRY_VERIFY_WITH_TIMEOUT(banner().startsWith("live, last answer "), 20000);
        QTest::qWait(300);
        QCOMPARE(board_->commands().mid(atEnd), QList<QByteArray>{"MODELLO\r"});
        QCOMPARE(page(), int(Vestrel::Parameters));
    }

    // The setup page's list follows a device that comes and goes, without a click: its
    // port is added when it appears; while the chosen port is missing, none is selected
    // and the box says it is not present.
    void portListFollowsTheDevices()
    {
        QTemporaryDir line;
        const QString device = line.path() + QStringLiteral("/tty3");
        openWindow();
        settings::write(settings::com, 2); // COM3
        testing::SimBoard sim(QStringLiteral("SOLIS"), {"--unplugged-ms", "60000"});
        sim.followLink(device);
        qputenv("FXCOMM_COM3", QFile::encodeName(device));
        click("setupToolButton");
        QCOMPARE(page(), int(Vestrel::Setup));
        auto* ports = window_->findChild<QComboBox*>("comComboBox");
        QCOMPARE(ports->findText(QStringLiteral("COM3")), -1);
        QCOMPARE(ports->currentIndex(), -1);
        QCOMPARE(ports->placeholderText(), QStringLiteral("COM3 (not present)"));

        QVERIFY(sim.start(2));
        QTRY_VERIFY_WITH_TIMEOUT(ports->findText(QStringLiteral("COM3")) >= 0, 10000);
        QCOMPARE(ports->currentText(), QStringLiteral("COM3"));
        sim.unplug();
        QTRY_VERIFY_WITH_TIMEOUT(ports->findText(QStringLiteral("COM3")) < 0, 10000);
        QCOMPARE(ports->currentIndex(), -1);
        QCOMPARE(ports->placeholderText(), QStringLiteral("COM3 (not present)"));
        sim.stop();
        qunsetenv("FXCOMM_COM3");
    }

    // Bad input: a device that comes and goes every second, a device name that comes back
    // with no board behind it, a plain file in the device's place. The window keeps
    // answering, the line says what is true, and nothing is switched on by itself.
    void deviceThatComesAndGoesAndNodesWithoutABoard()
    {
        startBoard(QStringLiteral("SOLIS"), {"--unplugged-ms", "400"});
        openWindow();
        click("testHWToolButton");
        QTRY_VERIFY_WITH_TIMEOUT(banner().startsWith("live, last answer "), 10000);
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
        tick.start(50);
        QElapsedTimer span;
        span.start();
        for (int i = 0; i < 5; ++i) {
            board_->unplug();
            QTest::qWait(1000);
        }
        // The event loop kept running (a blocked window would have missed most ticks).
        QVERIFY2(ticks >= span.elapsed() / 50 / 3, qPrintable(QString::number(ticks)));
        QTRY_VERIFY_WITH_TIMEOUT(banner().startsWith("live, last answer "), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(board_->state().value("mode"), QStringLiteral("test"), 10000);
        for (const QByteArray& c : board_->commands())
            QVERIFY2(!switchesSomethingOn(c), c.constData());

        // The device's name comes back with no board answering behind it.
        const QString link = board_->linkPath();
        board_.reset();
        QTRY_COMPARE_WITH_TIMEOUT(banner(), QStringLiteral("disconnected, waiting for the board"), 10000);
        board_ = std::make_unique<testing::SimBoard>(QStringLiteral("SOLIS"), QStringList{"--silent"});
        board_->followLink(link);
        QVERIFY(board_->start(0));
        QVERIFY(board_->waitForCommands(4, 10000)); // it is asked who it is
        QTest::qWait(1500);
        QCOMPARE(banner(), QStringLiteral("disconnected, waiting for the board"));
        for (const QByteArray& c : board_->commands())
            QCOMPARE(c, QByteArray("MODELLO\r"));

        // A plain file in the device's place.
        board_.reset();
        QFile plain(link);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("not a device\n");
        plain.close();
        ticks = 0;
        span.restart();
        QTest::qWait(2000);
        QVERIFY2(ticks >= span.elapsed() / 50 / 3, qPrintable(QString::number(ticks)));
        QCOMPARE(banner(), QStringLiteral("disconnected, waiting for the board"));
        QCOMPARE(page(), int(Vestrel::TestHw));

        // A board again: the page takes it up in test mode, everything off.
        QFile::remove(link);
        board_ = std::make_unique<testing::SimBoard>(QStringLiteral("SOLIS"));
        board_->followLink(link);
        QVERIFY(board_->start(0));
        QTRY_VERIFY_WITH_TIMEOUT(banner().startsWith("live, last answer "), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(board_->commands().contains("OUTOFF\r"), 10000);
        for (const QByteArray& c : board_->commands())
            QVERIFY2(!switchesSomethingOn(c), c.constData());
    }
};

QTEST_MAIN(FieldTest)
#include "e2e_field.moc"
