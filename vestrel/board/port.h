// Opening and closing the board's port, and what is kept to open it again the same way
// when its device comes back. Every call holds portMutex and goes through the link table
// (board/link.h); the link's state (board/linkstate.h) follows.
#pragma once

#include <QString>

namespace vestrel {

struct PortSettings {
    int port = 0; // 0..15, COM1..COM16
    int baud = 9600;
    short t1 = 20, t2 = 2, t3 = 2; // read time-outs, ms (OpenComm's T1, T2, T3)
    // A device of the user's choice for the port ("this adapter": its stable
    // /dev/serial/by-id name); empty for the port's usual device.
    QString device;
};

// Opens the port: 0, or the link library's code. Kept for reopening on success.
int openPort(const PortSettings& settings);
// Closes it; the link is then closed and nothing reopens it.
void closePort();
// The settings of the last successful openPort.
PortSettings lastPortSettings();
// The device file that stands for the port in `settings`.
QString portDevicePath(const PortSettings& settings);

} // namespace vestrel
