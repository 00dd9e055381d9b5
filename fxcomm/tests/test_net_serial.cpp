// Ports on a network serial server (rfc2217:// and socket://): a scripted server on
// loopback for the protocol's corners and for servers that misbehave, and the real
// ser2net serving the simulated board.
#include "fxcomm.h"
#include "link_support.h"
#include "net_support.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using fxtest::Bytes;
using fxtest::MessageCapture;
using fxtest::ScopedEnv;
using fxtest::ScriptedServer;
using Conn = ScriptedServer::Connection;

namespace {

constexpr std::uint8_t IAC = 255, SB = 250, SE = 240, WILL = 251, WONT = 252, DO = 253, DONT = 254;
constexpr std::uint8_t COMPORT = 44;

// Written out here byte by byte, independently of the library's own builders.
Bytes sb(std::initializer_list<std::uint8_t> payload)
{
    Bytes out{IAC, SB, COMPORT};
    for (std::uint8_t b : payload) {
        out.push_back(b);
        if (b == IAC)
            out.push_back(IAC);
    }
    out.insert(out.end(), {IAC, SE});
    return out;
}
Bytes baudAnswer(std::uint32_t baud)
{
    return sb({101, std::uint8_t(baud >> 24), std::uint8_t(baud >> 16), std::uint8_t(baud >> 8),
        std::uint8_t(baud)});
}
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
bool contains(const Bytes& hay, const Bytes& needle)
{
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}
void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The baud a client asked for in SET-BAUDRATE, 0 when it has not.
std::uint32_t askedBaud(const Bytes& got)
{
    const Bytes head{IAC, SB, COMPORT, 1};
    auto at = std::search(got.begin(), got.end(), head.begin(), head.end());
    if (at == got.end() || got.end() - at < 8)
        return 0;
    at += 4;
    return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | at[3];
}

// How a scripted server takes a client's opening.
struct Plan {
    enum Opening { Agree, Refuse, Silent, Close } opening = Agree;
    int answerBaud = 0; // 0: the one asked for; -1: none
    bool answerControl = true;
    std::function<void(Conn&)> then; // after the answers
};

Plan opening(int kind, int answerBaud = 0, bool answerControl = true)
{
    Plan p;
    p.opening = Plan::Opening(kind);
    p.answerBaud = answerBaud;
    p.answerControl = answerControl;
    return p;
}

ScriptedServer::Script serving(Plan plan)
{
    return [plan](Conn& c) {
        if (!c.receiveUntil({IAC, WILL, COMPORT}))
            return;
        switch (plan.opening) {
        case Plan::Refuse:
            c.send({IAC, DONT, COMPORT});
            c.receive(0, 3000);
            return;
        case Plan::Silent: c.receive(0, 3000); return;
        case Plan::Close: return;
        case Plan::Agree: break;
        }
        // ECHO offered first: the client's refusal comes before its settings.
        c.send({IAC, WILL, 1, IAC, DO, COMPORT, IAC, WILL, 0, IAC, DO, 0});
        // The settings end with SET-CONTROL (no flow control).
        if (!c.receiveUntil(sb({5, 1})))
            return;
        const std::uint32_t asked = askedBaud(c.received());
        Bytes answers;
        if (plan.answerBaud >= 0)
            answers = baudAnswer(plan.answerBaud ? std::uint32_t(plan.answerBaud) : asked);
        answers = answers + sb({102, 8}) + sb({103, 1}) + sb({104, 1});
        if (plan.answerControl)
            answers = answers + sb({105, 1});
        c.send(answers);
        if (plan.then)
            plan.then(c);
        else
            c.receive(0, 3000);
    };
}

struct ReadOutcome {
    int result;
    Bytes data;
};

ReadOutcome readComm(int count)
{
    Bytes buf(std::size_t(count), 0);
    std::uint32_t got = 0;
    const int r = ReadComm(buf.data(), count, &got);
    buf.resize(got);
    return {r, buf};
}

// Reads until `count` bytes came or a read failed or 20 reads brought nothing more.
Bytes readAll(std::size_t count)
{
    Bytes all;
    for (int i = 0; i < 40 && all.size() < count; ++i) {
        const ReadOutcome r = readComm(int(std::min<std::size_t>(255, count - all.size())));
        if (r.result != 1)
            break;
        all = all + r.data;
    }
    return all;
}

bool sent(const std::string& text)
{
    return WriteComm(reinterpret_cast<const std::uint8_t*>(text.data()), int(text.size())) == 1;
}

class NetLineTest : public ::testing::Test {
protected:
    void SetUp() override { fxtest::resetLink(); }
    void TearDown() override { fxtest::resetLink(); }

