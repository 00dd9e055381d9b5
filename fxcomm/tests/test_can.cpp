// The serial-to-CAN adapter and the CANopen client against a simulated adapter with
// one node behind it.
#include "device_frames.h"
#include "device_sims.h"
#include "fxcomm.h"

#include <gtest/gtest.h>

using fxtest::Bytes;
using fxtest::DeviceThread;
using fxtest::PtyPeer;

namespace {

class Can : public ::testing::Test {
protected:
    PtyPeer peer;
    fxtest::ScopedEnv port = peer.mapAsPort(0);
    fxtest::CanAdapter adapter;
    void SetUp() override
    {
        fxtest::resetLink();
        adapter.objects[0x100000] = {0x91, 0x01, 0x00, 0x00}; // 0x1000/0: 4 bytes
        adapter.objects[0x200001] = {0x07}; // 0x2000/1: 1 byte
        adapter.objects[0x200002] = {0x01, 0x02, 0x03}; // 0x2000/2: 3 bytes
        ASSERT_EQ(OpenSerCan(0, 19200, 0, 50, 1, 5), 0);
    }
    void TearDown() override { CloseComm(); }
};

} // namespace

TEST(CanFrames, MessagesAndIdentifiers)
{
    uint8_t out[16];
    const uint8_t data[2] = {0xAA, 0xBB};
    const std::size_t n = fxcomm::dev::buildSendMessage(out, 0x123, 2, data);
    EXPECT_EQ(Bytes(out, out + n), (Bytes{0x80, 0x24, 0x60, 0x02, 0xAA, 0xBB, 0xD7}));
    for (uint16_t id : {0u, 1u, 0x123u, 0x585u, 0x7FFu}) {
        uint8_t two[2];
        fxcomm::dev::encodeId(id, two);
        EXPECT_EQ(fxcomm::dev::decodeId(two), id);
    }
    // A message with length byte 9 is never taken.
    const Bytes bad{0x81, 0, 0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
    fxcomm::dev::CanMessage m;
    EXPECT_FALSE(fxcomm::dev::parseMessage(bad.data(), bad.size(), &m));
}

TEST_F(Can, MessagesAndNmt)
{
    DeviceThread device(peer, [&](const Bytes& r) { return adapter.respond(r); });
    const uint8_t data[9] = {0xAA, 0xBB};
    EXPECT_EQ(WriteMsgCan(0x123, 2, data), 1);
    EXPECT_EQ(WriteMsgCan(0x123, 9, data), 0); // refused, nothing sent
    EXPECT_EQ(StartRemoteNode(5), 1);
    ASSERT_EQ(adapter.messages.size(), 2u);
    EXPECT_EQ(adapter.messages[0], (Bytes{0x80, 0x24, 0x60, 0x02, 0xAA, 0xBB, 0xD7}));
    EXPECT_EQ(adapter.messages[1], (Bytes{0x80, 0x00, 0x00, 0x02, 0x01, 0x05, 0x86}));
    EXPECT_EQ(ResetNode(5), 1);
    EXPECT_EQ(adapter.messages.back()[4], 0x81);

    const int16_t two[2] = {0x100, 0x101}, four[4] = {1, 2, 3, 4};
    EXPECT_EQ(StartCan(0x7FF, two, 0x0F0, four), 1);
    EXPECT_TRUE(adapter.started);
    EXPECT_EQ(StopCan(), 1);
    EXPECT_FALSE(adapter.started);
    const uint8_t conf[3] = {9, 8, 7};
    EXPECT_EQ(SetConfCan(conf), 1);
    uint8_t back[4] = {};
    EXPECT_EQ(ReadConfCan(back), 1);
    EXPECT_EQ(Bytes(back, back + 4), (Bytes{9, 8, 7, 4}));
}

TEST_F(Can, SdoTransfers)
{
    DeviceThread device(peer, [&](const Bytes& r) { return adapter.respond(r); });
    uint8_t size = 0;
    uint8_t data[4] = {};
    ASSERT_EQ(ReadSDO(5, 0x1000, 0, &size, data), 1);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(data[0], 0x91);
    ASSERT_EQ(ReadSDO_Wait(5, 0x2000, 1, &size, data, 5), 1);
    EXPECT_EQ(size, 1);
    EXPECT_EQ(data[0], 0x07);
    EXPECT_EQ(ReadSDO(5, 0x2000, 2, &size, data), 0); // a 3-byte answer (0x47)

    // A missing object: the node aborts and the abort code comes back.
    EXPECT_EQ(ReadSDO(5, 0x3000, 0, &size, data), -1);
    EXPECT_EQ(Bytes(data, data + 4), (Bytes{0x00, 0x00, 0x02, 0x06}));

    // A size-3 download sends 0x23 and four data bytes, the fourth zero.
    uint8_t three[4] = {0x0A, 0x0B, 0x0C, 0xEE};
    ASSERT_EQ(WriteSDO(5, 0x2000, 2, 3, three), 1);
    const Bytes& sent = adapter.messages.back();
    EXPECT_EQ(Bytes(sent.begin() + 4, sent.begin() + 12),
        (Bytes{0x23, 0x00, 0x20, 0x02, 0x0A, 0x0B, 0x0C, 0x00}));
    uint8_t one[4] = {0x42};
    ASSERT_EQ(WriteSDO_Wait(5, 0x2000, 1, 1, one, 2), 1);
    EXPECT_EQ(adapter.objects[0x200001], (Bytes{0x42}));

    // An answer from node 6 to a request for node 5 is not the answer.
    adapter.answerNode = 6;
    EXPECT_EQ(ReadSDO(5, 0x1000, 0, &size, data), 0);
}

TEST_F(Can, PlainOpenIsNotCanMode)
{
    CloseComm();
    ASSERT_EQ(OpenComm(0, 19200, 0, 50, 1, 5), 0);
    const uint8_t data[2] = {1, 2};
    EXPECT_EQ(WriteMsgCan(0x10, 2, data), 0);
    uint8_t size = 0, buf[4];
    EXPECT_EQ(ReadSDO(5, 0x1000, 0, &size, buf), 0);
    EXPECT_EQ(StopCan(), 0);
    EXPECT_TRUE(peer.receive(1, 100).empty()); // nothing sent
}
