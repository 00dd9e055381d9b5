// The bootloader, frame by frame: erase, flash write, memory read, and how request
// frames are cut out of the received bytes.
#include "bootloader.h"
#include "frame.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace stovesim;

namespace {

// Checks the bootloader in memory by handing it requests and comparing the answers byte by byte.
// Requests come in two ways: answerAll sends raw bytes through a FrameReader first, while the
// other bootloader tests pass a finished Frame to handle(). A Bootloader keeps its flash between
// calls, so the order of erase, write and read decides what a read returns. The last tests
// exercise the FrameReader alone. hexBytes makes the frames readable: two hex digits give a byte
// and spaces are skipped, so "07 000B" becomes 07 00 0B.
Bytes hexBytes(const char *text)
{
    Bytes b;
    unsigned v = 0;
    int digits = 0;
    for (const char *p = text; *p; ++p) {
        if (*p == ' ')
            continue;
        // Setting bit 0x20 turns capitals into small letters: 'A' is 0x41, becomes 0x61 and gives
        // 10, so "AA" is 10 * 16 + 10 = 170. Characters other than hex digits and spaces are not
        // caught.
        v = v * 16
            + static_cast<unsigned>(
                std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : (*p | 0x20) - 'a' + 10);
        // A byte is stored after its second digit, so the text needs an even number of digits; one
        // left over at the end yields nothing.
        if (++digits == 2) {
            b.push_back(static_cast<std::uint8_t>(v));
            v = 0;
            digits = 0;
        }
    }
    return b;
}

// Feeds raw request bytes and answers every whole frame, as the simulator does.
std::vector<Bytes> answerAll(Bootloader &boot, const Bytes &request)
{
    // Counted so that an empty answer list has one meaning. Without the check below, a wrongly
    // summed test frame would look the same as a request that the bootloader refused.
    int frames = 0;
    FrameReader reader;
    reader.push(request.data(), request.size());
    std::vector<Bytes> answers;
    Bytes dropped;
    while (auto f = reader.next(dropped)) {
        ++frames;
        // handle() returns nothing when the bootloader keeps quiet, so the list holds real answers
        // only.
        if (auto a = boot.handle(*f))
            answers.push_back(a->bytes);
    }
    EXPECT_EQ(frames, 1) << "the request is not a valid frame";
    return answers;
}

// Both frames are hex text for hexBytes; the name ends up in the test's name.
struct FrameCase {
    const char *name;
    const char *request;
    const char *answer; // empty: no answer
};

// Shows the case by name; otherwise GoogleTest would print the bytes of three pointers.
void PrintTo(const FrameCase &c, std::ostream *os) { *os << c.name; }

// Hand-built frames: header checksum = sum of bytes 0-9, data checksum = sum of the data.
const FrameCase frameCases[] = {
    {"EraseSector3IsRefused", "55AA0001050200000000 07 0003 03", ""},
    {"EraseSector0", "55AA0001050200000000 07 0000 00", "55AA000105020000000007"},
    {"EraseSector11", "55AA0001050200000000 07 000B 0B", "55AA000105020000000007"},
    // Four bytes at 0x004000 (sector 0): acknowledged with the header only.
    {"WriteFlash", "55AA0001040400004000 48 01020304 0A", "55AA000104040000400048"},
    {"WriteFlashOutsideIsRefused", "55AA0001040100300000 35 AA AA", ""},
    {"ReadUnwrittenRam", "55AA0001000200000100 03", "55AA000100020000010003 0000 00"},
    {"OtherControllerAddress", "55AA0002000200000100 04", ""},
    {"Version", "55AA0001090000000000 09", "55AA000109090000000012 424F4F5420322E3034 18"},
    {"AnnounceWrite", "55AA0001157F00004000 D4", "55AA0001157F00004000D4"},
    {"UnknownCommand", "55AA0001630000000000 63", ""},
};

class Frames : public testing::TestWithParam<FrameCase> {};

TEST_P(Frames, AnswerByteForByte)
{
    // A new bootloader per case, so no case sees another's flash. Example for checking a frame by
    // hand: 55 + AA + 00 + 01 is 0x100 and adds nothing to the low byte, so the header checksum of
    // an erase is 05 + 02 = 07, and that of the write to 0x4000 is 04 + 04 + 40 = 48.
    Bootloader boot;
    const auto answers = answerAll(boot, hexBytes(GetParam().request));
    if (*GetParam().answer == 0) {
        EXPECT_TRUE(answers.empty());
    } else {
        // Has to end the test on failure, since the next line reads answers[0].
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], hexBytes(GetParam().answer));
    }
}