    static int openAt(const std::string& device, int baud = 9600, std::int16_t t1 = 50, std::int16_t t2 = 2,
        std::int16_t t3 = 5)
    {
        SetCommDevice(0, device.c_str());
        return OpenComm(0, baud, 0, t1, t2, t3);
    }
    static std::string at(const ScriptedServer& s)
    {
        return "rfc2217://127.0.0.1:" + std::to_string(s.port());
    }
};

// ---- Opening --------------------------------------------------------------------------

struct OpenRow {
    const char* name;
    Plan plan;
    int baud;
    int result;
    const char* message; // a message that must show (with debug reporting on), or ""
};

TEST_F(NetLineTest, OpeningAgainstServersGoodAndBad)
{
    ScopedEnv wait("FXCOMM_NET_WAIT_MS", "400");
    const OpenRow rows[] = {
        {"agrees", opening(Plan::Agree), 19200, 0, ""},
        {"refuses the option", opening(Plan::Refuse), 9600, -3, "server refuses the COM port option"},
        {"never answers", opening(Plan::Silent), 9600, -3, "server did not take the COM port option in time"},
        {"closes at once", opening(Plan::Close), 9600, -3, "server closed the connection"},
        {"answers another speed", opening(Plan::Agree, 9600), 19200, 0,
            "the server runs the line at 9600 baud instead of 19200"},
        {"leaves the speed unanswered", opening(Plan::Agree, -1), 9600, 0, "no answer to SET-BAUDRATE"},
        {"leaves the flow control unanswered", opening(Plan::Agree, 0, false), 9600, 0, ""},
    };
    for (const OpenRow& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedServer server(serving(row.plan));
        DoDebug(1);
        MessageCapture messages;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(openAt(at(server), row.baud), row.result);
        // Never a hang: the longest wait is the configured one, with room for a busy machine.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        if (*row.message) {
            EXPECT_TRUE(messages.contains(at(server) + ": " + row.message))
                << ::testing::PrintToString(messages.texts());
        }
        if (row.result == 0) {
            EXPECT_EQ(CommGone(), 0);
            ASSERT_TRUE(sent("ok"));
        }
        CloseComm();
        DoDebug(0);
    }
}

TEST_F(NetLineTest, AddressesThatCannotBeOpened)
{
    EXPECT_EQ(openAt("rfc2217://127.0.0.1:99999"), -3);
    EXPECT_EQ(openAt("socket://127.0.0.1"), -3);
    EXPECT_EQ(openAt("rfc2217://127.0.0.1:" + std::to_string(fxtest::freeTcpPort())), -3); // nobody listens
    ScriptedServer server(serving({}));
    EXPECT_EQ(openAt(at(server), 4800), -2); // as a local port: the five speeds only
    EXPECT_EQ(server.connections(), 0);
}

// ---- Data -------------------------------------------------------------------------------

TEST_F(NetLineTest, EveryByteValuePassesBothWaysWhateverTelnetComesBetween)
{
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[std::size_t(i)] = std::uint8_t(i);
    Bytes onWire; // all 256 values as a Telnet peer sends them
    for (std::uint8_t b : all) {
        onWire.push_back(b);
        if (b == IAC)
            onWire.push_back(IAC);
    }
    Bytes clientSent;
    Plan plan;
    plan.then = [&](Conn& c) {
        const std::size_t before = c.received().size();
        c.receive(onWire.size(), 3000);
        clientSent.assign(c.received().begin() + long(before), c.received().end());
        // Answers interleaved with Telnet: a NOP, the modem state (CTS on), a stray
        // option, a malformed subnegotiation, and a doubled IAC split across two sends.
        const auto split = std::find(onWire.begin(), onWire.end(), IAC) + 1;
        c.send(Bytes{IAC, 241} + Bytes(onWire.begin(), onWire.begin() + 100) + sb({107, 0x10}));
        c.send(Bytes{IAC, WILL, 1, IAC, SB, 24, 1, 2, IAC, SE} + Bytes(onWire.begin() + 100, split));
        pause(60);
        c.send(Bytes(split, onWire.end()) + Bytes{IAC, SB, COMPORT, 7, IAC, WONT, 99, 'z'});
        c.receive(0, 3000);
    };
    ScriptedServer server(serving(plan));
    ASSERT_EQ(openAt(at(server), 9600, 100, 2, 100), 0);
    ASSERT_EQ(WriteComm(all.data(), 256), 1);
    EXPECT_EQ(readAll(257), all + Bytes{'z'});
    EXPECT_EQ(clientSent, onWire); // 0xFF doubled, nothing else changed (BINARY both ways)
    std::int16_t cts = 0;
    EXPECT_EQ(ReadCts(&cts), 1);
    EXPECT_EQ(cts, 1);
    CloseComm();
}

