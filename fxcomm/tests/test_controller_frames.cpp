// Controller frames, answer search and tables, checked against byte vectors.
#include "controller_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace fxcomm::ctl;
using Bytes = std::vector<uint8_t>;

namespace {

// byte5 is passed apart from data because a read asks for a count there while carrying no data
// itself: 127 at 0x1000 gives an 11-byte frame. The buffer starts at kMaxFrame so buildRequest has
// room, then shrinks to the length it returned.
Bytes request(uint8_t address, uint8_t command, uint8_t byte5, uint32_t argument, const Bytes &data = {})
{
    Bytes out(kMaxFrame);
    out.resize(buildRequest(out.data(), address, command, byte5, argument,
        data.empty() ? nullptr : data.data(), data.size()));
    return out;
}

// An answer frame as a controller sends it.
Bytes answer(uint8_t command, const Bytes &data, bool withData = true)
{
    Bytes out(kMaxFrame);
    // Answers share the request layout, so the same builder serves, with byte 5 holding the data
    // length and bytes 6 to 9 zero.
    out.resize(buildRequest(out.data(), 1, command, uint8_t(data.size()), 0,
        data.empty() ? nullptr : data.data(), data.size()));
    // buildRequest adds no data checksum when there is no data, so an empty data block (12 bytes)
    // would look just like an acknowledgement (11 bytes) without this zero.
    if (withData && data.empty())
        out.push_back(0); // checksum of an empty data block
    return out;
}

// The first argument is taken by value, so the shared frames the tests pass in stay unchanged.
Bytes cat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(ControllerFrames, Requests)
{
    struct Row {
        const char *name;
        Bytes got;
        Bytes want;
    };
    // Expected layout: 0x55 0xAA, 0x00, address, command, byte 5, a big-endian argument in bytes 6
    // to 9, then the low 8 bits of the sum of those ten bytes, sync bytes included. For the erase,
    // 0x55 + 0xAA + 0x01 + 0x05 + 0x02 = 0x107, giving 0x07. Data follows with a checksum of its
    // own, here 0x00 + 0x03 = 0x03.
    const Row rows[] = {
        {"erase sector 3", request(1, EraseSector, 2, 0, {0x00, 0x03}),
            {0x55, 0xAA, 0x00, 0x01, 0x05, 0x02, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x03, 0x03}},
        {"read 127 at 0x1000", request(1, ReadMemory, 127, 0x1000),
            {0x55, 0xAA, 0x00, 0x01, 0x00, 0x7F, 0x00, 0x00, 0x10, 0x00, 0x8F}},
        {"read 46 at 0x10FE, address 7", request(7, ReadMemory, 46, 0x10FE),
            {0x55, 0xAA, 0x00, 0x07, 0x00, 0x2E, 0x00, 0x00, 0x10, 0xFE, 0x42}},
        {"header checksum wraps", request(0xFF, 0xFF, 0xFF, 0xFFFFFFFF),
            {0x55, 0xAA, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF8}},
        {"function lookup 'A'", request(1, LookupFunction, 2, 0, {'A', 0}),
            {0x55, 0xAA, 0x00, 0x01, 0x13, 0x02, 0, 0, 0, 0, 0x15, 'A', 0x00, 'A'}},
    };
    for (const Row &r : rows)
        EXPECT_EQ(r.got, r.want) << r.name;

    Bytes chunk(127);
    // Steps of 3 modulo 256 give 127 different values (i = 86 wraps to 2), so a shifted or swapped
    // byte can't go unnoticed.
    for (int i = 0; i < 127; ++i)
        chunk[i] = uint8_t(i * 3);
    Bytes write = request(1, WriteMemory, 127, 0x2000, chunk);
    // 11 header bytes, 127 data bytes and 1 data checksum make 139, which puts the data at 11 to
    // 137 and its checksum at 138.
    ASSERT_EQ(write.size(), 139u);
    EXPECT_EQ(write[5], 127);
    EXPECT_EQ(Bytes(write.begin() + 11, write.begin() + 138), chunk);
    EXPECT_EQ(write[138], sum8(chunk.data(), chunk.size()));
}

TEST(ControllerFrames, AnswerSearch)
{
    const Bytes good = answer(ReadMemory, {0x11, 0x22, 0x33});
    Bytes badSum = good;
    // Byte 10 is the header checksum, so this frame fails before its data matters; badData keeps a
    // valid header and fails only on the last byte, the data checksum.
    badSum[10] ^= 1;
    Bytes badData = good;
    badData.back() ^= 1;
    Bytes wrongEcho = answer(WriteMemory, {0x11, 0x22, 0x33});
    const Bytes ack = answer(WriteMemory, {}, false);

    struct Row {
        const char *name;
        Bytes bytes;
        uint8_t command;
        bool withData;
        bool found;
        std::size_t offset;
        uint8_t length;
    };
    // The search commits to the first 0x55 0xAA pair: if that candidate fails, a good frame behind
    // it is not reported. A lone 0x55 is no candidate, so in 55 55 AA the frame is still found at
    // offset 1. The acknowledgement rows pass withData false, so a frame is complete after 11
    // bytes; with 10 it is not found.
    const Row rows[] = {
        {"plain answer", good, ReadMemory, true, true, 0, 3},
        {"stray bytes first", cat({0x00, 0x55, 0x13}, good), ReadMemory, true, true, 3, 3},
        {"bad first candidate hides a good one", cat(badSum, good), ReadMemory, true, false, 0, 0},
        {"data checksum wrong", badData, ReadMemory, true, false, 0, 0},
        {"other command echoed", wrongEcho, ReadMemory, true, false, 0, 0},
        {"data cut short", Bytes(good.begin(), good.end() - 1), ReadMemory, true, false, 0, 0},
        {"header only, 10 bytes", Bytes(ack.begin(), ack.begin() + 10), WriteMemory, false, false, 0, 0},
        {"acknowledgement", ack, WriteMemory, false, true, 0, 0},
        {"acknowledgement after stray 0x55", cat({0x55}, ack), WriteMemory, false, true, 1, 0},
        {"candidate too close to the end", cat(Bytes(11, 0), {0x55, 0xAA, 0, 1}), WriteMemory, false, false,
            0, 0},
        {"oversize length",
            cat(Bytes(good.begin(), good.begin() + 5), cat({0xFF}, Bytes(good.begin() + 6, good.end()))),
            ReadMemory, true, false, 0, 0},
        {"empty", {}, ReadMemory, true, false, 0, 0},
    };
    for (const Row &r : rows) {
        Answer a;
        const bool found = findAnswer(r.bytes.data(), r.bytes.size(), r.command, r.withData, &a);
        EXPECT_EQ(found, r.found) << r.name;
        // Offset, length and data are compared only after a successful search, as a is not
        // initialised here and means nothing otherwise.
        if (found && r.found) {
            EXPECT_EQ(a.offset, r.offset) << r.name;
            EXPECT_EQ(a.length, r.length) << r.name;
            if (r.withData) {
                // The data pointer points into the searched buffer, 11 bytes past the frame start,
                // and is no copy. The buffer must therefore outlive the Answer.
                EXPECT_EQ(a.data, r.bytes.data() + r.offset + 11) << r.name;
            }
        }
    }
}

// One try's view of the received bytes: late answers to earlier requests are set aside
// whole, damaged frames end the try, anything cut short waits for more.
TEST(ControllerFrames, AnswerScan)
{
    // Answers from a bootloader whose bytes 6 to 9 repeat the request's address.
    const auto at = [](uint8_t command, uint32_t address, const Bytes &data, bool withData) {
        Bytes out(kMaxFrame);
        out.resize(buildRequest(out.data(), 1, command, uint8_t(data.size()), address,
            data.empty() ? nullptr : data.data(), data.size()));
        if (withData && data.empty())
            out.push_back(0);
        return out;
    };
    const Bytes read4000 = at(ReadMemory, 0x4000, {1, 2, 3, 4}, true);
    const Bytes read4020 = at(ReadMemory, 0x4020, {5, 6, 7, 8}, true);
    const Bytes ack4000 = at(WriteFlash, 0x4000, {}, false);
    const Bytes ack4020 = at(WriteFlash, 0x4020, {}, false);
    Bytes spoiled = read4000;
    // Byte 12 is the second data byte, turned from 0x02 into 0x42. The header stays valid, so only
    // the data checksum can expose the damage.
    spoiled[12] ^= 0x40;
    // A valid header whose command is not one the scan knows: whether a data block follows can't
    // be told, so neither can the frame's end, and it can't be skipped whole.
    Bytes unknown = at(0x77, 0, {}, false);

    // The fields are the command, whether a data block follows, whether bytes 6 to 9 must match,
    // and the value they must match. In uncheckedRead the address is given but not compared.
    const Expectation read{ReadMemory, true, true, 0x4020};
    const Expectation write{WriteFlash, false, true, 0x4020};
    const Expectation anyVersion{ReadVersion, true, false, 0};
    const Expectation uncheckedRead{ReadMemory, true, false, 0x4020};

    struct Row {
        const char *name;
        Bytes bytes;
        Expectation expect;
        Scan::Kind kind;
        // Count of bytes from the buffer's start to just past the late frame, stray bytes
        // included: 2 stray + 11 header + 4 data + 1 checksum = 18.
        std::size_t end;
        // Set when the command is the awaited one but its argument differs. A late write
        // acknowledgement seen while a read is awaited is Stale too, yet leaves this false.
        bool otherArgument = false;
    };
    // The cut-short row awaits a write but holds part of a read answer: it must give Incomplete,
    // not Stale, because dropping it now would leave its last two bytes to arrive as stray ones.
    const Row rows[] = {
        {"the awaited read answer", read4020, read, Scan::Found, 0},
        {"a read answer for another address", read4000, read, Scan::Stale, 16, true},
        {"stray bytes, then a late read answer", cat({0xFE, 0x00}, read4000), read, Scan::Stale, 18, true},
        {"a late acknowledgement of a write", ack4000, read, Scan::Stale, 11},
        {"a late acknowledgement for another address", ack4000, write, Scan::Stale, 11, true},
        {"another address when none is checked", read4000, uncheckedRead, Scan::Found, 0},
        {"zeros when none is checked", at(ReadMemory, 0, {9}, true), uncheckedRead, Scan::Found, 0},
        {"the awaited acknowledgement", ack4020, write, Scan::Found, 0},
        {"a late read answer cut short", Bytes(read4000.begin(), read4000.end() - 2), write, Scan::Incomplete,
            0},
        {"half a header", Bytes(ack4020.begin(), ack4020.begin() + 6), write, Scan::Incomplete, 0},
        {"nothing", {}, write, Scan::Incomplete, 0},
        {"a damaged data block", spoiled, read, Scan::Wrong, 0},
        {"a frame of unknown layout", unknown, read, Scan::Wrong, 0},
        {"any address when none is checked", at(ReadVersion, 9, {'B'}, true), anyVersion, Scan::Found, 0},
    };
    for (const Row &r : rows) {
        const Scan scan = scanAnswer(r.bytes.data(), r.bytes.size(), r.expect);
        EXPECT_EQ(scan.kind, r.kind) << r.name;
        EXPECT_EQ(scan.otherArgument, r.otherArgument) << r.name;
        if (r.kind == Scan::Stale) {
            EXPECT_EQ(scan.end, r.end) << r.name;
        }
    }

    // Set aside, the late answers leave the awaited one first.
    Bytes line = cat(cat(ack4000, read4000), read4020);
    std::size_t dropped = 0;
    Scan scan = scanAnswer(line.data(), line.size(), read);
    // Each Stale result must have an end above zero, or this loop would never finish. The erased
    // prefix has to go before the next scan, since end counts from the start of the buffer.
    while (scan.kind == Scan::Stale) {
        dropped += scan.end;
        line.erase(line.begin(), line.begin() + std::ptrdiff_t(scan.end));
        scan = scanAnswer(line.data(), line.size(), read);
    }
    EXPECT_EQ(scan.kind, Scan::Found);
    // The 11-byte acknowledgement and the 16-byte read answer.
    EXPECT_EQ(dropped, 27u);
    EXPECT_EQ(line, read4020);
}

TEST(ControllerFrames, FileDescriptorName)
{
    struct Row {
        const char *path;
        const char *name;
    };
    // The name is what follows the last slash or backslash, cut at its first dot ("a.b.c" gives
    // "a"), then cut or padded with spaces to exactly 12 characters. A path with no file part
    // gives 12 spaces.
    const Row rows[] = {
        {"C:\\progs\\part01.iso", "part01      "},
        {"/home/tech/progs/part01.iso", "part01      "},
        {"mixed/dir\\x.bin", "x           "},
        {"noextension_longname", "noextension_"},
        {"twelve_chars.iso", "twelve_chars"},
        {"a.b.c", "a           "},
        {"dir/", "            "},
        {"", "            "},
    };
    for (const Row &r : rows) {
        uint8_t name[12];
        fileDescriptorName(r.path, name);
        // The length is given because the 12 bytes fill the array and leave no room for a
        // terminator.
        EXPECT_EQ(std::string(reinterpret_cast<char *>(name), 12), r.name) << r.path;
    }
}

TEST(ControllerFrames, OutputBitMap)
{
    struct Row {
        int logical;
        int physical;
    };
    // Later blocks repeat the first block's pattern at their own base: 0 goes to 7, so 32 goes to
    // 39; 22 goes to 0, so 54 goes to 32. Numbers outside 0 to 127 give -1.
    const Row rows[] = {
        {0, 7},
        {22, 0},
        {3, 1},
        {12, 31},
        {31, 30},
        {32, 39},
        {54, 32},
        {127, 126},
        {-1, -1},
        {128, -1},
    };
    for (const Row &r : rows)
        EXPECT_EQ(outputBit(r.logical), r.physical) << r.logical;

    // Each block of 32 is a permutation: every physical bit is reached exactly once.
    std::vector<int> seen(128, 0);
    // The result is used as an index unchecked, so outputBit must stay within 0 to 127 for each of
    // these inputs.
    for (int k = 0; k < 128; ++k)
        ++seen[outputBit(k)];
    EXPECT_EQ(seen, std::vector<int>(128, 1));
}

TEST(ControllerFrames, Keys)
{
    struct Row {
        int key;
        int type;
        bool ok;
        uint32_t mask;
        uint16_t code;
    };
    // Key 0 is valid and yields zeros; 24 is the last key accepted. For keys 9 and 24, type 3 has
    // the type 0 mask shifted right by 8 bits (0x20000000 becomes 0x00200000) and the same code.
    const Row rows[] = {
        {0, 0, true, 0, 0},
        {1, 1, true, 0x00001000, 0x0010},
        {9, 0, true, 0x20000000, 0x0030},
        {9, 3, true, 0x00200000, 0x0030},
        {19, 1, true, 0x00000080, 0x002E},
        {24, 0, true, 0x10000000, 0x0040},
        {24, 3, true, 0x00100000, 0x0040},
        {25, 0, false, 0, 0},
        {-1, 1, false, 0, 0},
        {4, 2, false, 0, 0},
    };
    for (const Row &r : rows) {
        // Filled with nonzero junk so that key 0 passes only if keyCode really writes its zeros.
        uint32_t mask = 0xDEADBEEF;
        uint16_t code = 0xBEEF;
        EXPECT_EQ(keyCode(r.key, r.type, &mask, &code), r.ok) << r.key << "/" << r.type;
        if (r.ok) {
            EXPECT_EQ(mask, r.mask) << r.key << "/" << r.type;
            EXPECT_EQ(code, r.code) << r.key << "/" << r.type;
        }
    }
}

TEST(ControllerFrames, PackingAndTables)
{
    // Eight input bytes make one output byte, the first going to the lowest bit. Bytes 1 and 7 are
    // set in the first group, giving 0x02 + 0x80 = 0x82; 0x07 still sets just one bit.
    const uint8_t in[16] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0x00};
    uint8_t out[2];
    packBytesToBits(in, 2, out);
    EXPECT_EQ(out[0], 0x82);
    EXPECT_EQ(out[1], 0x7F);

