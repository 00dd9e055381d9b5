// The write phase over the real link library and a pseudo-terminal, against scripted
// bootloaders that answer late or in pieces, with the port settings of the update
// (20 ms for the first byte, 1 ms per byte, 1 ms gap at 115200 bit/s). The image must
// end in the flash byte for byte, and the result must say so.
#include "firmware/backup.h"
#include "firmware/flasher.h"

#include "controller.h"
#include "ptydevice.h"

#include <fxcomm.h>

#include <cstdlib>
#include <optional>
#include <gtest/gtest.h>

using namespace vestrel::firmware;

namespace {

// Every answer goes out only when the next request comes: each try hears the answer to
// the try before it, often one meant for another record or another command.
class LateBootloader : public devsim::Device {
public:
    explicit LateBootloader(devsim::ControllerDevice& inner) : inner_(inner) {}
    std::vector<devsim::Output> feed(const uint8_t* bytes, std::size_t n) override
    {
        std::vector<devsim::Output> now = inner_.feed(bytes, n);
        if (!now.empty())
            std::swap(now, held_);
        return now;
    }

private:
    devsim::ControllerDevice& inner_;
    std::vector<devsim::Output> held_;
};

// Every answer in two pieces with a pause far longer than the gap limit.
class SplitBootloader : public devsim::Device {
public:
    explicit SplitBootloader(devsim::ControllerDevice& inner) : inner_(inner)
    {
        inner_.faults.splitDelayMs = 6;
    }
    std::vector<devsim::Output> feed(const uint8_t* bytes, std::size_t n) override
    {
        return inner_.feed(bytes, n);
    }

private:
    devsim::ControllerDevice& inner_;
};

Image testImage()
{
    Image img;
    int line = 1;
    // Below the read-back limit, one record of no data, and two above the limit.
    for (unsigned int a = 0x4000; a < 0x4000 + 24 * 32; a += 32) {
        QByteArray data(32, '\0');
        for (int i = 0; i < 32; ++i)
            data[i] = char((a + unsigned(i) * 29) ^ 0x5A);
        img.records.append({++line, a, data});
    }
    img.records.append({++line, 0x4400, QByteArray()});
    img.records.append({++line, 0x13FF0, QByteArray(32, char(0x3C))});
    img.records.append({++line, 0x14010, QByteArray(32, char(0xC3))});
    return img;
}

template <typename Bootloader>
void flashOver(const char* name, devsim::AnswerArgument answerArgument = devsim::AnswerArgument::Echo)
{
    devsim::ControllerDevice inner;
    inner.answerArgument = answerArgument;
    Bootloader boot(inner);
    devsim::PtyPeer peer(boot);
    ASSERT_TRUE(peer.start()) << name;
    setenv("FXCOMM_COM1", peer.slavePath().c_str(), 1);
    ASSERT_EQ(OpenComm(0, 115200, 0, 20, 1, 1), 0) << name;

    const Image img = testImage();
    LibraryBootloaderLink link;
    const FlashResult r = writeRecords(link, img, 0x13FFF);
    CloseComm();
    peer.stop();

    EXPECT_TRUE(r.ok) << name;
    EXPECT_EQ(r.differences, 0) << name;
    EXPECT_EQ(r.recordsWritten, img.records.size()) << name;
    std::lock_guard<std::mutex> g(peer.lock());
    for (const DataRecord& record : img.records) {
        const devsim::Bytes got = inner.bytes(record.address, std::size_t(record.data.size()));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(got.data()), qsizetype(got.size())), record.data)
            << name << ", record at " << std::hex << record.address;
    }
}

} // namespace

// Only a bootloader that repeats the start address in its answers lets a late answer be
// told from the awaited one: this one does.
TEST(FlashingOverALine, LateAnswersNeverCountForAnotherRecord) { flashOver<LateBootloader>("late"); }

// For bootloaders whose answers repeat the request's bytes 6 to 9, leave them at zero, or
// fill them with junk.
class FlashingOverALineEachBootloader : public ::testing::TestWithParam<devsim::AnswerArgument> {};

INSTANTIATE_TEST_SUITE_P(AnswerArguments, FlashingOverALineEachBootloader,
    ::testing::Values(devsim::AnswerArgument::Echo, devsim::AnswerArgument::Zero,
        devsim::AnswerArgument::Junk),
    [](const auto& info) { return std::string(devsim::answerArgumentName(info.param)); });

TEST_P(FlashingOverALineEachBootloader, AnswersInPiecesAreJoined)
{
    flashOver<SplitBootloader>("split", GetParam());
}

