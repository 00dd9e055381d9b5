// Controller memory, flash, identification and file loading against the simulated
// controller on a pseudo-terminal.
#include "controller.h"
#include "controller_internal.h"
#include "controller_rig.h"
#include "fxcomm.h"
#include "ptydevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using devsim::Bytes;
using devsim::ControllerFrame;

namespace {

// Controller type given to OpenComm, and read time-outs: a 20 ms gap ends an
// answer, 400 ms without any byte is a missing answer.
struct LinkSetup {
    int16_t type = 2;
    int16_t t1 = 400;
    int16_t t2 = 0;
    int16_t t3 = 20;
};

Bytes pattern(std::size_t n, int seed = 1)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = uint8_t(i * 7 + seed);
    return b;
}

class ControllerExchanges : public ::testing::Test, protected fxtest::ControllerRig {
protected:
    void SetUp() override
    {
        // Controller records are library-wide: start every test unidentified.
        for (int a = 0; a <= fxcomm::ctl::kMaxControllers; ++a)
            fxcomm::ctl::record(a) = {};
    }
    void open(LinkSetup s = {})
    {
        ASSERT_TRUE(startDevice());
        ASSERT_EQ(OpenComm(0, 19200, s.type, s.t1, s.t2, s.t3), 0);
    }
    void TearDown() override
    {
        CloseComm();
        peer.stop();
        fxcomm::ctl::eraseSettleSeconds = 5;
        fxcomm::ctl::eraseLateSeconds = 5;
        fxcomm::ctl::storeLimitSeconds = 10;
    }
    // Puts n pattern bytes at `at` in controller 1's memory, gives the device the faults
    // `setFaults` sets, and reads the bytes back: they must come out as they went in.
    void readsBack(uint32_t at, std::size_t n, int seed,
        const std::function<void(devsim::ControllerFaults &)> &setFaults = {})
    {
        const Bytes want = pattern(n, seed);
        withDevice([&](auto &d) {
            d.setBytes(at, want);
            if (setFaults)
                setFaults(d.faults);
        });
        Bytes got(n, 0);
        ASSERT_EQ(ReadBytes(1, at, int(n), got.data()), 1);
        EXPECT_EQ(got, want);
    }
};

// Every test of this fixture runs against controllers whose answers repeat the request's
// bytes 6 to 9, leave them at zero, or fill them with junk: the protocol leaves those
// bytes to the controller.
class ControllerLink : public ControllerExchanges,
                       public ::testing::WithParamInterface<devsim::AnswerArgument> {
protected:
    void SetUp() override
    {
        ControllerExchanges::SetUp();
        dev.answerArgument = GetParam();
    }
};

