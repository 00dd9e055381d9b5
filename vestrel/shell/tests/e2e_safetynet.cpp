// The parameter safety net as the window wires it, against the simulated board: the
// parameter reset offers a backup first and the backup's reads come before the reset
// write; the journal line of a firmware update names the backup of the board's program;
// with no board answering, PARAMETERS offers the pages of a chosen model offline and
// nothing more reaches the line.
#include "common/testsupport/scriptedprompts.h"
#include "common/testsupport/settingshome.h"

#include "board/serialthread.h"
#include "firmware/firmwareupdate.h"
#include "firmware/tests/fakebootloader.h"
#include "firmware/tests/imagefile.h"
#include "parameters/journal.h"
#include "parameters/parameterpages.h"
#include "parameters/parametertools.h"
#include "parameters/tests/recordingprompts.h"
#include "base/programstate.h"
#include "base/settingskeys.h"
#include "base/texts.h"
#include "shell/vestrel.h"

#include <QDir>
#include <QFile>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

using namespace vestrel;

class SafetyNetWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsHome> home_;
    std::unique_ptr<testing::SimBoard> board_;
    std::unique_ptr<SerialThread> thread_;
    std::unique_ptr<Vestrel> window_;
    paramtest::Scripted prompts_; // questions answered from a list (then No)
    // The window's own questions answered Yes; the connection's and the update's
    // messages kept; no image chosen, the bootloader probe given up.
    testing::ScriptedPrompts boxes_;

    void up(const QString& model)
    {
        if (!home_)
            home_ = std::make_unique<SettingsHome>();
        textTable = defaultTexts();
        board_ = std::make_unique<testing::SimBoard>(model);
        QVERIFY(board_->start(0));
        thread_ = std::make_unique<SerialThread>();
        window_ = std::make_unique<Vestrel>(*thread_);
        boxes_.otherwise = true;
        window_->setPrompts(&boxes_);
        window_->findChild<ParameterPages*>()->setPrompts(&prompts_);
    }
    int page() { return window_->findChild<QStackedWidget*>("stackedWidget")->currentIndex(); }