INSTANTIATE_TEST_SUITE_P(StoveSimBootloader, Frames, testing::ValuesIn(frameCases),
    [](const auto &info) { return std::string(info.param.name); });

// Reads memory and strips the frame: 11 header bytes, the data, one checksum byte, so 4 bytes come
// back in a frame of 16. The count may be 127 at most, because longer reads are cut and the size
// check would fail.
Bytes readBack(Bootloader &boot, std::uint32_t address, std::uint8_t count)
{
    const auto a = boot.handle(Frame{1, cmd::ReadMemory, count, address, {}});
    EXPECT_TRUE(a);
    const Bytes &b = a->bytes;
    EXPECT_EQ(b.size(), 12u + count);
    EXPECT_EQ(b.back(), checksum(b.data() + 11, count));
    return Bytes(b.begin() + 11, b.end() - 1);
}

TEST(StoveSimBootloader, ProgramSectorsNeedAnEraseBeforeTheWriteReadsBack)
{
    // An erase time of 0, since this test is about contents and not timing.
    Bootloader boot(0);
    const Bytes image{0x12, 0x34, 0x56, 0x78};
    // The older program is still there: a write without erase reads back wrong.
    ASSERT_TRUE(boot.handle(Frame{1, cmd::WriteFlash, 4, 0x0041F8, image}));
    EXPECT_NE(readBack(boot, 0x0041F8, 4), image);
    EXPECT_FALSE(boot.imageComplete());

    // Both program sectors are erased before the write. The read at 0x00FFFE takes two bytes on
    // each side of 0x010000, so it fails if either erase was missed.
    for (std::uint8_t sector : {0, 1})
        ASSERT_TRUE(boot.handle(Frame{1, cmd::EraseSector, 2, 0, {0, sector}}));
    EXPECT_EQ(readBack(boot, 0x00FFFE, 4), Bytes(4, 0xFF)); // across the sector border
    ASSERT_TRUE(boot.handle(Frame{1, cmd::WriteFlash, 4, 0x0041F8, image}));
    EXPECT_EQ(readBack(boot, 0x0041F8, 4), image);
    // flash() begins at kFlashBase, so an address has to be reduced by that base to index it.
    EXPECT_EQ(boot.flash()[0x0041F8 - Bootloader::kFlashBase], 0x12);
    // The same write without an erase did not count as a complete program above; after the erase
    // it does.
    EXPECT_TRUE(boot.imageComplete());

    // The erase of the data sectors leaves the program alone.
    ASSERT_TRUE(boot.handle(Frame{1, cmd::EraseSector, 2, 0, {0, 10}}));
    EXPECT_EQ(readBack(boot, 0x0041F8, 4), image);
    EXPECT_EQ(readBack(boot, 0x002000, 1), Bytes{0xFF});
}

TEST(StoveSimBootloader, ReadsAreCutAt127Bytes)
{
    Bootloader boot;
    EXPECT_EQ(readBack(boot, 0x0080A0, 127).size(), 127u);
    // A request for 200 bytes is answered, not refused; byte 5, the length field, tells the caller
    // that 127 came.
    const auto a = boot.handle(Frame{1, cmd::ReadMemory, 200, 0x0080A0, {}});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->bytes[5], 127);
}

// The waiting is left to the caller: handle() reports the erase time in delayMs next to the
// answer.
TEST(StoveSimBootloader, EraseAnswersAfterTheEraseTime)
{
    Bootloader boot(1200);
    const auto a = boot.handle(Frame{1, cmd::EraseSector, 2, 0, {0, 1}});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->delayMs, 1200);
}

