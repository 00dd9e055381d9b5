/*
 * Builds the requests of the binary controller protocol, recognises its answers in a stream of
 * received bytes, and translates between wire values and the fixed tables of the controller types.
 * The operation parsers go through findAnswer and then check that the data block is long enough
 * for what they read. scanAnswer applies the same checks but also tells a partial frame from a
 * late or damaged one, so a caller can decide whether to wait, skip or give up. The only shared
 * data are constant tables, so calls may come in any order.
 */
#include "controller_frames.h"

#include <cstring>

namespace fxcomm::ctl {

// The sum may wrap in unsigned without harm, since only its low byte is kept: 0xFF + 0x02 = 0x101
// gives 0x01.
uint8_t sum8(const uint8_t *bytes, std::size_t n)
{
    unsigned s = 0;
    for (std::size_t i = 0; i < n; ++i)
        s += bytes[i];
    return uint8_t(s);
}

uint32_t getBE32(const uint8_t *p)
{
    // The casts come before the shifts because a byte of 0x80 or more, promoted to int, would be
    // shifted into the sign bit.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint16_t getBE16(const uint8_t *p) { return uint16_t((p[0] << 8) | p[1]); }

void putBE32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

void putBE16(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

// byte5 is not derived from n: a caller that sends data must pass a matching length itself. The
// data must not overlap out, because they are copied with memcpy after the header is written.
std::size_t buildRequest(uint8_t *out, uint8_t address, uint8_t command, uint8_t byte5, uint32_t argument,
    const uint8_t *data, std::size_t n)
{
    out[0] = 0x55;
    out[1] = 0xAA;
    out[2] = 0x00;
    out[3] = address;
    out[4] = command;
    out[5] = byte5;
    putBE32(out + 6, argument);
    // Covers bytes 0 to 9, so it has to come after all of them are set. The data block gets a sum
    // of its own, which leaves the header verifiable before any data have arrived.
    out[10] = sum8(out, 10);
    if (!data || n == 0)
        return kHeaderSize;
    std::memcpy(out + kHeaderSize, data, n);
    out[kHeaderSize + n] = sum8(data, n);
    return kHeaderSize + n + 1;
}

bool findAnswer(const uint8_t *bytes, std::size_t length, uint8_t command, bool withData, Answer *answer)
{
    if (!bytes || length < kHeaderSize)
        return false;
    // Only the first candidate counts: a later 0x55 0xAA may be part of data bytes.
    std::size_t at = 0;
    for (;; ++at) {
        // Tested before the marker bytes are read, so neither they nor the header fields used
        // below can lie past the end.
        if (at + kHeaderSize > length)
            return false;
        if (bytes[at] == 0x55 && bytes[at + 1] == 0xAA)
            break;
    }
    const uint8_t *h = bytes + at;
    if (sum8(h, 10) != h[10] || h[4] != command)
        return false;
    const uint8_t m = h[5];
    const uint8_t *data = h + kHeaderSize;
    if (withData) {
        // The extra 1 is the data checksum: with m = 4 the frame takes 11 + 4 + 1 = 16 bytes. With
        // m = 0 the checksum byte is still required and must be 0.
        if (at + kHeaderSize + m + 1 > length)
            return false;
        if (sum8(data, m) != data[m])
            return false;
    }
    if (answer) {
        answer->offset = at;
        answer->length = m;
        answer->data = withData ? data : nullptr;
    }
    return true;
}

// scanAnswer uses this to work out where a frame for some other command ends. A command listed on
// the wrong side would make it misjudge that end.
bool answerCarriesData(uint8_t command, bool *known)
{
    *known = true;
    switch (command) {
    case ReadMemory:
    case ReadVersion:
    case ReadFunctionAddress:
    case LookupFunction: return true;
    case WriteMemory:
    case WriteFlash:
    case EraseSector:
    case StoreFileFlash:
    case StoreParameters:
    case RegisterFile:
    case PressKey:
    case AnnounceRead:
    case AnnounceWrite:
    case AnnounceKey: return false;
    default: *known = false; return false;
    }
}

Scan scanAnswer(const uint8_t *bytes, std::size_t length, const Expectation &expect)
{
    Scan scan;
    if (!bytes)
        return scan;
    std::size_t at = 0;
    for (;; ++at) {
        if (at + kHeaderSize > length)
            return scan; // no header yet
        if (bytes[at] == 0x55 && bytes[at + 1] == 0xAA)
            break;
    }
    const uint8_t *h = bytes + at;
    scan.at = at;
    // Assumed until the checks below prove otherwise; the early returns rely on it.
    scan.kind = Scan::Wrong;
    if (sum8(h, 10) != h[10])
        return scan;
    const bool ours = h[4] == expect.command;
    bool known = true;
    // For the awaited command the caller's expectation fixes the layout, so known stays true even
    // if the table lacks that command.
    const bool withData = ours ? expect.withData : answerCarriesData(h[4], &known);
    if (!known)
        return scan;
    const uint8_t m = h[5];
    const std::size_t size = kHeaderSize + (withData ? std::size_t(m) + 1 : 0);
    // Reached only with an intact header, so m can be believed and waiting for the remaining bytes
    // makes sense.
    if (at + size > length) {
        scan.kind = Scan::Incomplete;
        return scan;
    }
    if (withData && sum8(h + kHeaderSize, m) != h[kHeaderSize + m])
        return scan;
    // Set only for Found and Stale; otherwise end stays 0 and must not be used to discard bytes.
    scan.end = at + size;
    scan.otherArgument = ours && expect.checkArgument && getBE32(h + 6) != expect.argument;
    scan.kind = (!ours || scan.otherArgument) ? Scan::Stale : Scan::Found;
    return scan;
}

bool parseReadAnswer(const uint8_t *bytes, std::size_t length, int asked, Answer *answer)
{
    Answer a;
    // On failure *answer is left untouched. On success its data pointer refers into bytes, so it
    // lasts only as long as that buffer.
    if (!findAnswer(bytes, length, ReadMemory, true, &a) || a.length < 1 || a.length > asked)
        return false;
    if (answer)
        *answer = a;
    return true;
}

bool parseFunctionAddress(const uint8_t *bytes, std::size_t length, uint8_t code, uint32_t *address)
{
    Answer a;
    const int offset = functionAddressOffset(code);
    // Codes 80 and 4 need at least 4 data bytes, the others 8, because their address starts at
    // byte 4.
    if (!findAnswer(bytes, length, ReadFunctionAddress, true, &a) || a.length < offset + 4)
        return false;
    *address = getBE32(a.data + offset);
    return true;
}

bool parseLookupAnswer(const uint8_t *bytes, std::size_t length, uint32_t *address)
{
    Answer a;
    if (!findAnswer(bytes, length, LookupFunction, true, &a) || a.length < 4)
        return false;
    *address = getBE32(a.data);
    return true;
}

bool parseVersionAnswer(const uint8_t *bytes, std::size_t length, char text[80])
{
    Answer a;
    if (!findAnswer(bytes, length, ReadVersion, true, &a))
        return false;
    // The length byte can reach 255, so the text is cut to leave room for the terminating zero in
    // text[79].
    const std::size_t n = a.length < 79 ? a.length : 79;
    std::memcpy(text, a.data, n);
    text[n] = '\0';
    return true;
}

bool parseAcknowledgement(const uint8_t *bytes, std::size_t length, uint8_t command)
{
    return findAnswer(bytes, length, command, false, nullptr);
}

ParameterRecord parseParameterRecord(const uint8_t record[kRecordSize])
{
    ParameterRecord r;
    r.text = getBE16(record);
    r.valueAddress = getBE32(record + 4);
    r.kind = getBE16(record + 8);
    r.attributeHigh = record[12];
    r.attributeLow = record[13];
    r.attribute1 = getBE32(record + 16);
    r.attribute2 = getBE32(record + 20);
    return r;
}

int parameterKindSize(uint16_t kind, bool axisTable)
{
    switch (kind) {
    case 0: return 2;
    case 1: return 4;
    case 3: return axisTable ? 0 : 1;
    default: return 0;
    }
}

// Any size other than 1 or 2 reads four bytes. The cast to the signed type of the same width
// extends the sign: FF FE with size 2 gives -2.
int32_t decodeValue(const uint8_t *bytes, int size)
{
    switch (size) {
    case 1: return int8_t(bytes[0]);
    case 2: return int16_t(getBE16(bytes));
    default: return int32_t(getBE32(bytes));
    }
}

void fileDescriptorName(const char *path, uint8_t name[12])
{
    const char *base = path ? path : "";
    for (const char *p = base; *p; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    bool ended = false;
    for (int i = 0; i < 12; ++i) {
        // Once ended is set, base[i] is no longer read, which keeps short names from being read
        // past their terminator. "dir/main.prg" gives "main" and eight spaces; the result has no
        // terminating zero.
        if (!ended && (base[i] == '\0' || base[i] == '.'))
            ended = true;
        name[i] = ended ? uint8_t(' ') : uint8_t(base[i]);
    }
}

namespace {

// Indexed by entry number. entryQueried tests these positions, so reordering the codes means
// changing its ranges too.
constexpr uint8_t kFunctionCodes[kFunctionEntries] = {
    73,
    6,
    7,
    9,
    10,
    11,
    27,
    28,
    36,
    37,
    38,
    71,
    78,
    79,
    80,
    81,
    82,
    83,
    76,
    84,
    85,
    86,
    87,
    88,
    89,
    4,
};

// Holds 1-based positions, with each of 1 to 32 appearing once, so no two logical outputs share a
// bit.
constexpr uint8_t kOutputMap[32] = {
    8,
    6,
    4,
    2,
    9,
    11,
    13,
    15,
    17,
    19,
    21,
    23,
    32,
    30,
    28,
    26,
    29,
    27,
    25,
    7,
    5,
    3,
    1,
    10,
    12,
    14,
    16,
    18,
    20,
    22,
    24,
    31,
};

struct Key {
    uint32_t maskType0;
    uint32_t maskTypes13;
    uint16_t code;
};

constexpr Key kKeys[25] = {
    {0x00000000, 0x00000000, 0x0000},
    {0x00001000, 0x00001000, 0x0010},
    {0x00000400, 0x00000400, 0x0080},
    {0x00000800, 0x00000800, 0x0020},
    {0x00008000, 0x00008000, 0x2000},
    {0x00000100, 0x00000100, 0x0400},
    {0x00002000, 0x00002000, 0x0100},
    {0x00000200, 0x00000200, 0x1000},
    {0x00004000, 0x00004000, 0x0200},
    {0x20000000, 0x00200000, 0x0030},
    {0x80000000, 0x00800000, 0x0031},
    {0x00020000, 0x00000002, 0x0032},
    {0x00080000, 0x00000008, 0x0033},
    {0x00200000, 0x00000020, 0x0034},
    {0x40000000, 0x00400000, 0x0035},
    {0x00010000, 0x00000001, 0x0036},
    {0x00040000, 0x00000004, 0x0037},
    {0x00100000, 0x00000010, 0x0038},
    {0x00400000, 0x00000040, 0x0039},
    {0x00800000, 0x00000080, 0x002E},
    {0x01000000, 0x00010000, 0x0008},
    {0x02000000, 0x00020000, 0x0004},
    {0x04000000, 0x00040000, 0x0002},
    {0x08000000, 0x00080000, 0x0001},
    {0x10000000, 0x00100000, 0x0040},
};

} // namespace

uint8_t functionCode(int entry)
{
    return (entry >= 0 && entry < kFunctionEntries) ? kFunctionCodes[entry] : 0;
}

bool entryQueried(int entry, int controllerType)
{
    if (entry < 0 || entry >= kFunctionEntries)
        return false;
    if (entry == 25)
        return controllerType == 0 || controllerType == 1 || controllerType == 3;
    // The axis variables (codes 36, 37, 38) exist on type 2 controllers only.
    if (entry >= 6 && (entry < 8 || entry > 10))
        return controllerType == 0 || controllerType == 2;
    return controllerType == 2;
}

int functionAddressOffset(uint8_t code) { return (code == 80 || code == 4) ? 0 : 4; }

int outputBit(int k)
{
    if (k < 0 || k >= 128)
        return -1;
    // The map repeats for each group of 32, and the final -1 makes the result 0-based: k = 33
    // gives 6 + 32 - 1 = 37.
    return kOutputMap[k % 32] + 32 * (k / 32) - 1;
}

// The mask depends on the controller type, the code does not. Key 9 has mask 0x20000000 on type 0
// and 0x00200000 on types 1 and 3, with code 0x0030 on all three. Either output may be null, and
// nothing is written on failure.
bool keyCode(int key, int controllerType, uint32_t *mask, uint16_t *code)
{
    if (key < 0 || key > 24)
        return false;
    if (controllerType != 0 && controllerType != 1 && controllerType != 3)
        return false;
    const Key &k = kKeys[key];
    if (mask)
        *mask = controllerType == 0 ? k.maskType0 : k.maskTypes13;
    if (code)
        *code = k.code;
    return true;
}

// Reads 8 * outBytes input bytes. A group such as 1, 0, 5, 0, 0, 0, 0, 0 becomes 0x05, since any
// nonzero byte counts as set.
void packBytesToBits(const uint8_t *in, std::size_t outBytes, uint8_t *out)
{
    for (std::size_t i = 0; i < outBytes; ++i) {
        uint8_t b = 0;
        for (int j = 0; j < 8; ++j)
            if (in[8 * i + j] != 0)
                b |= uint8_t(1u << j);
        out[i] = b;
    }
}

int recordAddress(uint8_t address)
{
    // Reading the byte as signed turns 128 to 255 negative: 200 becomes -56 and so maps to record
    // 1.
    int a = int(int8_t(address));
    if (a < 0)
        a = 1;
    if (a == 0 || a > 99)
        return 0;
    return a;
}

} // namespace fxcomm::ctl
