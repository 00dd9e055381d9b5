// Typed access families against the simulated controller on a pseudo-terminal.
#include "controller.h"
#include "controller_internal.h"
#include "controller_rig.h"
#include "fxcomm.h"
#include "ptydevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using devsim::Bytes;
using devsim::ControllerFrame;

namespace {

// Function codes of the table entries, in entry order.
const uint8_t kCodes[26] = {73, 6, 7, 9, 10, 11, 27, 28, 36, 37, 38, 71, 78, 79, 80, 81, 82, 83, 76, 84, 85,
    86, 87, 88, 89, 4};

// Common base of the access tests. GoogleTest builds a new object for each test, so the simulator
// starts fresh, but the library's controller records are global and need clearing by hand.
class AccessCalls : public ::testing::Test, protected fxtest::ControllerRig {
protected:
    void SetUp() override
    {
        // The upper bound is included: records run from 0 to kMaxControllers. A record left
        // configured by an earlier test would let calls through that should be refused.
        for (int a = 0; a <= fxcomm::ctl::kMaxControllers; ++a)
            fxcomm::ctl::record(a) = {};
        ASSERT_TRUE(startDevice());
    }
    void TearDown() override
    {
        // The port closes while the device still runs. The store limit is global and some tests
        // shorten it, so it goes back to 10 here, even after a failed assertion.
        CloseComm();
        peer.stop();
        fxcomm::ctl::storeLimitSeconds = 10;
    }
    // Opens the port for a controller type and gives controller 1 the simulator's
    // function addresses (as an identification would, for every entry).
    void open(int16_t type, bool configure = true)
    {
        // An ASSERT in this helper leaves just the helper, not the calling test; the test's own
        // checks fail afterwards if the port did not open.
        ASSERT_EQ(OpenComm(0, 19200, type, 400, 0, 20), 0);
        if (!configure)
            return;
        // Filling the record directly spares an identification exchange, so no extra frames
        // precede the calls under test. Entry 4, for example, gets the address of function code
        // 10.
        auto &r = fxcomm::ctl::record(1);
        for (int e = 0; e < 26; ++e)
            r.functions[e] = dev.function(kCodes[e]);
        r.configured = 1;
    }
    // Expected addresses come from the same lookup that open() stores, so rows can name a table
    // entry plus an offset instead of fixed numbers.
    uint32_t entry(int e) { return dev.function(kCodes[e]); }
};

// Every test of this fixture runs against controllers whose answers repeat the request's
// bytes 6 to 9, leave them at zero, or fill them with junk.
class Access : public AccessCalls, public ::testing::WithParamInterface<devsim::AnswerArgument> {
protected:
    void SetUp() override
    {
        // Set before the base SetUp starts the device thread, so no lock is needed and the first
        // answer already follows the parameter.
        dev.answerArgument = GetParam();
        AccessCalls::SetUp();
    }
};

} // namespace

// Runs each TEST_P of the fixture once per answer style, so a read that wrongly relies on bytes 6
// to 9 of an answer fails in at least one of them.
INSTANTIATE_TEST_SUITE_P(AnswerArguments, Access, fxtest::everyAnswerArgument(), fxtest::answerArgumentName);

