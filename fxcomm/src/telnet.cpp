// Telnet parser, frame builders and option negotiation (see telnet.h).
#include "telnet.h"

namespace fxcomm::telnet {

namespace {

constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kLf = 10;

} // namespace

// Data and events go to separate vectors, so their order relative to one another is not kept. The
// state lives in members: an FF ending one call and an FF starting the next yield a single FF data
// byte.
void Parser::feed(const std::uint8_t* bytes, std::size_t size, Bytes& data, std::vector<Event>& events)
{
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = bytes[i];
        switch (state_) {
        case State::Data:
            if (b == IAC) {
                state_ = State::Iac;
                break;
            }
            // Tested before the push, so CR NUL is delivered as CR alone. The flag is cleared, and
            // a second NUL passes as data.
            if (!binaryIn_ && afterCr_ && b == 0) {
                afterCr_ = false;
                break;
            }
            afterCr_ = b == kCr;
            data.push_back(b);
            break;
        case State::SbIac:
            // A doubled IAC stands for one 0xFF of the payload, and the subnegotiation goes on.
            if (b == IAC) {
                if (!sbOverflow_)
                    sb_.push_back(IAC);
                state_ = State::SbData;
                break;
            }
            if (b == SE) {
                // After an overflow the end brings no Subnegotiation event; the Overflow event was
                // already issued when the limit was hit.
                if (!sbOverflow_)
                    events.push_back({Event::Subnegotiation, sbOption_, std::move(sb_)});
                // The payload may just have been moved into the event, which leaves the vector
                // unspecified; clear() makes it empty again.
                sb_.clear();
                state_ = State::Data;
                break;
            }
            // IAC and a command inside a subnegotiation: the peer lost its place. The
            // subnegotiation is dropped and the command taken as outside one.
            events.push_back({Event::Malformed, sbOption_, {}});
            sb_.clear();
            // The byte is now read as the command after an IAC. FF FA 2C 01 FF FB 00 gives
            // Malformed for option 44, then Will for option 0.
            [[fallthrough]];
        case State::Iac:
            // Data is the default next state; the verb and SB branches override it because more
            // bytes must follow.
            state_ = State::Data;
            afterCr_ = false;
            if (b == IAC) {
                // IAC is tested first, so the comparison with WILL below matches just 251 to 254,
                // the four verbs.
                data.push_back(IAC);
            } else if (b >= WILL) {
                verb_ = b;
                state_ = State::Verb;
            } else if (b == SB) {
                state_ = State::SbOption;
            } else {
                events.push_back({Event::Command, b, {}});
            }
            break;
        case State::Verb: {
            // The last case needs no test of its own, since this state is entered only with one of
            // the four verbs stored.
            const Event::Kind kind = verb_ == WILL   ? Event::Will
                                     : verb_ == WONT ? Event::Wont
                                     : verb_ == DO   ? Event::Do
                                                     : Event::Dont;
            events.push_back({kind, b, {}});
            state_ = State::Data;
            break;
        }
        case State::SbOption:
            sbOption_ = b;
            sb_.clear();
            // Cleared at the start of a subnegotiation, so an oversized one does not silence the
            // next.
            sbOverflow_ = false;
            state_ = State::SbData;
            break;
        case State::SbData:
            if (b == IAC) {
                state_ = State::SbIac;
            } else if (!sbOverflow_) {
                if (sb_.size() >= kMaxSubnegotiation) {
                    sbOverflow_ = true;
                    // Assigning a new vector gives up the buffer, where clear() would keep its
                    // capacity. The flag set above makes the remaining bytes skip this branch, so
                    // the event is issued once.
                    sb_ = Bytes();
                    events.push_back({Event::Overflow, sbOption_, {}});
                } else {
                    sb_.push_back(b);
                }
            }
            break;
        }
    }
}

Bytes negotiation(Command verb, std::uint8_t option) { return {IAC, std::uint8_t(verb), option}; }

