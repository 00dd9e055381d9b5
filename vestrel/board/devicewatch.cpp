#include "board/devicewatch.h"

#include "base/netline.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vestrel {

namespace {

std::string parentOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool isDirectory(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The nearest folder of `path` that exists ("/" at worst).
std::string nearestFolder(const std::string& path)
{
    std::string dir = parentOf(path);
    while (!isDirectory(dir) && dir != "/" && dir != ".")
        dir = parentOf(dir);
    return dir;
}

// The target of a link, made absolute against the link's folder; empty when `path` is
// no link.
std::string linkTarget(const std::string& path)
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    std::string target(buf, std::size_t(n));
    if (target.front() != '/')
        target = parentOf(path) + "/" + target;
    return target;
}

} // namespace

Wakeup::Wakeup() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Wakeup::~Wakeup()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void Wakeup::wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
}

void Wakeup::clear()
{
    std::uint64_t value;
    [[maybe_unused]] const ssize_t n = ::read(fd_, &value, sizeof value);
}

DeviceWatch::DeviceWatch(std::string path)
    : path_(std::move(path)), fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    arm();
}

DeviceWatch::~DeviceWatch()
{
    disarm();
    if (fd_ >= 0)
        ::close(fd_);
}

void DeviceWatch::disarm()
{
    for (const auto& [wd, dir] : watches_)
        ::inotify_rm_watch(fd_, wd);
    watches_.clear();
}

void DeviceWatch::arm()
{
    // A network line has no name in the file system: nothing to watch.
    if (fd_ < 0 || path_.empty() || isNetworkLine(path_))
        return;
    constexpr std::uint32_t events = IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_ATTRIB
                                     | IN_DELETE_SELF | IN_MOVE_SELF | IN_CLOSE_WRITE;
    std::vector<std::string> folders{nearestFolder(path_)};
    // A link (a /dev/serial/by-id name, a simulator's link) may be there before its
    // target: the target's folder tells when that comes.
    const std::string target = linkTarget(path_);
    if (!target.empty() && nearestFolder(target) != folders.front())
        folders.push_back(nearestFolder(target));
    // Watches of folders no longer wanted go; the others stay as they are (removing a
    // watch queues an event of its own).
    for (auto it = watches_.begin(); it != watches_.end();) {
        if (std::find(folders.begin(), folders.end(), it->second) == folders.end()) {
            ::inotify_rm_watch(fd_, it->first);
            it = watches_.erase(it);
        } else {
            ++it;
        }
    }
    for (const std::string& dir : folders) {
        const bool have = std::any_of(watches_.begin(), watches_.end(),
            [&](const auto& w) { return w.second == dir; });
        if (have)
            continue;
        const int wd = ::inotify_add_watch(fd_, dir.c_str(), events);
        if (wd >= 0)
            watches_.emplace_back(wd, dir);
    }
}

DeviceWatch::Result DeviceWatch::wait(Wakeup& wakeup, int ms)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        int left = -1;
        if (ms >= 0) {
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start)
                                   .count();
            left = int(std::max<std::int64_t>(0, ms - spent));
        }
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeup.fd(), POLLIN, 0}};
        const int r = ::poll(fds, 2, left);
        if (r <= 0)
            return TimedOut; // EINTR counts as a time-out: the caller looks again
        if (fds[1].revents & POLLIN) {
            wakeup.clear();
            return Woken;
        }
        // Which change it was does not matter, only that the place changed; a watch
        // that went (its folder removed, or dropped by arm) is no change by itself.
        bool changed = false;
        alignas(inotify_event) char buf[4096];
        ssize_t n;
        while ((n = ::read(fd_, buf, sizeof buf)) > 0) {
            for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                changed = changed || (e->mask & ~std::uint32_t(IN_IGNORED)) != 0;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
        arm();
        if (changed)
            return Changed;
    }
}

bool DeviceWatch::present() const
{
    // Whether a network serial server is back only an attempt to open it can tell: it
    // counts as present, and the reconnection tries it again at its retry pace.
    if (isNetworkLine(path_))
        return true;
    struct stat st {};
    return !path_.empty() && ::stat(path_.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

std::vector<std::string> DeviceWatch::watched() const
{
    std::vector<std::string> out;
    for (const auto& w : watches_)
        out.push_back(w.second);
    return out;
}

} // namespace vestrel