TEST_P(Access, ReadsFindTheirAddressAndDecode)
{
    open(2);
    unsigned char b = 0;
    short w = 0;
    int l = 0;
    struct Row {
        const char *name;
        std::function<int()> call;
        uint32_t at;
        int size;
        Bytes stored;
        int64_t want;
        std::function<int64_t()> got;
        bool announced = false; // command 20 with the size first
    };
    auto B = [&] { return int64_t(b); };
    auto W = [&] { return int64_t(w); };
    auto L = [&] { return int64_t(l); };
    const Row rows[] = {
        {"ReadVW(1, 3)", [&] { return ReadVW(1, 3, &w); }, entry(4) + 6, 2, {0xFF, 0xFE}, -2, W},
        {"ReadVL(1, 3)", [&] { return ReadVL(1, 3, &l); }, entry(5) + 12, 4, {0x80, 0, 0, 1}, -2147483647, L},
        {"ReadVB 0x7E", [&] { return ReadVB(1, 9, &b); }, entry(3) + 9, 1, {0x7E}, 1, B},
        {"ReadVB 0", [&] { return ReadVB(1, 10, &b); }, entry(3) + 10, 1, {0x00}, 0, B},
        {"ReadStatus", [&] { return ReadStatus(1, &w); }, entry(0), 2, {0x12, 0x34}, 0x1234, W},
        {"ReadStatusCNC", [&] { return ReadStatusCNC(1, &b); }, entry(25), 1, {0x9C}, 0x9C, B},
        {"ReadPidEnabled", [&] { return ReadPidEnabled(1, &b); }, entry(18), 1, {0x03}, 3, B},
        {"ReadVBAXEx 300", [&] { return ReadVBAXEx(1, 300, &b); }, entry(8) + 300, 1, {0x40}, 1, B},
        {"ReadVWAXEx 300", [&] { return ReadVWAXEx(1, 300, &w); }, entry(9) + 600, 2, {0x7F, 0xFF}, 32767, W},
        {"ReadVLAXEx 65535", [&] { return ReadVLAXEx(1, 65535, &l); }, entry(10) + 4 * 65535u, 4,
            {0, 0, 1, 0}, 256, L},
        {"ReadVWAX 200", [&] { return ReadVWAX(1, 200, &w); }, entry(9) + 400, 2, {0, 5}, 5, W},
        {"ReadMBPers", [&] { return ReadMBPers(1, 0x123, &b); }, entry(11) + 0x123, 1, {0xAB}, 0xAB, B},
        {"ReadMLPers", [&] { return ReadMLPers(1, 8, &l); }, entry(11) + 8, 4, {0xFF, 0xFF, 0xFF, 0xFF}, -1,
            L},
        {"ReadMWParGen", [&] { return ReadMWParGen(1, 0x40, &w); }, entry(13) + 0x40, 2, {0x01, 0x02}, 0x0102,
            W},
        {"ReadMLParAx", [&] { return ReadMLParAx(1, 0x44, &l); }, entry(12) + 0x44, 4, {0, 1, 0, 0}, 65536,
            L},
        {"ReadSysB 7", [&] { return ReadSysB(1, 7, &b); }, entry(15) + 7, 1, {0x55}, 0x55, B},
        {"ReadSysW 7", [&] { return ReadSysW(1, 7, &w); }, entry(16) + 14, 2, {0x80, 0x00}, -32768, W},
        {"ReadSysL 7", [&] { return ReadSysL(1, 7, &l); }, entry(17) + 28, 4, {0, 0, 0, 42}, 42, L},
        {"ReadAnInp 1", [&] { return ReadAnInp(1, 1, &w); }, entry(6) + 2, 2, {0x03, 0xE8}, 1000, W},
        {"ReadAnOut 7", [&] { return ReadAnOut(1, 7, &w); }, entry(7) + 14, 2, {0x00, 0x10}, 16, W},
        {"ReadMW raw", [&] { return ReadMW(1, 0x00C0FFEE, &w); }, 0x00C0FFEE, 2, {0xAB, 0xCD},
            int16_t(0xABCD), W},
        {"ReadMB raw, negative address", [&] { return ReadMB(0xFF, 0x10, &b); }, 0x10, 1, {0x99}, 0x99, B},
        {"ReadMBEx", [&] { return ReadMBEx(1, 0x700, &b); }, 0x700, 1, {0x81}, 0x81, B, true},
        {"ReadMWEx", [&] { return ReadMWEx(1, 0x700, &w); }, 0x700, 2, {0x81, 0x82}, int16_t(0x8182), W,
            true},
        {"ReadMLEx", [&] { return ReadMLEx(1, 0x700, &l); }, 0x700, 4, {0x81, 0x82, 0x83, 0x84},
            int32_t(0x81828384), L, true},
    };
    for (const Row &r : rows) {
        withDevice([&](auto &d) {
            d.setBytes(r.at, r.stored);
            d.frames.clear();
        });
        ASSERT_EQ(r.call(), 1) << r.name;
        EXPECT_EQ(r.got(), r.want) << r.name;
        const auto f = frames();
        ASSERT_EQ(f.size(), r.announced ? 2u : 1u) << r.name;
        for (const ControllerFrame &frame : f) {
            EXPECT_EQ(frame.address, 1) << r.name;
            EXPECT_EQ(frame.byte5, r.size) << r.name;
            EXPECT_EQ(frame.argument, r.at) << r.name;
        }
        if (r.announced) {
            EXPECT_EQ(f.front().command, 20) << r.name;
        }
        EXPECT_EQ(f.back().command, 0) << r.name;
    }
}

