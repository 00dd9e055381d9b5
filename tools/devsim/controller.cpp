#include "controller.h"

#include <algorithm>

namespace devsim {

namespace {

// The sum is kept modulo 256, and an empty range gives 0, so the checksum of an empty data block
// is 0.
uint8_t sum(const uint8_t *p, std::size_t n)
{
    unsigned s = 0;
    for (std::size_t i = 0; i < n; ++i)
        s += p[i];
    return uint8_t(s);
}

uint32_t be32(const uint8_t *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void put32(Bytes &out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// Requests that carry a data block of byte-5 bytes.
bool carriesData(uint8_t command)
{
    // `feed` relies on this list to know where a frame ends. For a command missing here the data
    // block would stay in the buffer and be searched as if it were the next frame.
    switch (command) {
    case 1:
    case 4:
    case 5:
    case 13:
    case 17:
    case 19: return true;
    default: return false;
    }
}

// Each function code gets 64 KiB of its own: code 87 lands at 0x00100000 + 87 * 0x10000 =
// 0x00670000.
constexpr uint32_t kAreaBase = 0x00100000;
constexpr uint32_t kAreaSize = 0x10000;

} // namespace

// Matches against the names that `answerArgumentName` gives, so both directions agree. On an
// unknown name `*out` is left as it was.
bool answerArgumentFromName(const std::string &name, AnswerArgument *out)
{
    for (AnswerArgument a : {AnswerArgument::Echo, AnswerArgument::Zero, AnswerArgument::Junk})
        if (name == answerArgumentName(a)) {
            *out = a;
            return true;
        }
    return false;
}

const char *answerArgumentName(AnswerArgument a)
{
    switch (a) {
    case AnswerArgument::Zero: return "zero";
    case AnswerArgument::Junk: return "junk";
    default: return "echo";
    }
}

ControllerDevice::ControllerDevice() = default;

uint32_t ControllerDevice::argumentOfAnswer(uint32_t requestArgument)
{
    switch (answerArgument) {
    case AnswerArgument::Zero: return 0;
    case AnswerArgument::Junk: {
        junkSeed_ = junkSeed_ * 1664525u + 1013904223u;
        // Junk, never the request's own argument: a match by chance would be an echo.
        return junkSeed_ == requestArgument ? ~junkSeed_ : junkSeed_;
    }
    default: return requestArgument;
    }
}

void ControllerDevice::setBytes(uint32_t address, const Bytes &bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i)
        memory_[address + uint32_t(i)] = bytes[i];
}

Bytes ControllerDevice::bytes(uint32_t address, std::size_t n) const
{
    // Addresses never written read as 0. The lookup uses find, so reading adds no entries to the
    // map.
    Bytes out(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        auto it = memory_.find(address + uint32_t(i));
        if (it != memory_.end())
            out[i] = it->second;
    }
    return out;
}

void ControllerDevice::setLong(uint32_t address, uint32_t v)
{
    Bytes b;
    put32(b, v);
    setBytes(address, b);
}

void ControllerDevice::setWord(uint32_t address, uint16_t v)
{
    setBytes(address, {uint8_t(v >> 8), uint8_t(v)});
}

uint32_t ControllerDevice::getLong(uint32_t address) const
{
    const Bytes b = bytes(address, 4);
    return be32(b.data());
}

uint32_t ControllerDevice::function(uint8_t code) const
{
    // A code without an address gives 0, and a request for it is answered with that 0 rather than
    // refused.
    auto it = functions_.find(code);
    return it == functions_.end() ? 0 : it->second;
}

void ControllerDevice::loadDemoLayout()
{
    for (uint8_t code :
        {73, 6, 7, 9, 10, 11, 27, 28, 36, 37, 38, 71, 78, 79, 80, 81, 82, 83, 76, 84, 85, 86, 87, 88, 89, 4})
        setFunction(code, kAreaBase + uint32_t(code) * kAreaSize);
    // Must follow the loop above, which gives code 87 its address; `addParameter` takes its text
    // storage from here onwards.
    nextText_ = function(87);
    const uint32_t gen = function(79);
    const uint32_t ax = function(89);
    setWord(gen + 0, 1200);
    setLong(gen + 4, 0x00012345);
    // As a signed byte 0xF6 is -10, which lies between the -20 and 20 given for it below.
    setBytes(gen + 8, {0xF6});
    addParameter(false, 1, "Ignition time", gen + 0, 0, 0x0102, 10, 2000);
    addParameter(false, 2, "Smoke fan speed", gen + 4, 1, 0x0000, 0, 100000);
    addParameter(false, 3, "Temperature offset", gen + 8, 3, 0x0001, uint32_t(-20), 20);
    addParameter(false, 4, "Reserved", 0, 0);
    addParameter(true, 5, "Axis speed", ax + 0x10, 0, 0x0000, 0, 3000);
    addParameter(true, 6, "Axis position", ax + 0x20, 1, 0x0000, 0, 0x7FFFFFFF);
    // The values sit in the area of code 78, 320 bytes per axis, at the offsets 0x10 and 0x20 that
    // the two axis records use within the area of code 89. The third axis has 300 at 640 + 0x10.
    for (int axis = 0; axis < 3; ++axis) {
        setWord(function(78) + 320 * axis + 0x10, uint16_t(100 * (axis + 1)));
        setLong(function(78) + 320 * axis + 0x20, uint32_t(-1000 * (axis + 1)));
    }
    setNamedFunction("main", 0x00008000);
}

int ControllerDevice::addParameter(bool axis, uint16_t textNumber, const std::string &text,
    uint32_t valueAddress, uint16_t kind, uint16_t attributes, uint32_t attribute1, uint32_t attribute2)
{
    // A reference, so that the increment at the end advances the right table's count.
    int &count = axis ? axisCount_ : generalCount_;
    const uint32_t table = function(axis ? 84 : 85);
    Bytes rec(32, 0);
    rec[0] = uint8_t(textNumber >> 8);
    rec[1] = uint8_t(textNumber);
    // Longs are stored high byte first: the shifts run 24, 16, 8, 0.
    for (int i = 0; i < 4; ++i) {
        rec[4 + i] = uint8_t(valueAddress >> (24 - 8 * i));
        rec[16 + i] = uint8_t(attribute1 >> (24 - 8 * i));
        rec[20 + i] = uint8_t(attribute2 >> (24 - 8 * i));
    }
    rec[8] = uint8_t(kind >> 8);
    rec[9] = uint8_t(kind);
    rec[12] = uint8_t(attributes >> 8);
    rec[13] = uint8_t(attributes);
    setBytes(table + 32 * uint32_t(count), rec);
    // The zero record keeps the table terminated after every addition, and the next parameter of
    // the same table overwrites it.
    setBytes(table + 32 * uint32_t(count + 1), Bytes(32, 0)); // end record

    // Number 0 has no text, and the table index `textNumber - 1` would wrap around for it.
    if (textNumber > 0) {
        // Text pointer table entry -> a pair of longs whose second points at the text.
        const uint32_t p1 = nextText_;
        // Each text takes 8 bytes for the pair and 80 for the characters, so steps of 96 keep them
        // apart.
        nextText_ += 96;
        setLong(function(86) + 4 * (uint32_t(textNumber) - 1), p1);
        setLong(p1 + 4, p1 + 8);
        Bytes t(80, 0);
        // At most 79 characters are copied, so the last of the 80 bytes stays zero and ends the
        // text.
        std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 79), t.begin());
        setBytes(p1 + 8, t);
    }
    return count++;
}

