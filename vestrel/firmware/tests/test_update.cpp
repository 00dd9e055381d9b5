// The update procedure against a scripted bootloader and a scripted front end: the
// checks and questions that come before any erase, the backup of the range the update
// verifies, what happens when the backup cannot be made, and the failure report and
// journal naming the backup.
#include "base/texts.h"
#include "fakebootloader.h"
#include "imagefile.h"
#include "firmware/update.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vestrel::firmware;
using vestrel::text;
using vestrel::testing::FakeBootloader;
using vestrel::testing::ImageRecord;
using vestrel::testing::writeImage;
using Question = UpdateHost::Question;
using Message = UpdateHost::Message;

namespace {

const QString display = QStringLiteral("Display 2x16 Unda/Vento"); // probe 0x80A0, limit 0xFFFF

// Scripted user for the update: it answers from a map and records what it was asked and told, so
// the tests can compare the whole conversation. The default answers matter, because the procedure
// passes Yes for Question::Backup and No for its other questions.
class FakeHost : public UpdateHost {
public:
    bool open = false;
    QMap<Question, bool> answers; // questions not in here get their default
    QList<Question> asked;
    QStringList questions, told;
    QList<Message> messages;
    QList<JournalNote> notes;
    // With -1 no stop is requested; 5 asks to stop as soon as step(5) has been reported during the
    // backup.
    int stopAfter = -1; // Stop once this many backup reads are done
    bool openPort() override { return open = true; }
    bool portOpen() const override { return open; }
    void closePort() override { open = false; }
    // The question is recorded before it is answered, so asked and questions stay aligned by index
    // and also hold the declined ones.
    bool ask(Question question, const QString& text, bool defaultYes) override
    {
        asked << question;
        questions << text;
        return answers.value(question, defaultYes);
    }
    // Severity and title are dropped; messages and told grow together, so one index fits both.
    void tell(Message message, Severity, const QString&, const QString& text) override
    {
        messages << message;
        told << text;
    }
    // Refusing at once matters: the procedure's probe loops until an answer comes or the retry is
    // declined, so true here could keep a silent board's test running forever.
    bool retryProbe(const QString&) override { return false; }
    QString chooseImage() override { return QString(); }
    // Resets the count on a phase change, so a stop during the backup cannot be triggered by steps
    // left from another phase.
    void phase(Phase phase, int) override
    {
        backup_ = phase == Phase::Backup;
        done_ = 0;
    }
    void step(int done) override { done_ = done; }
    // The procedure calls step() before asking this, so done_ already includes the read that has
    // just finished.
    bool stopRequested() override { return backup_ && stopAfter >= 0 && done_ >= stopAfter; }
    void journal(const JournalNote& note) override { notes << note; }

private:
    bool backup_ = false;
    int done_ = 0;
};

// The board's old program: a byte pattern over both program sectors.
QByteArray oldProgram(FakeBootloader& boot)
{
    QByteArray old(0x10000 - 0x4000, '\0');
    for (int i = 0; i < old.size(); ++i) {
        // Mixing in i >> 7 keeps the pattern from repeating every 256 bytes: byte 0 is 0x5A but
        // byte 256 is 0x58. A backup block taken from 256 bytes away would therefore not compare
        // equal.
        old[i] = char(i ^ (i >> 7) ^ 0x5A);
        boot.memory[0x4000 + unsigned(i)] = old[i];
    }
    return old;
}

bool erasedOrWritten(const FakeBootloader& boot)
{
    // Anything in the call log that is not a read counts as touching the flash. The probe and the
    // backup are reads, so they do not.
    for (const QString& call : boot.calls)
        if (!call.startsWith(QLatin1String("read ")))
            return true;
    return false;
}

// One test run with its own temporary folder, host, board and request. The folder is declared
// first because the constructor builds paths from it. The request names no device, which skips the
// check for other programs on the port.
struct Bench {
    QTemporaryDir dir;
    FakeHost host;
    FakeBootloader boot;
    UpdateRequest request;
    Bench()
    {
        request.configuration = display;
        // The folder is not created here; a missing folder lists as empty, so backups() works
        // before any backup exists.
        request.backupFolder = dir.filePath(QStringLiteral("fw/backup"));
        // The configuration is left empty on purpose: the procedure fills it in when it saves a
        // backup, and the first test checks that.
        request.board = {QString(), QStringLiteral("UNDA"), QStringLiteral("1.23"),
            QStringLiteral("12/03/13")};
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    QStringList backups() const
    {
        // Hidden and system files are listed too, so a leftover with a dot name would also be
        // noticed.
        return QDir(request.backupFolder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
};

} // namespace

// Follows a successful update with default answers and then reads the saved backup through
// checkImage(), which shows that it is itself a valid image file.
TEST(Update, BackupOfTheVerifiedRangeComesBeforeTheErase)
{
    Bench run;
    const QByteArray old = oldProgram(run.boot);
    // The image covers the probe address 0x80A0 and stays below the limit, so the backup is the
    // sole question.
    run.request.image = writeImage(run.path("new.mot"), {{0x4000, 32}, {0x4020, 32}, {0x80A0, 32}});
    const UpdateOutcome outcome = runUpdate(run.host, run.boot, run.request);

    ASSERT_EQ(outcome.end, UpdateOutcome::Succeeded);
    EXPECT_EQ(run.host.asked, QList<Question>{Question::Backup});
    // The limit 0xFFFF is the exclusive end of the range, so the last address named to the user is
    // 0xFFFE.
    EXPECT_EQ(run.host.questions[0], text(540).arg("0x004000", "0x00FFFE"));
    EXPECT_EQ(run.host.messages, QList<Message>{Message::Succeeded});
    EXPECT_FALSE(run.host.open);

    // The whole range in reads of the image's record size, all before the first erase.
    const QStringList& calls = run.boot.calls;
    // Call 0 is the probe, so the backup reads run from index 1 up to the call before the erase.
    const qsizetype firstErase = calls.indexOf(QStringLiteral("erase 0"));
    // 0xFFFF - 0x4000 is 49151 bytes: 1535 reads of 32 and a last one of 31 at 0xFFE0, 1536 in
    // all.
    EXPECT_EQ(calls.mid(1, firstErase - 1).size(), (0xFFFF - 0x4000 + 31) / 32);
    EXPECT_EQ(calls[1], QStringLiteral("read 0x4000 32"));
    EXPECT_EQ(calls[firstErase - 1], QStringLiteral("read 0xffe0 31"));

    ASSERT_FALSE(outcome.backup.isEmpty());
    QFile saved(outcome.backup);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly | QIODevice::Text));
    const CheckResult back = checkImage(saved);
    ASSERT_TRUE(back.image);
    QByteArray data;
    for (const DataRecord& r : back.image->records)
        data += r.data;
    // The pattern's last byte, at 0xFFFF, lies outside the range and is cut off before comparing.
    EXPECT_EQ(data, old.left(0xFFFF - 0x4000));
    const std::optional<BackupInfo> info = readBackupInfo(outcome.backup);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->configuration, display);
    EXPECT_EQ(info->model, QStringLiteral("UNDA"));
    EXPECT_EQ(info->revision, QStringLiteral("12/03/13"));