    // Identification: types 1 and 3 ask only for the CNC status entry.
    for (int type : {1, 3})
        for (int e = 0; e < kFunctionEntries; ++e)
            EXPECT_EQ(entryQueried(e, type), e == 25) << type << "/" << e;
    for (int e = 0; e < kFunctionEntries; ++e) {
        EXPECT_EQ(entryQueried(e, 2), e != 25) << e;
        // Type 0 has no axis variables (entries 8 to 10, codes 36 to 38).
        EXPECT_EQ(entryQueried(e, 0), e >= 6 && (e < 8 || e > 10)) << e;
    }
    EXPECT_EQ(functionCode(0), 73);
    EXPECT_EQ(functionCode(14), 80);
    EXPECT_EQ(functionCode(25), 4);
    EXPECT_EQ(functionAddressOffset(80), 0);
    EXPECT_EQ(functionAddressOffset(4), 0);
    EXPECT_EQ(functionAddressOffset(85), 4);

    struct Row {
        uint8_t address;
        int record;
    };
    // Addresses 1 to 99 stand for themselves, 0 and 100 to 127 give 0, and those with the top bit
    // set give 1.
    const Row rows[] = {{1, 1}, {99, 99}, {0, 0}, {100, 0}, {127, 0}, {0x80, 1}, {0xFF, 1}};
    // The cast makes a failure print a number; a uint8_t would be streamed as a character.
    for (const Row &r : rows)
        EXPECT_EQ(recordAddress(r.address), r.record) << int(r.address);
}