// Bytes 6 to 9 of every answer follow --answer-argument; the rest of the frame stays
// whole (its header checksum covers them).
TEST(StoveSimBootloader, AnswerArgumentEchoZeroOrJunk)
{
    // The arguments are mixed on purpose: the nonzero ones tell Echo from Zero, and the zero ones
    // make sure that Junk does not just answer 0.
    const Frame requests[] = {
        {1, cmd::ReadMemory, 4, 0x004000, {}},
        {1, cmd::WriteMemory, 2, 0x000100, {7, 8}},
        {1, cmd::WriteFlash, 2, 0x002010, {7, 8}},
        {1, cmd::EraseSector, 2, 0, {0, 10}},
        {1, cmd::Version, 0, 0, {}},
        {1, cmd::FunctionAddress, 0, 80, {}},
        {1, cmd::AnnounceRead, 4, 0x004000, {}},
    };
    for (const AnswerArgument mode : {AnswerArgument::Echo, AnswerArgument::Zero, AnswerArgument::Junk}) {
        Bootloader boot(0, mode);
        std::vector<std::uint32_t> carried;
        for (const Frame &rq : requests) {
            const auto a = boot.handle(rq);
            ASSERT_TRUE(a);
            const Bytes &b = a->bytes;
            ASSERT_GE(b.size(), 11u);
            // The sum runs over bytes 0 to 9 and so includes the argument: whatever the mode puts
            // there must be in place before the checksum is made.
            EXPECT_EQ(b[10], checksum(b.data(), 10));
            // The argument is sent high byte first: 00 00 40 00 is 0x4000. The casts come before
            // the shifts so that a high byte of 0x80 or more does not overflow an int.
            const std::uint32_t argument = (std::uint32_t(b[6]) << 24) | (std::uint32_t(b[7]) << 16)
                                           | (std::uint32_t(b[8]) << 8) | b[9];
            if (mode == AnswerArgument::Echo)
                EXPECT_EQ(argument, rq.argument) << int(rq.command);
            else if (mode == AnswerArgument::Zero)
                EXPECT_EQ(argument, 0u) << int(rq.command);
            else
                EXPECT_NE(argument, rq.argument) << int(rq.command);
            carried.push_back(argument);
        }
        if (mode == AnswerArgument::Junk) {
            // unique() compares neighbours only, hence the sort. If it returns the end, no two of
            // the seven answers carried the same argument.
            std::sort(carried.begin(), carried.end());
            EXPECT_EQ(std::unique(carried.begin(), carried.end()), carried.end())
                << "junk that never changes";
        }
    }
    EXPECT_EQ(answerArgumentFromName("zero"), AnswerArgument::Zero);
    EXPECT_FALSE(answerArgumentFromName("none"));
}

TEST(StoveSimFrameReader, FindsFramesBetweenGarbageAndAcrossReads)
{
    const Bytes frame = hexBytes("55AA0001040400004000 48 01020304 0A");
    // The last 0x55 stands right before the 55 AA of the next header, giving 55 55 AA. A reader
    // that threw away both 0x55 bytes would miss that start.
    Bytes stream = hexBytes("00 55 13 55"); // garbage, a lone 0x55
    // A header with a wrong checksum is skipped byte by byte.
    const Bytes badHeader = hexBytes("55AA0001000200000100 FF");
    stream.insert(stream.end(), badHeader.begin(), badHeader.end());
    // A whole frame with a damaged data block is lost as a whole.
    Bytes badData = frame;
    // Byte 12 is the second data byte: 02 becomes 03 and the sum 0B no longer matches 0A. The
    // header is still right, so its length field tells how much to drop.
    badData[12] ^= 1;
    stream.insert(stream.end(), badData.begin(), badData.end());
    stream.insert(stream.end(), frame.begin(), frame.end());

    FrameReader reader;
    Bytes dropped;
    std::vector<Frame> frames;
    // Byte by byte, as a slow line delivers them.
    for (std::uint8_t b : stream) {
        // Asking after each byte tries every possible split of the frames, including one inside
        // the start bytes.
        reader.push(&b, 1);
        while (auto f = reader.next(dropped))
            frames.push_back(*f);
    }
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].command, cmd::WriteFlash);
    EXPECT_EQ(frames[0].argument, 0x4000u);
    EXPECT_EQ(frames[0].data, (Bytes{1, 2, 3, 4}));
    // The raw bytes must be those of the good frame, without the garbage that came before it, and
    // nothing may be left waiting.
    EXPECT_EQ(reader.lastRaw(), frame);
    EXPECT_EQ(reader.pending(), 0u);
}

TEST(StoveSimFrameReader, WaitsForTheRestOfAFrame)
{
    const Bytes frame = hexBytes("55AA0001040400004000 48 01020304 0A");
    FrameReader reader;
    Bytes dropped;
    // 15 of the 16 bytes: all but the data checksum.
    reader.push(frame.data(), frame.size() - 1);
    EXPECT_FALSE(reader.next(dropped));
    // An unfinished frame is not garbage: its bytes must stay in the reader until the last one
    // comes.
    EXPECT_TRUE(dropped.empty());
    reader.push(&frame.back(), 1);
    EXPECT_TRUE(reader.next(dropped));
}

} // namespace
