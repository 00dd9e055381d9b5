// Port and link layer through the remote proxy: a scripted fake proxy for the
// protocol and its failures, and the real fxproxy in front of a pseudo-terminal.
#include "fxcomm.h"
#include "link_internal.h"
#include "link_support.h"
#include "proxy_protocol.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

using fxtest::Bytes;
using fxtest::FakeProxy;
using fxtest::MessageCapture;
using fxtest::PtyPeer;
using fxtest::ScopedEnv;

namespace {

// What the fake proxy does with one request.
struct Reply {
    std::vector<Bytes> pieces; // sent one after another with a short pause
    bool closeAfter = false; // then the proxy closes the connection
};

Reply send(Bytes b) { return {{std::move(b)}, false}; }
Reply sendThenClose(Bytes b) { return {{std::move(b)}, true}; }
Reply closeNow() { return {{}, true}; }
// With no pieces and no close, the script goes straight back to waiting for the next request, so
// the client runs into its own answer wait with the connection still up.
Reply silence() { return {}; }

// A well-behaved proxy's answer to any request.
Reply goodReply(const Bytes& rq)
{
    // Answers repeat the request's port byte, as the client checks it. rq[0] needs no length check
    // because `replying` ends the script on an empty request.
    const std::uint8_t port = rq.size() > 1 ? rq[1] : 0;
    switch (rq[0]) {
    case 0: return send({0, port, 0});
    // The two count bytes come back as they were sent, so a 4-byte write is answered with count 4,
    // 0 and reads as written in full.
    case 1: return send({1, port, 0, rq[2], rq[3]});
    case 2: return send({2, port, 0, 0, 0});
    default: return send({3, port, 0});
    }
}

using Replier = std::function<Reply(const Bytes&)>;

// The script serves one connection, request after request, until the client hangs up (an empty
// request) or a reply asks for the close. The replier is captured by copy, so it outlives this
// call.
FakeProxy::Script replying(Replier replier)
{
    return [replier](FakeProxy::Connection& c) {
        for (;;) {
            const Bytes rq = c.request();
            if (rq.empty())
                return;
            const Reply r = replier(rq);
            for (std::size_t i = 0; i < r.pieces.size(); ++i) {
                // The pause falls only between pieces, so that they reach the client as separate
                // arrivals instead of merging in the socket buffer.
                if (i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(60));
                c.send(r.pieces[i]);
            }
            if (r.closeAfter)
                return;
        }
    };
}

// Good answers except to requests of one kind, answered by `special`.
Replier except(std::uint8_t op, std::function<Reply()> special)
{
    // Both are captured by copy, but `special` may itself hold references, as in `misbehaving`;
    // what those refer to must outlive the fake proxy.
    return [op, special](const Bytes& rq) { return rq[0] == op ? special() : goodReply(rq); };
}

// `announced` lets the header lie about the data that follows; -1 means the true size. The count
// goes low byte first: 300 becomes 0x2C, 0x01 and 16380 becomes 0xFC, 0x3F.
Bytes readAnswer(std::uint8_t port, const Bytes& data, int announced = -1)
{
    const int n = announced < 0 ? int(data.size()) : announced;
    Bytes a{2, port, 0, std::uint8_t(n), std::uint8_t(n >> 8)};
    a.insert(a.end(), data.begin(), data.end());
    return a;
}

// The values run 1, 8, 15 and so on modulo 256. As 7 is odd they repeat only after 256 bytes, so a
// lost, doubled or shifted byte shows up in a comparison.
Bytes pattern(std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = std::uint8_t(i * 7 + 1);
    return b;
}

class ProxyTest : public ::testing::Test {
protected:
    // The link functions take no handle and work on state shared by the whole process, so it is
    // reset on both sides of a test: a test that stops halfway must not pass an open connection on
    // to the next one.
    void SetUp() override { fxtest::resetLink(); }
    void TearDown() override { fxtest::resetLink(); }