// The counterpart of the read table. It compares the data in the frame and then the simulator's
// memory, so a correct frame that the device did not take still fails.
TEST_P(Access, WritesSendBigEndianValues)
{
    open(2);
    struct Row {
        const char *name;
        std::function<int()> call;
        uint32_t at;
        Bytes sent;
        bool announced = false; // command 21 with the size first
    };
    // The 5 shows that logical variables are normalized: WriteVB sends FF for it and 00 for zero,
    // whereas WriteMB passes 0xA5 through. The word -2 must go out as FF FE, and 0x01020304 as 1,
    // 2, 3, 4.
    const unsigned char five = 5, zero = 0, byte = 0xA5;
    const short word = -2;
    const int lng = 0x01020304;
    const Row rows[] = {
        {"WriteVB 5", [&] { return WriteVB(1, 4, &five); }, entry(3) + 4, {0xFF}},
        {"WriteVB 0", [&] { return WriteVB(1, 4, &zero); }, entry(3) + 4, {0x00}},
        {"WriteVBAX 5", [&] { return WriteVBAX(1, 2, &five); }, entry(8) + 2, {0xFF}},
        {"WriteVW", [&] { return WriteVW(1, 3, &word); }, entry(4) + 6, {0xFF, 0xFE}},
        {"WriteVL", [&] { return WriteVL(1, 3, &lng); }, entry(5) + 12, {1, 2, 3, 4}},
        {"WriteStatus", [&] { return WriteStatus(1, &word); }, entry(0), {0xFF, 0xFE}},
        {"WriteStatusCNC", [&] { return WriteStatusCNC(1, &byte); }, entry(25), {0xA5}},
        {"WritePidEnabled", [&] { return WritePidEnabled(1, &byte); }, entry(18), {0xA5}},
        {"WriteMLPers", [&] { return WriteMLPers(1, 0x20, &lng); }, entry(11) + 0x20, {1, 2, 3, 4}},
        {"WriteMWParGen", [&] { return WriteMWParGen(1, 2, &word); }, entry(13) + 2, {0xFF, 0xFE}},
        {"WriteMWParAx", [&] { return WriteMWParAx(1, 2, &word); }, entry(12) + 2, {0xFF, 0xFE}},
        {"WriteSysW", [&] { return WriteSysW(1, 3, &word); }, entry(16) + 6, {0xFF, 0xFE}},
        {"WriteAnOut 0", [&] { return WriteAnOut(1, 0, &word); }, entry(7), {0xFF, 0xFE}},
        {"WriteMB raw", [&] { return WriteMB(1, 0x777, &byte); }, 0x777, {0xA5}},
        {"WriteML raw", [&] { return WriteML(1, 0x778, &lng); }, 0x778, {1, 2, 3, 4}},
        {"WriteMBEx", [&] { return WriteMBEx(1, 0x710, &byte); }, 0x710, {0xA5}, true},
        {"WriteMWEx", [&] { return WriteMWEx(1, 0x710, &word); }, 0x710, {0xFF, 0xFE}, true},
        {"WriteMLEx", [&] { return WriteMLEx(1, 0x710, &lng); }, 0x710, {1, 2, 3, 4}, true},
    };
    for (const Row &r : rows) {
        // Without this, frames of the previous row would break the exact count below.
        clearFrames();
        ASSERT_EQ(r.call(), 1) << r.name;
        const auto f = frames();
        ASSERT_EQ(f.size(), r.announced ? 2u : 1u) << r.name;
        if (r.announced) {
            EXPECT_EQ(f.front().command, 21) << r.name;
            // The announcement gives the size before the data follows: 1, 2 or 4 for the three Ex
            // rows.
            EXPECT_EQ(f.front().byte5, r.sent.size()) << r.name;
            EXPECT_EQ(f.front().argument, r.at) << r.name;
        }
        EXPECT_EQ(f.back().command, 1) << r.name;
        EXPECT_EQ(f.back().argument, r.at) << r.name;
        EXPECT_EQ(f.back().data, r.sent) << r.name;
        // Read back under the device lock, since its thread owns that memory while running.
        withDevice([&](auto &d) { EXPECT_EQ(d.bytes(r.at, r.sent.size()), r.sent) << r.name; });
    }
}

// Checks the order of the two-step exchange and which step a failure is reported for.
TEST_P(Access, AnnouncedValues)
{
    open(2);
    withDevice([](auto &d) { d.setBytes(0x500, {0x00, 0x2A}); });
    short w = 0;
    ASSERT_EQ(ReadMWEx(1, 0x500, &w), 1);
    EXPECT_EQ(w, 42);
    const int l = 7;
    ASSERT_EQ(WriteMLEx(1, 0x600, &l), 1);
    const auto f = frames();
    ASSERT_EQ(f.size(), 4u);
    // Pairs of command and size: a read announces with 20 and reads with 0, a write announces with
    // 21 and writes with 1. The read is a word, hence 2, and the write a long, hence 4.
    const uint8_t want[4][2] = {{20, 2}, {0, 2}, {21, 4}, {1, 4}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f[i].command, want[i][0]) << i;
        EXPECT_EQ(f[i].byte5, want[i][1]) << i;
        EXPECT_EQ(f[i].argument, i < 2 ? 0x500u : 0x600u) << i;
    }
    unsigned char b = 0;
    // A wrong echo must give -1, not the -2 expected of the next two faults, so callers can tell
    // the failures apart.
    withDevice([](auto &d) { d.faults.wrongEcho = 3; });
    EXPECT_EQ(ReadMBEx(1, 0x500, &b), -1);
    // The previous fault is cleared in the same step, so one fault at a time decides the result.
    withDevice([](auto &d) {
        d.faults.wrongEcho = 0;
        d.faults.zeroLength = 3;
    });
    EXPECT_EQ(ReadMBEx(1, 0x500, &b), -2);
    withDevice([](auto &d) {
        d.faults.zeroLength = 0;
        d.faults.ignoreCommand = 1;
    });
    // Command 21 is still answered here and just the data command is ignored, so -2 means that the
    // second step failed.
    EXPECT_EQ(WriteMBEx(1, 0x500, &b), -2);
}