// "55 AA 00 ..." to bytes.
Bytes hexBytes(const char *text)
{
    Bytes b;
    for (const char *p = text; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        b.push_back(uint8_t(std::stoi(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return b;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(AnswerArguments, ControllerLink, fxtest::everyAnswerArgument(),
    fxtest::answerArgumentName);

TEST_P(ControllerLink, ReadBytesChunksAndCopies)
{
    open();
    ASSERT_NO_FATAL_FAILURE(readsBack(0x1000, 300, 1));
    const auto f = frames();
    ASSERT_EQ(f.size(), 3u);
    const struct {
        uint32_t at;
        uint8_t count;
    } chunks[] = {{0x1000, 127}, {0x107F, 127}, {0x10FE, 46}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f[i].command, 0);
        EXPECT_EQ(f[i].address, 1);
        EXPECT_EQ(f[i].argument, chunks[i].at);
        EXPECT_EQ(f[i].byte5, chunks[i].count);
    }
}

TEST_P(ControllerLink, ShortReadAnswersAskForTheRest)
{
    open();
    ASSERT_NO_FATAL_FAILURE(readsBack(0x2000, 100, 5, [](auto &f) { f.maxDelivered = 40; }));
    const auto f = frames();
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[1].argument, 0x2028u);
    EXPECT_EQ(f[1].byte5, 60);
    EXPECT_EQ(f[2].argument, 0x2050u);
    EXPECT_EQ(f[2].byte5, 20);
}

TEST_P(ControllerLink, FaultyAnswersAreRetriedThreeTimes)
{
    struct Row {
        const char *name;
        devsim::ControllerFaults faults;
        int result;
        std::size_t requests;
    };
    auto fault = [](auto set) {
        devsim::ControllerFaults f;
        set(f);
        return f;
    };
    const Row rows[] = {
        {"stray bytes before the answer", fault([](auto &f) {
             f.stray = {0x00, 0x55, 0x13};
         }),
            1, 1},
        {"one corrupt answer", fault([](auto &f) { f.badChecksum = 1; }), 1, 2},
        {"two foreign answers", fault([](auto &f) { f.wrongEcho = 2; }), 1, 3},
        {"three foreign answers", fault([](auto &f) { f.wrongEcho = 3; }), 0, 3},
        {"silent twice", fault([](auto &f) { f.silent = 2; }), 1, 3},
        {"zero-length answers", fault([](auto &f) { f.zeroLength = 3; }), 0, 3},
        {"oversize answer", fault([](auto &f) { f.oversize = 1; }), 1, 2},
    };
    open();
    for (const Row &r : rows) {
        withDevice([&](auto &d) {
            d.frames.clear();
            d.faults = r.faults;
            d.setBytes(0x3000, {0xA1, 0xB2, 0xC3, 0xD4});
        });
        unsigned char got[4] = {};
        const uint32_t unansweredBefore = CommUnansweredTries();
        EXPECT_EQ(ReadBytes(1, 0x3000, 4, got), r.result) << r.name;
        EXPECT_EQ(frames().size(), r.requests) << r.name;
        // Every try but the one answered went unanswered.
        EXPECT_EQ(CommUnansweredTries() - unansweredBefore, r.requests - std::size_t(r.result)) << r.name;
        if (r.result == 1) {
            EXPECT_EQ(Bytes(got, got + 4), Bytes({0xA1, 0xB2, 0xC3, 0xD4})) << r.name;
        }
        withDevice([](auto &d) { d.faults = {}; });
        ClearComm();
    }
}

TEST_P(ControllerLink, SplitAnswerIsJoinedWithinTheGapLimit)
{
    open({2, 1000, 0, 250});
    ASSERT_NO_FATAL_FAILURE(readsBack(0x7000, 127, 8, [](auto &f) { f.splitDelayMs = 20; }));
    EXPECT_EQ(frames().size(), 1u);
}

namespace {

// A controller whose every answer comes late: it goes out only when the next request
// arrives, so each try of the library hears the answer to the try before it.
class LateController : public devsim::Device {
public:
    explicit LateController(devsim::ControllerDevice &inner) : inner_(inner) {}
    std::vector<devsim::Output> feed(const uint8_t *bytes, std::size_t n) override
    {
        std::vector<devsim::Output> now = inner_.feed(bytes, n);
        if (now.empty())
            return now;
        std::swap(now, held_);
        return now;
    }

private:
    devsim::ControllerDevice &inner_;
    std::vector<devsim::Output> held_;
};

} // namespace

// Flash written and read back over lines that split or delay every answer, with the
// firmware update's short gap limit: the bytes arrive exactly, or the call fails.
// An answer meant for an earlier try (of another chunk) is never taken for this one.
TEST_P(ControllerLink, SplitAnswersAreJoined)
{
    const Bytes data = pattern(300, 11);
    {
        // Every answer in two halves 15 ms apart, against a 2 ms gap limit and 400 ms for
        // the first byte: each answer is joined, nothing is asked twice.
        open({0, 400, 1, 2});
        withDevice([](auto &d) { d.faults.splitDelayMs = 15; });
        ASSERT_EQ(WriteBytesFlash(1, 0x6000, 300, data.data()), 1);
        Bytes got(300, 0);
        ASSERT_EQ(ReadBytes(1, 0x6000, 300, got.data()), 1);
        EXPECT_EQ(got, data);
        withDevice([&](auto &d) { EXPECT_EQ(d.bytes(0x6000, 300), data); });
        EXPECT_EQ(frames().size(), 6u);
    }
}

// With a gap limit, a slow answer is waited for as long as a read of 255 bytes takes
// (T1 + 255 x T2), also when the answer itself is short.
TEST_P(ControllerLink, SlowAnswerIsWaitedForAsLongAsAFullRead)
{
    open({0, 20, 2, 2}); // 530 ms for the first byte
    withDevice([](auto &d) { d.faults.answerDelayMs = 150; });
    const Bytes data = pattern(16, 3);
    ASSERT_EQ(WriteBytesFlash(1, 0x6100, 16, data.data()), 1);
    Bytes got(16, 0);
    ASSERT_EQ(ReadBytes(1, 0x6100, 16, got.data()), 1);
    EXPECT_EQ(got, data);
    EXPECT_EQ(frames().size(), 2u);
}

// Only a controller that repeats the start address in its answers lets a late answer be
// told from the awaited one: this one does.
TEST_F(ControllerExchanges, LateAnswersAreNeverTakenForAnotherChunk)
{
    const Bytes data = pattern(300, 11);
    {
        devsim::ControllerDevice inner;
        LateController late(inner);
        devsim::PtyPeer latePeer(late);
        ASSERT_TRUE(latePeer.start());
        setenv("FXCOMM_COM1", latePeer.slavePath().c_str(), 1);
        ASSERT_EQ(OpenComm(0, 19200, 0, 40, 1, 2), 0);
        ASSERT_EQ(WriteBytesFlash(1, 0x6000, 300, data.data()), 1);
        Bytes got(300, 0);
        ASSERT_EQ(ReadBytes(1, 0x6000, 300, got.data()), 1);
        EXPECT_EQ(got, data);
        {
            std::lock_guard<std::mutex> g(latePeer.lock());
            EXPECT_EQ(inner.bytes(0x6000, 300), data);
        }
        CloseComm();
        latePeer.stop();
    }
}

TEST_P(ControllerLink, WritesChunkAndAcknowledge)
{
    open();
    const Bytes data = pattern(200, 9);
    ASSERT_EQ(WriteBytes(1, 0x4000, 200, data.data()), 1);
    ASSERT_EQ(WriteBytesFlash(1, 0x8000, 127, data.data()), 1);
    auto f = frames();
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].command, 1);
    EXPECT_EQ(f[0].data.size(), 127u);
    EXPECT_EQ(f[1].argument, 0x407Fu);
    EXPECT_EQ(f[1].data.size(), 73u);
    EXPECT_EQ(f[2].command, 4);
    EXPECT_EQ(f[2].data, Bytes(data.begin(), data.begin() + 127));
    withDevice([&](auto &d) { EXPECT_EQ(d.bytes(0x4000, 200), data); });

    // The 127-byte flash chunk went out as one request of 139 bytes.
    const Bytes raw = peer.received();
    ASSERT_GE(raw.size(), 139u);
    EXPECT_EQ(raw.size() - (11 + 128) - (11 + 74), 139u);

    withDevice([](auto &d) {
        d.faults.wrongEcho = 3;
        d.frames.clear();
    });
    EXPECT_EQ(WriteBytes(1, 0x4000, 10, data.data()), 0);
    EXPECT_EQ(frames().size(), 3u);
}

TEST_F(ControllerExchanges, RefusalsSendNothing)
{
    unsigned char buf[8] = {};
    char text[80];
    // Port not open.
    EXPECT_EQ(ReadBytes(1, 0, 8, buf), 0);
    EXPECT_EQ(WriteBytes(1, 0, 8, buf), 0);
    EXPECT_EQ(DelOneSect(1, 0), 0);
    EXPECT_EQ(ReadConf(1), -6);
    EXPECT_EQ(ReadBytesEx(1, 0, 8, buf), 0);
    open();
    EXPECT_EQ(ReadBytes(1, 0, 0, buf), 0);
    EXPECT_EQ(ReadBytes(1, 0, -5, buf), 0);
    EXPECT_EQ(WriteBytesFlash(1, 0, 0, buf), 0);
    EXPECT_EQ(WriteBytesEx(1, 0, -1, buf), 0);
    EXPECT_EQ(ReadConf(100), -7);
    EXPECT_EQ(ReadConf(0), -7);
    EXPECT_EQ(GetVerSW(5, text), 0); // never identified
    EXPECT_EQ(LoadFileISORam(5, "/nonexistent"), 0);
    EXPECT_TRUE(peer.received().empty());
}

TEST_P(ControllerLink, EraseWaitsForTheSecondClock)
{
    open();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(DelOneSect(1, 3), 1);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(3900));
    const Bytes want = {0x55, 0xAA, 0x00, 0x01, 0x05, 0x02, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x03, 0x03};
    EXPECT_EQ(peer.received(), want);
    withDevice([](auto &d) { EXPECT_EQ(d.erasedSectors, std::vector<uint8_t>{3}); });
}

