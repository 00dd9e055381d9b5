/*
 * Carries out a binary request protocol for serial ports and decides which IPv4 addresses may
 * connect. receive() gathers client bytes until a request is complete, answer() performs it on the
 * PortBackend, and the answers go back to the caller in request order. A server object holds at
 * most one open port, in port_; reads and writes must name that port, and reads use the time-outs
 * given with the open. The free functions turn address texts into ranges and match a peer against
 * them, for the RFC 2217 lines as well.
 */
#include "server.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace fxproxy {

namespace proxy = fxcomm::proxy;

namespace {

// Least significant byte first: 80 25 00 00 gives 0x2580, 9600. Each byte is widened before the
// shift so that the top one cannot run into a sign bit.
std::uint32_t get32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
           | std::uint32_t(p[3]) << 24;
}

// Time-outs arrive widened to 32 bits; anything outside 16 bits is clamped.
std::int16_t narrow(std::uint32_t v)
{
    // Read as signed before clamping: 0xFFFFFFFF stays -1, while 40000 becomes 32767.
    const std::int32_t s = std::int32_t(v);
    return std::int16_t(std::clamp<std::int32_t>(s, -32768, 32767));
}

} // namespace

RequestServer::RequestServer(PortBackend& backend, Log log)
    : backend_(backend), log_(std::move(log)), data_(proxy::kMaxRead)
{
}

// A client that leaves without a close request does not keep its port open.
RequestServer::~RequestServer()
{
    if (port_ >= 0)
        backend_.close();
}

void RequestServer::log(const char* format, ...)
{
    if (!log_)
        return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    log_(text);
}

bool RequestServer::receive(const std::uint8_t* data, std::size_t len, std::vector<std::uint8_t>& answers)
{
    // After an unknown request the start of the next one cannot be found, so the refusal is final.
    if (refused_)
        return false;
    pending_.insert(pending_.end(), data, data + len);
    // Counts the bytes of finished requests; they are erased together after the loop, and an
    // incomplete tail stays for the next call.
    std::size_t used = 0;
    for (;;) {
        const long need = proxy::expectedRequestLength(pending_.data() + used, pending_.size() - used);
        if (need < 0) {
            log("unknown request byte 0x%02X or write count above %d, closing the connection", pending_[used],
                proxy::kMaxWrite);
            refused_ = true;
            pending_.clear();
            return false;
        }
        if (need == 0 || pending_.size() - used < std::size_t(need))
            break;
        const std::vector<std::uint8_t> a = answer(pending_.data() + used);
        answers.insert(answers.end(), a.begin(), a.end());
        used += std::size_t(need);
    }
    pending_.erase(pending_.begin(), pending_.begin() + long(used));
    return true;
}

// Does no length check of its own: receive() passes only complete requests.
std::vector<std::uint8_t> RequestServer::answer(const std::uint8_t* rq)
{
    const int port = rq[1];
    switch (rq[0]) {
    case proxy::OpOpen: {
        const std::int32_t baud = std::int32_t(get32(&rq[2]));
        timeouts_ = fxcomm::Timeouts{narrow(get32(&rq[6])), narrow(get32(&rq[10])), narrow(get32(&rq[14]))};
        // An open first closes the port held before, even the same one, so a failed open leaves
        // none open.
        if (port_ >= 0)
            backend_.close();
        port_ = -1;
        const bool ok = port < fxcomm::kPortCount && backend_.open(port, baud, timeouts_);
        log("open COM%d at %d baud, T1=%d T2=%d T3=%d: %s", port + 1, int(baud), timeouts_.t1, timeouts_.t2,
            timeouts_.t3, ok ? "ok" : "failed");
        if (ok)
            port_ = port;
        return proxy::openAnswer(port, ok);
    }
    case proxy::OpWrite: {
        const int count = rq[2] | rq[3] << 8;
        // A count of 0 never reaches the backend and is not logged as a failure.
        const bool ok = port == port_ && count > 0 && backend_.write(&rq[4], count);
        if (!ok && count > 0)
            log("write of %d bytes to COM%d failed", count, port + 1);
        return proxy::writeAnswer(port, port == port_, std::uint16_t(ok ? count : 0));
    }
    case proxy::OpRead: {
        std::uint32_t got = 0;
        // A count larger than the buffer is treated as a failed read, and 0 bytes are reported.
        const bool ok = port == port_ && backend_.read(data_.data(), proxy::kMaxRead, &got, timeouts_)
                        && got <= std::uint32_t(proxy::kMaxRead);
        if (!ok)
            log("read from COM%d failed", port + 1);
        return proxy::readAnswer(port, ok, data_.data(), std::uint16_t(ok ? got : 0));
    }
    default: // close
        // Closing a port that is not the open one changes nothing but is still answered.
        if (port == port_) {
            backend_.close();
            port_ = -1;
            log("closed COM%d", port + 1);
        }
        return proxy::closeAnswer(port);
    }
}

std::optional<AddressRange> parseAddressRange(const std::string& text)
{
    const std::size_t slash = text.find('/');
    const std::string address = text.substr(0, slash);
    AddressRange range;
    if (slash != std::string::npos) {
        const std::string bits = text.substr(slash + 1);
        // At most two digits and no sign, so atoi() cannot overflow.
        if (bits.empty() || bits.size() > 2 || bits.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        range.bits = std::atoi(bits.c_str());
        if (range.bits > 32)
            return std::nullopt;
    }
    in_addr a{};
    if (::inet_pton(AF_INET, address.c_str(), &a) != 1)
        return std::nullopt;
    range.address = ntohl(a.s_addr);
    return range;
}

std::optional<std::vector<AddressRange>> parseAddressList(const std::string& text)
{
    std::vector<AddressRange> ranges;
    const char* separators = ", \t";
    for (std::size_t at = text.find_first_not_of(separators); at != std::string::npos;
         at = text.find_first_not_of(separators, at)) {
        // With no separator left, find_first_of() returns npos, the largest value, and min() gives
        // the end of the text.
        const std::size_t end = std::min(text.find_first_of(separators, at), text.size());
        const auto range = parseAddressRange(text.substr(at, end - at));
        if (!range)
            return std::nullopt;
        ranges.push_back(*range);
        at = end;
    }
    return ranges;
}

bool addressAllowed(const std::vector<AddressRange>& ranges, std::uint32_t address)
{
    for (const AddressRange& r : ranges) {
        const std::uint32_t mask = r.bits == 0 ? 0 : ~std::uint32_t(0) << (32 - r.bits);
        if ((address & mask) == (r.address & mask))
            return true;
    }
    return false;
}

std::vector<AddressRange> loopbackOnly() { return {AddressRange{0x7F000000u, 8}}; }

std::vector<AddressRange> servedRanges(const std::vector<AddressRange>& allowed)
{
    // Loopback is always served, whatever the allowed list holds.
    std::vector<AddressRange> ranges = loopbackOnly();
    ranges.insert(ranges.end(), allowed.begin(), allowed.end());
    return ranges;
}

std::string peerText(const sockaddr_in& peer)
{
    char who[INET_ADDRSTRLEN] = "?";
    ::inet_ntop(AF_INET, &peer.sin_addr, who, sizeof who);
    return std::string(who) + ":" + std::to_string(ntohs(peer.sin_port));
}

} // namespace fxproxy