// Announced access without a value sends nothing.
TEST_F(AccessCalls, AnnouncedWithoutAValueSendsNothing)
{
    // The controller is configured, so the null pointer is the sole reason for refusal. The result
    // is 0, not a negative code, because nothing was attempted.
    open(2);
    clearFrames();
    EXPECT_EQ(ReadMBEx(1, 0x700, nullptr), 0);
    EXPECT_EQ(ReadMWEx(1, 0x700, nullptr), 0);
    EXPECT_EQ(ReadMLEx(1, 0x700, nullptr), 0);
    EXPECT_EQ(WriteMBEx(1, 0x700, nullptr), 0);
    EXPECT_EQ(WriteMWEx(1, 0x700, nullptr), 0);
    EXPECT_EQ(WriteMLEx(1, 0x700, nullptr), 0);
    EXPECT_TRUE(frames().empty());
}

TEST_F(AccessCalls, RefusedWithoutSending)
{
    unsigned char b = 1, bits[16] = {};
    short w = 1;
    int l = 1;
    char text[80];
    // Kept as a list because the same calls run twice, first with the port closed and then with it
    // open but the controller unconfigured. The buffers exist so that a null pointer cannot be the
    // reason for a refusal.
    const std::vector<std::pair<const char *, std::function<int()>>> calls = {
        {"ReadMB", [&] { return ReadMB(1, 0, &b); }},
        {"WriteMB", [&] { return WriteMB(1, 0, &b); }},
        {"ReadMWEx", [&] { return ReadMWEx(1, 0, &w); }},
        {"WriteMLEx", [&] { return WriteMLEx(1, 0, &l); }},
        {"ReadVW", [&] { return ReadVW(1, 3, &w); }},
        {"WriteVB", [&] { return WriteVB(1, 3, &b); }},
        {"ReadStatus", [&] { return ReadStatus(1, &w); }},
        {"WriteSysL", [&] { return WriteSysL(1, 0, &l); }},
        {"ReadDigInp", [&] { return ReadDigInp(1, bits); }},
        {"ReadDigOut", [&] { return ReadDigOut(1, bits); }},
        {"WriteDigOutEx", [&] { return WriteDigOutEx(1, bits); }},
        {"ReadAnInp", [&] { return ReadAnInp(1, 0, &w); }},
        {"GetNumParGen", [&] { return GetNumParGen(1); }},
        {"GetParGen", [&] { return GetParGen(1, 0, text, &l, &w, &l, &l, &w, &w); }},
        {"SetParAx", [&] { return SetParAx(1, 0, 0, &l); }},
        {"MemoPar", [&] { return MemoPar(1); }},
        {"WriteKey", [&] { return WriteKey(1, 1); }},
        {"WriteKeyEx", [&] { return WriteKeyEx(1, 1); }},
    };
    // Port closed, then open but controller not configured.
    for (const auto &[name, call] : calls)
        EXPECT_EQ(call(), 0) << name << " on a closed port";
    // Passing false leaves the record cleared by SetUp, so the port is no longer what stops the
    // calls.
    open(1, false);
    for (const auto &[name, call] : calls)
        EXPECT_EQ(call(), 0) << name << " unconfigured";
    // Configured, but addresses without a record, an index past the limits, or a
    // key refused for the key or the controller type.
    SetConf();
    // Addresses 0 and 100 have no usable record. The indices sit just past the limits for type 1:
    // analog input 2, analog output 8 and key 25, where output 7 and key 24 are accepted in other
    // tests.
    EXPECT_EQ(ReadMB(0, 0, &b), 0);
    EXPECT_EQ(ReadMB(100, 0, &b), 0);
    EXPECT_EQ(ReadAnInp(1, 2, &w), 0);
    EXPECT_EQ(ReadAnOut(1, 8, &w), 0);
    EXPECT_EQ(WriteAnOut(1, 8, &w), 0);
    EXPECT_EQ(WriteKey(1, 25), 0);
    EXPECT_EQ(WriteKey(1, -1), 0);
    EXPECT_EQ(GetParGen(1, -1, text, &l, &w, &l, &l, &w, &w), 0);
    EXPECT_EQ(GetParAx(1, 0, -1, text, &l, &w, &l, &l, &w, &w), 0);
    // Looks at the raw bytes rather than decoded frames, so even a broken fragment would be
    // caught. The buffer is not cleared during the test, so this covers the closed-port calls as
    // well.
    EXPECT_TRUE(peer.received().empty());
}

