#include "base/portaccess.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vestrel {

namespace {

// Whether the user database lists this user in group `g` (as a member or as the
// user's own group), whatever this session's groups are.
bool userListedInGroup(const struct group& g)
{
    const struct passwd* user = ::getpwuid(::getuid());
    if (!user)
        return false;
    if (user->pw_gid == g.gr_gid)
        return true;
    for (char** member = g.gr_mem; member && *member; ++member)
        if (std::strcmp(*member, user->pw_name) == 0)
            return true;
    return false;
}

} // namespace

PortAccess portAccess(const QString& device)
{
    const QByteArray path = QFile::encodeName(device);
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return {};
    if (::access(path.constData(), R_OK | W_OK) == 0 || errno != EACCES)
        return {};
    const struct group* g = ::getgrgid(st.st_gid);
    const QString group = g ? QString::fromLocal8Bit(g->gr_name) : QString();
    // Joining the group helps only when the group may read and write the device and the
    // owner's rights are not the ones that apply.
    if (group.isEmpty() || group == QLatin1String("root") || st.st_uid == ::getuid()
        || !(st.st_mode & S_IRGRP) || !(st.st_mode & S_IWGRP))
        return {PortAccess::NoPermission, QString()};
    // Joined the group since logging in: this session does not have it yet.
    if (userListedInGroup(*g))
        return {PortAccess::LogInAgain, group};
    return {PortAccess::JoinGroup, group};
}

} // namespace vestrel
