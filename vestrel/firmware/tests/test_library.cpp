// The firmware library: each image described as the update would read it (data bytes,
// range, CRC-32 of the data in address order, a backup's board), the scan that runs off
// the GUI thread and hands its findings over in batches, and the firmware page's list:
// thousands of files, files that are no images, choosing a row or another file, and
// the button that flashes the backup of the last update.
#include "fakebootloader.h"
#include "common/testsupport/fakeshell.h"
#include "common/testsupport/scriptedprompts.h"
#include "common/testsupport/simboard.h"
#include "base/settingskeys.h"
#include "base/texts.h"
#include "firmware/firmwareform.h"
#include "firmware/firmwareupdate.h"
#include "firmware/library.h"
#include "firmware/librarymodel.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <numeric>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vestrel::firmware;
using vestrel::testing::TempHome;

namespace {

// The board's port for the page's own opening and closing around an update: a
// pseudo-terminal of the test's own, since the machine's first serial port may be
// missing, or held by another program.
struct OwnPort {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    OwnPort()
    {
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            qputenv("FXCOMM_COM1", ptsname(master));
    }
    ~OwnPort()
    {
        qunsetenv("FXCOMM_COM1");
        if (master >= 0)
            ::close(master);
    }
};

} // namespace

namespace {

void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Bit by bit, as the definition of the CRC-32 reads: the table-driven one must agree.
quint32 bitwiseCrc(const QByteArray& data)
{
    quint32 c = 0xFFFFFFFFu;
    for (char byte : data) {
        c ^= uchar(byte);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

} // namespace

class LibraryTest : public QObject {
    Q_OBJECT

private slots:
    void crcOfTheDataInAddressOrder()
    {
        QCOMPARE(crc32(QByteArrayLiteral("123456789")), 0xCBF43926u);
        QCOMPARE(crc32(QByteArray()), 0u);
        QByteArray random(4099, '\0');
        for (int i = 0; i < random.size(); ++i)
            random[i] = char(i * 131 + (i >> 5));
        QCOMPARE(crc32(random), bitwiseCrc(random));
        QCOMPARE(crc32(random.mid(1000), crc32(random.left(1000))), crc32(random)); // running value

        // Records written high first: the data and the CRC follow the addresses.
        TempHome home;
        const QByteArray low = QByteArray::fromHex("00112233"), high = QByteArray::fromHex("44556677");
        const QByteArray ordered = formatImage(0x4000, low + high, 4);
        const QList<QByteArray> lines = ordered.split('\n');
        writeFile(QStringLiteral("swapped.mot"),
            lines[0] + '\n' + lines[2] + '\n' + lines[1] + '\n' + lines[3] + '\n');
        const LibraryEntry e = describeImage(QStringLiteral("swapped.mot"));
        QVERIFY(!e.problem);
        QCOMPARE(e.dataBytes, 8);
        QCOMPARE(e.range.start, 0x4000u);
        QCOMPARE(e.range.end, 0x4008u);
        QCOMPARE(e.crc, bitwiseCrc(low + high));
        QVERIFY(!e.info);
    }

    void filesThatAreNoImages()
    {
        TempHome home;
        QDir().mkpath(QStringLiteral("fw/folder.mot"));
        writeFile(QStringLiteral("fw/notes.txt"), "S0030000FC\n");
        writeFile(QStringLiteral("fw/UPPER.MOT"), formatImage(0x4000, QByteArray(16, 'x'), 16));
        writeFile(QStringLiteral("fw/broken.mot"), "S0030000FC\nS2140040\nS804000000FB\n");
        writeFile(QStringLiteral("fw/empty.mot"), QByteArray());
        QVERIFY(::mkfifo("fw/pipe.mot", 0600) == 0); // never opened: a reader would wait for ever
        QCOMPARE(libraryFiles({QStringLiteral("fw"), QStringLiteral("fw/backup")}),
            (QStringList{"fw/broken.mot", "fw/empty.mot", "fw/pipe.mot", "fw/UPPER.MOT"}));
        const struct {
            const char* file;
            std::optional<ImageProblem::Kind> problem;
        } rows[] = {
            {"fw/broken.mot", ImageProblem::BadCount},
            {"fw/empty.mot", ImageProblem::MissingHeader},
            {"fw/pipe.mot", ImageProblem::Unreadable},
            {"fw/UPPER.MOT", std::nullopt},
        };
        for (const auto& row : rows) {
            const LibraryEntry e = describeImage(QLatin1String(row.file));
            QCOMPARE(e.problem.has_value(), row.problem.has_value());
            if (row.problem)
                QCOMPARE(e.problem->kind, *row.problem);
        }
    }

    void scanRunsOffTheGuiThreadInBatches()
    {
        TempHome home;
        QDir().mkpath(QStringLiteral("fw"));
        for (int i = 0; i < 200; ++i)
            writeFile(QStringLiteral("fw/image%1.mot").arg(i, 3, 10, QLatin1Char('0')),
                formatImage(0x4000 + unsigned(i), QByteArray(4, char(i)), 16));
        QSemaphore blocked, release;
        LibraryScanner scanner;
        // Whatever happens below, the scan is let go before the scanner waits for it.
        const std::shared_ptr<void> letGo(nullptr, [&](void*) { release.release(); });
        Qt::HANDLE describedOn = nullptr;
        scanner.setDescriber([&](const QString& path) {
            describedOn = QThread::currentThreadId();
            if (path.endsWith(QLatin1String("image100.mot"))) {
                blocked.release();
                release.acquire();
            }
            return describeImage(path);
        });
        QList<int> batches;
        connect(&scanner, &LibraryScanner::found, this,
            [&](const QList<LibraryEntry>& e) { batches << int(e.size()); });
        QSignalSpy finished(&scanner, &LibraryScanner::finished);
        scanner.scan({QStringLiteral("fw")});
        // Half way, the scan is held: this thread goes on and receives what came before.
        QVERIFY(blocked.tryAcquire(1, 10000));
        QTRY_VERIFY(!batches.isEmpty());
        QVERIFY(std::accumulate(batches.begin(), batches.end(), 0) <= 100);
        QVERIFY(scanner.scanning());
        QVERIFY(finished.isEmpty());
        release.release();
        QVERIFY(finished.wait(10000));
        QCOMPARE(std::accumulate(batches.begin(), batches.end(), 0), 200);
        QVERIFY(batches.size() >= 2);
        QVERIFY(describedOn != QThread::currentThreadId());

        // A new scan drops what an earlier one still had queued.
        batches.clear();
        scanner.setDescriber(describeImage);
        scanner.scan({QStringLiteral("fw")});
        scanner.scan({QStringLiteral("missing")});
        QVERIFY(finished.wait(10000)); // delivered after anything the first scan had queued
        QVERIFY(batches.isEmpty());
    }

    // The page: thousands of images, rows that are no images, choosing a row or another
    // file, and the button that flashes the backup of the last update.
    void pageListsTheLibrary()
    {
        TempHome home;
        QDir().mkpath(QStringLiteral("fw/backup"));
        const int images = 3000;
        for (int i = 0; i < images; ++i)
            writeFile(QStringLiteral("fw/image%1.mot").arg(i, 4, 10, QLatin1Char('0')),
                formatImage(0x4000, QByteArray(32, char(i)), 32));
        for (int i = 0; i < 300; ++i)
            writeFile(QStringLiteral("fw/readme%1.txt").arg(i), "not an image");
        writeFile(QStringLiteral("fw/broken.mot"), "S0030000FC\n");
        QString error;
        const QString backup = saveFlashBackup(backupFolder(),
            {QStringLiteral("Solis"), QStringLiteral("SOLIS"), QStringLiteral("1.23"),
                QStringLiteral("12/03/13")},
            QDateTime::currentDateTime().addSecs(3600), 0x4000, QByteArray(64, 'b'), 16, &error);
        QVERIFY2(!backup.isEmpty(), qPrintable(error));
        {
            QFile taken(backup); // the newest file, whatever the clock's resolution
            QVERIFY(taken.open(QIODevice::ReadWrite));
            QVERIFY(taken.setFileTime(QDateTime::currentDateTime().addSecs(60),
                QFileDevice::FileModificationTime));
        }

        QWidget page;
        FirmwareForm form;
        form.build(&page);
        vestrel::testing::FakeShell shell;
        vestrel::testing::ScriptedPrompts prompts;
        FirmwareUpdate update(
            shell, form, [] { return QStringLiteral("Solis"); }, prompts);
        update.applyTexts();
        QVERIFY(form.restoreBackupButton->isHidden());
        QSignalSpy read(&update, &FirmwareUpdate::libraryRead);
        update.refreshLibrary();
        QVERIFY(read.wait(60000));
        QCOMPARE(update.library().rowCount(), images + 2);

        // Newest first: the backup; its row tells the board it came from.
        const QAbstractItemModel* shown = form.libraryView->model();
        const auto cell = [&](int row, int column) { return shown->index(row, column).data().toString(); };
        QCOMPARE(cell(0, LibraryModel::File), QFileInfo(backup).fileName());
        QCOMPARE(cell(0, LibraryModel::Configuration), QStringLiteral("Solis"));
        QCOMPARE(cell(0, LibraryModel::Model), QStringLiteral("SOLIS"));
        QCOMPARE(cell(0, LibraryModel::Addresses), QStringLiteral("0x004000 - 0x00403F"));
        QCOMPARE(cell(0, LibraryModel::Crc),
            QString::number(bitwiseCrc(QByteArray(64, 'b')), 16).toUpper().rightJustified(8, '0'));
        int broken = -1;
        for (int row = 0; row < shown->rowCount(); ++row)
            if (cell(row, LibraryModel::File) == QLatin1String("broken.mot"))
                broken = row;
        QVERIFY(broken >= 0);
        QCOMPARE(cell(broken, LibraryModel::DataBytes), vestrel::text(564).arg(vestrel::text(569)));

        // A row fills the file choice; the update then needs no file dialog.
        form.libraryView->setCurrentIndex(shown->index(0, 0));
        emit form.libraryView->clicked(shown->index(0, 0));
        QCOMPARE(form.motFileLineEdit->text(), backup);
        // Another file through the dialog.
        prompts.openName = QStringLiteral("/elsewhere/other.mot");
        form.otherFileButton->click();
        QCOMPARE(form.motFileLineEdit->text(), prompts.openName);
        QCOMPARE(vestrel::settings::readText(vestrel::settings::motFileName, QString()),
            QStringLiteral("/elsewhere"));

        // The backup of the last update, while its file is there.
        vestrel::settings::write(vestrel::settings::lastFirmwareBackup, backup);
        FirmwareUpdate again(
            shell, form, [] { return QStringLiteral("Solis"); }, prompts);
        QVERIFY(!form.restoreBackupButton->isHidden());
        QCOMPARE(again.lastBackup(), backup);
        QFile::remove(backup);
        QVERIFY(again.lastBackup().isEmpty());
    }

    // The backup of the last update written back fails half-way: the button still names
    // that backup, by file and date, and no backup of the half-written board was taken.
    void aFailedRollbackKeepsTheBackupItWroteBack()
    {
        TempHome home;
        const OwnPort port;
        QVERIFY(qEnvironmentVariableIsSet("FXCOMM_COM1"));
        const QString display = QStringLiteral("Display 2x16 Unda/Vento");
        QByteArray program(0xFFFF - 0x4000, '\0');
        for (int i = 0; i < program.size(); ++i)
            program[i] = char(i * 7);
        QString error;
        const QString backup = saveFlashBackup(backupFolder(), {display, QStringLiteral("UNDA"), {}, {}},
            QDateTime::currentDateTime(), 0x4000, program, 32, &error);
        QVERIFY2(!backup.isEmpty(), qPrintable(error));
        vestrel::settings::write(vestrel::settings::lastFirmwareBackup, backup);

        QWidget page;
        FirmwareForm form;
        form.build(&page);
        vestrel::testing::FakeShell shell;
        vestrel::testing::ScriptedPrompts prompts;
        prompts.otherwise = true; // every question answered Yes, a backup included
        FirmwareUpdate update(
            shell, form, [&] { return display; }, prompts);
        auto board = std::make_unique<vestrel::testing::FakeBootloader>();
        board->writeFailsAt = {0x8000};
        update.setLink(std::move(board));
        const QString caption = vestrel::text(830).arg(QFileInfo(backup).fileName(),
            QFileInfo(backup).lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        QCOMPARE(form.restoreBackupButton->text(), caption);

        update.flashBackupSlot();
        QVERIFY(!prompts.reports.isEmpty());
        QCOMPARE(prompts.reports.last().kind, vestrel::Prompts::Warning); // the update failed
        QCOMPARE(update.lastBackup(), backup);
        QCOMPARE(form.restoreBackupButton->text(), caption);
        QCOMPARE(QDir(backupFolder()).entryList({QStringLiteral("*.mot")}, QDir::Files),
            QStringList(QFileInfo(backup).fileName()));
    }
};

QTEST_MAIN(LibraryTest)
#include "test_library.moc"
