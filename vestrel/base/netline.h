// Serial lines of a network serial server (ser2net, fxproxy --rfc2217, a serial device
// server), given to the link library as the device rfc2217://host:port, or
// socket://host:port for a raw TCP line. Such a device has no name in the file system:
// whatever follows or checks a device file leaves it alone.
#pragma once

#include <QString>

#include <string_view>

namespace vestrel {

inline constexpr int defaultNetworkLinePort = 2217;

// Whether a device is a network line (by its scheme; also usable without Qt).
inline bool isNetworkLine(std::string_view device)
{
    return device.substr(0, 10) == "rfc2217://" || device.substr(0, 9) == "socket://";
}
bool isNetworkLine(const QString& device);

// The device of an RFC 2217 line: rfc2217://host:port, an IPv6 address in brackets.
// Empty for an empty host or a port outside 1..65535.
QString networkLineDevice(const QString& host, int port);

struct NetworkLine {
    bool valid = false;
    QString host; // without brackets
    int port = defaultNetworkLinePort;
};
// The host and port of an rfc2217:// or socket:// device.
NetworkLine parseNetworkLine(const QString& device);
// "host:port" as the user reads it (the link state line names the server by it).
QString networkLineName(const QString& device);

} // namespace vestrel
