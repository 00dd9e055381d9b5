#include "board/boardlink.h"

#include "base/programstate.h"
#include "board/commands.h"
#include "board/schedules.h"

#include <QMutexLocker>
#include <fxcomm.h>

namespace vestrel {

int openBoardLink(int port, int baud, int delay)
{
    const short k = baud == 9600 ? 2 : 1;
    QMutexLocker lock(&portMutex());
    return OpenComm(port, baud, 0, short(delay), k, k);
}

void closeBoardLink()
{
    QMutexLocker lock(&portMutex());
    CloseComm();
}

BoardIdentity readBoardIdentity()
{
    char area[22] = {};
    const bool answered = withAttempts(schedules::identify,
        [&](int pause) { return readModel(area, pause); });
    return answered ? decodeIdentity(area) : BoardIdentity();
}

} // namespace vestrel