// The input limit depends on the controller type given to OpenComm. Types 0, 1 and 2 refuse index
// 2, while type 3 accepts up to 63, so the rows sit on both sides of each edge.
TEST_P(Access, AnalogInputLimitsByControllerType)
{
    struct Row {
        int16_t type;
        unsigned char index;
        bool sends;
    };
    const Row rows[] = {{0, 1, true}, {0, 2, false}, {1, 2, false}, {2, 2, false}, {3, 2, true},
        {3, 63, true}, {3, 64, false}};
    for (const Row &r : rows) {
        // The type is fixed when the port opens, so each row opens anew and closes at its end.
        open(r.type);
        clearFrames();
        short w = 0;
        EXPECT_EQ(ReadAnInp(1, r.index, &w), r.sends ? 1 : 0) << r.type << "/" << int(r.index);
        const auto f = frames();
        // A refusal must leave the line silent as well as return 0.
        EXPECT_EQ(f.size(), r.sends ? 1u : 0u) << r.type << "/" << int(r.index);
        if (r.sends && !f.empty()) {
            // Inputs are words, so index 63 is read at entry 6 + 126.
            EXPECT_EQ(f[0].argument, entry(6) + 2u * r.index);
        }
        CloseComm();
    }
}

TEST_P(Access, DigitalOutputBitMap)
{
    // Type 1: logical 0 is physical bit 7 of byte 0; logical 22 is bit 0 of byte 0.
    open(1);
    // Logical number is byte times 8 plus bit: 0x40 in byte 2 is 2 * 8 + 6 = 22. Mapped to bits 7
    // and 0 of physical byte 0, the two make 0x80 | 0x01 = 0x81.
    unsigned char bits[8] = {};
    bits[0] = 0x01; // logical 0
    bits[2] = 0x40; // logical 22
    ASSERT_EQ(WriteDigOut(1, bits), 1);
    auto f = frames();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].argument, entry(2));
    EXPECT_EQ(f[0].data, Bytes({0x81, 0, 0, 0, 0, 0, 0, 0}));

    // Every pattern reads back as written through the map, for each type.
    for (int16_t type : {1, 2, 3, 0}) {
        // The port is still open from the step before, with another type.
        CloseComm();
        open(type);
        for (int ex = 0; ex < 2; ++ex) {
            const int n = ex ? 16 : 8;
            unsigned char out[16], back[16];
            // Bytes differ by position, 0x5A then 0x7F, so swapped or repeated bytes show up in
            // the comparison.
            for (int i = 0; i < n; ++i)
                out[i] = uint8_t(0x5A ^ (i * 37));
            ASSERT_EQ(ex ? WriteDigOutEx(1, out) : WriteDigOut(1, out), 1);
            // Writing and reading back would also agree if both maps were wrong in the same way.
            // For type 3 the bits go out unmapped, so memory can be compared with the input
            // directly.
            if (type == 3) {
                withDevice([&](auto &d) { EXPECT_EQ(d.bytes(entry(2), n), Bytes(out, out + n)); });
            }
            if (type == 0)
                continue; // type 0 reads one byte per output back
            // A fill that the pattern does not rely on, so a byte the read leaves untouched shows
            // as 0xCC.
            std::memset(back, 0xCC, sizeof back);
            ASSERT_EQ(ex ? ReadDigOutEx(1, back) : ReadDigOut(1, back), 1);
            EXPECT_EQ(Bytes(back, back + n), Bytes(out, out + n)) << type << "/" << n;
        }
    }
}

