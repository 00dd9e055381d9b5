#include "board/link.h"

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

constexpr LinkOps libraryOps{libraryClear, libraryWrite, libraryRead, sleepPause};
std::atomic<const LinkOps*> current{&libraryOps};

} // namespace

const LinkOps& link() { return *current.load(); }

void setLinkOps(const LinkOps* ops) { current.store(ops ? ops : &libraryOps); }

} // namespace vestrel