// `length` is separate from the data so that `noise` can announce more than follows. The header's
// checksum covers its first 10 bytes, and a data block brings its own. A null `data` gives the
// 11-byte header alone.
Bytes ControllerDevice::answer(uint8_t command, uint8_t address, uint32_t argument, const Bytes *data,
    uint8_t length)
{
    Bytes out{0x55, 0xAA, 0x00, address, command, length};
    put32(out, argument);
    out.push_back(sum(out.data(), 10));
    if (data) {
        out.insert(out.end(), data->begin(), data->end());
        out.push_back(sum(data->data(), data->size()));
    }
    return out;
}

std::vector<Output> ControllerDevice::handle(const ControllerFrame &f)
{
    frames.push_back(f);
    uint8_t echo = f.command;
    Bytes data;
    bool withData = false;
    uint8_t length = 0;

    switch (f.command) {
    case 0: { // read memory
        int m = std::min<int>(f.byte5, faults.maxDelivered);
        if (faults.zeroLength > 0) {
            --faults.zeroLength;
            m = 0;
        } else if (faults.oversize > 0) {
            --faults.oversize;
            m = f.byte5 + 1;
        }
        data = bytes(f.argument, std::size_t(m));
        withData = true;
        length = uint8_t(m);
        break;
    }
    case 1:
    case 4: // write memory or flash
        if (faults.lostWriteAt < 0 || f.argument != uint32_t(faults.lostWriteAt))
            setBytes(f.argument, f.data);
        break;
    case 5: // erase a flash sector
        if (f.data.size() == 2)
            erasedSectors.push_back(f.data[1]);
        break;
    case 9: // version text
        data.assign(version_.begin(), version_.end());
        withData = true;
        length = uint8_t(data.size());
        break;
    case 10: { // function address
        const uint8_t code = uint8_t(f.argument);
        const uint32_t a = function(code);
        if (code == 80 || code == 4) {
            put32(data, a);
            put32(data, 0);
        } else {
            put32(data, 0);
            put32(data, a);
        }
        withData = true;
        length = uint8_t(data.size());
        break;
    }
    case 12: // store parameters
        ++stores;
        break;
    case 19: { // function address by name
        std::string name(f.data.begin(), f.data.end());
        name = name.c_str();
        auto it = names_.find(name);
        put32(data, it == names_.end() ? 0 : it->second);
        withData = true;
        length = 4;
        break;
    }
    default: // 11, 13, 17, 20, 21, 22 and unknown: acknowledged
        break;
    }

    if (faults.silent > 0) {
        --faults.silent;
        return {};
    }
    if (faults.ignoreCommand == f.command)
        return {};
    if (faults.garbage)
        return {Output{noise(f.command, withData), faults.answerDelayMs}};
    if (faults.wrongEcho > 0) {
        --faults.wrongEcho;
        echo = uint8_t(f.command + 1);
    }
    Bytes out = faults.stray;
    Bytes a = answer(echo, f.address, argumentOfAnswer(f.argument), withData ? &data : nullptr, length);
    if (faults.badChecksum > 0) {
        --faults.badChecksum;
        a[10] ^= 0x5A;
    }
    out.insert(out.end(), a.begin(), a.end());
    if (faults.splitDelayMs > 0 && out.size() > 1) {
        const std::size_t half = out.size() / 2;
        return {Output{Bytes(out.begin(), out.begin() + half), faults.answerDelayMs},
            Output{Bytes(out.begin() + half, out.end()), faults.splitDelayMs}};
    }
    return {Output{out, faults.answerDelayMs}};
}