// Without the doubling, a payload byte of 0xFF would read as the start of the closing IAC SE.
// Option 44 with payload 0A FF becomes FF FA 2C 0A FF FF FF F0.
Bytes subnegotiation(std::uint8_t option, const Bytes& payload)
{
    Bytes out{IAC, SB, option};
    for (const std::uint8_t b : payload) {
        out.push_back(b);
        if (b == IAC)
            out.push_back(IAC);
    }
    out.push_back(IAC);
    out.push_back(SE);
    return out;
}

// Appends to out and keeps no state between calls. A CR in the last position counts as bare, so CR
// LF has to arrive in one call to stay together.
void escapeData(const std::uint8_t* data, std::size_t size, bool binaryOut, Bytes& out)
{
    // Room for the data plus an eighth for added bytes; this is only an estimate, and the vector
    // grows if more are needed.
    out.reserve(out.size() + size + size / 8 + 4);
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = data[i];
        out.push_back(b);
        if (b == IAC)
            out.push_back(IAC);
        else if (!binaryOut && b == kCr && (i + 1 == size || data[i + 1] != kLf))
            out.push_back(0);
    }
}

// ---- Negotiator ---------------------------------------------------------------------

const OptionPolicy* Negotiator::policy(std::uint8_t option) const
{
    for (std::size_t i = 0; i < count_; ++i)
        if (table_[i].option == option)
            return &table_[i];
    return nullptr;
}

// A request made while an earlier one awaits its answer is dropped, not queued, so the caller has
// to ask again afterwards. The policy table is not consulted here.
Bytes Negotiator::askLocal(std::uint8_t option, bool enable)
{
    Q& q = states_[option].local;
    if (enable && q == Q::No) {
        q = Q::WantYes;
        // Forgets an earlier refusal, so localRefused() speaks of the latest request.
        states_[option].localRefused = false;
        return negotiation(WILL, option);
    }
    if (!enable && q == Q::Yes) {
        q = Q::WantNo;
        return negotiation(WONT, option);
    }
    return {};
}

Bytes Negotiator::askRemote(std::uint8_t option, bool enable)
{
    Q& q = states_[option].remote;
    if (enable && q == Q::No) {
        q = Q::WantYes;
        states_[option].remoteRefused = false;
        return negotiation(DO, option);
    }
    if (!enable && q == Q::Yes) {
        q = Q::WantNo;
        return negotiation(DONT, option);
    }
    return {};
}

Bytes Negotiator::receive(Event::Kind verb, std::uint8_t option)
{
    State& s = states_[option];
    s.heard = true;
    const OptionPolicy* p = policy(option);
    const bool remoteSide = verb == Event::Will || verb == Event::Wont;
    const bool enable = verb == Event::Will || verb == Event::Do;
    // WILL and WONT concern the peer's side, DO and DONT ours; the references let one state table
    // serve both.
    Q& q = remoteSide ? s.remote : s.local;
    bool& refused = remoteSide ? s.remoteRefused : s.localRefused;
    const bool accept = p && (remoteSide ? p->acceptRemote : p->acceptLocal);
    // The answers: DO/DONT to the peer's WILL/WONT, WILL/WONT to its DO/DONT.
    const Command yes = remoteSide ? DO : WILL;
    const Command no = remoteSide ? DONT : WONT;
    if (enable) {
        switch (q) {
        case Q::No:
            // Policy matters only for an option that is off and was not asked for. The peer's
            // consent to our own request is taken in WantYes without it.
            if (accept) {
                q = Q::Yes;
                return negotiation(yes, option);
            }
            return negotiation(no, option);
        case Q::Yes: return {};
        case Q::WantNo: q = Q::No; return {}; // a refusal of our "no" answered by "yes"
        // The peer's verb is itself the reply to our request, so sending another would risk an
        // endless exchange.
        case Q::WantYes: q = Q::Yes; return {};
        }
    } else {
        switch (q) {
        case Q::No: return {};
        // A request to disable is confirmed whatever the policy says.
        case Q::Yes: q = Q::No; return negotiation(no, option);
        case Q::WantNo: q = Q::No; return {};
        case Q::WantYes:
            q = Q::No;
            // Set only when our own request is turned down; a later switch-off from Yes does not
            // count as a refusal. For option 44 on the client this is what refused() reports.
            refused = true;
            return {};
        }
    }
    return {};
}

} // namespace fxcomm::telnet
