// Opening the board's port for normal work and asking the board who it is: the
// procedures that the window's connection, the parameter safety net and the
// command-line tool share.
#pragma once

#include "base/boardnames.h"

#include <QString>

namespace vestrel {

// OpenComm(port, baud, controller type 0, T1 = delay, T2 = T3 = k) holding portMutex,
// with k = 2 at 9600 bit/s and 1 at any other speed: a read may last delay + k ms per
// byte asked for and ends after a gap of k ms. `device`, when given, stands for the port
// (a USB adapter's /dev/serial/by-id name). 0 when open, else the link library's code.
// The settings are kept: a device that goes away and comes back is opened the same way
// (see board/port.h).
int openBoardLink(int port, int baud, int delay, const QString& device = QString());

// CloseComm holding portMutex; nothing reopens the port afterwards.
void closeBoardLink();

// Up to four "MODELLO\r" attempts on the identification schedule; the reply decoded.
// valid is false when no attempt was answered or the text is too short.
BoardIdentity readBoardIdentity();

} // namespace vestrel
