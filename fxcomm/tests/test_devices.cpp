// Modbus, TXR and RDTX5 families: request bytes, answer searches, wildcards and
// checksums, against scripted devices on a pseudo-terminal.
#include "device_frames.h"
#include "device_sims.h"
#include "fxcomm.h"

#include <gtest/gtest.h>

using fxtest::Bytes;
using fxtest::DeviceThread;
using fxtest::PtyPeer;

namespace {

// Gives each test a fresh pseudo-terminal that plays port 0, already open at 19200 with time-outs
// 50, 1 and 5. Library calls write requests to the port, and a scripted device or the test itself
// reads them at the other end. SetUp resets the link state before opening, so nothing carries over
// from an earlier test.
class Devices : public ::testing::Test {
protected:
    PtyPeer peer;
    // Must stay below peer: members are built in order of declaration, and this initializer calls
    // peer.mapAsPort.
    fxtest::ScopedEnv port = peer.mapAsPort(0);
    void SetUp() override
    {
        fxtest::resetLink();
        ASSERT_EQ(OpenComm(0, 19200, 0, 50, 1, 5), 0);
    }
    void TearDown() override { CloseComm(); }
};

// Turns pairs of hex digits into bytes, with optional spaces between pairs. Each byte needs both
// digits, since the pointer moves on by two whatever stoi read.
Bytes hex(const char* text)
{
    Bytes b;
    for (const char* p = text; *p;) {
        while (*p == ' ')
            ++p;
        if (!*p)
            break;
        b.push_back(uint8_t(std::stoi(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return b;
}

} // namespace

TEST(ModbusFrames, CrcAndReadRequest)
{
    uint8_t out[8];
    ASSERT_EQ(fxcomm::dev::buildReadRegisters(out, 1, 0, 1), 8u);
    // Address 1, function 3, start 0, one register, then CRC 0x0A84 with its low byte first.
    EXPECT_EQ(Bytes(out, out + 8), hex("01 03 00 00 00 01 84 0A"));
    // The standard check value of this CRC, and the table agrees with the bitwise
    // definition on every byte value.
    const uint8_t check[] = "123456789";
    EXPECT_EQ(fxcomm::dev::crc16(check, 9), 0x4B37);
    for (int v = 0; v < 256; ++v) {
        // For v = 0xFF the xor leaves 0xFF00; eight zero bits are shifted out without applying
        // 0xA001, and 0x00FF remains.
        uint16_t crc = 0xFFFF;
        crc ^= uint16_t(v);
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
        const uint8_t byte = uint8_t(v);
        ASSERT_EQ(fxcomm::dev::crc16(&byte, 1), crc) << v;
    }
    int16_t values[200] = {};
    // 124 registers are too many for one write request. The refusal has to come before anything is
    // written, because out holds only 8 bytes.
    EXPECT_EQ(fxcomm::dev::buildWriteRegisters(out, 1, 0, 124, values), 0u);
}

TEST(ModbusFrames, AnswerSearch)
{
    using fxcomm::dev::parseReadAnswer;
    // 01 03 02 12 34 + CRC
    Bytes answer = hex("01 03 02 12 34");
    const uint16_t crc = fxcomm::dev::crc16(answer.data(), answer.size());
    answer.push_back(uint8_t(crc));
    answer.push_back(uint8_t(crc >> 8));
    int16_t v = 0;
    EXPECT_TRUE(parseReadAnswer(answer.data(), answer.size(), 1, 1, &v));
    EXPECT_EQ(v, 0x1234);

    Bytes stray = answer;
    stray.insert(stray.begin(), 0x55); // a stray byte before the answer
    EXPECT_TRUE(parseReadAnswer(stray.data(), stray.size(), 1, 1, &v));

    Bytes foreign = answer;
    foreign[0] = 2; // another device's answer: skipped for address 1, taken with 0
    EXPECT_FALSE(parseReadAnswer(foreign.data(), foreign.size(), 1, 1, &v));
    EXPECT_FALSE(parseReadAnswer(foreign.data(), foreign.size(), 2, 1, &v)); // CRC no longer fits
    // The same frame from address 2 with a CRC of its own, so only the address decides the next
    // two results.
    Bytes fixed = hex("02 03 02 12 34");
    const uint16_t crc2 = fxcomm::dev::crc16(fixed.data(), fixed.size());
    fixed.push_back(uint8_t(crc2));
    fixed.push_back(uint8_t(crc2 >> 8));
    EXPECT_FALSE(parseReadAnswer(fixed.data(), fixed.size(), 1, 1, &v));
    EXPECT_TRUE(parseReadAnswer(fixed.data(), fixed.size(), 0, 1, &v));

    Bytes broken = answer;
    broken.back() ^= 1;
    EXPECT_FALSE(parseReadAnswer(broken.data(), broken.size(), 1, 1, &v));
    EXPECT_FALSE(parseReadAnswer(answer.data(), answer.size() - 1, 1, 1, &v));
}

TEST_F(Devices, ModbusRequestOnTheLine)
{
    int16_t v = 0;
    EXPECT_EQ(ReadWRegMBus(1, 0, 1, &v), 0); // nobody answers: three tries
    const Bytes sent = peer.receive(24, 200);
    EXPECT_EQ(sent.size(), 24u);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 8), hex("01 03 00 00 00 01 84 0A"));
    EXPECT_EQ(ReadWRegMBus(1, 0, 126, &v), 0); // beyond one request: refused unsent
    EXPECT_TRUE(peer.receive(1, 100).empty());
}

TEST_F(Devices, TxrFamily)
{
    fxtest::TxrDevice txr;
    txr.junk = {0x00, 0x11}; // answers found at an offset
    // Declared after txr, which the lambda captures by reference, so it is destroyed first.
    DeviceThread device(peer, [&](const Bytes& r) { return txr.respond(r); });
    int16_t f[8] = {};
    ASSERT_EQ(ReadFreqTXR(7, &f[0], &f[1], &f[2], &f[3]), 1);
    EXPECT_EQ(f[3], 4000);
    // Address 0 is no wildcard for the first member; the others take any device.
    EXPECT_EQ(ReadFreqTXR(0, &f[0], &f[1], &f[2], &f[3]), 0);
    ASSERT_EQ(ReadFreqTXR2(0, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7]), 1);
    EXPECT_EQ(f[7], -1);
    int16_t v3[8] = {};
    ASSERT_EQ(ReadFreqTXR3(7, v3), 1);
    EXPECT_EQ(v3[0], 1000);
    EXPECT_EQ(ReadFreqTXR3(8, v3), 0); // no device at 8
    uint8_t own = 0;
    ASSERT_EQ(ReadConfTXR2(0, &own), 1);
    EXPECT_EQ(own, 7);
    ASSERT_EQ(SetConfTXR2(7, 12), 1);
    EXPECT_EQ(txr.address, 12);
    // The device now sits at address 12, so nobody answers at 7.
    EXPECT_EQ(ReadConfTXR2(7, &own), 0);
}

TEST_F(Devices, Rdtx5Family)
{
    fxtest::Rdtx5Device rdtx;
    rdtx.junk = {0x01, 0x02, 0x03}; // the answer starts at offset 3
    rdtx.words[4] = 0x1234;
    DeviceThread device(peer, [&](const Bytes& r) { return rdtx.respond(r); });
    int16_t w = 0;
    ASSERT_EQ(ReadVWRDTX5(9, 4, &w), 1);
    EXPECT_EQ(w, 0x1234); // bytes 0x34 0x12 on the wire
    ASSERT_EQ(WriteVWRDTX5(9, 5, -2), 1);
    EXPECT_EQ(rdtx.words[5], 0xFFFE);
    ASSERT_EQ(ReadVWRDTX5Adv(9, 5, &w), 1);
    EXPECT_EQ(w, -2);
    ASSERT_EQ(WriteVWRDTX5Adv(0, 6, 300), 1);
    EXPECT_EQ(rdtx.words[6], 300);

    ASSERT_EQ(WriteVBRDTX5(9, 3, 7), 1);
    ASSERT_EQ(WriteVBRDTX5(9, 4, 0), 1);
    const auto requests = device.requests();
    // Byte 4 of the request carries the new state: 'S' for a non-zero value, 'R' for 0.
    EXPECT_EQ(requests[requests.size() - 2][4], 'S');
    EXPECT_EQ(requests.back()[4], 'R');
    uint8_t bits[32] = {};
    ASSERT_EQ(ReadVBRDTX5(9, bits), 1);
    // Bit 3 was written with the value 7 but reads back as 1.
    EXPECT_EQ(bits[3], 1);

    uint8_t in[2] = {};
    ASSERT_EQ(ReadDigInpRDTX5(0, in), 1);
    EXPECT_EQ(in[0], 0xA5);
    uint8_t conf = 0;
    ASSERT_EQ(ReadConfRDTX5(9, &conf), 1);
    EXPECT_EQ(conf, 0x21);
    ASSERT_EQ(ReadConfRDTX5Adv(9, &conf), 1);
    ASSERT_EQ(SetConfRDTX5(9, 0x33), 1);
    ASSERT_EQ(SetConfRDTX5Adv(0, 0x34), 1);
    EXPECT_EQ(rdtx.configuration, 0x34);
    ASSERT_EQ(ResetRDTX5(9), 1);
    EXPECT_TRUE(rdtx.words.empty());

    EXPECT_EQ(ReadVWRDTX5(8, 4, &w), 0); // another address: nobody answers
    // The device still answers, but an answer with a wrong sum counts as none.
    rdtx.wrongSum = true;
    EXPECT_EQ(ReadVWRDTX5(9, 4, &w), 0);
}

TEST(Rdtx5Frames, OnlyTheFirstCandidateCounts)
{
    // A '?' in the junk before the real answer: the first '?' decides, and fails.
    Bytes answer{'?', 9, 'R', 'W', 4, 0x34, 0x12};
    // The last byte is the sum of the others modulo 256: here 315 - 256 = 59, or 0x3B.
    uint8_t s = 0;
    for (uint8_t b : answer)
        s = uint8_t(s + b);
    answer.push_back(s);
    // The first eight bytes now run from this '?' to 0x34. Their first seven add up to 308, which
    // is 0x34 modulo 256, so the sum happens to fit; the second byte is 0 instead of address 9.
    Bytes received{'?', 0};
    received.insert(received.end(), answer.begin(), answer.end());
    const fxcomm::dev::Rdtx5Answer shape{8, {1, -1}, -1, 0};
    std::size_t at = 0;
    EXPECT_TRUE(fxcomm::dev::parseRdtx5(answer.data(), answer.size(), shape, 9, &at));
    EXPECT_FALSE(fxcomm::dev::parseRdtx5(received.data(), received.size(), shape, 9, &at));
}

// Uses no fixture, because Devices would open the port. The arrays have room for the longest
// answers read here, 8 words and 32 bits.
TEST(DeviceFamilies, ClosedPortFailsAtOnce)
{
    fxtest::resetLink();
    int16_t v[8] = {};
    uint8_t b[32] = {};
    EXPECT_EQ(ReadWRegMBus(1, 0, 1, v), 0);
    EXPECT_EQ(WriteWRegMBus(1, 0, 1, v), 0);
    EXPECT_EQ(ReadFreqTXR3(1, v), 0);
    EXPECT_EQ(ReadVBRDTX5(1, b), 0);
    EXPECT_EQ(WriteMsgCan(1, 0, b), 0);
}
