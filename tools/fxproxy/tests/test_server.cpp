// fxproxy's request handling without sockets or serial devices: requests however the
// network cuts them, requests that are not requests, the limits, and the allowed
// client addresses.
#include "server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace proxy = fxcomm::proxy;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Records what the server asks of the port; a read gives back what was written last.
class FakePort : public fxproxy::PortBackend {
public:
    // Holds one entry per backend call, in order. Tests compare the whole list, so an extra,
    // missing or reordered call shows, and a request refused before it reaches the port leaves no
    // entry.
    std::vector<std::string> calls;
    // Replaced by each write, not appended to, so a read after writes of 9 and then 300 bytes
    // gives the 300.
    Bytes written;
    // Set to false before the first request to make opens fail; the call is recorded all the same.
    bool openWorks = true;

    // The recorded text carries all the parameters, for example "open 2 19200 50/1/-1", so a
    // time-out decoded wrongly shows in `calls`.
    bool open(int port, std::int32_t baud, const fxcomm::Timeouts& t) override
    {
        calls.push_back("open " + std::to_string(port) + " " + std::to_string(baud) + " "
                        + std::to_string(t.t1) + "/" + std::to_string(t.t2) + "/" + std::to_string(t.t3));
        return openWorks;
    }
    void close() override { calls.push_back("close"); }
    bool write(const std::uint8_t* data, int count) override
    {
        calls.push_back("write " + std::to_string(count));
        written.assign(data, data + count);
        return true;
    }
    // Does not consume what was written: a second read gives the same bytes again. The count is
    // held to `max`, so `data` is not overrun, and is 0 when nothing was written yet.
    bool read(std::uint8_t* data, std::uint32_t max, std::uint32_t* got, const fxcomm::Timeouts&) override
    {
        calls.push_back("read");
        *got = std::uint32_t(std::min<std::size_t>(written.size(), max));
        std::copy(written.begin(), written.begin() + *got, data);
        return true;
    }
};

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Makes a write request whose data runs 3, 10, 17 and so on, modulo 256. As 7 is odd, 256 bytes in
// a row all differ, so a lost, doubled or shifted byte cannot go unnoticed.
Bytes writeOf(int port, std::size_t count)
{
    Bytes data(count);
    for (std::size_t i = 0; i < count; ++i)
        data[i] = std::uint8_t(i * 7 + 3);
    return proxy::writeRequest(port, data.data(), int(count));
}

// A session that opens port 2, writes, reads back, writes again and closes.
Bytes session()
{
    // The 300 byte write needs both bytes of the count (300 = 1 x 256 + 44), and the time-out of
    // -1 checks that a negative value survives the trip.
    return join({proxy::openRequest(2, 19200, fxcomm::Timeouts{50, 1, -1}), writeOf(2, 9),
        proxy::readRequest(2), writeOf(2, 300), proxy::readRequest(2), proxy::closeRequest(2)});
}

// What one run of feed() produced: the answer bytes of all pieces joined, whether each piece was
// accepted, and the backend calls.
struct Outcome {
    Bytes answers;
    bool ok = true;
    std::vector<std::string> calls;
};

// Feeds `stream` in pieces that start at the offsets in `cuts`.
Outcome feed(const Bytes& stream, const std::vector<std::size_t>& cuts)
{
    // Declared outside the inner block so that it outlives the server, which may still close the
    // port when it is destroyed.
    FakePort port;
    Outcome out;
    {
        fxproxy::RequestServer server(port, nullptr);
        std::size_t from = 0;
        std::vector<std::size_t> ends = cuts;
        // The end of the stream closes the last piece. With 10 bytes and a cut at 3 the pieces are
        // 0-2 and 3-9; with no cuts the stream goes in whole.
        ends.push_back(stream.size());
        for (std::size_t end : ends) {
            // Cuts are expected in ascending order; one that lies before the current position is
            // passed over, as the length would wrap around.
            if (end < from)
                continue;
            // Answers pile up in the same vector over all pieces, which makes the result
            // comparable with that of the uncut stream.
            if (!server.receive(stream.data() + from, end - from, out.answers)) {
                out.ok = false;
                break;
            }
            from = end;
        }
    }
    // Taken after the block has ended, so that calls made while the server is destroyed are
    // included.
    out.calls = port.calls;
    return out;
}

} // namespace