TEST_F(NetLineTest, ReadTimeOutsHoldAsOnALocalPort)
{
    Plan plan;
    plan.then = [](Conn& c) {
        c.receiveUntil({'g', 'o'}, 5000);
        c.send({'a', 'b', 'c'});
        // Telnet chatter during the gap is no data: the gap limit still ends the read.
        for (int i = 0; i < 20; ++i) {
            pause(20);
            c.send({IAC, 241});
        }
        c.send({'d'});
        c.receive(0, 3000);
    };
    ScriptedServer server(serving(plan));
    // No total limit, 100 ms gap limit.
    ASSERT_EQ(openAt(at(server), 9600, 0, 0, 100), 0);
    // Nothing sent yet, a read that may not wait returns at once with nothing...
    ASSERT_TRUE(sent("go"));
    ReadOutcome r = readComm(10);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.data, (Bytes{'a', 'b', 'c'}));
    CloseComm();

    // The fixed part alone: a silent line ends the read after it, with 0 bytes.
    ScriptedServer quiet(serving({}));
    ASSERT_EQ(openAt(at(quiet), 9600, 300, 0, 0), 0);
    const auto started = std::chrono::steady_clock::now();
    r = readComm(10);
    EXPECT_EQ(r.result, 1);
    EXPECT_TRUE(r.data.empty());
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(290));
    CloseComm();
    // T3 = -1 and T2 = 0: at once, possibly nothing.
    ASSERT_EQ(openAt(at(quiet), 9600, 0, 0, -1), 0);
    r = readComm(10);
    EXPECT_EQ(r.result, 1);
    EXPECT_TRUE(r.data.empty());
    CloseComm();
}

TEST_F(NetLineTest, ClearCommPurgesTheServerAndAMissingAnswerIsFine)
{
    Plan plan;
    plan.answerControl = false;
    ScriptedServer server(serving(plan));
    ASSERT_EQ(openAt(at(server), 9600, 20, 2, 2), 0);
    EXPECT_EQ(ClearComm(), 1);
    CloseComm();
    pause(50);
    ASSERT_FALSE(server.transcripts().empty());
    EXPECT_TRUE(contains(server.transcripts().back(), sb({12, 1})));
}

TEST_F(NetLineTest, CtsFlowControlGoesThroughTheServer)
{
    for (std::uint8_t answer : {3, 1}) {
        Plan plan;
        plan.then = [answer](Conn& c) {
            if (c.receiveUntil(sb({5, 3}), 3000))
                c.send(sb({105, answer}));
            c.receive(0, 3000);
        };
        ScriptedServer server(serving(plan));
        ASSERT_EQ(openAt(at(server)), 0);
        std::int16_t cts = 7;
        EXPECT_EQ(ReadCts(&cts), 0); // no modem state reported yet
        EXPECT_EQ(SetCts(1), answer == 3 ? 1 : 0); // a server keeping no flow control refuses
        CloseComm();
    }
}

// ---- Lines that go ------------------------------------------------------------------------