private slots:
    void cleanup()
    {
        if (window_)
            window_->close();
        window_.reset();
        thread_.reset();
        board_.reset();
        home_.reset();
        prompts_ = paramtest::Scripted();
        boxes_ = testing::ScriptedPrompts();
    }

    void resetOffersABackupFirst()
    {
        up("SOLIS");
        prompts_.answers = {true};
        window_->parDef();
        const QStringList files = QDir("par/backup").entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(files[0].startsWith("SOLIS-"));
        QCOMPARE(prompts_.questions.value(0), text(424));
        const QList<QByteArray> sent = board_->commands();
        const int reset = int(sent.indexOf("WRTECP09255\r"));
        QVERIFY(reset > 0);
        QVERIFY(sent.indexOf("MODELLO\r") < reset);
        QVERIFY(sent.lastIndexOf("READTECP04\r") < reset); // the last row was read before
        QVERIFY(!window_->isConnected());
        QFile journal(journalPath());
        QVERIFY(journal.open(QIODevice::ReadOnly));
        const QList<JournalEntry> lines = parseJournal(journal.readAll());
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].action, QString(journal::reset));
        QCOMPARE(lines[0].model, QString("SOLIS")); // as the board said before the reset

        // No backup wanted: the reset runs straight away.
        prompts_.answers = {false};
        const int before = int(board_->commands().size());
        window_->parDef();
        QCOMPARE(board_->commands().mid(before).value(0), QByteArray("WRTECP09255\r"));
        QCOMPARE(QDir("par/backup").entryList(QDir::Files).size(), 1);
    }

    // Before a firmware update (Solis: technical parameter 8 asks for the bootloader) the
    // board's parameters are saved; the update's write is journalled.
    void firmwareUpdateOffersABackupFirst()
    {
        home_ = std::make_unique<SettingsHome>();
        settings::write(settings::updateFwLastBoard, QStringLiteral("Solis"));
        up("SOLIS");
        prompts_.answers = {true};
        window_->updateFWSlot();
        QCOMPARE(QDir("par/backup").entryList(QDir::Files).size(), 1);
        const QList<QByteArray> sent = board_->commands();
        const int prep = int(sent.indexOf("WRTECP08250\r"));
        QVERIFY(prep > 0);
        QVERIFY(sent.lastIndexOf("READTECP04\r") < prep);
        QFile journal(journalPath());
        QVERIFY(journal.open(QIODevice::ReadOnly));
        const QList<JournalEntry> lines = parseJournal(journal.readAll());
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].action, QString(journal::firmware));
        QCOMPARE(lines[0].key, QString("PT8"));
        QCOMPARE(lines[0].written, QString("250"));
        QCOMPARE(lines[0].model, QString("SOLIS"));
    }

    // The update takes a backup of the board's program before its erase; its journal line
    // and its failure box name it, and the page offers to flash it back.
    void firmwareUpdateJournalNamesTheProgramBackup()
    {
        home_ = std::make_unique<SettingsHome>();
        settings::write(settings::updateFwLastBoard, QStringLiteral("Display 2x16 Unda/Vento"));
        up("UNDA");
        // The port is the simulated board's; the bootloader behind it is scripted: it
        // never takes the record at the probe address.
        auto boot = std::make_unique<testing::FakeBootloader>();
        boot->writeFailsAt = {0x80A0};
        window_->findChild<FirmwareUpdate*>()->setLink(std::move(boot));
        boxes_.openName = testing::writeImage(QStringLiteral("image.mot"), {{0x8000, 32}, {0x80A0, 32}});
        prompts_.answers = {false}; // no backup of the parameters; the program's backup: Yes
        window_->updateFWSlot();
        const QStringList backups = QDir("fw/backup").entryList({QStringLiteral("*.mot")}, QDir::Files);
        QCOMPARE(backups.size(), 1);
        const QString backup = "fw/backup/" + backups[0];
        QFile journal(journalPath());
        QVERIFY(journal.open(QIODevice::ReadOnly));
        const QList<JournalEntry> lines = parseJournal(journal.readAll());
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].action, QString(journal::firmware));
        QCOMPARE(lines[0].before, backup);
        QCOMPARE(lines[0].written, QStringLiteral("image.mot"));
        QCOMPARE(lines[0].result, QString(journal::failed));
        QVERIFY(boxes_.reports.last().text.endsWith(text(546).arg(QDir::toNativeSeparators(backup))));
        QVERIFY(!window_->findChild<QToolButton*>("restoreBackupButton")->isHidden());
        QVERIFY(!window_->isConnected());
    }

    void noBoardOffersTheOfflinePages()
    {
        up("UNDA");
        board_->setSilent(true);
        prompts_.chosen = 2; // VENTO - DUCTED
        window_->findChild<QToolButton*>("parametersToolButton")->click();
        QCOMPARE(page(), int(Vestrel::Parameters));
        auto* tools = window_->findChild<ParameterTools*>();
        QVERIFY(tools->isOffline());
        QCOMPARE(window_->findChild<ParameterPages*>()->model(), int(VentoDuct));
        QVERIFY(!window_->isConnected());
        QCOMPARE(prompts_.questions.size(), 1);
        QVERIFY(!boxes_.reports.isEmpty()); // the communication error came first
        const int heard = int(board_->commands().size());
        QTest::qWait(1500); // the polling thread keeps the line clear: on a closed port
        window_->findChild<QToolButton*>("homeBPar")->click();
        QCOMPARE(board_->commands().size(), heard);
        QVERIFY(board_->commands().count("MODELLO\r") == heard); // nothing but the identification
    }
};

QTEST_MAIN(SafetyNetWindowTest)
#include "e2e_safetynet.moc"