TEST_P(Access, TypeZeroPacksOneBytePerPoint)
{
    open(0);
    // One byte per input: 128 bytes here become the 16 bytes of bits that ReadDigInpEx returns.
    Bytes inputs(128, 0);
    // A nonzero byte counts as on, whatever its value. Bytes 1 and 7 set bits 1 and 7, giving 0x02
    // | 0x80 = 0x82; byte 127 sets bit 7 of the last result byte.
    const Bytes first = {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07};
    std::copy(first.begin(), first.end(), inputs.begin());
    inputs[127] = 0x10;
    withDevice([&](auto &d) {
        d.setBytes(entry(1), inputs);
        d.setBytes(entry(2), Bytes(64, 0));
        // Output 9 is byte 1, bit 1, so the second result byte becomes 0x02.
        d.setBytes(entry(2) + 9, {1});
    });
    unsigned char bits[16] = {};
    ASSERT_EQ(ReadDigInp(1, bits), 1);
    EXPECT_EQ(bits[0], 0x82);
    ASSERT_EQ(ReadDigInpEx(1, bits), 1);
    EXPECT_EQ(bits[0], 0x82);
    EXPECT_EQ(bits[15], 0x80);
    ASSERT_EQ(ReadDigOut(1, bits), 1);
    EXPECT_EQ(Bytes(bits, bits + 8), Bytes({0x00, 0x02, 0, 0, 0, 0, 0, 0}));
    const auto f = frames();
    ASSERT_GE(f.size(), 3u);
    EXPECT_EQ(f[0].byte5, 64); // 8 bytes of bits = 64 input bytes

    // Other types read the bit set as it is.
    CloseComm();
    // The same memory read as type 3 comes back byte for byte, so the packing belongs to type 0.
    open(3);
    ASSERT_EQ(ReadDigInp(1, bits), 1);
    EXPECT_EQ(Bytes(bits, bits + 8), first);
}