TEST(RequestServer, AnswersTheSameHoweverTheStreamIsCut)
{
    const Bytes stream = session();
    const Outcome whole = feed(stream, {});
    ASSERT_TRUE(whole.ok);
    // There is a single "close": the client closed the port itself, so nothing is left to close
    // when the server goes.
    const std::vector<std::string> expected{"open 2 19200 50/1/-1", "write 9", "read", "write 300", "read",
        "close"};
    EXPECT_EQ(whole.calls, expected);
    // The + 4 skips the request's header (op, port and two count bytes) to reach the data. The
    // temporary requests live until the end of this statement, by which time join() has copied the
    // answers.
    const Bytes answers = join({proxy::openAnswer(2, true), proxy::writeAnswer(2, true, 9),
        proxy::readAnswer(2, true, writeOf(2, 9).data() + 4, 9), proxy::writeAnswer(2, true, 300),
        proxy::readAnswer(2, true, writeOf(2, 300).data() + 4, 300), proxy::closeAnswer(2)});
    EXPECT_EQ(whole.answers, answers);
    // One cut at every byte, and every byte on its own.
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        const Outcome o = feed(stream, {cut});
        EXPECT_TRUE(o.ok) << cut;
        EXPECT_EQ(o.answers, answers) << "cut at " << cut;
    }
    std::vector<std::size_t> everyByte;
    // Starts at 1, as a cut at 0 would only add an empty first piece.
    for (std::size_t i = 1; i < stream.size(); ++i)
        everyByte.push_back(i);
    EXPECT_EQ(feed(stream, everyByte).answers, answers);
}

// A bad byte ends the stream for good, but requests ahead of it are still answered. An incomplete
// request is no error: it waits for the rest.
TEST(RequestServer, EndsAtTheFirstByteThatCannotBeARequest)
{
    struct Case {
        const char* name;
        Bytes stream;
        std::size_t answered; // answers made before the end
        bool ok;
    };
    const Bytes open = proxy::openRequest(0, 9600, {});
    // The count is sent low byte first: 0x3F x 256 + 0xFD = 16381. No data follows, so the refusal
    // has to come from the header alone.
    Bytes overLong = {proxy::OpWrite, 0, 0xFD, 0x3F}; // 16381 bytes announced
    Bytes atLimit = writeOf(0, proxy::kMaxWrite);
    const std::vector<Case> cases{
        {"unknown op first", {0x04, 0, 1, 2}, 0, false},
        {"unknown op after a request", join({open, {0xFF}}), 1, false},
        {"unknown op in the same piece as requests", join({open, proxy::readRequest(0), {0x80, 0}}), 2,
            false},
        {"write count past the limit", join({open, overLong}), 1, false},
        {"write count at the limit", join({open, atLimit}), 2, true},
        {"half a request waits", join({open, Bytes(open.begin(), open.begin() + 5)}), 1, true},
    };
    for (const Case& c : cases) {
        FakePort port;
        fxproxy::RequestServer server(port, nullptr);
        Bytes answers;
        EXPECT_EQ(server.receive(c.stream.data(), c.stream.size(), answers), c.ok) << c.name;
        // Counts answers by stepping over each one's length: 5 bytes plus data for a read, 5 for a
        // write, 3 for the others. An open answer and an empty read answer take `at` from 0 to 3
        // to 8, which makes two.
        std::size_t count = 0;
        for (std::size_t at = 0; at < answers.size(); ++count)
            at += answers[at] == proxy::OpRead    ? 5 + (answers[at + 3] | answers[at + 4] << 8)
                  : answers[at] == proxy::OpWrite ? 5
                                                  : 3;
        EXPECT_EQ(count, c.answered) << c.name;
        // Nothing is looked at once the stream went wrong.
        if (!c.ok) {
            // A valid request, so a refusal here can only come from the earlier error.
            const Bytes more = proxy::readRequest(0);
            Bytes later;
            EXPECT_FALSE(server.receive(more.data(), more.size(), later)) << c.name;
            EXPECT_TRUE(later.empty()) << c.name;
        }
    }
}

TEST(RequestServer, RefusesWhatIsNotItsOpenPort)
{
    FakePort port;
    port.openWorks = false;
    fxproxy::RequestServer server(port, nullptr);
    // The open of port 3 fails, so the write and the read find no open port. Each refusal is an
    // ordinary answer and receive() still returns true; the connection is not given up.
    const Bytes stream = join({proxy::openRequest(3, 19200, {}), writeOf(3, 4), proxy::readRequest(3),
        proxy::openRequest(16, 19200, {})});
    Bytes answers;
    ASSERT_TRUE(server.receive(stream.data(), stream.size(), answers));
    const Bytes expected = join({proxy::openAnswer(3, false), proxy::writeAnswer(3, false, 0),
        proxy::readAnswer(3, false, nullptr, 0), proxy::openAnswer(16, false)});
    EXPECT_EQ(answers, expected);
    // Port 16 does not exist: the backend is never asked for it.
    EXPECT_EQ(port.calls, std::vector<std::string>{"open 3 19200 0/0/0"});
    // -1 stands for no open port; a failed open must not leave its number behind.
    EXPECT_EQ(server.openPort(), -1);
}