namespace {

// Passes every answer on, except that with veryLateAt set, the first try of the read at
// that address goes unanswered in its time: its retry is answered at once, and the
// first answer goes out only when the next read for another address has come (long
// after the line has been quiet as long as a try waits), just before that read's own.
class VeryLateRead : public devsim::Device {
public:
    explicit VeryLateRead(devsim::ControllerDevice& inner) : inner_(inner) {}
    std::vector<devsim::Output> feed(const uint8_t* bytes, std::size_t n) override
    {
        const std::size_t before = inner_.frames.size();
        std::vector<devsim::Output> out = inner_.feed(bytes, n);
        if (veryLateAt < 0 || inner_.frames.size() != before + 1 || inner_.frames.back().command != 0)
            return out;
        const uint32_t at = inner_.frames.back().argument;
        if (!held_ && at == uint32_t(veryLateAt)) {
            held_ = std::move(out);
            return {};
        }
        if (held_ && at != uint32_t(veryLateAt)) {
            std::vector<devsim::Output> late = std::move(*held_);
            late.insert(late.end(), out.begin(), out.end());
            veryLateAt = -1;
            return late;
        }
        return out;
    }
    int64_t veryLateAt = -1;

private:
    devsim::ControllerDevice& inner_;
    std::optional<std::vector<devsim::Output>> held_;
};

// A bootloader on a pseudo-terminal with the update's port settings; faults are set on
// `inner` (or `front`) before the work starts.
struct BootloaderLine {
    explicit BootloaderLine(devsim::AnswerArgument answerArgument) { inner.answerArgument = answerArgument; }
    ~BootloaderLine()
    {
        CloseComm();
        peer.stop();
    }
    bool open()
    {
        if (!peer.start())
            return false;
        setenv("FXCOMM_COM1", peer.slavePath().c_str(), 1);
        return OpenComm(0, 115200, 0, 20, 1, 1) == 0;
    }
    QByteArray flash(unsigned int address, int n)
    {
        std::lock_guard<std::mutex> g(peer.lock());
        const devsim::Bytes b = inner.bytes(address, std::size_t(n));
        return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
    }
    devsim::ControllerDevice inner;
    VeryLateRead front{inner};
    devsim::PtyPeer peer{front};
};

devsim::Bytes program(std::size_t n)
{
    devsim::Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = uint8_t(i * 13 + i / 256);
    return b;
}

} // namespace

// A backup read is given up on, its retry is answered at once and the first answer comes
// 2 ms later: the backup still holds the flash byte for byte.
TEST_P(FlashingOverALineEachBootloader, BackupTakesNoLateAnswerForTheNextRead)
{
    BootloaderLine line(GetParam());
    line.inner.setBytes(0x9F00, program(0x200));
    line.inner.faults.lateReadAt = 0xA000;
    ASSERT_TRUE(line.open());
    LibraryBootloaderLink link;
    const AddressRange range{0x9F00, 0xA100};
    const FlashReading reading = readFlash(link, range, 32);
    ASSERT_TRUE(reading.complete);
    EXPECT_EQ(reading.data, line.flash(range.start, int(range.size())));
}

// A backup read is given up on, its retry is answered at once and the first answer comes
// only once the next read has gone out, before that read's own: the backup still holds
// the flash byte for byte.
TEST_P(FlashingOverALineEachBootloader, BackupTakesNoVeryLateAnswerForTheNextRead)
{
    BootloaderLine line(GetParam());
    line.inner.setBytes(0x9F00, program(0x200));
    line.front.veryLateAt = 0xA000;
    ASSERT_TRUE(line.open());
    LibraryBootloaderLink link;
    const AddressRange range{0x9F00, 0xA100};
    const FlashReading reading = readFlash(link, range, 32);
    ASSERT_TRUE(reading.complete);
    EXPECT_EQ(reading.data, line.flash(range.start, int(range.size())));
    EXPECT_EQ(line.front.veryLateAt, -1); // the late answer went out
}

// The read-back of a record is given up on, its retry is answered at once and the first
// answer comes 2 ms later; the next record holds the same bytes and the bootloader
// acknowledges it without storing it. The late answer never counts as that record's
// read-back: it reads back different and the update fails.
TEST_P(FlashingOverALineEachBootloader, ReadBackTakesNoLateAnswerForTheNextRecord)
{
    BootloaderLine line(GetParam());
    Image img;
    const QByteArray same(32, char(0x6B));
    for (unsigned int a = 0x4000; a < 0x4100; a += 32)
        img.records.append({int(img.records.size()) + 2, a,
            a == 0x4040 || a == 0x4060 ? same : QByteArray(32, char(a >> 4))});
    line.inner.faults.lateReadAt = 0x4040;
    line.inner.faults.lostWriteAt = 0x4060;
    ASSERT_TRUE(line.open());
    LibraryBootloaderLink link;
    const FlashResult r = writeRecords(link, img, 0x13FFF);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.differences, 1);
    EXPECT_EQ(r.firstDifference, 0x4060u);
    for (const DataRecord& record : img.records) {
        if (record.address != 0x4060) {
            EXPECT_EQ(line.flash(record.address, 32), record.data) << std::hex << record.address;
        }
    }
}