TEST_P(Access, ParameterTables)
{
    open(2);
    // Counts from the demo layout. The fourth general record is counted, yet reading it below
    // gives -1.
    EXPECT_EQ(GetNumParGen(1), 4);
    EXPECT_EQ(GetNumParAx(1), 2);

    char text[80];
    int value = 0, a1 = 0, a2 = 0;
    // Starts at -1, which no row expects, so an output left unset is noticed in the first row.
    short kind = -1, hi = -1, lo = -1;
    struct Row {
        short index;
        const char *text;
        int value;
        short kind;
        int a1, a2;
        short hi, lo;
    };
    const Row rows[] = {
        {0, "Ignition time", 1200, 0, 10, 2000, 1, 2},
        {1, "Smoke fan speed", 0x12345, 1, 0, 100000, 0, 0},
        {2, "Temperature offset", -10, 3, -20, 20, 0, 1},
    };
    for (const Row &r : rows) {
        // A nonzero fill makes a missing end-of-string visible in the text comparison.
        std::memset(text, 0x7F, sizeof text);
        ASSERT_EQ(GetParGen(1, r.index, text, &value, &kind, &a1, &a2, &hi, &lo), 1) << r.index;
        EXPECT_STREQ(text, r.text);
        EXPECT_EQ(value, r.value) << r.index;
        EXPECT_EQ(kind, r.kind) << r.index;
        EXPECT_EQ(a1, r.a1) << r.index;
        EXPECT_EQ(a2, r.a2) << r.index;
        EXPECT_EQ(hi, r.hi) << r.index;
        EXPECT_EQ(lo, r.lo) << r.index;
    }
    // A marker value: a failed call must leave the caller's variables as they were.
    value = 77;
    EXPECT_EQ(GetParGen(1, 3, text, &value, &kind, &a1, &a2, &hi, &lo), -1);
    EXPECT_EQ(value, 77);

    // Axis 2 of a record whose value address is entry 24 + 0x10: entry 12 + 640 + 0x10.
    clearFrames();
    ASSERT_EQ(GetParAx(1, 0, 2, text, &value, &kind, &a1, &a2, &hi, &lo), 1);
    EXPECT_STREQ(text, "Axis speed");
    EXPECT_EQ(value, 300);
    const auto f = frames();
    ASSERT_GE(f.size(), 2u);
    // Frame 0 reads the record, frame 1 the value. Axis 2 gives 640, so axes lie 320 bytes apart,
    // and the record's offset 0x10 is added on top.
    EXPECT_EQ(f[1].argument, entry(12) + 640 + 0x10);
    EXPECT_EQ(f[1].byte5, 2);
    // Outputs the caller does not want may be null; the value alone is still delivered.
    ASSERT_EQ(GetParAx(1, 1, 1, nullptr, &value, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(value, -2000);

    // Writes go in the record's kind.
    const int v = -5;
    // One number in three widths, chosen by the record's kind: kind 0 stores -5 as FF FB, kind 3
    // as the single byte FB, and the axis record as FF FF FF FB.
    ASSERT_EQ(SetParGen(1, 0, &v), 1);
    ASSERT_EQ(SetParGen(1, 2, &v), 1);
    ASSERT_EQ(SetParAx(1, 1, 2, &v), 1);
    EXPECT_EQ(SetParGen(1, 3, &v), -1);
    withDevice([&](auto &d) {
        EXPECT_EQ(d.bytes(d.function(79), 2), Bytes({0xFF, 0xFB}));
        EXPECT_EQ(d.bytes(d.function(79) + 8, 1), Bytes({0xFB}));
        EXPECT_EQ(d.bytes(entry(12) + 640 + 0x20, 4), Bytes({0xFF, 0xFF, 0xFF, 0xFB}));
    });

    // A byte kind in the axis table, or an unknown kind, is refused and leaves outputs.
    withDevice([&](auto &d) {
        // Records are 32 bytes with the kind at offset 8, so this changes axis record 0 and
        // general record 1. Kind 3 is valid in the general table, as row 2 shows, but not for an
        // axis.
        d.setWord(d.function(84) + 8, 3);
        d.setWord(d.function(85) + 32 + 8, 2);
    });
    value = 55;
    EXPECT_EQ(GetParAx(1, 0, 0, text, &value, &kind, &a1, &a2, &hi, &lo), 0);
    EXPECT_EQ(GetParGen(1, 1, text, &value, &kind, &a1, &a2, &hi, &lo), 0);
    // Writing is refused too, with 0 rather than the -1 of record 3, because the record was read
    // but its kind cannot be used.
    EXPECT_EQ(SetParGen(1, 1, &v), 0);
    EXPECT_EQ(value, 55);

    // A table whose third record starts with four zero bytes holds two records.
    withDevice([&](auto &d) { d.setBytes(d.function(85) + 64, {0, 0, 0, 0}); });
    // Two records of 32 bytes precede offset 64, so the count drops from 4 to 2.
    EXPECT_EQ(GetNumParGen(1), 2);
    // With no answer the count is also 0, so callers cannot tell a failed read from an empty
    // table.
    withDevice([](auto &d) { d.faults.silent = 3; });
    EXPECT_EQ(GetNumParGen(1), 0);
}

TEST_P(Access, StoreParametersAndKeys)
{
    open(1);
    ASSERT_EQ(MemoPar(1), 1);
    auto f = frames();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].command, 12);
    EXPECT_EQ(f[0].argument, entry(14));
    // The simulator's own counter confirms that the command was carried out once, not merely sent.
    withDevice([](auto &d) { EXPECT_EQ(d.stores, 1); });

    // Shortens the global limit so that the failing store below does not hold up the test;
    // TearDown restores it.
    fxcomm::ctl::storeLimitSeconds = 1;
    withDevice([](auto &d) {
        d.faults.ignoreCommand = 12;
        d.frames.clear();
    });
    EXPECT_EQ(MemoPar(1), 0);
    // An unanswered store is sent three times before the call gives up.
    EXPECT_EQ(frames().size(), 3u);
    withDevice([](auto &d) {
        // No command has the number -1, so this switches the fault off.
        d.faults.ignoreCommand = -1;
        d.frames.clear();
    });

    // WriteKey sends one frame and WriteKeyEx two, an announcement with 22 and then 17, which
    // makes the three frames counted below.
    ASSERT_EQ(WriteKey(1, 9), 1);
    ASSERT_EQ(WriteKeyEx(1, 24), 1);
    f = frames();
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].command, 17);
    // Byte 5 is the length of the six data bytes. The announcement repeats it but carries no data
    // itself.
    EXPECT_EQ(f[0].byte5, 6);
    EXPECT_EQ(f[0].argument, 9u);
    EXPECT_EQ(f[0].data, Bytes({0x00, 0x20, 0x00, 0x00, 0x00, 0x30}));
    EXPECT_EQ(f[1].command, 22);
    EXPECT_EQ(f[1].byte5, 6);
    EXPECT_EQ(f[1].argument, 24u);
    EXPECT_TRUE(f[1].data.empty());
    EXPECT_EQ(f[2].data, Bytes({0x00, 0x10, 0x00, 0x00, 0x00, 0x40}));

    withDevice([](auto &d) { d.faults.ignoreCommand = 22; });
    // With the announcement ignored the result is -1. In the next call 22 is answered again and 17
    // ignored, which moves the failure to the second step and gives -2.
    EXPECT_EQ(WriteKeyEx(1, 1), -1);
    withDevice([](auto &d) { d.faults.ignoreCommand = 17; });
    EXPECT_EQ(WriteKeyEx(1, 1), -2);

    // Type 0 masks; a type-2 controller has no keys.
    CloseComm();
    open(0);
    withDevice([](auto &d) {
        d.faults.ignoreCommand = -1;
        d.frames.clear();
    });
    ASSERT_EQ(WriteKey(1, 9), 1);
    // Key 9 again, but type 0 puts 0x20 in the first data byte where type 1 has it in the second.
    EXPECT_EQ(frames().at(0).data, Bytes({0x20, 0x00, 0x00, 0x00, 0x00, 0x30}));
    CloseComm();
    open(2);
    clearFrames();
    EXPECT_EQ(WriteKey(1, 9), 0);
    EXPECT_EQ(WriteKeyEx(1, 9), 0);
    EXPECT_TRUE(frames().empty());
}

