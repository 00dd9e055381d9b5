/*
 * Runs a simulated device behind the master side of a pseudo-terminal. start() opens the pair and
 * launches a thread, which polls for input, records it, passes it to the device and writes back
 * the returned pieces after their delays. The record and the device have separate locks, so a test
 * can inspect either while the thread runs.
 */
#include "ptydevice.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace devsim {

PtyPeer::PtyPeer(Device &device) : device_(device) {}

PtyPeer::~PtyPeer() { stop(); }

bool PtyPeer::start()
{
    if (master_ >= 0)
        return true;
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        return false;
    // Raw line both ways: no echo, no line editing, no character translation.
    termios t{};
    if (tcgetattr(slave_, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
    }
    slavePath_ = name;
    // Non-blocking, so a full line makes write() fail with EAGAIN, which writeAll() handles by
    // waiting for room.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    stop_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
}

void PtyPeer::stop()
{
    // The thread is joined before the descriptors close, because run() uses master_ without a
    // lock. Repeated calls, such as the destructor's, find nothing left to do.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
    master_ = slave_ = -1;
}

Bytes PtyPeer::received() const
{
    std::lock_guard<std::mutex> g(receivedMutex_);
    return received_;
}

void PtyPeer::clearReceived()
{
    std::lock_guard<std::mutex> g(receivedMutex_);
    received_.clear();
}

namespace {

void writeAll(int fd, const Bytes &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += std::size_t(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // Waits up to 10 ms for room, then retries from done, so a partial write neither
            // repeats nor skips bytes.
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 10);
        } else {
            return;
        }
    }
}

} // namespace

void PtyPeer::inject(const Bytes &bytes)
{
    if (master_ >= 0)
        writeAll(master_, bytes);
}

void PtyPeer::run()
{
    uint8_t buf[4096];
    while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        // The 20 ms limit lets an idle thread notice stop_ soon.
        const int r = ::poll(&p, 1, 20);
        if (r <= 0)
            continue;
        if (p.revents & (POLLHUP | POLLERR)) {
            // No one has the other end open right now: wait for the next opener.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            continue;
        {
            // Recorded before the device answers, so whoever has read an answer finds its request
            // in received().
            std::lock_guard<std::mutex> g(receivedMutex_);
            received_.insert(received_.end(), buf, buf + n);
        }
        std::vector<Output> out;
        {
            std::lock_guard<std::mutex> g(deviceMutex_);
            out = device_.feed(buf, std::size_t(n));
        }
        // Sent outside the device lock, so a delay does not block users of lock(). Delays add up:
        // pieces with 0, 50 and 30 ms leave at about 0, 50 and 80 ms.
        for (const Output &o : out) {
            if (o.delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(o.delayMs));
            writeAll(master_, o.bytes);
        }
    }
}

} // namespace devsim