TEST_P(ControllerLink, EraseRetriesWithoutAcknowledgement)
{
    open();
    fxcomm::ctl::eraseSettleSeconds = 1;
    fxcomm::ctl::eraseLateSeconds = 1;
    withDevice([](auto &d) { d.faults.silent = 3; });
    EXPECT_EQ(DelOneSect(1, 7), 0);
    withDevice([](auto &d) { EXPECT_EQ(d.erasedSectors, std::vector<uint8_t>(3, 7)); });
}

TEST_P(ControllerLink, AnnouncedTransfers)
{
    open();
    const Bytes data = pattern(150, 3);
    ASSERT_EQ(WriteBytesEx(2, 0x5000, 150, data.data()), 1);
    Bytes got(150, 0);
    ASSERT_EQ(ReadBytesEx(2, 0x5000, 150, got.data()), 1);
    EXPECT_EQ(got, data);
    const auto f = frames();
    const uint8_t want[][3] = {{21, 127, 1}, {1, 127, 1}, {21, 23, 1}, {1, 23, 1}, {20, 127, 0}, {0, 127, 0},
        {20, 23, 0}, {0, 23, 0}};
    ASSERT_EQ(f.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(f[i].command, want[i][0]) << i;
        EXPECT_EQ(f[i].byte5, want[i][1]) << i;
        EXPECT_EQ(f[i].argument, i % 4 < 2 ? 0x5000u : 0x507Fu) << i;
    }

    // First announcement refused: -1; first transfer refused: -2.
    withDevice([](auto &d) { d.faults.wrongEcho = 3; });
    EXPECT_EQ(ReadBytesEx(2, 0x5000, 10, got.data()), -1);
    withDevice([](auto &d) {
        d.faults = {};
        d.faults.zeroLength = 3;
    });
    EXPECT_EQ(ReadBytesEx(2, 0x5000, 10, got.data()), -2);
}

