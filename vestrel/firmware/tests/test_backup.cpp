// Backups of the board's program: the range and read size, reading the flash, the image
// file written and read back, the description beside it, where it is saved and what a
// save that cannot be made leaves behind; and the checks an image gets before an erase.
#include "fakebootloader.h"
#include "firmware/backup.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace vestrel::firmware;
using vestrel::testing::FakeBootloader;

namespace {

struct Rec {
    unsigned int address;
    int size;
};

Image imageOf(std::initializer_list<Rec> records)
{
    Image img;
    int line = 1;
    for (const Rec& r : records)
        img.records.append({++line, r.address, QByteArray(r.size, char(r.address & 0xFF))});
    return img;
}

// The expected ranges below rest on the exclusive limits of these two: 0xFFFF for the display,
// 0x13FFF for the touch screen. Both are shared and const, so a test that needs another limit
// changes a copy.
const BoardConfiguration display = *boardConfiguration(QStringLiteral("Display 2x16 Unda/Vento"));
const BoardConfiguration touch = *boardConfiguration(QStringLiteral("Touch Screen Unda/Vento"));

// Seven is odd, so the low byte takes all 256 values before it repeats, and i >> 8 then alters the
// next run: with seed 0, byte 0 is 0 and byte 256 is 0 ^ 1 = 1. Neighbouring blocks therefore
// differ, and bytes taken from the wrong one show up in a comparison.
QByteArray pattern(int size, int seed = 0)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + seed) ^ (i >> 8));
    return data;
}

// Hidden and system entries are listed too, so that a temporary file left under a dot name would
// be counted. Folders are left out.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

TEST(FirmwareBackup, ImageFileHoldsTheRecordsTheUpdateTakes)
{
    // Checked by hand: count 14 (3 + 16 + 1), checksum ~(14 + 40 + 78) = 33.
    const QByteArray file = formatImage(0x004000, QByteArray::fromHex("000102030405060708090A0B0C0D0E0F"),
        16);
    EXPECT_EQ(file, "S0030000FC\nS214004000000102030405060708090A0B0C0D0E0F33\nS804000000FB\n");

    // 32-byte records from an odd address, the last one shorter, back through the checker.
    const QByteArray data = pattern(75, 3);
    // The first record ends at 0xFFF1 + 32 = 0x10011, so the next address needs more than 16 bits
    // and tests the third address byte. The 75 bytes split into 32 + 32 + 11.
    QByteArray text = formatImage(0x00FFF1, data, 32);
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    const CheckResult back = checkImage(buffer);
    // This must end the test on failure, because the next line dereferences the optional.
    ASSERT_TRUE(back.image);
    const QList<DataRecord>& r = back.image->records;
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0].address, 0x00FFF1u);
    EXPECT_EQ(r[1].address, 0x010011u);
    EXPECT_EQ(r[2].address, 0x010031u);
    EXPECT_EQ(r[2].data.size(), 11);
    EXPECT_EQ(r[0].data + r[1].data + r[2].data, data);
}

TEST(FirmwareBackup, RangeRunsFromTheLowestDataToTheLimit)
{
    const struct {
        const char* name;
        Image image;
        BoardConfiguration configuration;
        // The end is exclusive and equals the limit, however far the image's own data reaches;
        // nullopt stands for an image with no data byte below the limit. A record at 0xFFFF is
        // already outside for the display, while one at 0xFFFE still leaves a single byte to back
        // up.
        std::optional<std::pair<unsigned int, unsigned int>> range;
        // Depends on the record sizes alone: records of 8 or 16 bytes give 16, records of 20 or 32
        // give 32.
        int readSize;
    } rows[] = {
        {"in order", imageOf({{0x4000, 16}, {0x4010, 16}}), display, {{0x4000, 0xFFFF}}, 16},
        {"lowest last, 32-byte records", imageOf({{0x8000, 32}, {0x4100, 32}}), touch, {{0x4100, 0x13FFF}},
            32},
        {"a record without data is no data", imageOf({{0x2000, 0}, {0x5000, 8}}), display, {{0x5000, 0xFFFF}},
            16},
        {"records of 20 are read 32 at a time", imageOf({{0x4000, 20}}), display, {{0x4000, 0xFFFF}}, 32},
        {"all at the limit", imageOf({{0xFFFF, 16}, {0x12000, 16}}), display, std::nullopt, 16},
        {"just below the limit", imageOf({{0xFFFE, 16}}), display, {{0xFFFE, 0xFFFF}}, 16},
    };
    for (const auto& row : rows) {
        const auto range = backupRange(row.image, row.configuration);
        // Both sides must agree on having a range before the values are compared, since the check
        // below looks only at the computed one and then dereferences the expected one as well.
        ASSERT_EQ(range.has_value(), row.range.has_value()) << row.name;
        if (range) {
            EXPECT_EQ(range->start, row.range->first) << row.name;
            EXPECT_EQ(range->end, row.range->second) << row.name;
        }
        EXPECT_EQ(backupReadSize(row.image), row.readSize) << row.name;
    }
    BoardConfiguration unchecked = display;
    // A negative limit means that nothing is read back, so there is no upper end for a backup
    // range and none is given, although the image has data.
    unchecked.verificationLimit = -1;
    EXPECT_FALSE(backupRange(imageOf({{0x4000, 16}}), unchecked));
}