    ASSERT_EQ(run.host.notes.size(), 1);
    EXPECT_EQ(run.host.notes[0].before, outcome.backup);
    // The journal gets the bare file name of the image, but the full path of the backup.
    EXPECT_EQ(run.host.notes[0].written, QStringLiteral("new.mot"));
    EXPECT_TRUE(run.host.notes[0].ok);
}

// Walks the image checks in their order. With no scripted answers the questions get No, so a row
// ends at its first question; the last row says Yes to all three and declines the backup.
TEST(Update, ImageChecksComeBeforeAnyErase)
{
    // In the first row 0x80A0 + 32 reaches 0x80C0 and so runs into the record at 0x80B0. An
    // overlap is refused without a question, hence the empty asked list.
    const struct {
        const char* name;
        std::initializer_list<ImageRecord> records;
        const char* takenWith; // the configuration of a backup's description, or none
        QMap<Question, bool> answers;
        QList<Question> asked;
        UpdateOutcome::End end;
    } rows[] = {
        {"overlapping records", {{0x80A0, 32}, {0x80B0, 16}}, nullptr, {}, {}, UpdateOutcome::Refused},
        {"records beyond the limit", {{0x80A0, 16}, {0xFFF8, 16}, {0x12000, 16}}, nullptr, {},
            {Question::RecordsBeyondLimit}, UpdateOutcome::Cancelled},
        {"nothing at the probe address", {{0x4000, 16}}, nullptr, {}, {Question::ProbeNotReached},
            UpdateOutcome::Cancelled},
        {"a backup of another configuration", {{0x80A0, 16}}, "Solis", {}, {Question::OtherConfiguration},
            UpdateOutcome::Cancelled},
        {"every question answered Yes, no backup", {{0x4000, 16}, {0x12000, 16}}, "Solis",
            {{Question::RecordsBeyondLimit, true}, {Question::ProbeNotReached, true},
                {Question::OtherConfiguration, true}, {Question::Backup, false}},
            {Question::RecordsBeyondLimit, Question::ProbeNotReached, Question::OtherConfiguration,
                Question::Backup},
            UpdateOutcome::Succeeded},
    };
    for (const auto& row : rows) {
        Bench run;
        run.request.image = writeImage(run.path("image.mot"), row.records);
        // A description file beside the image marks it as a backup taken with that configuration;
        // a null takenWith leaves the image without one.
        if (row.takenWith) {
            QFile info(backupInfoPath(run.request.image));
            info.open(QIODevice::WriteOnly);
            info.write(formatBackupInfo({QLatin1String(row.takenWith), {}, {}, {}}));
        }
        run.host.answers = row.answers;
        const UpdateOutcome outcome = runUpdate(run.host, run.boot, run.request);
        EXPECT_EQ(outcome.end, row.end) << row.name;
        EXPECT_EQ(run.host.asked, row.asked) << row.name;
        // On a cancelled row the declined question is the last one asked; refused and successful
        // runs leave declined empty.
        if (row.end == UpdateOutcome::Cancelled)
            EXPECT_EQ(outcome.declined, row.asked.last()) << row.name;
        else
            EXPECT_FALSE(outcome.declined) << row.name;
        EXPECT_EQ(erasedOrWritten(run.boot), row.end == UpdateOutcome::Succeeded) << row.name;
        EXPECT_TRUE(run.backups().isEmpty()) << row.name;
        EXPECT_FALSE(run.host.open) << row.name;
    }

    // The texts say what was found.
    Bench overlap;
    overlap.request.image = writeImage(overlap.path("o.mot"), {{0x80A0, 32}, {0x9000, 16}, {0x80B0, 16}});
    runUpdate(overlap.host, overlap.boot, overlap.request);
    EXPECT_EQ(overlap.host.messages, QList<Message>{Message::ImageRefused});
    EXPECT_TRUE(overlap.host.told.value(0).endsWith(text(547).arg(2).arg(4).arg("0x0080B0")));
    Bench beyond;
    beyond.request.image = writeImage(beyond.path("b.mot"), {{0x80A0, 16}, {0xFFF8, 16}, {0x12000, 16}});
    runUpdate(beyond.host, beyond.boot, beyond.request);
    // Two of the three records count as beyond: 0xFFF8 + 16 crosses 0xFFFF and 0x12000 lies above
    // it. Declining this question keeps the later ones from being asked.
    EXPECT_EQ(beyond.host.questions, QStringList{text(548).arg(2).arg("0x00FFFF")});
}

