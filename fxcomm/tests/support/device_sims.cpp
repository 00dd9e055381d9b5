/*
 * Plays serial devices for the tests: a thread gathers what arrives on a pseudo-terminal, cuts it
 * into requests at pauses, logs them and sends back what a callback returns. The respond methods
 * fit that callback: one whole request goes in, the answer comes out, and an empty result means
 * silence. They read and change the device's own fields, so an earlier request can alter later
 * answers. Fields such as junk, wrongSum and answerNode let a test spoil answers to reach the
 * library's error paths.
 */
#include "device_sims.h"

#include <poll.h>
#include <unistd.h>

namespace fxtest {

namespace {

uint8_t sum(const Bytes& b, std::size_t n)
{
    uint8_t s = 0;
    for (std::size_t i = 0; i < n; ++i)
        s = uint8_t(s + b[i]);
    return s;
}

uint8_t xorOf(const Bytes& b, std::size_t n)
{
    uint8_t x = 0;
    for (std::size_t i = 0; i < n; ++i)
        x ^= b[i];
    return x;
}

// The check byte covers the bytes before it: {0x3F, 0x07} becomes {0x3F, 0x07, 0x46}.
Bytes withSum(Bytes b)
{
    b.push_back(sum(b, b.size()));
    return b;
}

Bytes withXor(Bytes b)
{
    b.push_back(xorOf(b, b.size()));
    return b;
}

Bytes concat(const Bytes& a, const Bytes& b)
{
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

} // namespace

DeviceThread::DeviceThread(PtyPeer& peer, Respond respond) : peer_(peer), respond_(std::move(respond))
{
    thread_ = std::thread([this] {
        Bytes request;
        while (!stop_) {
            pollfd p{peer_.fd(), POLLIN, 0};
            // While idle, 20 ms bounds how long a stop goes unnoticed; once bytes have come, a 4
            // ms pause ends the request.
            const int ready = ::poll(&p, 1, request.empty() ? 20 : 4);
            if (ready > 0 && (p.revents & POLLIN)) {
                uint8_t buf[512];
                const ssize_t n = ::read(peer_.fd(), buf, sizeof buf);
                if (n > 0)
                    request.insert(request.end(), buf, buf + n);
                continue;
            }
            if (request.empty())
                continue;
            {
                // Logged before the answer goes out, so a test that has its answer also finds the
                // request in requests(). The lock is released before the callback runs.
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
            }
            const Bytes answer = respond_(request);
            if (!answer.empty())
                peer_.send(answer);
            request.clear();
        }
    });
}

DeviceThread::~DeviceThread()
{
    // The flag must be set before the join, or the loop would not end. The peer has to outlive
    // this object, since the thread uses it until then.
    stop_ = true;
    thread_.join();
}

std::vector<Bytes> DeviceThread::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

Bytes TxrDevice::respond(const Bytes& r)
{
    if (r.size() < 2 || (r[1] != address && r[1] != 0))
        return {};
    auto freqs = [&](int count, std::size_t pad) {
        Bytes b{'?', address};
        b.insert(b.end(), pad, uint8_t('F'));
        for (int i = 0; i < count; ++i) {
            // High byte first: 1000 goes out as 03 E8, and -1 as FF FF.
            b.push_back(uint8_t(uint16_t(frequencies[i]) >> 8));
            b.push_back(uint8_t(frequencies[i]));
        }
        return b;
    };
    switch (r[0]) {
    case '?':
        if (r.size() == 5 && r[2] == 'R' && r[3] == 'F') // the checksummed TXR3 request
            return concat(junk, withSum(freqs(8, 2)));
        return concat(junk, freqs(8, 0));
    case 'N': return concat(junk, Bytes{'N', address});
    case 'S':
        if (r.size() < 3)
            return {};
        // The address changes before the answer is built, so the answer already carries the new
        // one.
        address = r[2];
        return concat(junk, Bytes{'S', address});
    default: return {};
    }
}

Bytes Rdtx5Device::respond(const Bytes& r)
{
    if (r.size() < 4 || r[0] != '?' || r.back() != sum(r, r.size() - 1))
        return {};
    // The longer form of a command has one extra byte, for example 5 bytes instead of 4 for N; its
    // answer then ends with the address before the sum.
    const bool adv = (r[2] == 'N' && r.size() == 5) || (r[2] == 'S' && r.size() == 6)
                     || (r[2] == 'R' && r.size() == 7 && r[3] == 'W') || (r[2] == 'W' && r.size() == 9);
    const uint8_t asked = r[1];
    if (asked != address && asked != 0)
        return {};
    Bytes a;
    switch (r[2]) {
    case 'N':
        a = adv ? Bytes{'?', address, 'N', configuration, address} : Bytes{'?', address, 'N', configuration};
        break;
    case 'S':
        configuration = r[3];
        a = adv ? Bytes{'?', r[3], 'S', 'K', r[3]} : Bytes{'?', r[3], 'S', 'K'};
        break;
    case 'R':
        if (r[3] == 'I')
            a = {'?', address, 'R', 'I', inputs[0], inputs[1]};
        else if (r[3] == 'B') {
            a = {'?', address, 'R', 'B'};
            a.insert(a.end(), bits, bits + 32);
        } else if (r[3] == 'W') {
            // A word that was not written before is created here as 0, so reading it is no error.
            const uint16_t v = words[r[4]];
            a = {'?', address, 'R', 'W', r[4], uint8_t(v), uint8_t(v >> 8)};
            if (adv)
                a.push_back(address);
        }
        break;
    case 'W':
        if (r[3] == 'B') {
            // Bit numbers wrap at 32, so 33 addresses bit 1; a letter other than S clears the bit.
            bits[r[5] % 32] = r[4] == 'S' ? 1 : 0;
            a = {'?', address, 'W', 'B', r[4], r[5], 'K'};
        } else if (r[3] == 'W') {
            words[r[4]] = uint16_t(r[5] | r[6] << 8);
            a = {'?', address, 'W', 'W', r[4], 'K'};
            if (adv)
                a.push_back(address);
        } else if (r[3] == 'I') {
            words.clear();
            a = {'?', address, 'W', 'I', 'K'};
        }
        break;
    default: break;
    }
    if (a.empty())
        return {};
    a = withSum(a);
    // Flipping bits after the sum is computed guarantees a mismatch, while the rest of the answer
    // stays correct.
    if (wrongSum)
        a.back() ^= 0x55;
    return concat(junk, a);
}

Bytes CanAdapter::respond(const Bytes& r)
{
    if (r.empty() || r.back() != xorOf(r, r.size() - 1))
        return {};
    switch (r[0]) {
    // For a single byte the XOR is the byte itself, so these two-byte answers already end in a
    // valid check byte.
    case 0x82: started = true; return {0x82, 0x82};
    case 0x83: started = false; return {0x83, 0x83};
    case 0x84: return withXor({0x84, configuration[0], configuration[1], configuration[2], configuration[3]});
    case 0x85: configuration[0] = r[1], configuration[1] = r[2], configuration[2] = r[3]; return {0x85, 0x85};
    case 0x86:
    case 0x87: return {r[0], r[0]};
    case 0x80: break;
    default: return {};
    }
    if (r.size() < 5 || r[3] > 8)
        return {};
    messages.push_back(r);
    // The 11-bit identifier is left-aligned in two bytes: C0 A0 gives 0x600 | 5 = 0x605.
    const uint16_t id = uint16_t(r[1] << 3 | r[2] >> 5);
    Bytes ack{0x80, 0x80};
    // Messages for other identifiers, or with fewer than 8 data bytes, are acknowledged but get no
    // node response.
    if (id != 0x600u + node || r[3] != 8)
        return ack;
    const Bytes d(r.begin() + 4, r.begin() + 12);
    // The index comes low byte first: 40 60 00 gives key 0x604000, index 0x6040 with subindex 0.
    const uint32_t key = uint32_t(d[1] | d[2] << 8) << 8 | d[3];
    Bytes resp(8, 0);
    resp[1] = d[1], resp[2] = d[2], resp[3] = d[3];
    auto it = objects.find(key);
    if (it == objects.end()) {
        resp[0] = 0x80; // abort: object does not exist
        // The abort code 0x06020000, low byte first.
        resp[4] = 0x00, resp[5] = 0x00, resp[6] = 0x02, resp[7] = 0x06;
    } else if (d[0] == 0x40) {
        const Bytes& v = it->second;
        resp[0] = v.size() == 1 ? 0x4F : v.size() == 2 ? 0x4B : v.size() == 4 ? 0x43 : 0x47;
        for (std::size_t i = 0; i < v.size() && i < 4; ++i)
            resp[4 + i] = v[i];
    } else {
        // The command byte sets the new size, so a write can change how long the stored value is.
        const std::size_t size = d[0] == 0x2F ? 1 : d[0] == 0x2B ? 2 : 4;
        it->second.assign(d.begin() + 4, d.begin() + 4 + long(size));
        resp[0] = 0x60;
    }
    const uint16_t from = uint16_t(0x580 + (answerNode ? answerNode : node));
    Bytes message{0x81, uint8_t(from >> 3), uint8_t((from & 7) << 5), 8};
    message.insert(message.end(), resp.begin(), resp.end());
    // Acknowledgement and response leave in one piece, so the reader must split them itself.
    return concat(ack, withXor(message));
}

} // namespace fxtest
