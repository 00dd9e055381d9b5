// What one exchange of the command channel needs of the link, behind one small table so
// that the exchange procedure can be exercised against a scripted peer. The default
// table calls the link library (ClearComm, WriteComm, ReadComm) and the millisecond
// sleep that a stopping polling thread interrupts (board/pause.h).
#pragma once

namespace vestrel {

struct LinkOps {
    int (*clear)();
    int (*write)(const char* bytes, int count);
    int (*read)(char* buffer, int maximum, unsigned* received);
    bool (*sleep)(int ms); // false when the sleep was interrupted
};

// The table in use; never null.
const LinkOps& link();
// Replaces the table (nullptr restores the link library). Only while no exchange runs.
void setLinkOps(const LinkOps* ops);

} // namespace vestrel
