// A serial port whose caller must not wait without limit (the proxy server, which
// keeps serving its listener meanwhile): a read or write that would wait ends as soon
// as the caller's watch says so.
#include "link_support.h"
#include "serial_port.h"

#include <gtest/gtest.h>

#include <vector>

TEST(SerialPortWatch, AReadEndsWithWhatCameOnceTheWatchSaysSo)
{
    fxtest::PtyPeer pty;
    auto map = pty.mapAsPort(0);
    fxcomm::SerialPort port;
    ASSERT_EQ(port.open(0, 19200, {}), 0);
    pty.send(fxtest::bytes("ab"));
    // No total and no gap limit: without the watch this read would wait for ever.
    const fxcomm::ReadPlan forever;
    int asked = 0;
    std::uint8_t buffer[16];
    std::uint32_t got = 0;
    EXPECT_TRUE(port.readWithPlan(buffer, 16, &got, forever, [&] { return ++asked < 20; }));
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(asked, 20);
}

TEST(SerialPortWatch, AWriteTheLineDoesNotTakeFailsOnceTheWatchSaysSo)
{
    fxtest::PtyPeer pty; // nobody reads the device end: the line fills up
    auto map = pty.mapAsPort(0);
    fxcomm::SerialPort port;
    ASSERT_EQ(port.open(0, 19200, {}), 0);
    const std::vector<std::uint8_t> block(4096, 'x');
    int asked = 0;
    bool written = true;
    for (int i = 0; i < 1000 && written; ++i)
        written = port.write(block.data(), int(block.size()), [&] { return ++asked < 3; });
    EXPECT_FALSE(written);
    EXPECT_EQ(asked, 3);
}
