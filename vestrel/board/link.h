// What one exchange of the command channel needs of the link, behind one small table so
// that the exchange procedure, the polling thread and the reconnection can be exercised
// against a scripted peer. The default table calls the link library (ClearComm,
// WriteComm, ReadComm, OpenComm, CloseComm, CommGone) and the millisecond sleep that a
// stopping polling thread interrupts (board/pause.h).
#pragma once

namespace vestrel {

struct LinkOps {
    int (*clear)();
    int (*write)(const char* bytes, int count);
    int (*read)(char* buffer, int maximum, unsigned* received);
    bool (*sleep)(int ms); // false when the sleep was interrupted
    // OpenComm's result; `device` (may be null) replaces the port's usual device.
    int (*open)(int port, int baud, short t1, short t2, short t3, const char* device);
    void (*close)();
    bool (*gone)(); // the device of the open port has gone away
};

// The table in use; never null. A table may leave open, close and gone null: opening
// then fails, closing does nothing and the device never goes.
const LinkOps& link();
// Replaces the table (nullptr restores the link library). Only while no exchange runs.
void setLinkOps(const LinkOps* ops);

// After a failed link call: whether the device has gone away, in which case the link's
// state says so (board/linkstate.h). Call holding portMutex.
bool noteIfGone();

// Whether the link is lost for this thread's exchanges: the device went away (or
// another board came back) and no reconnection of this thread is checking the board.
// Every exchange then fails at once, and the retry loops stop.
bool linkLost();

// While it lives, the exchanges of this thread go through although the link is lost:
// the reconnection identifies the board before anything else may talk to it.
class ReconnectionScope {
public:
    ReconnectionScope();
    ~ReconnectionScope();
    ReconnectionScope(const ReconnectionScope&) = delete;
    ReconnectionScope& operator=(const ReconnectionScope&) = delete;
};

} // namespace vestrel