    // Makes slot `port` use the proxy on 127.0.0.1 and opens it.
    static int openThrough(int tcpPort, int port = 0, int baud = 9600, std::int16_t t1 = 50,
        std::int16_t t2 = 2, std::int16_t t3 = 2)
    {
        // The variable is set only until this function returns, so it has to cover the OpenComm
        // call. SetRemoteIP takes no slot number, which is why the slot is made active before it.
        ScopedEnv where("FXCOMM_PROXY_PORT", std::to_string(tcpPort));
        SetActiveComm(port);
        SetRemoteIP(127, 0, 0, 1);
        return OpenComm(port, baud, 0, t1, t2, t3);
    }

    // Runs `exchange` with debug reporting on, over a fresh connection to a fake proxy
    // that answers requests of kind `op` with `reply` and all others well; exactly
    // `message` must show (nothing for "").
    template <typename Exchange>
    static void misbehaving(std::uint8_t op, const Reply& reply, const char* message, Exchange exchange)
    {
        // `reply` is captured by reference, which is fine because the fake is destroyed before
        // this function returns. The capture starts only after the open, so the open's own
        // announcement is not among the compared messages.
        FakeProxy fake(replying(except(op, [&] { return reply; })));
        ASSERT_EQ(openThrough(fake.port()), 0);
        DoDebug(1);
        MessageCapture messages;
        exchange();
        EXPECT_EQ(messages.texts(),
            *message ? std::vector<std::string>{message} : std::vector<std::string>{});
        DoDebug(0);
        fxtest::resetLink();
    }

    // The answer wait is short here, so silent proxies end the tests quickly.
    ScopedEnv wait_{"FXCOMM_PROXY_WAIT_MS", "1000"};
};

// What one ReadComm call left behind: `data` holds the bytes it counted, and the flag is also
// false when it counted more than was asked for.
struct ReadOutcome {
    int result;
    Bytes data;
    bool bufferTailUntouched;
};

ReadOutcome readComm(int count)
{
    // The 64 extra bytes catch a write past `count`, and the 0xEE fill makes it visible.
    Bytes buf(std::size_t(count) + 64, 0xEE);
    // The start value is larger than the counts used here, so a ReadComm that never sets the count
    // fails the next check instead of passing as an empty read.
    std::uint32_t got = 99999;
    const int r = ReadComm(buf.data(), count, &got);
    // This has to come before the copy below, which would otherwise run past the end of `buf`.
    if (got > std::uint32_t(count))
        return {r, {}, false};
    bool tail = true;
    // The check starts at `got`, not at `count`: after 3 bytes for a read of 255, bytes 3 to 318
    // must all still be 0xEE.
    for (std::size_t i = got; i < buf.size(); ++i)
        tail = tail && buf[i] == 0xEE;
    return {r, Bytes(buf.begin(), buf.begin() + got), tail};
}

} // namespace