// Lets the backup fail in several ways after the user has accepted it. The procedure must then
// give the reason, ask whether to go on, and leave no file behind.
TEST(Update, ABackupThatCannotBeMadeAsksAndKeepsNothing)
{
    const struct {
        const char* name;
        // Applied just before the run. In the first row the board answers the probe and ten backup
        // reads of 32 bytes, so the read at 0x4000 + 320 = 0x4140 fails, the address named in the
        // reason.
        std::function<void(Bench&)> fault;
        bool goOn;
        QString reason;
    } rows[] =
        {
            {"the board stops answering", [](Bench& r) { r.boot.answeredReads = 1 + 10; }, false,
                text(542).arg("0x004140")},
            {"Stop", [](Bench& r) { r.host.stopAfter = 5; }, false, text(543)},
            {"a read that needed a retry never reads the same twice",
                [](Bench& r) { r.boot.unsettledAt = 0x4100; }, false, text(542).arg("0x004100")},
            {"the backup folder is a file",
                [](Bench& r) {
        // The parent folder has to exist before a plain file can be put where the backup folder
        // should be.
        QDir().mkpath(r.path("fw"));
        QFile f(r.request.backupFolder);
        f.open(QIODevice::WriteOnly);
             },
                false, text(544)},
            {"Stop, then go on without", [](Bench& r) { r.host.stopAfter = 5; }, true, text(543)},
    };
    for (const auto& row : rows) {
        Bench run;
        oldProgram(run.boot);
        run.request.image = writeImage(run.path("new.mot"), {{0x4000, 32}, {0x80A0, 32}});
        row.fault(run);
        run.host.answers[Question::GoOnWithoutBackup] = row.goOn;
        const UpdateOutcome outcome = runUpdate(run.host, run.boot, run.request);
        EXPECT_EQ(run.host.asked, (QList<Question>{Question::Backup, Question::GoOnWithoutBackup}))
            << row.name;
        // The reason comes first and ends at a line break; the question, or the save error in the
        // folder row, follows it.
        EXPECT_TRUE(run.host.questions.value(1).startsWith(row.reason + QLatin1Char('\n'))) << row.name;
        EXPECT_TRUE(outcome.backup.isEmpty()) << row.name;
        // In the folder row the path is a file and cannot be listed, so that alone satisfies the
        // check.
        EXPECT_TRUE(QFileInfo(run.request.backupFolder).isFile() || run.backups().isEmpty()) << row.name;
        EXPECT_EQ(outcome.end, row.goOn ? UpdateOutcome::Succeeded : UpdateOutcome::Cancelled) << row.name;
        EXPECT_EQ(outcome.declined.has_value(), !row.goOn) << row.name;
        EXPECT_EQ(erasedOrWritten(run.boot), row.goOn) << row.name;
        if (row.goOn) {
            ASSERT_EQ(run.host.notes.size(), 1);
            // An update made without a backup is still journalled, with an empty path.
            EXPECT_TRUE(run.host.notes[0].before.isEmpty());
        }
    }
}

