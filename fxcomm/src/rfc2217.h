// The Telnet COM Port Control Option (RFC 2217): its command table, frames, and the
// client's and the server's sides of a session as state machines fed with parsed
// Telnet events. Pure: whoever holds the socket sends what they return.
#pragma once

#include "telnet.h"

#include <cstdint>
#include <optional>

namespace fxcomm::rfc2217 {

using telnet::Bytes;

constexpr int kDefaultTcpPort = 2217;

// Client-to-server command codes; the server answers with the code plus kServerOffset.
enum Code : std::uint8_t {
    SetBaudrate = 1,
    SetDatasize = 2,
    SetParity = 3,
    SetStopsize = 4,
    SetControl = 5,
    NotifyLinestate = 6,
    NotifyModemstate = 7,
    FlowcontrolSuspend = 8,
    FlowcontrolResume = 9,
    SetLinestateMask = 10,
    SetModemstateMask = 11,
    PurgeData = 12,
};
constexpr std::uint8_t kServerOffset = 100;

struct CommandInfo {
    Code code;
    const char* name;
    std::uint8_t valueSize; // bytes of the value: 4 (big-endian), 1, or 0
};
// The table row of a client code 1..12; nullptr for any other.
const CommandInfo* commandInfo(std::uint8_t code);

enum Parity : std::uint8_t { ParityNone = 1, ParityOdd = 2, ParityEven = 3, ParityMark = 4, ParitySpace = 5 };
enum Stopsize : std::uint8_t { Stop1 = 1, Stop2 = 2, Stop15 = 3 };
// SET-CONTROL values used here (outbound flow control; RFC 2217 lists 0 to 19).
enum Control : std::uint8_t { ControlAskFlow = 0, FlowNone = 1, FlowXonXoff = 2, FlowHardware = 3 };
enum Purge : std::uint8_t { PurgeReceive = 1, PurgeTransmit = 2, PurgeBoth = 3 };
constexpr std::uint8_t kModemCts = 0x10; // NOTIFY-MODEMSTATE bit
// NOTIFY-LINESTATE bits of line errors.
constexpr std::uint8_t kLineOverrun = 0x02, kLineParity = 0x04, kLineFraming = 0x08, kLineBreak = 0x10;

// IAC SB COM-PORT-OPTION code value IAC SE, the value as wide as the table says.
Bytes command(std::uint8_t code, std::uint32_t value);

// A COM-PORT-OPTION subnegotiation taken apart: code 1..12 (server answers have the
// offset removed and fromServer set). nullopt for an unknown code or a value of the
// wrong size.
struct Message {
    Code code;
    bool fromServer;
    std::uint32_t value;
    bool operator==(const Message&) const = default;
};
std::optional<Message> decode(const Bytes& payload);

struct LineSettings {
    std::uint32_t baud = 9600;
    std::uint8_t dataSize = 8;
    std::uint8_t parity = ParityNone;
    std::uint8_t stopSize = Stop1;
    std::uint8_t control = FlowNone;
    bool operator==(const LineSettings&) const = default;
};

// ---- Client ------------------------------------------------------------------------

// The library's side: announces the option itself (servers differ in who starts),
// asks for BINARY both ways, sends the line settings once the server agreed, and
// takes the values the server acknowledges as the ones in force.
class ClientSession {
public:
    ClientSession();
    // The opening bytes: the options asked for.
    Bytes start(const LineSettings& wanted);
    // Takes one parsed event; returns what to send in answer.
    Bytes receive(const telnet::Event& event);
    // A setting sent again later (CTS flow control): marks it unacknowledged.
    Bytes set(Code code, std::uint32_t value);

    bool agreed() const { return negotiator_.local(telnet::OptComPort); }
    // The server said WONT/DONT to the option: it will not control the line.
    bool refused() const { return negotiator_.localRefused(telnet::OptComPort); }
    bool binaryIn() const { return negotiator_.remote(telnet::OptBinary); }
    bool binaryOut() const { return negotiator_.local(telnet::OptBinary); }
    bool acknowledged(Code code) const { return acked_[code]; }
    // Baud, data size, parity and stop size all acknowledged (the flow control is
    // left out: some servers never answer it).
    bool settled() const;
    const LineSettings& wanted() const { return wanted_; }
    const LineSettings& inForce() const { return inForce_; }
    std::optional<std::uint8_t> modemState() const { return modemState_; }
    std::optional<std::uint8_t> lineState() const { return lineState_; }

private:
    Bytes settingsFrames() const;

    telnet::Negotiator negotiator_;
    LineSettings wanted_;
    LineSettings inForce_;
    bool settingsSent_ = false;
    bool acked_[16] = {};
    std::optional<std::uint8_t> modemState_;
    std::optional<std::uint8_t> lineState_;
};

// ---- Server ------------------------------------------------------------------------

// What the serial side of a server must do for a client's request.
struct ServerAction {
    enum Kind : std::uint8_t { None, Apply, Purge } kind = None;
    Code code = SetBaudrate; // for Apply: which setting (value in `value`)
    std::uint32_t value = 0;
};

// fxproxy's side: agrees to COM-PORT-OPTION and BINARY, and answers every setting with
// the value in force once the serial side has applied it.
class ServerSession {
public:
    ServerSession();
    // The opening bytes: DO COM-PORT-OPTION, WILL and DO BINARY, WILL SUPPRESS-GO-AHEAD.
    Bytes start();
    // Takes one event; returns what to send now and, through *action, what the serial
    // side must do. After an Apply the caller sends answer() with the value in force.
    Bytes receive(const telnet::Event& event, ServerAction* action);
    // The acknowledgement of a setting or purge: the code plus the offset, with the
    // value as it now is.
    static Bytes answer(Code code, std::uint32_t value);
    bool binaryIn() const { return negotiator_.remote(telnet::OptBinary); }
    bool binaryOut() const { return negotiator_.local(telnet::OptBinary); }
    bool agreed() const { return negotiator_.remote(telnet::OptComPort); }
    // NOTIFY-LINESTATE of the line-state bits that came up (kLine* below), as far as the
    // client asked for them with SET-LINESTATE-MASK (none until it does); nothing when
    // none of them is asked for.
    Bytes lineState(std::uint8_t bits) const;

private:
    telnet::Negotiator negotiator_;
    std::uint8_t lineStateMask_ = 0;
};

} // namespace fxcomm::rfc2217