TEST(RequestServer, ClosesTheClientsPortWhenItGoes)
{
    FakePort port;
    {
        fxproxy::RequestServer server(port, nullptr);
        const Bytes open = proxy::openRequest(1, 19200, {});
        Bytes answers;
        ASSERT_TRUE(server.receive(open.data(), open.size(), answers));
        EXPECT_EQ(server.openPort(), 1);
        // Another open closes the first port before it opens.
        ASSERT_TRUE(server.receive(open.data(), open.size(), answers));
    }
    // The first "close" comes from the repeated open, the last from destroying the server. The
    // outer parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(port.calls,
        (std::vector<std::string>{"open 1 19200 0/0/0", "close", "open 1 19200 0/0/0", "close"}));
}

TEST(AllowedAddresses, RangesParseAndMatch)
{
    struct Case {
        const char* range;
        const char* client;
        bool parses, allowed;
    };
    const std::vector<Case> cases{
        {"127.0.0.1", "127.0.0.1", true, true},
        {"127.0.0.1", "127.0.0.2", true, false},
        {"192.168.1.0/24", "192.168.1.77", true, true},
        {"192.168.1.0/24", "192.168.2.1", true, false},
        {"192.168.1.9/24", "192.168.1.200", true, true}, // host bits ignored
        {"10.0.0.0/8", "10.255.1.2", true, true},
        {"10.0.0.0/8", "11.0.0.1", true, false},
        {"0.0.0.0/0", "203.0.113.9", true, true},
        {"203.0.113.9/32", "203.0.113.9", true, true},
        {"203.0.113.9/31", "203.0.113.8", true, true},
        {"10.0.0.0/33", "", false, false},
        {"10.0.0.0/", "", false, false},
        {"10.0.0.0/-1", "", false, false},
        {"10.0.0.0/8x", "", false, false},
        {"10.0.0", "", false, false},
        {"host.example", "", false, false},
        {"", "", false, false},
    };
    for (const Case& c : cases) {
        const auto range = fxproxy::parseAddressRange(c.range);
        ASSERT_EQ(range.has_value(), c.parses) << c.range;
        if (!range)
            continue;
        // The client's text goes through the same parser, and only the address of the result is
        // used.
        const auto client = fxproxy::parseAddressRange(c.client);
        ASSERT_TRUE(client) << c.client;
        EXPECT_EQ(fxproxy::addressAllowed({*range}, client->address), c.allowed)
            << c.range << " " << c.client;
    }
    // The default: the loopback network and nothing else.
    const auto loopback = fxproxy::loopbackOnly();
    EXPECT_TRUE(fxproxy::addressAllowed(loopback, 0x7F000001u));
    EXPECT_TRUE(fxproxy::addressAllowed(loopback, 0x7F0000FEu));
    EXPECT_FALSE(fxproxy::addressAllowed(loopback, 0xC0000202u));
    EXPECT_FALSE(fxproxy::addressAllowed({}, 0x7F000001u));
}

TEST(AllowedAddresses, ListsAddToThisMachineWhichIsAlwaysServed)
{
    struct Case {
        const char* list;
        bool parses;
        std::vector<const char*> served, refused;
    };
    // Commas, spaces and tabs separate entries in any mix and empty entries are dropped, so " , "
    // is a valid list of nothing. A semicolon is no separator, and one bad entry rejects the whole
    // list.
    const std::vector<Case> cases{
        {"", true, {"127.0.0.1", "127.200.0.9"}, {"10.0.0.1", "192.168.1.5"}},
        {" , ", true, {"127.0.0.1"}, {"10.0.0.1"}},
        {"10.0.0.0/8", true, {"127.0.0.1", "10.2.3.4"}, {"11.0.0.1"}},
        {"127.0.0.2", true, {"127.0.0.1", "127.0.0.2"}, {"10.0.0.1"}},
        {"10.0.0.0/8,192.168.1.5", true, {"127.0.0.1", "10.2.3.4", "192.168.1.5"}, {"192.168.1.6"}},
        {" 10.0.0.0/8 ,\t192.168.1.5 192.168.1.6 ", true,
            {"127.0.0.1", "10.9.9.9", "192.168.1.5", "192.168.1.6"}, {"192.168.1.7"}},
        {"10.0.0.0/8,x", false, {}, {}},
        {"10.0.0.0/8;192.168.1.5", false, {}, {}},
        {"10.0.0.0/33", false, {}, {}},
    };
    for (const Case& c : cases) {
        const auto list = fxproxy::parseAddressList(c.list);
        ASSERT_EQ(list.has_value(), c.parses) << "'" << c.list << "'";
        if (!list)
            continue;
        const auto served = fxproxy::servedRanges(*list);
        for (const char* a : c.served)
            EXPECT_TRUE(fxproxy::addressAllowed(served, fxproxy::parseAddressRange(a)->address))
                << "'" << c.list << "' " << a;
        for (const char* a : c.refused)
            EXPECT_FALSE(fxproxy::addressAllowed(served, fxproxy::parseAddressRange(a)->address))
                << "'" << c.list << "' " << a;
    }
}
