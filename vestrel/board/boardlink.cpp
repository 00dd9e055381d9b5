/*
 * Packs the caller's port, speed and delay into PortSettings for openPort, and identifies the
 * board by running readModel under the retry schedule.
 */
#include "board/boardlink.h"

#include "board/commands.h"
#include "board/port.h"
#include "board/schedules.h"

namespace vestrel {

int openBoardLink(int port, int baud, int delay, const QString& device)
{
    const short k = baud == 9600 ? 2 : 1;
    PortSettings settings;
    settings.port = port;
    settings.baud = baud;
    settings.t1 = short(delay);
    settings.t2 = settings.t3 = k;
    settings.device = device;
    return openPort(settings);
}

void closeBoardLink() { closePort(); }

BoardIdentity readBoardIdentity()
{
    char area[22] = {};
    const bool answered = withAttempts(schedules::identify,
        [&](int pause) { return readModel(area, pause); });
    // The area is decoded only after an answered attempt; otherwise a default BoardIdentity is
    // returned.
    return answered ? decodeIdentity(area) : BoardIdentity();
}

} // namespace vestrel
