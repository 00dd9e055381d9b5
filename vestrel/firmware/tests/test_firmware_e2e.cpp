// The firmware update against the simulated board's bootloader: images made by
// srec_cat from random data end up in the board's flash byte for byte, for each board
// configuration, and the program ends after success; a corrupt read-back or a dropped
// line ends in failure; an image with nothing to write is refused before erasing; the
// Solis preparation can fail; the bootloader probe asks Retry/Abort; nothing else runs
// on the port meanwhile. The backup taken before the erase holds the flash byte for
// byte and flashing it back in one step restores it; a backup cut off by a silent
// bootloader keeps nothing and asks; the image checks refuse or ask before any erase;
// the library lists the image and the backup with their CRC and range.
#include "common/shell.h"
#include "common/testsupport/fakeshell.h"
#include "common/testsupport/scriptedprompts.h"
#include "common/testsupport/simboard.h"
#include "board/serialthread.h"
#include "firmware/firmwareform.h"
#include "firmware/firmwareupdate.h"
#include "firmware/library.h"
#include "firmware/librarymodel.h"
#include "imagefile.h"
#include "base/programstate.h"
#include "base/texts.h"

#include <fxcomm.h>

#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QThread>
#include <QToolButton>
#include <atomic>
#include <functional>
#include <thread>

using vestrel::text;
using vestrel::testing::SimBoard;
using vestrel::testing::TempHome;

namespace {


class ScriptedDialogs : public vestrel::testing::ScriptedPrompts {
public:
    QString image;
    QList<bool> retries; // answers to the bootloader box, in order
    int probeBoxes = 0;
    QStringList shown; // "information: ...", "warning: ...", "critical: ..."
    std::function<void()> whileChoosing; // runs in the middle of the update

    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        if (whileChoosing)
            whileChoosing();
        return image;
    }
    bool retry(QWidget*, const QString&) override
    {
        ++probeBoxes;
        return retries.isEmpty() ? false : retries.takeFirst();
    }
    void report(QWidget*, Kind kind, const QString&, const QString& t) override
    {
        static const char* const kinds[] = {"information: ", "warning: ", "critical: ", "plain: "};
        shown << kinds[kind] + t;
    }
};

} // namespace

class FirmwareE2E : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    struct Rig {
        TempHome home;
        QWidget page;
        FirmwareForm form;
        // The page's widgets exist before the update takes them over.
        bool built = (form.build(&page), true);
        QLCDNumber* errors = form.writeErrorLcdNumber;
        QLabel* result = form.confirmationUpdateFWLabel;
        QLineEdit* fileLine = form.motFileLineEdit;
        const QString configuration;
        vestrel::testing::FakeShell shell;
        std::unique_ptr<ScriptedDialogs> dialogs = std::make_unique<ScriptedDialogs>();
        FirmwareUpdate update{shell, form, [this] { return configuration; }, *dialogs};

