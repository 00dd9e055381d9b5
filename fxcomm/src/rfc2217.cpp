// RFC 2217 command table, frames and session state machines (see rfc2217.h).
#include "rfc2217.h"

#include <iterator>

namespace fxcomm::rfc2217 {

namespace {

using telnet::Event;

// The width column drives both directions: command() emits that many value bytes and decode()
// accepts no other count. A SetBaudrate payload is therefore 5 bytes with its code, and a
// FlowcontrolSuspend payload is the code alone.
constexpr CommandInfo kCommands[] = {
    {SetBaudrate, "SET-BAUDRATE", 4},
    {SetDatasize, "SET-DATASIZE", 1},
    {SetParity, "SET-PARITY", 1},
    {SetStopsize, "SET-STOPSIZE", 1},
    {SetControl, "SET-CONTROL", 1},
    {NotifyLinestate, "NOTIFY-LINESTATE", 1},
    {NotifyModemstate, "NOTIFY-MODEMSTATE", 1},
    {FlowcontrolSuspend, "FLOWCONTROL-SUSPEND", 0},
    {FlowcontrolResume, "FLOWCONTROL-RESUME", 0},
    {SetLinestateMask, "SET-LINESTATE-MASK", 1},
    {SetModemstateMask, "SET-MODEMSTATE-MASK", 1},
    {PurgeData, "PURGE-DATA", 1},
};

// The client accepts BINARY and SUPPRESS-GO-AHEAD from the server, never ECHO (an
// echoing server would hand our own requests back as the board's answers).
constexpr telnet::OptionPolicy kClientOptions[] = {
    {telnet::OptBinary, true, true},
    {telnet::OptSuppressGoAhead, true, true},
    {telnet::OptComPort, true, false},
};

// Mirror of the client's table: here the COM port option is accepted from the peer but refused for
// our own side, so a client's DO for it gets WONT. Options without a row, ECHO among them, are
// refused both ways.
constexpr telnet::OptionPolicy kServerOptions[] = {
    {telnet::OptBinary, true, true},
    {telnet::OptSuppressGoAhead, true, true},
    {telnet::OptComPort, false, true},
};

// The two operands must be different vectors, since insert() may not take a range from the vector
// it grows.
Bytes& operator+=(Bytes& a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// The result points into the static table, so it stays valid and nobody frees it. Code 0 has no
// row and gives nullptr.
const CommandInfo* commandInfo(std::uint8_t code)
{
    for (const CommandInfo& c : kCommands)
        if (c.code == code)
            return &c;
    return nullptr;
}

// Takes client codes and server codes (client code plus 100) alike. For SetBaudrate and 115200
// (0x0001C200) the payload is 01 00 01 C2 00, and the frame is FF FA 2C 01 00 01 C2 00 FF F0.
Bytes command(std::uint8_t code, std::uint32_t value)
{
    // Only the table lookup uses the code without its offset; the payload keeps the code as
    // passed, so 101 finds the row of 1 but is sent as 101.
    const std::uint8_t base = code > kServerOffset ? std::uint8_t(code - kServerOffset) : code;
    const CommandInfo* info = commandInfo(base);
    Bytes payload{code};
    // A code without a row is sent with a one-byte value.
    const int size = info ? info->valueSize : 1;
    // High byte first. With a width of 1 only the low 8 bits of the value go out; with 0 the loop
    // does not run.
    for (int i = size - 1; i >= 0; --i)
        payload.push_back(std::uint8_t(value >> (8 * i)));
    return telnet::subnegotiation(telnet::OptComPort, payload);
}

std::optional<Message> decode(const Bytes& payload)
{
    // Guards the reads of payload[0] below; a subnegotiation may carry no payload at all.
    if (payload.empty())
        return std::nullopt;
    const bool fromServer = payload[0] > kServerOffset;
    const std::uint8_t base = fromServer ? std::uint8_t(payload[0] - kServerOffset) : payload[0];
    const CommandInfo* info = commandInfo(base);
    // The length must match exactly, so the loop below shifts in at most four bytes and the value
    // cannot overflow its 32 bits.
    if (!info || payload.size() != std::size_t(1 + info->valueSize))
        return std::nullopt;
    std::uint32_t value = 0;
    // For a payload of 65 00 00 25 80 (hex) this builds 0x2580, so the message is SetBaudrate,
    // fromServer, 9600.
    for (std::size_t i = 1; i < payload.size(); ++i)
        value = value << 8 | payload[i];
    return Message{info->code, fromServer, value};
}

// ---- Client ---------------------------------------------------------------------------

ClientSession::ClientSession() : negotiator_(kClientOptions, std::size(kClientOptions)) {}

// The negotiator returns a frame only for an option still off and not yet asked for, so the full
// opening comes from a session that has not negotiated before.
Bytes ClientSession::start(const LineSettings& wanted)
{
    wanted_ = wanted;
    // Until the server reports something else, inForce() shows the requested values; settled()
    // tells whether they were answered.
    inForce_ = wanted;
    Bytes out = negotiator_.askLocal(telnet::OptComPort, true);
    out += negotiator_.askLocal(telnet::OptBinary, true);
    out += negotiator_.askRemote(telnet::OptBinary, true);
    out += negotiator_.askLocal(telnet::OptSuppressGoAhead, true);
    out += negotiator_.askRemote(telnet::OptSuppressGoAhead, true);
    return out;
}

Bytes ClientSession::settingsFrames() const
{
    Bytes out = command(SetBaudrate, wanted_.baud);
    out += command(SetDatasize, wanted_.dataSize);
    out += command(SetParity, wanted_.parity);
    out += command(SetStopsize, wanted_.stopSize);
    out += command(SetControl, wanted_.control);
    return out;
}

// The old acknowledgement is cleared first, so acknowledged() can turn true again only through a
// reply that arrives later. Before agreement nothing is sent, but a control value is kept in
// wanted_ and goes out with settingsFrames().
Bytes ClientSession::set(Code code, std::uint32_t value)
{
    acked_[code] = false;
    if (code == SetControl)
        wanted_.control = inForce_.control = std::uint8_t(value);
    return agreed() ? command(code, value) : Bytes{};
}

// Acknowledged does not mean granted: a server that answers 9600 to a request for 115200 also
// settles the session. Compare wanted() with inForce() to find out.
bool ClientSession::settled() const
{
    return agreed() && acked_[SetBaudrate] && acked_[SetDatasize] && acked_[SetParity] && acked_[SetStopsize];
}

Bytes ClientSession::receive(const Event& event)
{
    switch (event.kind) {
    case Event::Will:
    case Event::Wont:
    case Event::Do:
    case Event::Dont: {
        // The negotiator must take the event first, because agreed() reads the state it updates.
        // Any reply to the verb then also precedes the settings in the output.
        Bytes out = negotiator_.receive(event.kind, event.option);
        // The line settings go as soon as the server agreed, whoever started.
        if (agreed() && !settingsSent_) {
            // Later verbs, such as a DO for BINARY, come through here with agreed() already true;
            // the flag keeps them from sending the settings again.
            settingsSent_ = true;
            out += settingsFrames();
        }
        return out;
    }
    case Event::Subnegotiation: {
        if (event.option != telnet::OptComPort)
            return {};
        const std::optional<Message> m = decode(event.payload);
        // Codes without the server offset are requests, which a client does not serve.
        if (!m || !m->fromServer)
            return {};
        switch (m->code) {
        // A value of 0 would be a question, never a setting: keep the one asked for.
        case SetBaudrate:
            if (m->value)
                inForce_.baud = m->value;
            break;
        case SetDatasize:
            if (m->value)
                inForce_.dataSize = std::uint8_t(m->value);
            break;
        case SetParity:
            if (m->value)
                inForce_.parity = std::uint8_t(m->value);
            break;
        case SetStopsize:
            if (m->value)
                inForce_.stopSize = std::uint8_t(m->value);
            break;
        case SetControl:
            // Values outside 1 to 3 leave the flow control in force unchanged, but the reply still
            // counts as an acknowledgement below.
            if (m->value >= FlowNone && m->value <= FlowHardware)
                inForce_.control = std::uint8_t(m->value);
            break;
        case NotifyModemstate: modemState_ = std::uint8_t(m->value); break;
        case NotifyLinestate: lineState_ = std::uint8_t(m->value); break;
        default: break;
        }
        // Reached for whatever code was decoded, even when its value was ignored above. Decoded
        // codes end at 12, within the 16 entries.
        acked_[m->code] = true;
        return {};
    }
    default: return {};
    }
}

// ---- Server ---------------------------------------------------------------------------

ServerSession::ServerSession() : negotiator_(kServerOptions, std::size(kServerOptions)) {}

// The client's SUPPRESS-GO-AHEAD is not asked for here, but the policy table accepts it when the
// client offers it.
Bytes ServerSession::start()
{
    Bytes out = negotiator_.askRemote(telnet::OptComPort, true);
    out += negotiator_.askLocal(telnet::OptBinary, true);
    out += negotiator_.askRemote(telnet::OptBinary, true);
    out += negotiator_.askLocal(telnet::OptSuppressGoAhead, true);
    return out;
}

Bytes ServerSession::answer(Code code, std::uint32_t value)
{
    return command(std::uint8_t(code + kServerOffset), value);
}

// With a mask of 0x04, bits 0x06 are reported as 0x04; with the initial mask of 0 the result is
// empty.
Bytes ServerSession::lineState(std::uint8_t bits) const
{
    const std::uint8_t told = bits & lineStateMask_;
    return told ? answer(NotifyLinestate, told) : Bytes{};
}

Bytes ServerSession::receive(const Event& event, ServerAction* action)
{
    *action = {};
    switch (event.kind) {
    case Event::Will:
    case Event::Wont:
    case Event::Do:
    case Event::Dont: return negotiator_.receive(event.kind, event.option);
    case Event::Subnegotiation: {
        if (event.option != telnet::OptComPort)
            return {};
        const std::optional<Message> m = decode(event.payload);
        if (!m || m->fromServer)
            return {};
        switch (m->code) {
        case SetBaudrate:
        case SetDatasize:
        case SetParity:
        case SetStopsize:
        // Nothing is returned yet: the acknowledgement must carry the value in force, known only
        // after the caller has applied it and calls answer(). A value of 0 is handed on
        // unfiltered.
        case SetControl: *action = {ServerAction::Apply, m->code, m->value}; return {};
        case PurgeData: *action = {ServerAction::Purge, m->code, m->value}; return {};
        // Masks and flow suspension are taken and confirmed; the line-state mask says
        // which line errors the client is told of (lineState).
        case SetLinestateMask: lineStateMask_ = std::uint8_t(m->value); return answer(m->code, m->value);
        case SetModemstateMask: return answer(m->code, m->value);
        case FlowcontrolSuspend:
        case FlowcontrolResume:
            // These two confirmations have no value byte; the payload is just 108 or 109.
            return telnet::subnegotiation(telnet::OptComPort, {std::uint8_t(m->code + kServerOffset)});
        default: return {};
        }
    }
    default: return {};
    }
}

} // namespace fxcomm::rfc2217