TEST_F(NetLineTest, BrokenServersLeaveTheLineGoneAndEachOpenSetsTheLineAgain)
{
    Plan plan;
    int connection = 0;
    plan.then = [&](Conn& c) {
        switch (connection++) {
        case 0: { // an endless subnegotiation, once the line is in use
            c.receiveUntil({'!'}, 3000);
            Bytes endless{'A', IAC, SB, COMPORT};
            endless.insert(endless.end(), 1 << 20, 0x55);
            c.send(endless);
            break;
        }
        case 1: // half an answer, then the server goes
            c.receiveUntil({'?'}, 3000);
            c.send({'U', 'N', 'D'});
            pause(30);
            c.close();
            return;
        default: break;
        }
        c.receive(0, 3000);
    };
    ScriptedServer server(serving(plan));
    ASSERT_EQ(openAt(at(server), 19200, 100, 2, 50), 0);
    DoDebug(1);
    MessageCapture messages;
    ASSERT_TRUE(sent("!"));
    for (int i = 0; i < 20 && CommGone() == 0; ++i)
        readComm(10);
    EXPECT_EQ(CommGone(), 1);
    EXPECT_EQ(readComm(10).result, 0);
    EXPECT_FALSE(sent("x"));
    EXPECT_TRUE(messages.contains(at(server) + ": server sent a subnegotiation without end"));
    CloseComm();

    // Reopened like a device that came back: a new connection, the line set again.
    ASSERT_EQ(openAt(at(server), 19200, 100, 2, 50), 0);
    EXPECT_EQ(CommGone(), 0);
    ASSERT_TRUE(sent("?"));
    for (int i = 0; i < 20 && CommGone() == 0; ++i)
        readComm(10);
    EXPECT_EQ(CommGone(), 1);
    CloseComm();
    DoDebug(0);
    pause(50);
    const std::vector<Bytes> transcripts = server.transcripts();
    ASSERT_GE(transcripts.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(askedBaud(transcripts[i]), 19200u) << i;
}

TEST_F(NetLineTest, LargeWritesNeverWaitOnAServerThatAnswersMeanwhile)
{
    // An echoing server answers while the client still writes, with small buffers of
    // its own: more than all the buffers between hold goes out and comes back, neither
    // side waiting for the other.
    Plan plan;
    plan.then = [](Conn& c) {
        const int small = 65536;
        ::setsockopt(c.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        ::setsockopt(c.fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        for (;;) {
            const Bytes got = c.receive(1, 3000);
            if (got.empty() || !c.send(got))
                return;
        }
    };
    ScriptedServer server(serving(plan));
    ASSERT_EQ(openAt(at(server), 115200, 200, 0, 100), 0);
    Bytes block(8 << 20);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = std::uint8_t(i * 13 + 5) | 1; // no 0xFF: the echo sends back what came
    ASSERT_EQ(WriteComm(block.data(), int(block.size())), 1);
    Bytes back;
    for (int i = 0; i < 100000 && back.size() < block.size(); ++i) {
        const ReadOutcome r = readComm(255);
        if (r.result != 1)
            break;
        back.insert(back.end(), r.data.begin(), r.data.end());
    }
    EXPECT_TRUE(back == block) << back.size();
    CloseComm();
}

TEST_F(NetLineTest, AServerThatTakesNothingLeavesTheLineGone)
{
    ScopedEnv wait("FXCOMM_NET_WAIT_MS", "300");
    std::atomic<bool> release{false};
    Plan plan;
    plan.then = [&](Conn&) { // reads nothing more, until the test is done
        for (int i = 0; i < 500 && !release; ++i)
            pause(20);
    };
    ScriptedServer server(serving(plan));
    ASSERT_EQ(openAt(at(server)), 0);
    DoDebug(1);
    MessageCapture messages;
    const Bytes block(1 << 20, 0x41);
    int writes = 0;
    while (writes < 256 && WriteComm(block.data(), int(block.size())) == 1)
        ++writes;
    EXPECT_LT(writes, 256); // the buffers between are full long before
    EXPECT_EQ(CommGone(), 1);
    EXPECT_TRUE(messages.contains(at(server) + ": server takes nothing more"));
    CloseComm();
    DoDebug(0);
    release = true;
}

TEST_F(NetLineTest, RawSocketLineCarriesBytesUnchanged)
{
    Bytes got;
    ScriptedServer server([&](Conn& c) {
        got = c.receive(4, 3000);
        c.send({IAC, IAC, 0x0D, 0x00, IAC, DO, COMPORT});
        c.receive(0, 3000);
    });
    ASSERT_EQ(openAt("socket://127.0.0.1:" + std::to_string(server.port()), 9600, 100, 2, 50), 0);
    const Bytes out{IAC, 0x0D, 0x00, 'x'};
    ASSERT_EQ(WriteComm(out.data(), 4), 1);
    EXPECT_EQ(readAll(7), (Bytes{IAC, IAC, 0x0D, 0x00, IAC, DO, COMPORT}));
    EXPECT_EQ(ClearComm(), 1);
    EXPECT_EQ(SetCts(1), 0); // no line to control
    CloseComm();
    pause(50);
    EXPECT_EQ(got, out);
    ASSERT_FALSE(server.transcripts().empty());
    EXPECT_EQ(server.transcripts().back(), out); // not one Telnet byte
}

// A server that sends each answer in two pieces, as the line delivers them, and leaves
// Nagle's algorithm on (ser2net does): its second piece waits for the acknowledgement of
// the first. Acknowledged late (40 ms or more), every answer would miss a read of 30 ms.
TEST_F(NetLineTest, AnswersInTwoPiecesArriveWithinARead)
{
    std::atomic<bool> done{false};
    ScriptedServer server([&](Conn& c) {
        const Bytes first(12, 'a'), second(11, 'b');
        while (!done && c.receive(8, 3000).size() == 8)
            if (!c.send(first) || !c.send(second))
                break;
    });
    ASSERT_EQ(openAt("socket://127.0.0.1:" + std::to_string(server.port()), 9600, 30, 0, 30), 0);
    int complete = 0;
    constexpr int exchanges = 30;
    for (int i = 0; i < exchanges; ++i) {
        ASSERT_TRUE(sent("MODELLO\r"));
        std::uint8_t answer[23];
        std::uint32_t got = 0;
        ASSERT_EQ(ReadComm(answer, 23, &got), 1);
        complete += got == 23;
        if (got < 23)
            pause(100); // the rest is dropped by the next request's clear
        ClearComm();
    }
    done = true;
    CloseComm();
    EXPECT_EQ(complete, exchanges);
}

// ---- ser2net serving the simulated board ----------------------------------------------------

TEST_F(NetLineTest, BoardIdentifiesAndReportsStatusThroughSer2net)
{
    fxtest::Program board("stove-sim", {"--model", "UNDA", "--fw-version", "02.10"}, "PTY ");
    ASSERT_TRUE(board.ready()) << board.log();
    fxtest::Ser2net ser2net(board.readyValue());
    ASSERT_TRUE(ser2net.ready()) << ser2net.log();
    ScopedEnv device("FXCOMM_COM1", ser2net.url()); // the environment chooses it, as for a local port
    for (int open = 0; open < 2; ++open) { // and again after a reconnection
        ASSERT_EQ(OpenComm(0, 9600, 0, 20, 2, 2), 0);
        EXPECT_EQ(ClearComm(), 1);
        ASSERT_TRUE(sent("MODELLO\r"));
        const std::string id = [] {
            const Bytes b = readAll(23);
            return std::string(b.begin(), b.end());
        }();
        EXPECT_EQ(id.substr(0, 4), "UNDA") << id;
        EXPECT_NE(id.find("02.10"), std::string::npos) << id;
        ASSERT_TRUE(sent("DEBUG01\r"));
        const Bytes status = readAll(12);
        ASSERT_EQ(status.size(), 12u);
        EXPECT_EQ(std::string(status.begin(), status.begin() + 2), "01");
        EXPECT_EQ(status.back(), 0x0D);
        CloseComm();
    }
    EXPECT_EQ(board.stop(), 0);
}

TEST_F(NetLineTest, BytesOfAllOnesArriveExactlyThroughSer2net)
{
    fxtest::Program board("stove-sim", {"--model", "UNDA", "--bootloader"}, "PTY ");
    ASSERT_TRUE(board.ready()) << board.log();
    fxtest::Ser2net ser2net(board.readyValue());
    ASSERT_TRUE(ser2net.ready()) << ser2net.log();
    ASSERT_EQ(openAt(ser2net.url(), 9600, 600, 0, 30), 0);
    // An erased flash sector: frames full of 0xFF, each doubled on the wire.
    std::vector<unsigned char> back(254, 0xAA);
    ASSERT_EQ(ReadBytes(1, 0x3000, 254, back.data()), 1);
    EXPECT_EQ(back, std::vector<unsigned char>(254, 0xFF));
    // And towards the board: 0xFF bytes written to memory read back the same.
    const std::vector<unsigned char> ones(100, 0xFF);
    ASSERT_EQ(WriteBytes(1, 0x100, 100, ones.data()), 1);
    std::vector<unsigned char> again(100, 0);
    ASSERT_EQ(ReadBytes(1, 0x100, 100, again.data()), 1);
    EXPECT_EQ(again, ones);
    CloseComm();
    EXPECT_EQ(board.stop(), 0);
}

} // namespace