        explicit Rig(const QString& chosen) : configuration(chosen) {}
    };

    // Random bytes from `start`, as srec_cat writes them into an image; returns the
    // image path and the binary srec_cat reads back from it.
    QPair<QString, QByteArray> makeImage(const QString& name, int size, int start = 0x4000)
    {
        QByteArray random(size, '\0');
        for (char& c : random)
            c = char(QRandomGenerator::global()->bounded(256));
        const QString bin = dir.filePath(name + QStringLiteral(".bin"));
        const QString mot = dir.filePath(name + QStringLiteral(".mot"));
        const QString back = dir.filePath(name + QStringLiteral(".back"));
        QFile f(bin);
        f.open(QIODevice::WriteOnly);
        f.write(random);
        f.close();
        auto run = [](const QStringList& args) {
            QProcess p;
            p.start(QStringLiteral("srec_cat"), args);
            return p.waitForFinished(30000) && p.exitCode() == 0;
        };
        const QString offset = QStringLiteral("0x%1").arg(start, 0, 16);
        if (!run({bin, "-binary", "-offset", offset, "-o", mot, "-motorola", "-address-length=3", "-header",
                "", "-execution-start-address=0", "-disable=data-count"}))
            qFatal("srec_cat could not write the image");
        if (!run({mot, "-motorola", "-offset", "-" + offset, "-o", back, "-binary"}))
            qFatal("srec_cat could not read the image back");
        QFile b(back);
        b.open(QIODevice::ReadOnly);
        return {mot, b.readAll()};
    }

    static QByteArray flashDump(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll(); // flash from 0x002000
    }

    // The data of an image file in address order, as srec_cat reads them.
    static QByteArray imageData(const QString& mot)
    {
        QFile f(mot);
        f.open(QIODevice::ReadOnly | QIODevice::Text);
        const auto checked = vestrel::firmware::checkImage(f);
        return checked.image ? vestrel::firmware::dataInAddressOrder(*checked.image) : QByteArray();
    }

    // The CRC-32 of an image's data as srec_cat computes it.
    QString srecCrc(const QString& mot)
    {
        const QString out = dir.filePath(QStringLiteral("crc.bin"));
        QProcess p;
        p.start(QStringLiteral("srec_cat"), {mot, "-motorola", "-crc32-b-e", "0xF00000", "-crop", "0xF00000",
                                                "0xF00004", "-offset", "-0xF00000", "-o", out, "-binary"});
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            qFatal("srec_cat could not compute the CRC");
        QFile f(out);
        f.open(QIODevice::ReadOnly);
        return QString::fromLatin1(f.readAll().toHex().toUpper());
    }

    // Only reads went out on the line: nothing was erased or written.
    static bool onlyReads(const QList<QByteArray>& frames)
    {
        for (const QByteArray& frame : frames)
            if (frame.size() < 5 || frame.at(4) != 0)
                return false;
        return true;
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // First: once told to end, the event loops of this thread stay ended.
    void programEndsAfterSuccess()
    {
        SimBoard sim(QStringLiteral("UNDA"), {QStringLiteral("--bootloader")});
        QVERIFY(sim.start(0));
        Rig rig(QStringLiteral("Display 2x16 Unda/Vento"));
        rig.dialogs->image = makeImage(QStringLiteral("ends"), 512, 0x8000).first;
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            rig.update.updateFWSlot();
            // Reached only when the update did not end the event loop itself.
            QTimer::singleShot(0, &loop, [&] { loop.exit(1); });
        });
        QCOMPARE(loop.exec(), 0);
        QVERIFY(rig.dialogs->shown.last().startsWith("information: "));
        QVERIFY(!rig.shell.connected);
    }

    void imagesLandInFlashForEachConfiguration_data()
    {
        QTest::addColumn<QString>("configuration");
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("bootloader");
        // What the bootloader's answers carry in bytes 6 to 9: every kind updates.
        QTest::addColumn<QString>("answerArgument");
        QTest::newRow("Solis") << "Solis"
                               << "SOLIS" << false << "echo";
        QTest::newRow("Display, zeros in the answers") << "Display 2x16 Unda/Vento"
                                                       << "UNDA" << true << "zero";
        QTest::newRow("Touch Screen, junk in the answers") << "Touch Screen Unda/Vento"
                                                           << "VENTO-DUCT" << true << "junk";
    }

    void imagesLandInFlashForEachConfiguration()
    {
        QFETCH(QString, configuration);
        QFETCH(QString, model);
        QFETCH(bool, bootloader);
        QFETCH(QString, answerArgument);
        const QString dump = dir.filePath(model + QStringLiteral(".flash"));
        QStringList args{QStringLiteral("--flash-dump"), dump, QStringLiteral("--answer-argument"),
            answerArgument};
        if (bootloader)
            args << QStringLiteral("--bootloader");
        SimBoard sim(model, args);
        QVERIFY(sim.start(0));
        Rig rig(configuration);
        // From 0xF000 to 0x15000: across both program sectors and above both
        // verification limits.
        const int start = 0xF000;
        const auto [mot, expected] = makeImage(model, 0x6000, start);
        rig.dialogs->image = mot;
        // Records beyond the limit, nothing at the probe address: both asked; the backup
        // taken.
        rig.dialogs->answers = {true, true, true};
        QStringList journal; // what the change journal is told
        rig.update.setJournal([&](const char* action, const QString& key, const QString& before,
                                  const QString& written, bool ok) {
            journal << QStringLiteral("%1|%2|%3|%4|%5").arg(action, key, before, written).arg(ok);
        });
        const QByteArray old = flashDump(dump);
        rig.update.updateFWSlot();

        QVERIFY2(rig.dialogs->shown.last().startsWith("information: "),
            qPrintable(rig.dialogs->shown.join('\n')));
        QVERIFY(!rig.shell.connected);
        QCOMPARE(rig.errors->intValue(), 0);
        QCOMPARE(rig.fileLine->text(), mot);
        QCOMPARE(rig.result->pixmap().toImage(),
            QPixmap(QStringLiteral(":/icons/Resources/confirmed.png")).toImage());
        if (!bootloader) // the board was asked to restart into its bootloader first
            QVERIFY(rig.dialogs->shown.first().startsWith("warning: "));
        const QString backup = rig.update.lastBackup();
        QVERIFY(backup.startsWith(
            "fw/backup/" + QString(configuration).replace(' ', '-').replace('/', '-') + '-'));
        QStringList expectedJournal;
        if (!bootloader)
            expectedJournal << "firmware|PT8||250|1";
        expectedJournal << "firmware||" + backup + "|" + QFileInfo(mot).fileName() + "|1";
        QCOMPARE(journal, expectedJournal);
        sim.stop();
        const QByteArray flash = flashDump(dump);
        const int at = start - 0x2000;
        QVERIFY(flash.size() >= at + expected.size());
        QCOMPARE(flash.mid(at, expected.size()).toHex(), expected.toHex());
        // The backup: what the flash held over the range the update verifies.
        const int limit = vestrel::firmware::boardConfiguration(configuration)->verificationLimit;
        QCOMPARE(imageData(backup).toHex(), old.mid(at, limit - start).toHex());
    }

    void corruptReadBackFailsTheUpdate()
    {
        // Every read-back damaged: every record counts, the update fails naming the
        // count and the first differing address, and the port is closed.
        SimBoard sim(QStringLiteral("UNDA"),
            {QStringLiteral("--bootloader"), QStringLiteral("--corrupt-readback")});
        QVERIFY(sim.start(0));
        Rig rig(QStringLiteral("Display 2x16 Unda/Vento"));
        rig.dialogs->image = makeImage(QStringLiteral("corrupt"), 2048, 0x8000).first;
        rig.update.updateFWSlot();
        const int records = rig.errors->intValue();
        QVERIFY(records > 0);
        QCOMPARE(rig.dialogs->shown, QStringList("warning: " + text(23) + ". " + text(22) + "\n"
                                                 + text(300).arg(records).arg("0x008000")));
        QCOMPARE(rig.result->pixmap().toImage(),
            QPixmap(QStringLiteral(":/icons/Resources/caution.png")).toImage());
        QVERIFY(!rig.shell.connected);
        QCOMPARE(ClearComm(), 0); // the port is closed
    }

    void imageWithNothingToWriteIsRefusedBeforeErasing()
    {
        SimBoard sim(QStringLiteral("UNDA"), {QStringLiteral("--bootloader")});
        QVERIFY(sim.start(0));
        Rig rig(QStringLiteral("Display 2x16 Unda/Vento"));
        const QString empty = dir.filePath(QStringLiteral("empty.mot"));
        QFile f(empty);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("S0030000FC\nS204004000BB\nS804000000FB\n");
        f.close();
        rig.dialogs->image = empty;
        rig.update.updateFWSlot();
        QVERIFY(rig.dialogs->shown.isEmpty());
        QCOMPARE(rig.result->pixmap().toImage(),
            QPixmap(QStringLiteral(":/icons/Resources/caution.png")).toImage());
        // Only the probe went out: no erase, no write.
        for (const QByteArray& frame : sim.commands())
            QCOMPARE(int(frame.at(4)), 0);
        QVERIFY(!rig.shell.connected);
    }

    void solisPreparationFailingRunsNoUpdate()
    {
        // The board in service mode does not answer: parameter write and store fail.
        SimBoard sim(QStringLiteral("SOLIS"), {QStringLiteral("--silent")});
        QVERIFY(sim.start(0));
        Rig rig(QStringLiteral("Solis"));
        bool asked = false;
        rig.dialogs->whileChoosing = [&] { asked = true; };
        rig.update.updateFWSlot();
        QCOMPARE(rig.dialogs->shown, QStringList("critical: " + text(32)));
        QCOMPARE(rig.dialogs->probeBoxes, 0);
        QVERIFY(!asked);
        const QList<QByteArray> sent = sim.commands();
        QCOMPARE(sent.count("WRTECP08250\r"), 5);
        QCOMPARE(sent.count("SAVEPAR\r"), 6);
        // Then one look for a bootloader left waiting by an update that was cut off
        // (probe reads, which a board in service mode takes for no command): nothing
        // else, nothing erased or written.
        QCOMPARE(sent.size(), 11);
        QVERIFY(!rig.shell.connected);
    }

    // The adapter is pulled in the middle of the writing: the update ends at once, says
    // that the board waits in its bootloader and journals a failure. With the adapter
    // back, the next update of the Solis board finds it there (it takes no preparation
    // any more) and flashes it.
    void adapterPulledMidWriteThenTheNextUpdateFlashesIt()
    {
        const QString dump = dir.filePath(QStringLiteral("cut.flash"));
        SimBoard sim(QStringLiteral("SOLIS"),
            {QStringLiteral("--flash-dump"), dump, QStringLiteral("--unplugged-ms"), QStringLiteral("1500")});
        sim.followLink();
        QVERIFY(sim.start(0));
        const auto [mot, expected] = makeImage(QStringLiteral("cut"), 0x3000, 0x4000);
        const auto flashWrites = [&] {
            int n = 0;
            for (const QByteArray& frame : sim.commands())
                n += frame.startsWith(QByteArray::fromHex("55aa0001")) && frame.size() > 4
                     && frame.at(4) == 4;
            return n;
        };
        std::atomic<bool> over{false};
        std::thread puller([&] {
            while (!over.load()) {
                if (flashWrites() >= 10) {
                    sim.unplug();
                    return;
                }
                QThread::msleep(20);
            }
        });
        QStringList journal;
        const auto keepJournal = [&](FirmwareUpdate& update) {
            update.setJournal(
                [&](const char*, const QString& key, const QString&, const QString& written, bool ok) {
                journal << QStringLiteral("%1|%2|%3").arg(key, written).arg(ok);
            });
        };
        {
            Rig rig(QStringLiteral("Solis"));
            rig.dialogs->image = mot;
            rig.dialogs->answers = {false}; // no backup
            keepJournal(rig.update);
            QElapsedTimer took;
            took.start();
            rig.update.updateFWSlot();
            over = true;
            puller.join();
            qInfo("update cut off: it ended %lld ms after it began", static_cast<long long>(took.elapsed()));
            QCOMPARE(rig.dialogs->shown.last(), "warning: " + text(483));
            QVERIFY(!rig.dialogs->shown.join('\n').contains(QStringLiteral("information: ")));
            QCOMPARE(journal.last(), QStringLiteral("|cut.mot|0"));
            QVERIFY(!rig.shell.connected);
        }
        QCOMPARE(sim.state().value(QStringLiteral("mode")), QStringLiteral("bootloader"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sim.linkPath()), 10000); // plugged in again

        Rig again(QStringLiteral("Solis"));
        again.dialogs->image = mot;
        again.dialogs->answers = {false};
        again.update.updateFWSlot();
        QVERIFY2(again.dialogs->shown.contains("information: " + text(485)),
            qPrintable(again.dialogs->shown.join('\n')));
        QVERIFY(again.dialogs->shown.last().startsWith(QStringLiteral("information: ")));
        sim.stop();
        QCOMPARE(flashDump(dump).mid(0x4000 - 0x2000, expected.size()).toHex(), expected.toHex());
    }

    void probeRetryMakesThreeMoreProbeReads()
    {
        // The bootloader is there but silent: every probe read fails.
        SimBoard sim(QStringLiteral("UNDA"), {QStringLiteral("--bootloader"), QStringLiteral("--silent")});
        QVERIFY(sim.start(0));
        const auto probeReads = [&] {
            int n = 0;
            for (const QByteArray& frame : sim.commands())
                n += frame.startsWith(QByteArray::fromHex("55aa0001")) && frame.at(4) == 0
                     && frame.mid(6, 4) == QByteArray::fromHex("000080a0");
            return n;
        };
        for (const bool retryOnce : {false, true}) {
            const int before = probeReads();
            Rig rig(QStringLiteral("Display 2x16 Unda/Vento"));
            if (retryOnce)
                rig.dialogs->retries = {true, false};
            rig.update.updateFWSlot();
            QCOMPARE(rig.dialogs->probeBoxes, retryOnce ? 2 : 1);
            // Each probe read is ReadBytes, itself up to three tries on the line.
            QCOMPARE(probeReads() - before, (retryOnce ? 6 : 3) * 3);
            QVERIFY(!rig.shell.connected);
        }
    }

    void nothingElseRunsDuringTheUpdate()
    {
        // Asked in the middle of the update: a second start does nothing, the polling
        // thread is idle; afterwards it has its mode back.
        SimBoard sim(QStringLiteral("UNDA"), {QStringLiteral("--bootloader")});
        QVERIFY(sim.start(0));
        Rig rig(QStringLiteral("Display 2x16 Unda/Vento"));
        rig.shell.thread.setMode(3);
        int modeDuring = -1;
        rig.dialogs->whileChoosing = [&] {
            modeDuring = rig.shell.thread.mode();
            rig.update.updateFWSlot();
        };
        rig.update.updateFWSlot(); // the image choice is cancelled: nothing is written
        QCOMPARE(modeDuring, 0);
        QCOMPARE(rig.shell.opens, 1);
        QCOMPARE(rig.shell.thread.mode(), 3);
        rig.shell.thread.setMode(0);
        QVERIFY(!rig.shell.connected);
    }

    void droppedLineNeverEndsInSuccess()
    {
        SimBoard sim(QStringLiteral("UNDA"),
            {QStringLiteral("--bootloader"), QStringLiteral("--drop-after-writes"), QStringLiteral("20")});
        QVERIFY(sim.start(0));
        Rig rig(QStringLiteral("Touch Screen Unda/Vento"));
        rig.dialogs->image = makeImage(QStringLiteral("dropped"), 4096).first;
        rig.update.updateFWSlot();
        QVERIFY2(!rig.dialogs->shown.isEmpty() && rig.dialogs->shown.last().startsWith("warning: "),
            qPrintable(rig.dialogs->shown.join('\n')));
        QVERIFY(!rig.dialogs->shown.join('\n').contains("information: "));
    }

    void probeRetryThenAbortClosesThePort()
    {
        SimBoard sim(QStringLiteral("UNDA")); // in service mode: the bootloader never answers
        QVERIFY(sim.start(0));
        Rig rig(QStringLiteral("Display 2x16 Unda/Vento"));
        rig.dialogs->retries = {true, false};
        rig.update.updateFWSlot();
        QCOMPARE(rig.dialogs->probeBoxes, 2);
        QVERIFY(!rig.shell.connected);
        QVERIFY(rig.dialogs->shown.isEmpty());
    }

    void unknownConfigurationWritesNothing()
    {
        SimBoard sim(QStringLiteral("UNDA"), {QStringLiteral("--bootloader")});
        QVERIFY(sim.start(0));
        Rig rig{QString()};
        rig.update.updateFWSlot();
        QCOMPARE(rig.shell.opens, 1);
        QVERIFY(!rig.shell.connected);
        QVERIFY(rig.dialogs->shown.isEmpty());
        QVERIFY(sim.commands().isEmpty());
    }

    // The backup holds what the flash held over the range the update verifies; after a
    // new image, flashing it back in one step restores that range byte for byte. The
    // library then lists both files with the CRC srec_cat computes and their range.
    void backupRestoresTheProgramAfterANewImage()
    {
        const QString dump = dir.filePath(QStringLiteral("restore.flash"));
        // The board stays in its bootloader between the two updates.
        SimBoard sim(QStringLiteral("UNDA"), {QStringLiteral("--bootloader"), QStringLiteral("--flash-dump"),
                                                 dump, QStringLiteral("--restart-ms"), QStringLiteral("0")});
        QVERIFY(sim.start(0));
        const QByteArray before = flashDump(dump);
        Rig rig(QStringLiteral("Display 2x16 Unda/Vento"));
        rig.shell.version = QStringLiteral(" 1.23");
        rig.shell.revision = QStringLiteral("12/03/13");
        QVERIFY(rig.form.restoreBackupButton->isHidden());
        const auto [mot, expected] = makeImage(QStringLiteral("restore"), 0x5000); // 0x4000-0x8FFF
        rig.dialogs->image = mot;
        rig.dialogs->answers = {true}; // the backup
        QStringList journal;
        rig.update.setJournal(
            [&](const char*, const QString&, const QString& before, const QString& written, bool ok) {
            journal << QStringLiteral("%1|%2|%3").arg(before, written).arg(ok);
        });
        rig.update.updateFWSlot();
        QVERIFY2(rig.dialogs->shown.value(0).startsWith("information: "),
            qPrintable(rig.dialogs->shown.join('\n')));
        QCOMPARE(rig.dialogs->questions, QStringList(text(540).arg("0x004000", "0x00FFFE")));
        const QString backup = rig.update.lastBackup();
        QVERIFY(!backup.isEmpty());
        QVERIFY(!rig.form.restoreBackupButton->isHidden());
        QCOMPARE(journal, QStringList(backup + "|restore.mot|1"));
        QCOMPARE(imageData(backup).toHex(), before.mid(0x4000 - 0x2000, 0xFFFF - 0x4000).toHex());
        QTRY_COMPARE_WITH_TIMEOUT(flashDump(dump).mid(0x2000, expected.size()).toHex(), expected.toHex(),
            10000);

        // The library: the new image and the backup, whatever else lies in the folders.
        QVERIFY(QFile::copy(mot, QStringLiteral("fw/restore.mot")));
        QFile(QStringLiteral("fw/notes.txt")).open(QIODevice::WriteOnly);
        rig.update.refreshLibrary();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.update.libraryScanning() && rig.update.library().rowCount() == 2,
            10000);
        const LibraryModel& library = rig.update.library();
        for (int row = 0; row < 2; ++row) {
            const auto text = [&](int column) {
                return library.data(library.index(row, column), Qt::DisplayRole).toString();
            };
            const bool isBackup = library.entry(row).path == backup;
            const QString path = isBackup ? backup : QStringLiteral("fw/restore.mot");
            QCOMPARE(text(LibraryModel::File), QFileInfo(path).fileName());
            QCOMPARE(text(LibraryModel::Crc), srecCrc(path));
            QCOMPARE(text(LibraryModel::Addresses), isBackup ? "0x004000 - 0x00FFFE" : "0x004000 - 0x008FFF");
            QCOMPARE(library.entry(row).dataBytes, isBackup ? 0xFFFF - 0x4000 : 0x5000);
            QCOMPARE(text(LibraryModel::Configuration), isBackup ? "Display 2x16 Unda/Vento" : "");
            QCOMPARE(text(LibraryModel::Firmware), isBackup ? "1.23" : "");
            QCOMPARE(text(LibraryModel::Revision), isBackup ? "12/03/13" : "");
        }

        // Back in one step: no file dialog, the same checks and procedure, and no backup
        // of the board offered: the backup written back stays the one to go back to.
        rig.dialogs->image.clear();
        rig.dialogs->shown.clear();
        rig.dialogs->questions.clear();
        rig.update.flashBackupSlot();
        QVERIFY2(rig.dialogs->shown.value(0).startsWith("information: "),
            qPrintable(rig.dialogs->shown.join('\n')));
        QVERIFY(rig.dialogs->questions.isEmpty());
        QCOMPARE(rig.fileLine->text(), backup);
        QCOMPARE(rig.update.lastBackup(), backup);
        sim.stop();
        // The data sectors were never erased; the range is as it was before both updates.
        QCOMPARE(flashDump(dump).left(0xFFFF - 0x2000).toHex(), before.left(0xFFFF - 0x2000).toHex());
    }

    void backupCutOffByASilentBootloaderKeepsNothing()
    {
        // The probe and 40 backup reads are answered, then the line is dead.
        SimBoard sim(QStringLiteral("UNDA"),
            {QStringLiteral("--bootloader"), QStringLiteral("--drop-after-reads"), QStringLiteral("41")});
        QVERIFY(sim.start(0));
        Rig rig(QStringLiteral("Display 2x16 Unda/Vento"));
        rig.dialogs->image = makeImage(QStringLiteral("cut"), 0x5000).first; // records of 32 bytes
        rig.dialogs->answers = {true, false}; // a backup; then: go on without one? No
        rig.update.updateFWSlot();
        QCOMPARE(rig.dialogs->questions.size(), 2);
        QCOMPARE(rig.dialogs->questions[1], text(542).arg("0x004500") + '\n' + text(545));
        QVERIFY(rig.dialogs->shown.isEmpty());
        QVERIFY(QDir(QStringLiteral("fw/backup")).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(rig.update.lastBackup().isEmpty());
        QVERIFY(onlyReads(sim.commands()));
        QVERIFY(!rig.shell.connected);
    }

    void imageChecksRefuseOrAskBeforeAnyErase()
    {
        SimBoard sim(QStringLiteral("UNDA"), {QStringLiteral("--bootloader")});
        QVERIFY(sim.start(0));
        const QString chosen = QStringLiteral("Display 2x16 Unda/Vento");
        const struct {
            const char* name;
            std::initializer_list<vestrel::testing::ImageRecord> records;
            const char* takenWith; // the configuration of a backup description beside it
            QString asked; // the question, or empty when the image is refused
        } rows[] = {
            {"overlapping", {{0x80A0, 32}, {0x9000, 16}, {0x80B0, 16}}, nullptr, QString()},
            {"beyond the limit", {{0x80A0, 16}, {0x12000, 16}}, nullptr, text(548).arg(1).arg("0x00FFFF")},
            {"nothing at the probe address", {{0x4000, 16}}, nullptr,
                text(549).arg("0x0080A0", "0x0080BF", chosen)},
            {"a backup of another configuration", {{0x80A0, 16}}, "Solis", text(550).arg("Solis", chosen)},
        };
        for (const auto& row : rows) {
            Rig rig(chosen);
            const QString image = vestrel::testing::writeImage(dir.filePath(QStringLiteral("check.mot")),
                row.records);
            QFile::remove(vestrel::firmware::backupInfoPath(image));
            if (row.takenWith) {
                QFile info(vestrel::firmware::backupInfoPath(image));
                QVERIFY(info.open(QIODevice::WriteOnly));
                info.write(vestrel::firmware::formatBackupInfo({QLatin1String(row.takenWith), {}, {}, {}}));
            }
            rig.dialogs->image = image;
            rig.update.updateFWSlot(); // every question answered No
            if (row.asked.isEmpty()) {
                QVERIFY2(rig.dialogs->questions.isEmpty(), row.name);
                QCOMPARE(rig.dialogs->shown, QStringList("critical: " + text(27) + ' ' + image + '\n'
                                                         + text(547).arg(2).arg(4).arg("0x0080B0")));
                QCOMPARE(rig.result->pixmap().toImage(),
                    QPixmap(QStringLiteral(":/icons/Resources/caution.png")).toImage());
            } else {
                QCOMPARE(rig.dialogs->questions, QStringList(row.asked));
                QVERIFY2(rig.dialogs->shown.isEmpty(), row.name);
            }
            QVERIFY2(!rig.shell.connected, row.name);
        }
        QVERIFY(onlyReads(sim.commands()));
    }
};

QTEST_MAIN(FirmwareE2E)
#include "test_firmware_e2e.moc"