TEST(Update, AFailedUpdateNamesItsBackup)
{
    Bench run;
    oldProgram(run.boot);
    run.request.image = writeImage(run.path("new.mot"), {{0x4000, 32}, {0x80A0, 32}});
    // The probe and the backup only read, so both succeed and the failure comes after the erase,
    // when a backup exists to be named.
    run.boot.writeFailsAt = {0x80A0};
    const UpdateOutcome outcome = runUpdate(run.host, run.boot, run.request);
    ASSERT_EQ(outcome.end, UpdateOutcome::Failed);
    ASSERT_FALSE(outcome.backup.isEmpty());
    EXPECT_EQ(run.host.messages.last(), Message::Failed);
    const QString told = run.host.told.last();
    // Only the start and the end of the message are fixed, since a line about differing bytes may
    // stand between them.
    EXPECT_TRUE(told.startsWith(text(23) + QStringLiteral(". ") + text(22) + QLatin1Char('\n')))
        << told.toStdString();
    EXPECT_TRUE(told.endsWith(QLatin1Char('\n') + text(546).arg(QDir::toNativeSeparators(outcome.backup))))
        << told.toStdString();
    EXPECT_EQ(run.host.notes.last().before, outcome.backup);
    EXPECT_FALSE(run.host.notes.last().ok);
}

// The message that the bootloader does not answer says how to start it, per board.
TEST(Update, BootloaderHintPerConfiguration)
{
    // This test compares with literal English, so it loads the default texts; the tests above
    // compare through text().
    vestrel::textTable = vestrel::defaultTexts();
    const struct {
        const char* configuration;
        const char* begins;
    } rows[] = {{"Solis", "Vestrel has asked the board to restart"},
        {"Display 2x16 Unda/Vento", "Start the board's bootloader as its documentation says"},
        {"Touch Screen Unda/Vento", "Start the board's bootloader as its documentation says"},
        {"", "Start the board's bootloader"}};
    for (const auto& r : rows)
        EXPECT_TRUE(bootloaderHint(r.configuration).startsWith(r.begins)) << r.configuration;
}
