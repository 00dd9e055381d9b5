// Whether this user may open a serial device, and if not, what would let them: the
// setup page and the command-line tool say it in their own words.
#pragma once

#include <QString>

namespace vestrel {

struct PortAccess {
    enum Problem {
        None, // the device may be opened, or it does not exist, or the problem is another one
        NoPermission, // no right to read and write it, and joining its group would not help
        JoinGroup, // members of `group` may use it: join it
        LogInAgain, // the user joined `group`, but this session does not have it yet
    } problem = None;
    QString group;
};

PortAccess portAccess(const QString& device);

} // namespace vestrel