// The requests of an identification, byte for byte, for every controller type: the
// version, then one function address request per entry the type has (type 0 has no
// axis variables, codes 36 to 38; types 1 and 3 only the CNC status, code 4).
TEST_P(ControllerLink, IdentificationByControllerType)
{
    struct Row {
        int16_t type;
        std::vector<const char *> requests;
    };
    const char *version = "55 AA 00 01 09 00 00 00 00 00 09";
    const char *cncStatus = "55 AA 00 01 0A 00 00 00 00 04 0E";
    const std::vector<const char *> analogIo = {
        "55 AA 00 01 0A 00 00 00 00 1B 25",
        "55 AA 00 01 0A 00 00 00 00 1C 26",
    };
    const std::vector<const char *> axisVariables = {
        "55 AA 00 01 0A 00 00 00 00 24 2E",
        "55 AA 00 01 0A 00 00 00 00 25 2F",
        "55 AA 00 01 0A 00 00 00 00 26 30",
    };
    const std::vector<const char *> memoryAndTables = {
        "55 AA 00 01 0A 00 00 00 00 47 51",
        "55 AA 00 01 0A 00 00 00 00 4E 58",
        "55 AA 00 01 0A 00 00 00 00 4F 59",
        "55 AA 00 01 0A 00 00 00 00 50 5A",
        "55 AA 00 01 0A 00 00 00 00 51 5B",
        "55 AA 00 01 0A 00 00 00 00 52 5C",
        "55 AA 00 01 0A 00 00 00 00 53 5D",
        "55 AA 00 01 0A 00 00 00 00 4C 56",
        "55 AA 00 01 0A 00 00 00 00 54 5E",
        "55 AA 00 01 0A 00 00 00 00 55 5F",
        "55 AA 00 01 0A 00 00 00 00 56 60",
        "55 AA 00 01 0A 00 00 00 00 57 61",
        "55 AA 00 01 0A 00 00 00 00 58 62",
        "55 AA 00 01 0A 00 00 00 00 59 63",
    };
    const std::vector<const char *> statusAndVariables = {
        "55 AA 00 01 0A 00 00 00 00 49 53",
        "55 AA 00 01 0A 00 00 00 00 06 10",
        "55 AA 00 01 0A 00 00 00 00 07 11",
        "55 AA 00 01 0A 00 00 00 00 09 13",
        "55 AA 00 01 0A 00 00 00 00 0A 14",
        "55 AA 00 01 0A 00 00 00 00 0B 15",
    };
    const auto join = [](std::initializer_list<std::vector<const char *>> parts) {
        std::vector<const char *> all;
        for (const auto &part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const Row rows[] = {
        {0, join({{version}, analogIo, memoryAndTables, {cncStatus}})},
        {1, {version, cncStatus}},
        {2, join({{version}, statusAndVariables, analogIo, axisVariables, memoryAndTables})},
        {3, {version, cncStatus}},
    };
    for (const Row &r : rows) {
        open({r.type});
        peer.clearReceived();
        withDevice([](auto &d) { d.setVersion("FX-300 v7.1"); });
        ASSERT_EQ(ReadConf(1), 0) << r.type;
        Bytes want;
        for (const char *request : r.requests) {
            const Bytes b = hexBytes(request);
            want.insert(want.end(), b.begin(), b.end());
        }
        EXPECT_EQ(peer.received(), want) << "type " << r.type;
        char text[80] = {};
        ASSERT_EQ(GetVerSW(1, text), 1);
        EXPECT_STREQ(text, "FX-300 v7.1");
        CloseComm();
        peer.stop();
        withDevice([](auto &d) { d.frames.clear(); });
    }
}

TEST_P(ControllerLink, IdentificationReadsBothAddressLayouts)
{
    open({2});
    ASSERT_EQ(ReadConf(3), 0);
    uint32_t want80 = 0, want85 = 0;
    withDevice([&](auto &d) {
        want80 = d.function(80);
        want85 = d.function(85);
    });
    EXPECT_EQ(fxcomm::ctl::record(3).functions[14], want80);
    EXPECT_EQ(fxcomm::ctl::record(3).functions[20], want85);

    // A failed exchange ends identification with -6.
    withDevice([](auto &d) { d.faults.silent = 3; });
    EXPECT_EQ(ReadConf(4), -6);
}

TEST_F(ControllerExchanges, SetConfConfiguresWithoutExchange)
{
    open();
    char text[80] = "unchanged";
    EXPECT_EQ(GetVerSW(42, text), 0);
    SetConf();
    ASSERT_EQ(GetVerSW(42, text), 1);
    EXPECT_STREQ(text, "");
    EXPECT_TRUE(peer.received().empty());
}

TEST_P(ControllerLink, LoadProgramFileIntoRamAndFlash)
{
    open({2});
    ASSERT_EQ(ReadConf(1), 0);
    uint32_t base = 0;
    withDevice([&](auto &d) {
        base = d.function(80);
        d.frames.clear();
    });

    char dir[] = "/tmp/ctrl-load-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/part01.iso";
    const Bytes content = pattern(1000, 11);
    std::FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);

    ASSERT_EQ(LoadFileISORam(1, path.c_str()), 1);
    const Bytes name = {'p', 'a', 'r', 't', '0', '1', ' ', ' ', ' ', ' ', ' ', ' '};
    withDevice([&](auto &d) {
        Bytes descriptor = name;
        descriptor.insert(descriptor.end(), {0x00, 0x00, 0x03, 0xE8});
        EXPECT_EQ(d.bytes(base, 16), descriptor);
        EXPECT_EQ(d.bytes(base + 16, 1000), content);
        const ControllerFrame &reg = d.frames.back();
        EXPECT_EQ(reg.command, 13);
        EXPECT_EQ(reg.argument, base);
        Bytes regData = name;
        for (uint32_t v : {base + 16, 1000u})
            regData.insert(regData.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
        EXPECT_EQ(reg.data, regData);
        d.frames.clear();
    });

    ASSERT_EQ(LoadFileISORamEx(1, path.c_str(), 0x9000), 1);
    withDevice([&](auto &d) {
        EXPECT_EQ(d.bytes(0x9000 + 16, 1000), content);
        EXPECT_EQ(d.frames.back().argument, 0x9000u);
        d.frames.clear();
    });

    ASSERT_EQ(LoadFileISOFlash(1, path.c_str()), 1);
    withDevice([&](auto &d) {
        EXPECT_EQ(d.frames.back().command, 11);
        EXPECT_EQ(d.frames.back().argument, base);
    });

    // A controller that never acknowledges the store: three tries, each waiting
    // for the seconds clock, then failure. A file that cannot be read fails at once.
    fxcomm::ctl::storeLimitSeconds = 1;
    withDevice([](auto &d) {
        d.faults.ignoreCommand = 11;
        d.frames.clear();
    });
    EXPECT_EQ(LoadFileISOFlash(1, path.c_str()), 0);
    std::size_t stores = 0;
    for (const auto &fr : frames())
        stores += fr.command == 11;
    EXPECT_EQ(stores, 3u);
    withDevice([](auto &d) { d.frames.clear(); });
    EXPECT_EQ(LoadFileISORam(1, (std::string(dir) + "/missing.iso").c_str()), 0);
    EXPECT_EQ(LoadFileISORam(1, dir), 0);
    EXPECT_TRUE(frames().empty());
    std::remove(path.c_str());
    rmdir(dir);
}

TEST_P(ControllerLink, PollingAnswerWait)
{
    // Reads return at once: the library polls until the answer is complete or the line
    // has been idle for T1.
    open({2, 300, 0, -1});
    ASSERT_NO_FATAL_FAILURE(readsBack(0x6000, 60, 4, [](auto &f) { f.splitDelayMs = 30; }));
    ASSERT_EQ(ReadConf(1), 0); // answers of unknown length

    withDevice([](auto &d) {
        d.faults = {};
        d.faults.silent = 3;
        d.frames.clear();
    });
    Bytes got(10, 0);
    EXPECT_EQ(ReadBytes(1, 0x6000, 10, got.data()), 0);
    EXPECT_EQ(frames().size(), 3u);
}

// Whether the controller repeats the start address is learnt from its answers on the
// port, never assumed: zeros at a transfer at address 0 prove nothing, a controller that
// stops repeating it costs one failed call, and reopening the port starts afresh.
TEST_F(ControllerExchanges, RepeatedStartAddressIsLearntFromTheAnswers)
{
    using devsim::AnswerArgument;
    const Bytes data = pattern(200, 4);
    const auto setArgument = [&](AnswerArgument a) { withDevice([&](auto &d) { d.answerArgument = a; }); };
    const auto reads = [&](uint32_t at) {
        Bytes got(200, 0);
        const int r = ReadBytes(1, at, 200, got.data());
        return r == 1 && got == data ? 1 : r == 1 ? -1 : 0; // -1: read, but wrong bytes
    };
    open();
    withDevice([&](auto &d) {
        d.setBytes(0, data);
        d.setBytes(0x1000, data);
    });

    setArgument(AnswerArgument::Zero);
    EXPECT_EQ(reads(0), 1);
    EXPECT_EQ(reads(0x1000), 1) << "zeros at address 0 taken for a repeated address";

    setArgument(AnswerArgument::Echo);
    EXPECT_EQ(reads(0x1000), 1);
    setArgument(AnswerArgument::Junk); // another controller on the same port
    clearFrames();
    EXPECT_EQ(reads(0x1000), 0);
    EXPECT_EQ(frames().size(), 3u); // every try heard an answer for another address
    EXPECT_EQ(reads(0x1000), 1);

    setArgument(AnswerArgument::Echo);
    EXPECT_EQ(reads(0x1000), 1);
    CloseComm();
    setArgument(AnswerArgument::Zero);
    ASSERT_EQ(OpenComm(0, 19200, 2, 400, 0, 20), 0);
    EXPECT_EQ(reads(0x1000), 1);
}

namespace {

// A bootloader that erases sector 10 slowly and hears no erase of sector 11. It hears the
// first `heard` requests for sector 10 and answers each one eraseMs after it has finished
// the one before (it works through them in turn).
class SlowEraser : public devsim::Device {
public:
    SlowEraser(devsim::ControllerDevice &inner, int heard, int eraseMs)
        : inner_(inner), heard_(heard), eraseMs_(eraseMs)
    {
    }
    std::vector<devsim::Output> feed(const uint8_t *bytes, std::size_t n) override
    {
        // The test sends erase requests only: 14 bytes each, the sector in byte 12.
        pending_.insert(pending_.end(), bytes, bytes + n);
        std::vector<devsim::Output> out;
        for (; pending_.size() >= 14; pending_.erase(pending_.begin(), pending_.begin() + 14)) {
            if (pending_[12] != 10 || heard_ == 0)
                continue;
            --heard_;
            for (devsim::Output &o : inner_.feed(pending_.data(), 14)) {
                o.delayMs = eraseMs_;
                out.push_back(o);
            }
        }
        return out;
    }

private:
    devsim::ControllerDevice &inner_;
    int heard_;
    int eraseMs_;
    Bytes pending_;
};

} // namespace

// An erase acknowledgement names no sector: one that comes after its erase call has
// given up on it, or one owed to a try sent again, must never count for the next sector.
// Each try waits 300 ms for the acknowledgement (no settling time here).
TEST_F(ControllerExchanges, LateEraseAcknowledgementNeverAnswersTheNextSector)
{
    struct Row {
        const char *name;
        int heard, eraseMs;
    };
    const Row rows[] = {
        // Acknowledged 1.4 s after the first request, when all three tries are over.
        {"acknowledged after the call", 1, 1400},
        // The first request acknowledged at the second try, the second request 0.5 s later.
        {"acknowledged once more after the call", 3, 500},
    };
    fxcomm::ctl::eraseSettleSeconds = 0;
    fxcomm::ctl::eraseLateSeconds = 1;
    for (const Row &r : rows) {
        devsim::ControllerDevice inner;
        SlowEraser slow(inner, r.heard, r.eraseMs);
        devsim::PtyPeer slowPeer(slow);
        ASSERT_TRUE(slowPeer.start());
        setenv("FXCOMM_COM1", slowPeer.slavePath().c_str(), 1);
        ASSERT_EQ(OpenComm(0, 19200, 0, 300, 0, 20), 0);
        DelOneSect(1, 10);
        EXPECT_EQ(DelOneSect(1, 11), 0) << r.name;
        CloseComm();
        slowPeer.stop();
    }
}
