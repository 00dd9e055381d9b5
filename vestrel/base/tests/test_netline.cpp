// Network serial lines as the program names and stores them.
#include "base/netline.h"

#include <gtest/gtest.h>

using namespace vestrel;

// Covers the way from a host and port to a stored device string, and back from that string to its
// parts and to the name shown.
TEST(NetworkLines, DevicesNamesAndParts)
{
    EXPECT_TRUE(isNetworkLine(QStringLiteral("rfc2217://host:2217")));
    EXPECT_TRUE(isNetworkLine(std::string_view("socket://10.0.0.1:4001")));
    EXPECT_FALSE(isNetworkLine(QStringLiteral("/dev/serial/by-id/usb-x")));
    // Blanks around a typed host are dropped, and the device is written with the rfc2217 scheme.
    EXPECT_EQ(networkLineDevice(QStringLiteral(" board.lan "), 2217),
        QStringLiteral("rfc2217://board.lan:2217"));
    // An IPv6 address is put in brackets, or its own colons could not be told from the one before
    // the port.
    EXPECT_EQ(networkLineDevice(QStringLiteral("fe80::1"), 7000), QStringLiteral("rfc2217://[fe80::1]:7000"));
    // Without a host or with port 0 there is no device, and the result is an empty string.
    EXPECT_EQ(networkLineDevice(QString(), 2217), QString());
    EXPECT_EQ(networkLineDevice(QStringLiteral("h"), 0), QString());

    // host and port are compared for valid rows alone; in the others they have no effect on the
    // test.
    struct Row {
        const char* device;
        bool valid;
        const char* host;
        int port;
        const char* name;
    };
    // A missing port becomes 2217, a slash at the end is ignored, and brackets are taken off the
    // host but put back in the name. Port 99999 is above 65535, the highest TCP port, so that line
    // is not valid.
    const Row rows[] = {
        {"rfc2217://192.168.1.20:4001", true, "192.168.1.20", 4001, "192.168.1.20:4001"},
        {"rfc2217://board.lan", true, "board.lan", 2217, "board.lan:2217"},
        {"rfc2217://[::1]:7000/", true, "::1", 7000, "[::1]:7000"},
        {"socket://127.0.0.1:5000", true, "127.0.0.1", 5000, "127.0.0.1:5000"},
        {"rfc2217://host:99999", false, "host", 99999, "rfc2217://host:99999"},
        {"rfc2217://", false, "", 2217, "rfc2217://"},
        {"/dev/ttyUSB0", false, "", 2217, "/dev/ttyUSB0"},
    };
    for (const Row& r : rows) {
        const NetworkLine line = parseNetworkLine(QString::fromLatin1(r.device));
        EXPECT_EQ(line.valid, r.valid) << r.device;
        if (r.valid) {
            EXPECT_EQ(line.host, QString::fromLatin1(r.host)) << r.device;
            EXPECT_EQ(line.port, r.port) << r.device;
        }
        // Checked for invalid rows too: a device that cannot be parsed is shown as it was given,
        // so "/dev/ttyUSB0" keeps its name.
        EXPECT_EQ(networkLineName(QString::fromLatin1(r.device)), QString::fromLatin1(r.name)) << r.device;
    }
}