TEST(ProxyFrames, RequestsAreLittleEndianWithSignedTimeouts)
{
    // 115200 is 0x0001C200, hence 00 C2 01 00. The three timeouts take four bytes each, so -1
    // becomes four 0xFF bytes and the whole request is 18 bytes long.
    EXPECT_EQ(fxcomm::proxy::openRequest(2, 115200, {20, 3, -1}),
        (Bytes{0, 2, 0x00, 0xC2, 0x01, 0x00, 20, 0, 0, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    const Bytes data = fxtest::bytes("abc");
    EXPECT_EQ(fxcomm::proxy::writeRequest(9, data.data(), 3), (Bytes{1, 9, 3, 0, 'a', 'b', 'c'}));
    EXPECT_EQ(fxcomm::proxy::readRequest(15), (Bytes{2, 15}));
    EXPECT_EQ(fxcomm::proxy::closeRequest(0), (Bytes{3, 0}));
}

TEST_F(ProxyTest, ConversationCarriesEveryRequestAsSpecified)
{
    FakeProxy fake(replying([](const Bytes& rq) {
        return rq[0] == 2 ? send(readAnswer(rq[1], fxtest::bytes("PONG"))) : goodReply(rq);
    }));
    // In proxy mode the speed goes to the proxy unchecked.
    ASSERT_EQ(openThrough(fake.port(), 4, 4800, 20, 3, -1), 0);
    EXPECT_EQ(WriteComm(reinterpret_cast<const std::uint8_t*>("PING"), 4), 1);
    const ReadOutcome r = readComm(255);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.data, fxtest::bytes("PONG"));
    CloseComm();
    // 4800 is 0x12C0, sent as C0 12 00 00. The port byte is 4 in all four requests, and the read
    // request carries no count although 255 bytes were asked for.
    const std::vector<Bytes> expected{
        {0, 4, 0xC0, 0x12, 0, 0, 20, 0, 0, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
        {1, 4, 4, 0, 'P', 'I', 'N', 'G'},
        {2, 4},
        {3, 4},
    };
    // Gives the fake up to 50 times 10 ms to record the closing request before the lists are
    // compared.
    for (int i = 0; i < 50 && fake.requests().size() < expected.size(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(fake.requests(), expected);
    EXPECT_EQ(fake.connections(), 1);
    EXPECT_FALSE(fxcomm::portOpen());
}

TEST_F(ProxyTest, ReadAnswersFromAMisbehavingProxy)
{
    // More than one read may take: the row using it expects success with the first 255 bytes and
    // nothing written behind them.
    const Bytes p300 = pattern(300);
    // The message depends on how far the answer got: nothing at all is a recv() error, a part of
    // the header or of the announced data is too short, and a full header with the wrong kind,
    // port or status is a wrong answer. A data count above the limit fails too, but without a
    // message.
    struct Row {
        const char* name;
        Reply reply;
        int count;
        int result;
        Bytes data;
        const char* message; // expected with debug reporting on; "" for none
    } rows[] = {
        {"data", send(readAnswer(0, fxtest::bytes("abc"))), 255, 1, fxtest::bytes("abc"), ""},
        {"no data", send(readAnswer(0, {})), 255, 1, {}, ""},
        {"300 bytes for a read of 255", send(readAnswer(0, p300)), 255, 1,
            Bytes(p300.begin(), p300.begin() + 255), ""},
        {"header and data split", Reply{{{2, 0, 0}, {3, 0, 'x'}, {'y', 'z'}}, false}, 255, 1,
            fxtest::bytes("xyz"), ""},
        {"4 bytes then silence", send({2, 0, 0, 0}), 255, 0, {}, "ProxyReadComm answer too short"},
        {"4 bytes then close", sendThenClose({2, 0, 0, 0}), 255, 0, {}, "ProxyReadComm answer too short"},
        {"fewer data than announced, then close", sendThenClose(readAnswer(0, {'a'}, 10)), 255, 0, {},
            "ProxyReadComm answer too short"},
        {"bad status", send({2, 0, 1, 0, 0}), 255, 0, {}, "ProxyReadComm wrong answer"},
        {"answer to another request", send({1, 0, 0, 0, 0}), 255, 0, {}, "ProxyReadComm wrong answer"},
        {"another port", send({2, 5, 0, 0, 0}), 255, 0, {}, "ProxyReadComm wrong answer"},
        {"data count above the limit", send(readAnswer(0, {}, 16380)), 255, 0, {}, ""},
        {"closed connection", closeNow(), 255, 0, {}, "ProxyReadComm recv() error"},
        {"silence", silence(), 255, 0, {}, "ProxyReadComm recv() error"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(misbehaving(2, row.reply, row.message, [&] {
            // The answer wait is set to 1000 ms by the fixture, so even the silent rows must end
            // well within 5 seconds.
            const auto t0 = std::chrono::steady_clock::now();
            const ReadOutcome r = readComm(row.count);
            EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
            EXPECT_EQ(r.result, row.result);
            EXPECT_EQ(r.data, row.data);
            EXPECT_TRUE(r.bufferTailUntouched);
        }));
    }
}

TEST_F(ProxyTest, WriteAnswersFromAMisbehavingProxy)
{
    // The rows answer a write of 3 bytes. A count of 2 makes the write fail without a message,
    // since the answer itself is well formed; surplus bytes after the five expected ones do no
    // harm.
    struct Row {
        const char* name;
        Reply reply;
        int result;
        const char* message;
    } rows[] = {
        {"count written", send({1, 0, 0, 3, 0}), 1, ""},
        {"fewer written", send({1, 0, 0, 2, 0}), 0, ""},
        {"longer answer", send({1, 0, 0, 3, 0, 9, 9}), 1, ""},
        {"too short, then close", sendThenClose({1, 0, 0, 3}), 0, "ProxyWriteComm answer too short"},
        {"bad status", send({1, 0, 2, 3, 0}), 0, "ProxyWriteComm wrong answer"},
        {"another port", send({1, 1, 0, 3, 0}), 0, "ProxyWriteComm wrong answer"},
        {"closed connection", closeNow(), 0, "ProxyWriteComm recv() error"},
        {"silence", silence(), 0, "ProxyWriteComm recv() error"},
    };
    for (const Row& row : rows) {
        // Names the row in failure output, as the checks inside `misbehaving` run on the same
        // lines for every row.
        SCOPED_TRACE(row.name);
        // A failed ASSERT inside `misbehaving` returns only from that function; this wrapper makes
        // it end the test as well.
        ASSERT_NO_FATAL_FAILURE(misbehaving(1, row.reply, row.message,
            [&] { EXPECT_EQ(WriteComm(reinterpret_cast<const std::uint8_t*>("abc"), 3), row.result); }));
    }
}

// Through the proxy there is no CTS line and nothing to drop: an answer the proxy
// holds is still read after a discard, and a read shaped for a longer answer is an
// ordinary read request. None of them sends a request of its own.
TEST_F(ProxyTest, ProxySlotHasNoCtsLineAndDropsNothing)
{
    FakeProxy fake(replying([](const Bytes& rq) {
        return rq[0] == 2 ? send(readAnswer(rq[1], fxtest::bytes("PONG"))) : goodReply(rq);
    }));
    ASSERT_EQ(openThrough(fake.port()), 0);
    EXPECT_EQ(SetCts(1), 0);
    // Starts at a value that is not an answer, so the 0 checked below proves that ReadCts stored
    // it even though it returned 0.
    std::int16_t cts = 7;
    EXPECT_EQ(ReadCts(&cts), 0);
    EXPECT_EQ(cts, 0);
    fxcomm::discardInput();
    std::uint8_t buf[16] = {};
    std::uint32_t got = 0;
    ASSERT_TRUE(fxcomm::readWithin(buf, 4, 255, &got));
    EXPECT_EQ(Bytes(buf, buf + got), fxtest::bytes("PONG"));
    // Only the open and the one read may show up. 9600 is 0x2580, sent as 80 25, and the timeouts
    // are the defaults of `openThrough`: 50, 2 and 2.
    EXPECT_EQ(fake.requests(), (std::vector<Bytes>{
                                   {0, 0, 0x80, 0x25, 0, 0, 50, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0},
                                   {2, 0},
                               }));
}

TEST_F(ProxyTest, WriteLimitIsCheckedBeforeSending)
{
    FakeProxy fake(replying(goodReply));
    ASSERT_EQ(openThrough(fake.port()), 0);
    // One byte over the limit: 16380 data bytes and the 4-byte header make exactly 16384.
    const Bytes big = pattern(16381);
    EXPECT_EQ(WriteComm(big.data(), 16381), 0);
    EXPECT_EQ(WriteComm(big.data(), 16380), 1);
    const std::vector<Bytes> rq = fake.requests();
    // Had the refused write of 16381 bytes sent anything, there would be a third request here.
    ASSERT_EQ(rq.size(), 2u); // the open, then the one block of the 16380-byte write
    EXPECT_EQ(rq[1].size(), 16384u);
    // 16380 is 0x3FFC, so the count bytes are FC 3F.
    EXPECT_EQ(Bytes(rq[1].begin(), rq[1].begin() + 4), (Bytes{1, 0, 0xFC, 0x3F}));
    EXPECT_EQ(Bytes(rq[1].begin() + 4, rq[1].end()), Bytes(big.begin(), big.begin() + 16380));
}

TEST_F(ProxyTest, EndedConnectionIsForgottenAndReportedOnce)
{
    FakeProxy fake(replying(except(2, closeNow)));
    ASSERT_EQ(openThrough(fake.port()), 0);
    // Runs before debug reporting and the capture are switched on, so the recv() error of this
    // read is not in the messages compared below.
    EXPECT_EQ(readComm(10).result, 0); // the proxy hangs up
    DoDebug(1);
    MessageCapture messages;
    EXPECT_EQ(readComm(10).result, 0);
    EXPECT_EQ(WriteComm(reinterpret_cast<const std::uint8_t*>("x"), 1), 0);
    EXPECT_EQ(readComm(10).result, 0);
    // Three calls were refused but only the first is reported: the report is used up per lost
    // connection, and the write in between does not get one of its own.
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"ProxyReadComm NOT CONNECTED"});

    // The next open connects afresh instead of answering -10006, and a refusal after
    // it is reported again.
    EXPECT_EQ(openThrough(fake.port()), 0);
    EXPECT_EQ(fake.connections(), 2);
    // The second connection ends the same way: this read meets the hang-up, the write is the first
    // refused call and gets reported, and the last read stays quiet.
    EXPECT_EQ(readComm(10).result, 0);
    EXPECT_EQ(WriteComm(reinterpret_cast<const std::uint8_t*>("x"), 1), 0);
    EXPECT_EQ(readComm(10).result, 0);
    std::vector<std::string> texts = messages.texts();
    // With debug on, the second open announces itself; only the failure messages matter here, so
    // lines with that prefix are taken out of the copy.
    std::erase_if(texts, [](const std::string& t) { return t.rfind("Opening COM", 0) == 0; });
    EXPECT_EQ(texts, (std::vector<std::string>{"ProxyReadComm NOT CONNECTED", "ProxyReadComm recv() error",
                         "ProxyWriteComm NOT CONNECTED"}));
}

TEST_F(ProxyTest, RefusalWithDebugOffStillUsesUpTheReport)
{
    // Three reads in a row: the first meets the hang-up, the second is refused with debug off, and
    // the third is refused with debug on. The third stays quiet because the second already counted
    // as the report.
    FakeProxy fake(replying(except(2, closeNow)));
    ASSERT_EQ(openThrough(fake.port()), 0);
    EXPECT_EQ(readComm(10).result, 0);
    MessageCapture messages;
    EXPECT_EQ(readComm(10).result, 0); // debug off: refused, nothing shown
    DoDebug(1);
    EXPECT_EQ(readComm(10).result, 0);
    EXPECT_TRUE(messages.texts().empty());
}

TEST_F(ProxyTest, SecondOpenIsRefusedAndKeepsTheConnectionUsable)
{
    FakeProxy fake(replying(goodReply));
    ASSERT_EQ(openThrough(fake.port()), 0);
    EXPECT_EQ(openThrough(fake.port()), -10006);
    EXPECT_EQ(openThrough(fake.port(), 3), -10006); // another slot: one connection only
    // The refused open left slot 3 active, so slot 0 has to be selected again before its
    // connection can be checked and used.
    SetActiveComm(0);
    EXPECT_TRUE(fxcomm::portOpen());
    EXPECT_EQ(readComm(10).result, 1);
    CloseComm();
    EXPECT_EQ(fake.requests().back(), (Bytes{3, 0}));
    EXPECT_EQ(openThrough(fake.port(), 3), 0);
    // One connection for the first open and one for the last; the two refused opens in between
    // never reached the proxy.
    EXPECT_EQ(fake.connections(), 2);
}

TEST_F(ProxyTest, OpenFailures)
{
    // A port nobody listens on.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0 in the zeroed address, which asks the kernel to choose a free one at bind.
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    // getsockname overwrites `sa` with the port chosen. The socket never listens and is closed
    // right after, so a connect to that port is refused, which on Linux is error 111.
    socklen_t len = sizeof sa;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&sa), &len);
    const int deadPort = ntohs(sa.sin_port);
    ::close(probe);

    // Port 16 is turned down before connecting, so its reply is never used. A failed connect gives
    // -10004, and after a good connect the failures give -3, with the message telling them apart.
    struct Row {
        const char* name;
        std::optional<Reply> reply; // none: nobody listening
        int port;
        int result;
        std::vector<std::string> messages;
    } rows[] = {
        {"port 16", send({0, 16, 0}), 16, -1, {}},
        {"nobody listening", std::nullopt, 0, -10004,
            {"connect() Error 111", "ProxyOpenComm OpenProxy() error"}},
        {"refused by the proxy", send({0, 0, 1}), 0, -3, {"ProxyOpenComm got wrong answer"}},
        {"answer for another port", send({0, 1, 0}), 0, -3, {"ProxyOpenComm got wrong answer"}},
        {"closed", closeNow(), 0, -3, {"ProxyOpenComm recv() error"}},
        {"silence", silence(), 0, -3, {"ProxyOpenComm recv() error"}},
        {"short, then close", sendThenClose({0, 0}), 0, -3, {"ProxyOpenComm got wrong answer"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Stays empty for the row without a reply, so that nothing listens and `deadPort` is used
        // instead.
        std::optional<FakeProxy> fake;
        if (row.reply)
            fake.emplace(replying(except(0, [&] { return *row.reply; })));
        DoDebug(1);
        MessageCapture messages;
        EXPECT_EQ(openThrough(fake ? fake->port() : deadPort, row.port), row.result);
        std::vector<std::string> texts = messages.texts();
        // The open announcement comes before the request when the connection is up.
        if (!texts.empty() && texts[0].rfind("Opening COM", 0) == 0)
            texts.erase(texts.begin());
        EXPECT_EQ(texts, row.messages);
        if (fake && row.port == 16) {
            EXPECT_EQ(fake->connections(), 0);
        }
        EXPECT_FALSE(fxcomm::portOpen());
        DoDebug(0);
        fxtest::resetLink();
        // Nothing stays connected: a good proxy opens fine afterwards.
        FakeProxy good(replying(goodReply));
        // A connection left over from the failed open would make this one return -10006.
        EXPECT_EQ(openThrough(good.port()), 0);
        fxtest::resetLink();
    }
}

TEST_F(ProxyTest, CloseMessagesShowEvenWithDebugOff)
{
    // The proxy answers the open and the read well but hangs up on the close request, the one
    // failure here that is reported without DoDebug(1).
    FakeProxy fake(replying(except(3, closeNow)));
    ASSERT_EQ(openThrough(fake.port()), 0);
    MessageCapture messages;
    EXPECT_EQ(readComm(10).result, 1);
    CloseComm();
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"ProxyCloseComm recv() error"});
    // The slot counts as closed although the proxy never confirmed it, which is why the second
    // CloseComm below adds no message.
    EXPECT_FALSE(fxcomm::portOpen());
    CloseComm(); // nothing more to close
    EXPECT_EQ(messages.texts().size(), 1u);
}

TEST_F(ProxyTest, DebugOffShowsNothingForOtherFailures)
{
    FakeProxy fake(replying(except(2, [] { return sendThenClose({2, 0, 0, 0}); })));
    MessageCapture messages;
    ASSERT_EQ(openThrough(fake.port()), 0);
    EXPECT_EQ(readComm(10).result, 0);
    EXPECT_EQ(readComm(10).result, 0);
    // The connection was given up after the short answer, so this is a failed connect and not
    // -10006. The target is TCP port 1, or 2 should the fake itself have port 1.
    EXPECT_EQ(openThrough(fake.port() == 1 ? 2 : 1), -10004);
    EXPECT_TRUE(messages.texts().empty());
}

TEST_F(ProxyTest, BackToSerialAfterSetRemoteIPBroadcast)
{
    FakeProxy fake(replying(goodReply));
    PtyPeer pty;
    auto map = pty.mapAsPort(0);
    ASSERT_EQ(openThrough(fake.port()), 0);
    CloseComm();
    EXPECT_EQ(SetRemoteIP(255, 255, 255, 255), 0xFFFFFFFFu);
    // Opened directly, because `openThrough` would set the remote address again.
    ASSERT_EQ(OpenComm(0, 9600, 0, 30, 1, 1), 0);
    EXPECT_EQ(WriteComm(reinterpret_cast<const std::uint8_t*>("S"), 1), 1);
    EXPECT_EQ(pty.receive(1), fxtest::bytes("S"));
    // Still the one connection from the first open: the serial open and write went to the
    // pseudo-terminal only.
    EXPECT_EQ(fake.connections(), 1);
}

TEST_F(ProxyTest, SwitchingAnOpenProxySlotToSerialClosesTheConnection)
{
    // Unlike the test before, the proxy slot is still open when its address changes, so the
    // library has to send the close request itself.
    FakeProxy fake(replying(goodReply));
    PtyPeer pty;
    auto map = pty.mapAsPort(0);
    ASSERT_EQ(openThrough(fake.port()), 0);
    SetRemoteIP(255, 255, 255, 255);
    ASSERT_EQ(OpenComm(0, 9600, 0, 30, 1, 1), 0);
    EXPECT_EQ(fake.requests().back(), (Bytes{3, 0}));
    EXPECT_EQ(openThrough(fake.port(), 1), 0); // no -10006: nothing left behind
}

TEST_F(ProxyTest, DefaultSinkWritesToStandardErrorWithoutBlocking)
{
    // Both ends are non-blocking: the read below returns at once should nothing have been
    // reported, and the filling loop ends when the pipe is full.
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_NONBLOCK), 0);
    const int savedErr = ::dup(STDERR_FILENO);
    ::dup2(pipeFds[1], STDERR_FILENO);
    SetRemoteIP(127, 0, 0, 1);
    DoDebug(1);
    std::uint8_t b;
    std::uint32_t got;
    ReadComm(&b, 1, &got); // refused: not connected
    char text[128] = {};
    // Read before the filler goes in, so that the text holds only the first report.
    const ssize_t n = ::read(pipeFds[0], text, sizeof text - 1);
    // A full pipe nobody reads must not hold the caller.
    const Bytes filler(4096, 'f');
    // This must run before the fcntl below. The duplicated descriptor shares its flags with
    // pipeFds[1], so with O_NONBLOCK cleared this loop would itself hang on the full pipe.
    while (::write(pipeFds[1], filler.data(), filler.size()) > 0) {
    }
    ::fcntl(STDERR_FILENO, F_SETFL, 0); // even a blocking standard error
    FakeProxy fake(replying(except(2, closeNow)));
    ASSERT_EQ(openThrough(fake.port()), 0);
    EXPECT_EQ(readComm(1).result, 0); // reports "recv() error" into the full pipe
    ::dup2(savedErr, STDERR_FILENO);
    ::close(savedErr);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    // Checked only after standard error is restored, since a failed ASSERT returns at once and
    // would skip the restoring.
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(text, std::size_t(n)), "FxComm: ProxyReadComm NOT CONNECTED\n");
}

