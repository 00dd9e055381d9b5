/*
 * Routes link calls through a replaceable table held in an atomic pointer, which starts at
 * adapters around the link library. After a failed call, noteIfGone passes the loss of the device
 * to LinkState, and linkLost reads it back before the next exchange.
 */
#include "board/link.h"

#include "board/linkstate.h"
#include "board/pause.h"
#include "fxcomm.h"

#include <atomic>

namespace vestrel {

namespace {

int libraryClear() { return ClearComm() != 0; }

int libraryWrite(const char* bytes, int count)
{
    return WriteComm(reinterpret_cast<const uint8_t*>(bytes), count) != 0;
}

int libraryRead(char* buffer, int maximum, unsigned* received)
{
    uint32_t n = 0;
    const int ok = ReadComm(reinterpret_cast<uint8_t*>(buffer), maximum, &n) != 0;
    *received = n;
    return ok;
}

bool sleepPause(int ms) { return pause(ms); }

int libraryOpen(int port, int baud, short t1, short t2, short t3, const char* device)
{
    // Comes first because OpenComm itself takes no device argument.
    SetCommDevice(port, device);
    return OpenComm(port, baud, 0, t1, t2, t3);
}

void libraryClose() { CloseComm(); }

bool libraryGone() { return CommGone() != 0; }

constexpr LinkOps libraryOps{libraryClear, libraryWrite, libraryRead, sleepPause, libraryOpen, libraryClose,
    libraryGone};
std::atomic<const LinkOps*> current{&libraryOps};

// A per-thread count, so scopes may nest: with two alive it is 2, and linkLost stays false here
// until both have ended.
thread_local int reconnecting = 0;

} // namespace

const LinkOps& link() { return *current.load(); }

void setLinkOps(const LinkOps* ops) { current.store(ops ? ops : &libraryOps); }

bool noteIfGone()
{
    const LinkOps& ops = link();
    if (!ops.gone || !ops.gone())
        return false;
    LinkState::instance().gone();
    return true;
}

bool linkLost() { return reconnecting == 0 && LinkState::instance().lost(); }

ReconnectionScope::ReconnectionScope() { ++reconnecting; }
ReconnectionScope::~ReconnectionScope() { --reconnecting; }

} // namespace vestrel