TEST(FirmwareBackup, ReadsTheRangeInReadsOfTheRecordSize)
{
    FakeBootloader boot;
    const QByteArray old = pattern(0x200, 9);
    for (int i = 0; i < old.size(); ++i)
        boot.memory[0x4000 + unsigned(i)] = old[i];
    // The range starts one byte into the filled memory and is no multiple of the read size: 70 =
    // 32 + 32 + 6. The last read must ask for 6 bytes only, so that nothing beyond the end is
    // fetched.
    const AddressRange range{0x4001, 0x4001 + 70};
    ASSERT_EQ(readCount(range, 32), 3);
    QList<int> steps;
    // The callback gets the number of reads done, counted from 1, and its return value decides
    // whether reading goes on.
    const FlashReading reading = readFlash(boot, range, 32, [&](int done) {
        steps << done;
        return true;
    });
    EXPECT_TRUE(reading.complete);
    EXPECT_FALSE(reading.stopped);
    EXPECT_EQ(reading.data, old.mid(1, 70));
    EXPECT_EQ(boot.calls, (QStringList{"read 0x4001 32", "read 0x4021 32", "read 0x4041 6"}));
    EXPECT_EQ(steps, (QList<int>{1, 2, 3}));
}

TEST(FirmwareBackup, ReadingEndsAtAReadThatNeverAnswersOrAtStop)
{
    FakeBootloader silent;
    // The reads at 0x4000 and 0x4010 are answered, and the one at 0x4020 fails in all its tries.
    // The total is therefore the two good reads plus backupReadTries, with no attempt at a later
    // address.
    silent.answeredReads = 2;
    const FlashReading cut = readFlash(silent, {0x4000, 0x4100}, 16);
    EXPECT_FALSE(cut.complete);
    EXPECT_EQ(cut.failedAt, 0x4020u);
    EXPECT_EQ(silent.reads, 2 + backupReadTries);

    FakeBootloader boot;
    // The range holds 16 reads; the callback first returns false when done is 3, so exactly three
    // reach the bootloader.
    const FlashReading stopped = readFlash(boot, {0x4000, 0x4100}, 16, [](int done) { return done < 3; });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_FALSE(stopped.complete);
    EXPECT_EQ(boot.reads, 3);

    // Stop answered after the last read stops nothing.
    const FlashReading whole = readFlash(boot, {0x4000, 0x4010}, 16, [](int) { return false; });
    EXPECT_TRUE(whole.complete);
    EXPECT_FALSE(whole.stopped);
}

namespace {

// The read at retriedAt needs a retry, and for the `behind` reads after it the line runs
// one answer behind: each read brings the answer to the read before it.
class LineBehind : public FakeBootloader {
public:
    unsigned int retriedAt = 0;
    int behind = 0;
    bool read(unsigned int address, int count, unsigned char* buffer) override
    {
        QByteArray now(count, '\0');
        FakeBootloader::read(address, count, reinterpret_cast<unsigned char*>(now.data()));
        // Decided before the retry below sets the lag: the retried read still gets its own answer,
        // and only the reads after it come late.
        const bool late = lagging_ > 0;
        lagging_ -= late ? 1 : 0;
        // Happens once per object. Reading the same address again to settle a doubt would
        // otherwise start the lag anew.
        if (address == retriedAt && !retried_) {
            retried_ = true;
            // Raises the count that takeUnansweredTries hands over, the one sign a caller gets
            // that later answers may belong to earlier requests, since each read here returns
            // true.
            ++unanswered;
            lagging_ = behind;
        }
        const QByteArray& out = late ? previous_ : now;
        // An earlier answer may be shorter than this request, so the copy is cut to the smaller
        // size and the rest of the buffer stays untouched.
        std::copy(out.begin(), out.begin() + std::min(qsizetype(count), out.size()), buffer);
        // Has to follow the copy, because out may refer to previous_ itself. The stored bytes are
        // what the flash holds at this address, not what was delivered, which keeps the line
        // exactly one answer behind.
        previous_ = now;
        return true;
    }

private:
    bool retried_ = false;
    int lagging_ = 0;
    QByteArray previous_;
};

} // namespace