// ---- The real fxproxy ---------------------------------------------------------------

TEST_F(ProxyTest, FxproxyRelaysToItsSerialPort)
{
    PtyPeer pty;
    auto map = pty.mapAsPort(2); // inherited by fxproxy
    fxtest::FxproxyProcess server;
    ASSERT_TRUE(server.ready()) << server.log();
    ASSERT_EQ(openThrough(server.port(), 2, 19200, 50, 1, 5), 0);
    EXPECT_EQ(WriteComm(reinterpret_cast<const std::uint8_t*>("MODELLO\r"), 8), 1);
    EXPECT_EQ(pty.receive(8), fxtest::bytes("MODELLO\r"));
    const Bytes reply = pattern(200);
    pty.send(reply);
    Bytes got;
    // A read may end on its timeouts with only part of the 200 bytes, or none, so up to ten reads
    // are joined. Each must succeed, even an empty one.
    for (int i = 0; i < 10 && got.size() < reply.size(); ++i) {
        const ReadOutcome r = readComm(255);
        ASSERT_EQ(r.result, 1);
        got.insert(got.end(), r.data.begin(), r.data.end());
    }
    EXPECT_EQ(got, reply);
    CloseComm();
    // The port was released on the proxy's machine: the library can open it locally.
    for (int i = 0; i < 100 && server.log().find("closed COM3") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Slot 2 is still the active one, so this switches the same slot to serial that was just used
    // through the proxy.
    SetRemoteIP(255, 255, 255, 255);
    EXPECT_EQ(OpenComm(2, 9600, 0, 20, 1, 1), 0);
    CloseComm();
    EXPECT_NE(server.log().find("connection from 127.0.0.1"), std::string::npos);
    EXPECT_EQ(server.stop(), 0);
}

TEST_F(ProxyTest, FxproxySurvivesGarbageAndVanishingClients)
{
    PtyPeer pty;
    auto map = pty.mapAsPort(0);
    fxtest::FxproxyProcess server;
    ASSERT_TRUE(server.ready()) << server.log();
    // Talks to the server without the library, to send bytes the library would never send. The
    // recv makes it wait for the server's answer or hang-up before the next client starts.
    auto rawClient = [&](const Bytes& data) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(std::uint16_t(server.port()));
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
        ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR); // and goes away
        std::uint8_t b[64];
        ::recv(fd, b, sizeof b, 0); // the proxy answers or hangs up
        ::close(fd);
    };
    rawClient({0x7F, 1, 2, 3}); // not a request
    // The count is 65535, far above 16380, and no data follows: the server has to turn it down
    // from the header alone.
    rawClient({1, 0, 0xFF, 0xFF}); // write count too big
    // A complete open request for port 0 at 9600 baud with all timeouts zero. The client leaves
    // without a close, so the open of port 0 further down works only if the server released the
    // port by itself.
    rawClient({0, 0, 0x80, 0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); // open, vanish
    rawClient({0, 0, 0x80}); // half a request
    // A port the proxy cannot open is refused with a bad status.
    EXPECT_EQ(openThrough(server.port(), 9), -3);
    // Still serving.
    ASSERT_EQ(openThrough(server.port(), 0), 0);
    EXPECT_EQ(WriteComm(reinterpret_cast<const std::uint8_t*>("ok"), 2), 1);
    EXPECT_EQ(pty.receive(2), fxtest::bytes("ok"));
    CloseComm();
    EXPECT_EQ(server.stop(), 0);
}