TEST(ControllerFrames, OperationAnswers)
{
    // Memory read answers: 1..asked data bytes.
    struct ReadRow {
        const char *name;
        Bytes bytes;
        int asked;
        bool ok;
    };
    const ReadRow reads[] = {
        {"as asked", answer(ReadMemory, {1, 2, 3}), 3, true},
        {"fewer than asked", answer(ReadMemory, {1, 2}), 3, true},
        {"no data", answer(ReadMemory, {}), 3, false},
        {"more than asked", answer(ReadMemory, {1, 2, 3, 4}), 3, false},
        {"acknowledgement instead", answer(WriteMemory, {}, false), 3, false},
    };
    for (const ReadRow &r : reads) {
        Answer a;
        EXPECT_EQ(parseReadAnswer(r.bytes.data(), r.bytes.size(), r.asked, &a), r.ok) << r.name;
    }

    // Function addresses: codes 80 and 4 in data bytes 0-3, the others in 4-7.
    const Bytes eight = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    struct AddressRow {
        const char *name;
        Bytes bytes;
        uint8_t code;
        bool ok;
        uint32_t address;
    };
    const AddressRow addresses[] = {
        {"code 80", answer(ReadFunctionAddress, eight), 80, true, 0x11223344},
        {"code 4", answer(ReadFunctionAddress, eight), 4, true, 0x11223344},
        {"code 85", answer(ReadFunctionAddress, eight), 85, true, 0x55667788},
        {"code 85, four bytes only", answer(ReadFunctionAddress, {1, 2, 3, 4}), 85, false, 0},
        {"code 80, three bytes", answer(ReadFunctionAddress, {1, 2, 3}), 80, false, 0},
    };
    for (const AddressRow &r : addresses) {
        // Starts at zero and is compared in failing rows as well, so a rejected answer must not
        // leave a partial address behind.
        uint32_t got = 0;
        EXPECT_EQ(parseFunctionAddress(r.bytes.data(), r.bytes.size(), r.code, &got), r.ok) << r.name;
        EXPECT_EQ(got, r.address) << r.name;
    }
    uint32_t found = 0;
    const Bytes lookup = answer(LookupFunction, {0, 0, 0x80, 0});
    EXPECT_TRUE(parseLookupAnswer(lookup.data(), lookup.size(), &found));
    EXPECT_EQ(found, 0x8000u);
    // Two bytes can't fill the 32-bit big-endian result, so the lookup must fail; above, 00 00 80
    // 00 reads as 0x8000.
    const Bytes shortLookup = answer(LookupFunction, {0, 0x80});
    EXPECT_FALSE(parseLookupAnswer(shortLookup.data(), shortLookup.size(), &found));

    // Version texts keep at most 79 characters.
    char text[80];
    const Bytes longText = answer(ReadVersion, Bytes(120, 'v'));
    ASSERT_TRUE(parseVersionAnswer(longText.data(), longText.size(), text));
    EXPECT_EQ(std::string(text), std::string(79, 'v'));
    // Unlike a memory read, a version answer with no data is accepted and gives an empty string.
    const Bytes empty = answer(ReadVersion, {});
    ASSERT_TRUE(parseVersionAnswer(empty.data(), empty.size(), text));
    EXPECT_STREQ(text, "");
}