// A read needs a retry and the line then runs one answer behind for five reads, over
// flash that holds the same bytes for three blocks: the backup still holds the flash.
// Without a retry nothing is read twice.
TEST(FirmwareBackup, BlocksInDoubtAreReadAgainUntilTwoReadsAgree)
{
    LineBehind boot;
    QByteArray flash = pattern(0x200, 5);
    // Blanks the blocks at 0x4060, 0x4080 and 0x40A0. A late answer from one of them equals the
    // right answer for the next, so matching bytes alone do not prove that the line has caught up.
    flash.replace(0x60, 0x60, QByteArray(0x60, char(0xFF)));
    for (int i = 0; i < flash.size(); ++i)
        boot.memory[0x4000 + unsigned(i)] = flash[i];
    const AddressRange range{0x4000, 0x4200};
    const FlashReading plain = readFlash(boot, range, 32);
    EXPECT_EQ(plain.data, flash);
    // 0x200 bytes in reads of 32 make 16, one for each block. retriedAt is still 0 here, outside
    // the range, so no retry occurs and the single retry is left for the second pass.
    EXPECT_EQ(boot.reads, 16);

    boot.retriedAt = 0x4040;
    boot.behind = 5;
    const FlashReading reading = readFlash(boot, range, 32);
    ASSERT_TRUE(reading.complete);
    EXPECT_EQ(reading.data, flash);
}

TEST(FirmwareBackup, DescriptionRoundTrip)
{
    const BackupInfo info{QStringLiteral("Display 2x16 Unda/Vento"), QStringLiteral("UNDA"),
        QStringLiteral("1.23"), QStringLiteral("12/03/13")};
    const BackupInfo back = parseBackupInfo(formatBackupInfo(info));
    EXPECT_EQ(back.configuration, info.configuration);
    EXPECT_EQ(back.model, info.model);
    EXPECT_EQ(back.firmware, info.firmware);
    EXPECT_EQ(back.revision, info.revision);
    // A line break in a value cannot make a key of its own; unknown keys are ignored.
    const BackupInfo odd = parseBackupInfo(
        formatBackupInfo({QStringLiteral("Solis\nmodel=X"), {}, {}, {}}) + "colour=red\r\n");
    // The line break has become a space, which keeps the whole text in one value.
    EXPECT_EQ(odd.configuration, QStringLiteral("Solis model=X"));
    EXPECT_TRUE(odd.model.isEmpty());
    EXPECT_EQ(backupInfoPath(QStringLiteral("fw/backup/Solis-20240101-101010.mot")),
        QStringLiteral("fw/backup/Solis-20240101-101010.info"));
}

TEST(FirmwareBackup, SavedBesideItsDescriptionNeverReplacingAFile)
{
    QTemporaryDir dir;
    // Neither fw nor backup exists yet, so the save has to create both levels.
    const QString folder = dir.filePath(QStringLiteral("fw/backup"));
    // A fixed time makes the file names predictable and lets the second save below collide with
    // the first.
    const QDateTime when(QDate(2024, 3, 5), QTime(7, 8, 9));
    const BackupInfo info{QStringLiteral("Touch Screen Unda/Vento"), QStringLiteral("VENTO - DUCTED"), {},
        {}};
    // The spaces and the slash of the configuration turn into hyphens; a slash left in the name
    // would be taken for a folder separator. Month, day and time are padded with zeros to two
    // digits.
    EXPECT_EQ(backupFileName(info.configuration, when),
        QStringLiteral("Touch-Screen-Unda-Vento-20240305-070809.mot"));
    EXPECT_EQ(backupFileName(QStringLiteral("Solis"), when), QStringLiteral("Solis-20240305-070809.mot"));

    const QByteArray data = pattern(100);
    QString error;
    const QString first = saveFlashBackup(folder, info, when, 0x4000, data, 32, &error);
    ASSERT_EQ(first, folder + QStringLiteral("/Touch-Screen-Unda-Vento-20240305-070809.mot"))
        << error.toStdString();
    QFile saved(first);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray firstContent = saved.readAll();
    EXPECT_EQ(firstContent, formatImage(0x4000, data, 32));
    EXPECT_EQ(readBackupInfo(first)->model, info.model);

    // The same second again: a name of its own; the first backup stays as it was.
    const QString second = saveFlashBackup(folder, info, when, 0x4000, pattern(100, 1), 32, &error);
    EXPECT_EQ(second, folder + QStringLiteral("/Touch-Screen-Unda-Vento-20240305-070809-2.mot"));
    saved.seek(0);
    EXPECT_EQ(saved.readAll(), firstContent);
    EXPECT_EQ(filesIn(folder).size(), 4); // two images, two descriptions, nothing else
}

