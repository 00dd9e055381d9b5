// The library's message sink: failure texts captioned "FxComm", shown through a
// handler the program can replace.
#include "fxcomm.h"
#include "link_internal.h"

#include <poll.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace fxcomm {
namespace {

bool debugFlag = false;

// Writes "FxComm: <text>" to standard error in one write, and drops the message
// rather than wait when standard error cannot take it now (a full pipe nobody reads).
void defaultHandler(const char*, const char* text)
{
    char line[1024];
    int n = std::snprintf(line, sizeof line, "FxComm: %s\n", text);
    if (n < 0)
        return;
    if (n >= int(sizeof line))
        n = int(sizeof line) - 1;
    pollfd p{STDERR_FILENO, POLLOUT, 0};
    if (poll(&p, 1, 0) != 1 || !(p.revents & POLLOUT))
        return;
    ssize_t ignored = ::write(STDERR_FILENO, line, size_t(n));
    (void)ignored;
}

FxMessageHandler handler = defaultHandler;

} // namespace

bool debugOn() { return debugFlag; }

void reportAlways(const char* text) { handler("FxComm", text); }

void report(const char* text)
{
    if (debugFlag)
        reportAlways(text);
}

void reportf(const char* format, ...)
{
    if (!debugFlag)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    reportAlways(text);
}

} // namespace fxcomm

extern "C" {

FXCOMM_API int32_t DoDebug(int32_t flag)
{
    fxcomm::debugFlag = flag != 0;
    return flag;
}

FXCOMM_API void SetMessageHandler(FxMessageHandler h) { fxcomm::handler = h ? h : fxcomm::defaultHandler; }

} // extern "C"