TEST_P(Access, FunctionAddressByName)
{
    open(2, false); // needs no identification
    int address = 0;
    ASSERT_EQ(GetAddrFun(7, "main", &address), 1);
    EXPECT_EQ(address, 0x8000);
    peer.clearReceived();
    // A name the device does not know is still a successful call; address 0 tells the caller that
    // it was not found.
    ASSERT_EQ(GetAddrFun(7, "A", &address), 1);
    EXPECT_EQ(address, 0);
    // The length 2 counts the name's closing zero. 0x1B is the low byte of the sum of the ten
    // bytes before it, 0x11B, and the last byte is the sum of the data, 'A' + 0.
    const Bytes want = {0x55, 0xAA, 0x00, 0x07, 0x13, 0x02, 0, 0, 0, 0, 0x1B, 'A', 0x00, 'A'};
    EXPECT_EQ(peer.received(), want);

    // These sit on both sides of the limit: 243 characters are sent, while 244 are refused before
    // a byte goes out.
    const std::string longest(243, 'x'), tooLong(244, 'x');
    EXPECT_EQ(GetAddrFun(7, longest.c_str(), &address), 1);
    peer.clearReceived();
    EXPECT_EQ(GetAddrFun(7, tooLong.c_str(), &address), 0);
    EXPECT_TRUE(peer.received().empty());
}

TEST_F(AccessCalls, AnyAnswerBytesFailCleanly)
{
    // Line noise for every answer: random bytes, oversize lengths, bad checksums before
    // good answers, cut-off headers. Every operation must end, and end in failure,
    // whether answers are collected by one read or by polling.
    struct Mode {
        const char *name;
        int16_t t1, t3;
    };
    for (const Mode m : {Mode{"one read", 300, 20}, Mode{"polling", 150, -1}}) {
        // Opened directly instead of through open(), because the timing arguments differ by mode;
        // the record is then filled in the same way.
        ASSERT_EQ(OpenComm(0, 19200, 2, m.t1, 0, m.t3), 0);
        auto &r = fxcomm::ctl::record(1);
        for (int e = 0; e < 26; ++e)
            r.functions[e] = dev.function(kCodes[e]);
        r.configured = 1;
        withDevice([](auto &d) { d.faults.garbage = true; });

        // As large as the longest request below, 300 bytes, so noise accepted as data still has
        // room.
        unsigned char bytes[300] = {}, b = 0;
        short w = 0;
        int l = 0;
        char text[80];
        // Covers plain, announced, table and name calls, since they collect answers of different
        // lengths. ReadConf returns 0 on success, so it is compared with 0 to yield 1 like the
        // others.
        const std::vector<std::pair<const char *, std::function<int()>>> calls = {
            {"ReadBytes", [&] { return ReadBytes(1, 0x100, 300, bytes); }},
            {"WriteBytesFlash", [&] { return WriteBytesFlash(1, 0x100, 200, bytes); }},
            {"ReadBytesEx", [&] { return ReadBytesEx(1, 0x100, 20, bytes); }},
            {"ReadConf", [&] { return ReadConf(2) == 0; }},
            {"ReadMW", [&] { return ReadMW(1, 0x10, &w); }},
            {"ReadVL", [&] { return ReadVL(1, 1, &l); }},
            {"WriteVB", [&] { return WriteVB(1, 1, &b); }},
            {"ReadMBEx", [&] { return ReadMBEx(1, 0x10, &b); }},
            {"ReadDigOutEx", [&] { return ReadDigOutEx(1, bytes); }},
            {"ReadAnInp", [&] { return ReadAnInp(1, 0, &w); }},
            {"GetNumParGen", [&] { return GetNumParGen(1); }},
            {"GetParGen", [&] { return GetParGen(1, 0, text, &l, &w, &l, &l, &w, &w); }},
            {"SetParAx", [&] { return SetParAx(1, 0, 1, &l); }},
            {"GetAddrFun", [&] { return GetAddrFun(1, "main", &l); }},
        };
        // Either 0 or a negative code will do, since random bytes may fail at different steps; a
        // positive result would mean that noise passed as an answer.
        for (const auto &[name, call] : calls)
            EXPECT_LE(call(), 0) << name << ", " << m.name;
        CloseComm();
        // Faults are reset before the next mode opens the port, so both modes start from a working
        // device.
        withDevice([](auto &d) { d.faults = {}; });
    }
    // The long wait for a store keeps collecting noise until its limit.
    open(1);
    // Noise keeps arriving, so the elapsed time has to end this wait rather than silence on the
    // line.
    fxcomm::ctl::storeLimitSeconds = 1;
    withDevice([](auto &d) { d.faults.garbage = true; });
    EXPECT_EQ(MemoPar(1), 0);
}
