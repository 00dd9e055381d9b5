// The Telnet and COM Port Control codec as byte vectors: the parser fed in every
// split, the frames built, the option negotiation, both sides of a session, and the
// device addresses of network lines.
#include "net_serial.h"
#include "rfc2217.h"
#include "telnet.h"

#include <gtest/gtest.h>

using namespace fxcomm;
using telnet::Bytes;
using telnet::Event;

namespace {

struct Parsed {
    Bytes data;
    std::vector<Event> events;
};

Parsed parse(const Bytes& in, bool binaryIn = true, std::size_t chunk = 0)
{
    telnet::Parser p;
    p.setBinaryIn(binaryIn);
    Parsed out;
    if (chunk == 0)
        chunk = in.size() ? in.size() : 1;
    for (std::size_t i = 0; i < in.size(); i += chunk)
        p.feed(in.data() + i, std::min(chunk, in.size() - i), out.data, out.events);
    return out;
}

struct ParserRow {
    const char* name;
    Bytes in;
    bool binaryIn;
    Bytes data;
    std::vector<Event> events;
};

void PrintTo(const ParserRow& row, std::ostream* os) { *os << row.name; }

class ParserRows : public ::testing::TestWithParam<ParserRow> {};

TEST_P(ParserRows, SameResultWhateverTheSplit)
{
    const ParserRow& row = GetParam();
    // Whole, byte by byte, and in pairs: an IAC at the end of one read is completed by
    // the next.
    for (std::size_t chunk : {std::size_t(0), std::size_t(1), std::size_t(2)}) {
        const Parsed got = parse(row.in, row.binaryIn, chunk);
        EXPECT_EQ(got.data, row.data) << "chunk " << chunk;
        EXPECT_EQ(got.events, row.events) << "chunk " << chunk;
    }
}

const std::vector<ParserRow> parserRows = {
    {"plain_data", {'M', 'O', 0x0D, 0x0A}, true, {'M', 'O', 0x0D, 0x0A}, {}},
    {"doubled_iac_is_one_ff", {0xFF, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}, true, {0xFF, 0x01, 0xFF, 0xFF}, {}},
    {"cr_nul_kept_in_binary", {0x0D, 0x00, 0x41}, true, {0x0D, 0x00, 0x41}, {}},
    {"cr_nul_is_cr_without_binary", {0x0D, 0x00, 0x41, 0x00}, false, {0x0D, 0x41, 0x00}, {}},
    {"will_do_wont_dont", {0xFF, 251, 44, 0xFF, 253, 0, 0xFF, 252, 1, 0xFF, 254, 3}, true, {},
        {{Event::Will, 44, {}}, {Event::Do, 0, {}}, {Event::Wont, 1, {}}, {Event::Dont, 3, {}}}},
    {"subnegotiation_with_doubled_ff", {0x41, 0xFF, 250, 44, 101, 0, 0xFF, 0xFF, 0, 0xFF, 240, 0x42}, true,
        {0x41, 0x42}, {{Event::Subnegotiation, 44, {101, 0, 0xFF, 0}}}},
    {"nop_and_unknown_commands", {0xFF, 241, 0x41, 0xFF, 200, 0xFF, 240}, true, {0x41},
        {{Event::Command, 241, {}}, {Event::Command, 200, {}}, {Event::Command, 240, {}}}},
    {"iac_command_inside_subnegotiation", {0xFF, 250, 44, 7, 0xFF, 253, 1, 0x41}, true, {0x41},
        {{Event::Malformed, 44, {}}, {Event::Do, 1, {}}}},
    {"subnegotiation_without_option_byte_yet", {0xFF, 250}, true, {}, {}},
    {"lone_iac_at_end_waits", {0x41, 0xFF}, true, {0x41}, {}},
};

INSTANTIATE_TEST_SUITE_P(Telnet, ParserRows, ::testing::ValuesIn(parserRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TelnetParser, EndlessSubnegotiationIsReportedOnceAndSkipped)
{
    Bytes in{0xFF, 250, 44};
    in.insert(in.end(), 1 << 20, 0x55); // a megabyte without end
    in.insert(in.end(), {0xFF, 240, 0x41});
    const Parsed got = parse(in, true, 4096);
    EXPECT_EQ(got.data, Bytes{0x41});
    ASSERT_EQ(got.events.size(), 1u);
    EXPECT_EQ(got.events[0].kind, Event::Overflow);
}

TEST(TelnetFrames, EscapingAndBuilders)
{
    Bytes out;
    const Bytes data{0x41, 0xFF, 0x0D, 0x0A, 0x0D, 0x42, 0x0D};
    telnet::escapeData(data.data(), data.size(), true, out);
    EXPECT_EQ(out, (Bytes{0x41, 0xFF, 0xFF, 0x0D, 0x0A, 0x0D, 0x42, 0x0D}));
    out.clear();
    telnet::escapeData(data.data(), data.size(), false, out);
    EXPECT_EQ(out, (Bytes{0x41, 0xFF, 0xFF, 0x0D, 0x0A, 0x0D, 0x00, 0x42, 0x0D, 0x00}));
    EXPECT_EQ(telnet::negotiation(telnet::WILL, 44), (Bytes{0xFF, 251, 44}));
    EXPECT_EQ(telnet::subnegotiation(44, {1, 0xFF}), (Bytes{0xFF, 250, 44, 1, 0xFF, 0xFF, 0xFF, 240}));
    // What escapeData sends, the parser gives back.
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[std::size_t(i)] = std::uint8_t(i);
    for (bool binary : {true, false}) {
        out.clear();
        telnet::escapeData(all.data(), all.size(), binary, out);
        EXPECT_EQ(parse(out, binary, 3).data, all) << binary;
    }
}

TEST(TelnetNegotiation, AnswersOnlyChangesAndNeverLoops)
{
    const telnet::OptionPolicy table[] = {{0, true, true}, {44, true, false}};
    telnet::Negotiator n(table, 2);
    EXPECT_EQ(n.askLocal(44, true), (Bytes{0xFF, 251, 44}));
    EXPECT_EQ(n.askLocal(44, true), Bytes{}); // under way
    EXPECT_EQ(n.receive(Event::Do, 44), Bytes{}); // the agreement, not answered
    EXPECT_TRUE(n.local(44));
    EXPECT_EQ(n.receive(Event::Do, 44), Bytes{}); // repeated: nothing
    EXPECT_EQ(n.receive(Event::Will, 44), (Bytes{0xFF, 254, 44})); // not for the peer
    EXPECT_EQ(n.receive(Event::Will, 1), (Bytes{0xFF, 254, 1})); // ECHO: not in the table
    EXPECT_EQ(n.receive(Event::Do, 1), (Bytes{0xFF, 252, 1}));
    EXPECT_EQ(n.receive(Event::Will, 0), (Bytes{0xFF, 253, 0})); // offered, taken
    EXPECT_TRUE(n.remote(0));
    EXPECT_EQ(n.receive(Event::Wont, 0), (Bytes{0xFF, 254, 0}));
    EXPECT_FALSE(n.remote(0));
    EXPECT_EQ(n.askRemote(0, true), (Bytes{0xFF, 253, 0}));
    EXPECT_EQ(n.receive(Event::Wont, 0), Bytes{});
    EXPECT_TRUE(n.remoteRefused(0));
}

TEST(ComPortFrames, CommandTableAndValueWidths)
{
    EXPECT_EQ(rfc2217::command(rfc2217::SetBaudrate, 115200),
        (Bytes{0xFF, 250, 44, 1, 0x00, 0x01, 0xC2, 0x00, 0xFF, 240}));
    // 0xFF inside a value is doubled (baud 0x0000FF00 would not be sent, but a mask is).
    EXPECT_EQ(rfc2217::command(rfc2217::SetModemstateMask, 0xFF),
        (Bytes{0xFF, 250, 44, 11, 0xFF, 0xFF, 0xFF, 240}));
    EXPECT_EQ(rfc2217::command(rfc2217::PurgeData, rfc2217::PurgeReceive),
        (Bytes{0xFF, 250, 44, 12, 1, 0xFF, 240}));
    EXPECT_EQ(rfc2217::ServerSession::answer(rfc2217::SetDatasize, 8),
        (Bytes{0xFF, 250, 44, 102, 8, 0xFF, 240}));
    EXPECT_EQ(rfc2217::decode({101, 0, 0, 0x4B, 0}), (rfc2217::Message{rfc2217::SetBaudrate, true, 19200}));
    EXPECT_EQ(rfc2217::decode({107, 0x30}), (rfc2217::Message{rfc2217::NotifyModemstate, true, 0x30}));
    EXPECT_EQ(rfc2217::decode({108}), (rfc2217::Message{rfc2217::FlowcontrolSuspend, true, 0}));
    EXPECT_EQ(rfc2217::decode({101, 0, 0}), std::nullopt); // baud in 2 bytes
    EXPECT_EQ(rfc2217::decode({113, 1}), std::nullopt);
    EXPECT_EQ(rfc2217::decode({}), std::nullopt);
    EXPECT_STREQ(rfc2217::commandInfo(12)->name, "PURGE-DATA");
    EXPECT_EQ(rfc2217::commandInfo(13), nullptr);
}

// Feeds server bytes to a client session; returns what the client answers.
Bytes serverSays(rfc2217::ClientSession& s, const Bytes& bytes)
{
    const Parsed p = parse(bytes);
    Bytes out;
    for (const Event& e : p.events) {
        const Bytes b = s.receive(e);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

TEST(ComPortClient, AnnouncesItselfThenSetsTheLineAndTakesTheAnswers)
{
    rfc2217::ClientSession s;
    rfc2217::LineSettings want;
    want.baud = 19200;
    EXPECT_EQ(s.start(want), (Bytes{0xFF, 251, 44, 0xFF, 251, 0, 0xFF, 253, 0, 0xFF, 251, 3, 0xFF, 253, 3}));
    // The server agrees to COM-PORT and BINARY, offers ECHO (refused): the settings go.
    Bytes expected{0xFF, 254, 1};
    for (auto [code, value] :
        std::vector<std::pair<int, std::uint32_t>>{{1, 19200}, {2, 8}, {3, 1}, {4, 1}, {5, 1}}) {
        const Bytes c = rfc2217::command(std::uint8_t(code), value);
        expected.insert(expected.end(), c.begin(), c.end());
    }
    EXPECT_EQ(serverSays(s, {0xFF, 251, 1, 0xFF, 253, 44, 0xFF, 253, 0, 0xFF, 251, 0}), expected);
    EXPECT_TRUE(s.agreed());
    EXPECT_TRUE(s.binaryIn() && s.binaryOut());
    EXPECT_FALSE(s.settled());
    // Another speed acknowledged: that one is in force. No answer to SET-CONTROL.
    serverSays(s,
        {0xFF, 250, 44, 101, 0, 0, 0x25, 0x80, 0xFF, 240, 0xFF, 250, 44, 102, 8, 0xFF, 240, 0xFF, 250, 44,
            103, 1, 0xFF, 240, 0xFF, 250, 44, 104, 1, 0xFF, 240, 0xFF, 250, 44, 107, 0x10, 0xFF, 240});
    EXPECT_TRUE(s.settled());
    EXPECT_FALSE(s.acknowledged(rfc2217::SetControl));
    EXPECT_EQ(s.inForce().baud, 9600u);
    EXPECT_EQ(s.wanted().baud, 19200u);
    EXPECT_EQ(s.modemState(), std::uint8_t(0x10));
}

TEST(ComPortClient, ServerStartingFirstAndServerRefusing)
{
    rfc2217::ClientSession first;
    first.start({});
    // An unasked DO from a server that started first is answered by the WILL already
    // sent; the settings follow as soon as it arrives.
    const Bytes out = serverSays(first, {0xFF, 253, 44});
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), (Bytes{0xFF, 250, 44}));
    EXPECT_TRUE(first.agreed());

    rfc2217::ClientSession refusing;
    refusing.start({});
    EXPECT_EQ(serverSays(refusing, {0xFF, 254, 44}), Bytes{});
    EXPECT_TRUE(refusing.refused());
    EXPECT_FALSE(refusing.agreed());
}

TEST(ComPortServer, AgreesAndAsksTheSerialSideToApply)
{
    rfc2217::ServerSession s;
    EXPECT_EQ(s.start(), (Bytes{0xFF, 253, 44, 0xFF, 251, 0, 0xFF, 253, 0, 0xFF, 251, 3}));
    rfc2217::ServerAction a;
    EXPECT_EQ(s.receive({Event::Will, 44, {}}, &a), Bytes{});
    EXPECT_TRUE(s.agreed());
    EXPECT_EQ(s.receive({Event::Will, 1, {}}, &a), (Bytes{0xFF, 254, 1})); // no echo
    s.receive({Event::Subnegotiation, 44, {1, 0, 1, 0xC2, 0}}, &a);
    EXPECT_EQ(a.kind, rfc2217::ServerAction::Apply);
    EXPECT_EQ(a.code, rfc2217::SetBaudrate);
    EXPECT_EQ(a.value, 115200u);
    s.receive({Event::Subnegotiation, 44, {12, 3}}, &a);
    EXPECT_EQ(a.kind, rfc2217::ServerAction::Purge);
    EXPECT_EQ(s.receive({Event::Subnegotiation, 44, {11, 0x30}}, &a),
        rfc2217::ServerSession::answer(rfc2217::SetModemstateMask, 0x30));
    EXPECT_EQ(a.kind, rfc2217::ServerAction::None);
    // A server's own code from a client, and garbage, are ignored.
    EXPECT_EQ(s.receive({Event::Subnegotiation, 44, {101, 0, 0, 0, 1}}, &a), Bytes{});
    EXPECT_EQ(a.kind, rfc2217::ServerAction::None);
}

TEST(ComPortServer, TellsLineErrorsOnlyAsTheClientAskedForThem)
{
    rfc2217::ServerSession s;
    s.start();
    rfc2217::ServerAction a;
    const std::uint8_t errors = rfc2217::kLineFraming | rfc2217::kLineOverrun;
    EXPECT_EQ(s.lineState(errors), Bytes{}); // nothing asked for yet
    s.receive({Event::Subnegotiation, 44, {10, rfc2217::kLineFraming | rfc2217::kLineBreak}}, &a);
    EXPECT_EQ(s.lineState(errors),
        rfc2217::ServerSession::answer(rfc2217::NotifyLinestate, rfc2217::kLineFraming));
    EXPECT_EQ(s.lineState(rfc2217::kLineParity), Bytes{});
    s.receive({Event::Subnegotiation, 44, {10, 0}}, &a); // no more
    EXPECT_EQ(s.lineState(errors), Bytes{});
}

struct DeviceRow {
    const char* text;
    std::optional<NetDevice> parsed;
};

TEST(NetDevices, AddressesOfNetworkLines)
{
    const DeviceRow rows[] = {
        {"rfc2217://board.local", NetDevice{NetDevice::Rfc2217, "board.local", 2217}},
        {"rfc2217://10.0.0.7:4001", NetDevice{NetDevice::Rfc2217, "10.0.0.7", 4001}},
        {"rfc2217://127.0.0.1:2217/", NetDevice{NetDevice::Rfc2217, "127.0.0.1", 2217}},
        {"rfc2217://[::1]:7000", NetDevice{NetDevice::Rfc2217, "::1", 7000}},
        {"rfc2217://[fe80::1]", NetDevice{NetDevice::Rfc2217, "fe80::1", 2217}},
        {"socket://127.0.0.1:5000", NetDevice{NetDevice::Raw, "127.0.0.1", 5000}},
        {"socket://127.0.0.1", std::nullopt}, // a raw line needs its port
        {"rfc2217://host:", std::nullopt},
        {"rfc2217://host:0", std::nullopt},
        {"rfc2217://host:65536", std::nullopt},
        {"rfc2217://host:12x", std::nullopt},
        {"rfc2217://", std::nullopt},
        {"rfc2217://host/path", std::nullopt},
        {"rfc2217://[::1", std::nullopt},
        {"/dev/ttyUSB0", std::nullopt},
    };
    for (const DeviceRow& row : rows)
        EXPECT_EQ(parseNetDevice(row.text), row.parsed) << row.text;
    EXPECT_TRUE(isNetDevice("rfc2217://host:"));
    EXPECT_TRUE(isNetDevice("socket://x:1"));
    EXPECT_FALSE(isNetDevice("/dev/serial/by-id/usb-rfc2217://"));
}

} // namespace
