// Telnet as the carrier of a network serial line (RFC 854, 855, 856, 1143, 2217):
// pure tables, frame builders and state machines over bytes, with no I/O inside.
// The client transport (net_serial.cpp) and fxproxy's server both drive them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fxcomm::telnet {

using Bytes = std::vector<std::uint8_t>;

// ---- Telnet commands and options --------------------------------------------------

enum Command : std::uint8_t {
    SE = 240,
    NOP = 241,
    SB = 250,
    WILL = 251,
    WONT = 252,
    DO = 253,
    DONT = 254,
    IAC = 255,
};

enum Option : std::uint8_t {
    OptBinary = 0,
    OptEcho = 1,
    OptSuppressGoAhead = 3,
    OptComPort = 44,
};

// Longest subnegotiation payload kept. A longer one is a broken peer: the parser
// reports it once and throws the rest away up to its end.
constexpr std::size_t kMaxSubnegotiation = 1024;

// ---- Receiving: the parser ----------------------------------------------------------

struct Event {
    enum Kind : std::uint8_t {
        Will, // the peer offers or agrees to enable an option on its side
        Wont,
        Do, // the peer asks us to enable an option on our side
        Dont,
        Subnegotiation, // option plus payload (doubled IAC already undone)
        Command, // any other IAC command (NOP, GA, BRK, ...), ignored by the links
        Overflow, // a subnegotiation beyond kMaxSubnegotiation
        Malformed, // IAC inside a subnegotiation followed by neither IAC nor SE
    };
    Kind kind;
    std::uint8_t option = 0; // option, or the command byte for Command
    Bytes payload;
    bool operator==(const Event&) const = default;
};

// Splits a received stream into data bytes and events, byte by byte, keeping its
// place across calls (an IAC at the end of one read is completed by the next).
// Without BINARY from the peer (binaryIn false) a NUL right after CR is the NVT's
// padding of a bare CR and is dropped; with it every data byte passes unchanged.
class Parser {
public:
    void setBinaryIn(bool on) { binaryIn_ = on; }
    // Appends the data bytes to `data` and the events to `events`.
    void feed(const std::uint8_t* bytes, std::size_t size, Bytes& data, std::vector<Event>& events);
    void reset() { *this = Parser{}; }

private:
    enum class State : std::uint8_t { Data, Iac, Verb, SbOption, SbData, SbIac };
    State state_ = State::Data;
    std::uint8_t verb_ = 0;
    std::uint8_t sbOption_ = 0;
    bool sbOverflow_ = false;
    bool binaryIn_ = false;
    bool afterCr_ = false;
    Bytes sb_;
};

// ---- Sending: frame builders --------------------------------------------------------

// IAC verb option.
Bytes negotiation(Command verb, std::uint8_t option);
// IAC SB option payload IAC SE, with every 0xFF of the payload doubled.
Bytes subnegotiation(std::uint8_t option, const Bytes& payload);
// Data as they go on the wire: 0xFF doubled; without BINARY towards the peer
// (binaryOut false) a CR not followed by LF becomes CR NUL.
void escapeData(const std::uint8_t* data, std::size_t size, bool binaryOut, Bytes& out);

// ---- Option negotiation (RFC 1143's Q method, without the queue) --------------------

// Which options a side agrees to, for itself ("local": we WILL) and for the peer
// ("remote": the peer WILL). Options not listed are refused.
struct OptionPolicy {
    std::uint8_t option;
    bool acceptLocal;
    bool acceptRemote;
};

class Negotiator {
public:
    Negotiator(const OptionPolicy* table, std::size_t count) : table_(table), count_(count) {}

    // Asks to enable (or disable) an option on our side (WILL / WONT) or the peer's
    // (DO / DONT); returns what to send (nothing when already so or under way).
    Bytes askLocal(std::uint8_t option, bool enable);
    Bytes askRemote(std::uint8_t option, bool enable);
    // Takes a WILL/WONT/DO/DONT event; returns the answer to send, if any. Answers are
    // only sent for changes, so two sides never loop.
    Bytes receive(Event::Kind verb, std::uint8_t option);

    bool local(std::uint8_t option) const { return state(option).local == Q::Yes; }
    bool remote(std::uint8_t option) const { return state(option).remote == Q::Yes; }
    // Whether the peer answered a request of ours for this option with a refusal.
    bool localRefused(std::uint8_t option) const { return state(option).localRefused; }
    bool remoteRefused(std::uint8_t option) const { return state(option).remoteRefused; }
    // Whether the peer said anything at all about the option, either side.
    bool heard(std::uint8_t option) const { return state(option).heard; }

private:
    enum class Q : std::uint8_t { No, Yes, WantNo, WantYes };
    struct State {
        Q local = Q::No;
        Q remote = Q::No;
        bool localRefused = false;
        bool remoteRefused = false;
        bool heard = false;
    };
    const OptionPolicy* policy(std::uint8_t option) const;
    const State& state(std::uint8_t option) const { return states_[option]; }

    const OptionPolicy* table_;
    std::size_t count_;
    State states_[256];
};

} // namespace fxcomm::telnet