TEST_F(ProxyTest, SimulatedBoardAnswersThroughFxproxy)
{
    fxtest::Program board("stove-sim", {"--model", "UNDA", "--fw-version", "02.10"}, "PTY ");
    ASSERT_TRUE(board.ready()) << board.log();
    // Port 0 is COM1 here. It has to be set before the server starts, which inherits its
    // environment.
    ScopedEnv map("FXCOMM_COM1", board.readyValue());
    fxtest::FxproxyProcess server;
    ASSERT_TRUE(server.ready()) << server.log();
    // The board page's own settings: 9600 baud, T1 = 20, T2 = T3 = 2.
    ASSERT_EQ(openThrough(server.port(), 0, 9600, 20, 2, 2), 0);
    EXPECT_EQ(ClearComm(), 1);
    ASSERT_EQ(WriteComm(reinterpret_cast<const std::uint8_t*>("MODELLO\r"), 8), 1);
    Bytes reply;
    // Each read asks only for what is still missing, for example 15 after 8 bytes have come. T1 is
    // short, so some reads may bring nothing; 20 tries bound the loop.
    for (int i = 0; i < 20 && reply.size() < 23; ++i) {
        const ReadOutcome r = readComm(int(23 - reply.size()));
        ASSERT_EQ(r.result, 1);
        reply.insert(reply.end(), r.data.begin(), r.data.end());
    }
    ASSERT_EQ(reply.size(), 23u);
    const std::string text(reply.begin(), reply.end());
    EXPECT_NE(text.find("UNDA"), std::string::npos) << text;
    EXPECT_NE(text.find("02.10"), std::string::npos) << text;
    CloseComm();
    EXPECT_EQ(server.stop(), 0);
    EXPECT_EQ(board.stop(), 0);
}