TEST(ControllerFrames, ParameterRecords)
{
    // The 0xEE bytes sit where no checked field lies, so a parser reading at a wrong offset shows
    // up as 0xEE in a value. Fields are big-endian: text at 0, value address at 4, kind at 8, the
    // attribute bytes at 12 and 13, attribute1 at 16 and attribute2 at 20.
    const uint8_t raw[32] = {0x00, 0x07, 0xEE, 0xEE, 0x00, 0x10, 0x20, 0x30, 0x00, 0x01, 0xEE, 0xEE, 0xA1,
        0xB2, 0xEE, 0xEE, 0xFF, 0xFF, 0xFF, 0xF6, 0x00, 0x00, 0x01, 0x00};
    const ParameterRecord r = parseParameterRecord(raw);
    EXPECT_EQ(r.text, 7);
    EXPECT_EQ(r.valueAddress, 0x00102030u);
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.attributeHigh, 0xA1);
    EXPECT_EQ(r.attributeLow, 0xB2);
    // 0xFFFFFFF6 is 10 below 2^32, hence -10 when taken as signed.
    EXPECT_EQ(int32_t(r.attribute1), -10);
    EXPECT_EQ(r.attribute2, 256u);

    struct Row {
        uint16_t kind;
        bool axis;
        int size;
    };
    // Size 0 means the kind is not supported. Kind 3 is a single byte, but only when it is not an
    // axis parameter.
    for (const Row k : {Row{0, false, 2}, Row{1, true, 4}, Row{3, false, 1}, Row{3, true, 0},
             Row{2, false, 0}, Row{0xFFFF, false, 0}})
        EXPECT_EQ(parameterKindSize(k.kind, k.axis), k.size) << k.kind << "/" << k.axis;

    // One array serves all three sizes: decoding starts at the first byte, big-endian, and extends
    // the sign. 0xFF gives -1, 0xFFFE gives -2, and all four bytes give -131071.
    const uint8_t v[4] = {0xFF, 0xFE, 0x00, 0x01};
    EXPECT_EQ(decodeValue(v, 1), -1);
    EXPECT_EQ(decodeValue(v, 2), -2);
    EXPECT_EQ(decodeValue(v, 4), int32_t(0xFFFE0001));
}