Bytes ControllerDevice::noise(uint8_t command, bool withData)
{
    // The bytes depend only on the seed, so the same requests from the same seed meet the same
    // noise.
    auto next = [this] {
        noiseSeed_ = noiseSeed_ * 1103515245u + 12345u;
        return uint8_t(noiseSeed_ >> 16);
    };
    Bytes out;
    switch (next() % 4) {
    case 0: // random bytes of random length, up to more than one read takes
        for (int i = 0, n = next() + next() % 64; i < n; ++i)
            out.push_back(next());
        break;
    case 1: { // a header announcing far more data than follows; for requests
        // answered by a header alone, it echoes another command
        Bytes data = {next(), next()};
        out = answer(withData ? command : uint8_t(command ^ 0x80), 1, 0, &data, 0xFF);
        // Drops the data checksum as well, leaving 13 bytes: the header and two data bytes.
        out.resize(out.size() - 1);
        break;
    }
    case 2: { // a header with a wrong checksum, then an answer to another command
        Bytes data = {next(), next(), next(), next()};
        Bytes bad = answer(command, 1, 0, &data, 4);
        bad[10] ^= 0xFF;
        out = bad;
        const Bytes foreign = answer(uint8_t(command ^ 0x80), 1, 0, &data, 4);
        out.insert(out.end(), foreign.begin(), foreign.end());
        break;
    }
    default: // a lone, cut-off header
        out = {0x55, 0xAA, 0x00, 0x01, command};
        break;
    }
    return out;
}

std::vector<Output> ControllerDevice::feed(const uint8_t *bytes, std::size_t n)
{
    pending_.insert(pending_.end(), bytes, bytes + n);
    std::vector<Output> out;
    for (;;) {
        // Resynchronise on the next 0x55 0xAA.
        std::size_t at = 0;
        while (at + 1 < pending_.size() && !(pending_[at] == 0x55 && pending_[at + 1] == 0xAA))
            ++at;
        pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(at));
        if (pending_.size() < 11)
            break;
        if (sum(pending_.data(), 10) != pending_[10]) {
            pending_.erase(pending_.begin());
            continue;
        }
        ControllerFrame f;
        f.address = pending_[3];
        f.command = pending_[4];
        f.byte5 = pending_[5];
        f.argument = be32(&pending_[6]);
        std::size_t size = 11;
        if (carriesData(f.command)) {
            size = 12 + f.byte5;
            if (pending_.size() < size)
                break;
            if (sum(&pending_[11], f.byte5) != pending_[11 + f.byte5]) {
                pending_.erase(pending_.begin());
                continue;
            }
            f.data.assign(pending_.begin() + 11, pending_.begin() + 11 + f.byte5);
        }
        pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(size));
        std::vector<Output> answered = handle(f);
        if (f.command == 0 && faults.lateReadAt >= 0 && f.argument == uint32_t(faults.lateReadAt)
            && heldBack_.empty()) {
            faults.lateReadAt = -1;
            heldBack_ = std::move(answered);
            continue;
        }
        for (Output &o : answered)
            out.push_back(std::move(o));
        for (Output &o : heldBack_) {
            o.delayMs = faults.lateReadMs;
            out.push_back(std::move(o));
        }
        heldBack_.clear();
    }
    return out;
}

} // namespace devsim
