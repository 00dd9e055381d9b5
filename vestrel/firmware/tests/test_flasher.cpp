// The flashing procedure against a scripted bootloader: retries, what fails an update,
// and how read-back differences are counted.
#include "firmware/flasher.h"
#include "fakebootloader.h"

#include <gtest/gtest.h>

using namespace vestrel::firmware;
using vestrel::testing::FakeBootloader;

namespace {

Image image(std::initializer_list<unsigned int> addresses)
{
    Image img;
    int line = 1;
    for (unsigned int a : addresses)
        img.records.append({++line, a, QByteArray(16, char(a & 0x7F))});
    return img;
}

} // namespace

TEST(Flashing, ErasesThenWritesAndReadsBackBelowTheLimit)
{
    FakeBootloader boot;
    const FlashResult r = flashImage(boot, image({0x4000, 0xFFF8, 0x12000}), true, 0xFFFF);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(boot.erases, (QList<int>{10, 11, 0, 1}));
    EXPECT_EQ(boot.writes, 3);
    EXPECT_EQ(boot.reads, 2); // the record at 0x12000 lies above the limit
    EXPECT_EQ(r.differences, 0);
    EXPECT_EQ(r.recordsWritten, 3);
}

TEST(Flashing, FailedEraseIsRetriedAndFailsTheUpdate)
{
    FakeBootloader boot;
    boot.eraseFailures = 5; // sector 0 succeeds at its sixth try
    EXPECT_TRUE(flashImage(boot, image({0x4000}), false, 0xFFFF).ok);
    EXPECT_EQ(boot.erases, (QList<int>{0, 0, 0, 0, 0, 0, 1}));

    FakeBootloader never;
    never.eraseFailures = 1000;
    const FlashResult r = flashImage(never, image({0x4000}), false, 0xFFFF);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(never.erases.size(), 12); // both sectors still tried six times
    EXPECT_EQ(never.writes, 0);
}

TEST(Flashing, AWriteThatNeverSucceedsFailsTheUpdate)
{
    // Below the limit, and above it where nothing is read back: never a success.
    for (unsigned int failing : {0x4010u, 0x14000u}) {
        FakeBootloader boot;
        boot.writeFailsAt = {failing};
        const FlashResult r = writeRecords(boot, image({0x4000, failing, 0x14100}), 0x13FFF);
        EXPECT_FALSE(r.ok) << std::hex << failing;
        EXPECT_EQ(r.failedLine, 3);
        EXPECT_EQ(boot.writes, 1 + writeTries); // stops at the failing record
    }
}

TEST(Flashing, ReadBackDifferencesFailTheUpdate)
{
    // Every record below the limit differs: all are written and counted, the first
    // differing address is kept, and the update fails.
    FakeBootloader boot;
    boot.corruptRead = true;
    QList<int> shown;
    FlashProgress progress;
    progress.mismatch = [&](int n) { shown << n; };
    const FlashResult r = writeRecords(boot, image({0x4000, 0x4010, 0x14000}), 0x13FFF, progress);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.differences, 2);
    EXPECT_EQ(r.firstDifference, 0x4000u);
    EXPECT_EQ(shown, (QList<int>{1, 2}));
    EXPECT_EQ(boot.writes, 3);
}

TEST(Flashing, AReadBackThatNeverAnswersIsNeverEqual)
{
    // Zero bytes, as a zero-filled buffer would hold them: still a difference, and the
    // writing stops there.
    FakeBootloader boot;
    boot.readFails = true;
    Image img;
    img.records.append({2, 0x4000, QByteArray(16, '\0')});
    img.records.append({3, 0x4010, QByteArray(16, '\0')});
    const FlashResult r = writeRecords(boot, img, 0x13FFF);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.differences, 1);
    EXPECT_EQ(r.firstDifference, 0x4000u);
    EXPECT_EQ(r.failedLine, 2);
    EXPECT_EQ(boot.writes, 1);
    EXPECT_EQ(boot.reads, readTries);
}

TEST(Flashing, RecordsWithoutDataAreSkipped)
{
    FakeBootloader boot;
    Image img = image({0x4000, 0x4020});
    img.records.insert(1, {3, 0x4010, QByteArray()});
    QList<int> done;
    FlashProgress progress;
    progress.written = [&](int n) { done << n; };
    const FlashResult r = writeRecords(boot, img, 0x13FFF, progress);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.recordsWritten, 3);
    EXPECT_EQ(done, (QList<int>{1, 2, 3}));
    EXPECT_EQ(boot.writes, 2);
    EXPECT_EQ(boot.reads, 2);
}
