#include "board/commands.h"

#include "board/link.h"
#include "board/linkstate.h"
#include "board/protocol.h"

namespace vestrel {

using namespace protocol;

QByteArray formatDigits(int value, int width)
{
    if (width <= 0)
        return {};
    QByteArray out(width, '0');
    putDigits(out.data(), value, width);
    return out;
}

namespace {

// A received reply: at most 24 bytes, one read.
struct Reply {
    char bytes[maxReply] = {};
    int size = 0;
};

// The one exchange every operation makes: drain, write, wait for the board, read once.
// Parameter commands split the pause around the write (a third before, the rest after).
// Returns false on any link failure or when the polling thread is told to stop.
// Every exchange tells the link's state what it met: an answer (any bytes: the board is
// there), nothing at all, or a device that has gone away. While the link is lost no
// exchange touches the port.
bool exchange(const Command& c, int pause, bool splitPause, Reply& reply)
{
    if (c.size == 0 || linkLost())
        return false;
    const LinkOps& ops = link();
    if (!ops.clear()) {
        noteIfGone();
        return false;
    }
    int after = pause;
    if (splitPause) {
        if (!ops.sleep(pause / 3))
            return false;
        after = pause - pause / 3;
    }
    if (!ops.write(c.bytes, c.size)) {
        noteIfGone();
        return false;
    }
    if (!ops.sleep(after))
        return false;
    unsigned received = 0;
    if (!ops.read(reply.bytes, maxReply, &received)) {
        noteIfGone();
        return false;
    }
    if (received > unsigned(maxReply))
        return false;
    reply.size = int(received);
    if (received > 0)
        LinkState::instance().answered();
    else
        LinkState::instance().silent();
    return true;
}

int echoExchange(const Command& c, int pause)
{
    Reply r;
    return exchange(c, pause, false, r) && isEcho(c, r.bytes, r.size) ? 1 : 0;
}

} // namespace

int sendModeCommand(short code, int pause) { return echoExchange(modeCommand(code), pause); }

int switchLoad(short device, short state, int pause)
{
    return echoExchange(loadCommand(device, state), pause);
}

int readInput(short input, short* value, int pause)
{
    Reply r;
    short v = 0;
    if (!value || !exchange(inputCommand(input), pause, false, r) || !decodeInput(input, r.bytes, r.size, &v))
        return 0;
    *value = v;
    return 1;
}

int readModel(char area[22], int pause)
{
    Reply r;
    if (!area || !exchange(modelCommand(), pause, false, r))
        return 0;
    return decodeModel(r.bytes, r.size, area) ? 1 : 0;
}

int writeDataBank(short bank, int pause)
{
    Reply r;
    return exchange(dataBankCommand(bank), pause, false, r) && checkDataBank(bank, r.bytes, r.size) ? 1 : 0;
}

int readStatusPage(short group, short* first, short* second, short* third, int pause)
{
    Reply r;
    short a = 0, b = 0, c = 0;
    if (!first || !second || !third || !exchange(statusCommand(group), pause, false, r)
        || !decodeStatus(group, r.bytes, r.size, &a, &b, &c))
        return 0;
    *first = a;
    *second = b;
    *third = c;
    return 1;
}

int driveFan(short kind, short value, int pause) { return echoExchange(fanCommand(kind, value), pause); }

int switchOutput(short output, short value, int pause)
{
    Reply r;
    return exchange(outputCommand(output, value), pause, false, r)
                   && checkOutput(output, value, r.bytes, r.size)
               ? 1
               : 0;
}

int writeParameter(short table, short index, short value, int pause)
{
    Reply r;
    short echoed = 0;
    if (!exchange(writeParameterCommand(table, index, value), pause, true, r)
        || !decodeParameter(index, r.bytes, r.size, &echoed))
        return 0;
    return echoed == value ? 1 : 0;
}

int readParameter(short table, short index, short* value, int pause)
{
    Reply r;
    short v = 0;
    if (!value || !exchange(readParameterCommand(table, index), pause, true, r)
        || !decodeParameter(index, r.bytes, r.size, &v))
        return 0;
    *value = v;
    return 1;
}

} // namespace vestrel