TEST(FirmwareBackup, AFolderThatCannotBeWrittenKeepsNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("backup"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString readOnly = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    // Without the owner's write permission no file can be created inside, yet the folder can still
    // be listed for the check at the end.
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
    const struct {
        const char* name;
        QString folder;
    } rows[] = {
        {"a file where the folder should be", file},
        {"below a file", file + QStringLiteral("/fw")},
        {"a folder nobody may create", QStringLiteral("/proc/vestrel-backup")},
        {"a read-only folder", readOnly},
    };
    for (const auto& row : rows) {
        if (row.folder == readOnly && ::geteuid() == 0)
            continue; // the superuser writes into any folder
        QString error;
        EXPECT_TRUE(saveFlashBackup(row.folder, {QStringLiteral("Solis"), {}, {}, {}},
            QDateTime::currentDateTime(), 0x4000, pattern(64), 16, &error)
                        .isEmpty())
            << row.name;
        EXPECT_FALSE(error.isEmpty()) << row.name;
    }
    EXPECT_TRUE(filesIn(readOnly).isEmpty());
    // Only the plain file made above may remain; the locked folder is not a file and so is not
    // listed.
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("backup")});
    // Deleting entries needs write permission on their folder, so it is given back before the
    // temporary folder is removed.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(ImageReviewTest, OverlapsLimitAndProbe)
{
    // Display: probe 0x80A0..0x80BF, verification limit 0xFFFF.
    const struct {
        const char* name;
        Image image;
        std::optional<ImageReview::Overlap> overlap;
        // Counts records, not bytes. 0xFFEF + 16 = 0xFFFF ends right at the limit and does not
        // count; 0xFFF8 + 8 = 0x10000 passes it by one byte and does.
        int beyondLimit;
        // One data byte inside the 32 probed ones is enough: a single byte at 0x80BF counts, a
        // record starting at 0x80C0 does not.
        bool reachesProbe;
    } rows[] = {
        {"back to back", imageOf({{0x8090, 16}, {0x80A0, 16}}), std::nullopt, 0, true},
        {"next one starts inside", imageOf({{0x8090, 16}, {0x809F, 16}}), ImageReview::Overlap{2, 3, 0x809F},
            0, true},
        {"descending, apart", imageOf({{0x80B0, 16}, {0x80A0, 16}, {0x8090, 16}}), std::nullopt, 0, true},
        {"descending, overlapping", imageOf({{0x4010, 16}, {0x4008, 16}}), ImageReview::Overlap{2, 3, 0x4010},
            0, false},
        {"a long record covers a later one", imageOf({{0x4000, 64}, {0x4040, 16}, {0x4020, 16}}),
            ImageReview::Overlap{2, 4, 0x4020}, 0, false},
        {"the same address twice", imageOf({{0x80A0, 16}, {0x9000, 16}, {0x80A0, 16}}),
            ImageReview::Overlap{2, 4, 0x80A0}, 0, true},
        {"records without data overlap nothing", imageOf({{0x80A0, 16}, {0x80A8, 0}}), std::nullopt, 0, true},
        {"ends where the probe starts", imageOf({{0x8090, 16}}), std::nullopt, 0, false},
        {"last probed byte", imageOf({{0x80BF, 1}}), std::nullopt, 0, true},
        {"starts after the probe", imageOf({{0x80C0, 16}}), std::nullopt, 0, false},
        {"ends at the limit", imageOf({{0xFFEF, 16}, {0x80A0, 16}}), std::nullopt, 0, true},
        {"across the limit and beyond", imageOf({{0xFFF8, 8}, {0x10000, 16}, {0x80A0, 16}, {0x20000, 16}}),
            std::nullopt, 3, true},
    };
    for (const auto& row : rows) {
        const ImageReview review = reviewImage(row.image, display);
        ASSERT_EQ(review.overlap.has_value(), row.overlap.has_value()) << row.name;
        if (row.overlap) {
            EXPECT_EQ(review.overlap->firstLine, row.overlap->firstLine) << row.name;
            EXPECT_EQ(review.overlap->secondLine, row.overlap->secondLine) << row.name;
            EXPECT_EQ(review.overlap->address, row.overlap->address) << row.name;
        }
        EXPECT_EQ(review.beyondLimit, row.beyondLimit) << row.name;
        EXPECT_EQ(review.reachesProbe, row.reachesProbe) << row.name;
    }
}
