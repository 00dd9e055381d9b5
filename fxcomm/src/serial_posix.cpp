// Local serial ports on POSIX systems: termios for the line settings, poll() for the
// read time-outs, an advisory lock plus TIOCEXCL for exclusive use.
#include "serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace fxcomm {

namespace {

// Shared by all SerialPort objects and looked up at open, so a new choice reaches an open port
// only when it is opened again. An empty entry means no choice.
std::array<std::string, kPortCount> chosenDevices; // by SetCommDevice

} // namespace

bool setSerialDevicePath(int port, const std::string& path)
{
    if (port < 0 || port >= kPortCount)
        return false;
    chosenDevices[std::size_t(port)] = path;
    return true;
}

std::string serialDevicePath(int port)
{
    if (port < 0 || port >= kPortCount)
        return {};
    if (!chosenDevices[std::size_t(port)].empty())
        return chosenDevices[std::size_t(port)];
    char name[32];
    std::snprintf(name, sizeof name, "FXCOMM_COM%d", port + 1);
    // A variable that is set but empty counts as unset and falls through to the table.
    if (const char* over = std::getenv(name); over && *over)
        return over;
    // Port numbers start at 0 and COM names at 1: port 5 is COM6 and gives /dev/ttyUSB1.
    if (port < 4)
        std::snprintf(name, sizeof name, "/dev/ttyS%d", port);
    else if (port < 12)
        std::snprintf(name, sizeof name, "/dev/ttyUSB%d", port - 4);
    else
        std::snprintf(name, sizeof name, "/dev/ttyACM%d", port - 12);
    return name;
}

namespace {

speed_t speedCode(std::int32_t baud)
{
    switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    // B0 doubles as the mark for an unsupported speed. It must not reach the line settings, where
    // it means hang up.
    default: return B0;
    }
}

constexpr int kHungUp = -2;

// Waits for the descriptor: 1 ready, 0 time-out or interrupted, -1 error, kHungUp when
// the line hung up.
int pollFor(int fd, short events, std::int64_t waitUs)
{
    pollfd p{fd, events, 0};
    // poll() counts in milliseconds: 1500 us becomes 2 ms, a negative wait has no limit, and the
    // cap keeps a huge one within int.
    int ms;
    if (waitUs < 0)
        ms = -1;
    else // round up so a wait never ends before the time-out
        ms = int(std::min<std::int64_t>((waitUs + 999) / 1000, INT_MAX));
    int r = ::poll(&p, 1, ms);
    // An interrupted wait looks like a time-out, so the caller's loop tries again and works out
    // the time left afresh.
    if (r < 0)
        return errno == EINTR ? 0 : -1;
    if (r == 0)
        return 0;
    // A hung-up line (device unplugged, peer closed) reads as end of file for ever:
    // fail instead of spinning on it.
    if (p.revents & (POLLERR | POLLHUP))
        return kHungUp;
    if (p.revents & POLLNVAL)
        return -1;
    return (p.revents & events) ? 1 : 0;
}

} // namespace

bool supportedSpeed(std::int32_t baud) { return speedCode(baud) != B0; }

SerialPort::~SerialPort() { close(); }

int SerialPort::open(int port, std::int32_t baud, const Timeouts& timeouts)
{
    // Comes first, so a failed open leaves the object closed instead of holding the previous port.
    close();
    const speed_t speed = speedCode(baud);
    if (speed == B0)
        return -2;
    const std::string path = serialDevicePath(port);
    if (path.empty())
        return -3;
    // O_NONBLOCK keeps open from waiting for a carrier and makes later reads and writes return at
    // once, leaving the waiting to pollFor. O_NOCTTY stops the port from becoming the controlling
    // terminal.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -3;
    // Another process holding the port keeps it: the lock covers cooperating programs
    // (and root, which TIOCEXCL does not stop), TIOCEXCL everybody else.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !isatty(fd)) {
        ::close(fd);
        return -3;
    }
    ::ioctl(fd, TIOCEXCL);
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return -4;
    }
    cfmakeraw(&tio);
    // Eight data bits, no parity, one stop bit and no flow control; CLOCAL ignores the modem
    // status lines.
    tio.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    // With both at 0 a read returns at once, and a result of 0 means no byte is waiting, not end
    // of file.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0 || tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return -4;
    }
    // The time-outs are kept here and applied by read(); nothing can refuse them.
    timeouts_ = timeouts;
    // Set only after every step has succeeded, so isOpen() never reports a half-configured port.
    fd_ = fd;
    gone_ = false;
    return 0;
}

void SerialPort::noteFailure(int error)
{
    // Takes errno values, which are positive, as well as pollFor's negative results. A plain -1
    // from pollFor matches nothing here and leaves gone_ as it was.
    if (error == kHungUp || error == EIO || error == ENXIO || error == ENODEV)
        gone_ = true;
}

void SerialPort::close()
{
    gone_ = false;
    if (fd_ < 0)
        return;
    ::ioctl(fd_, TIOCNXCL); // the exclusive flag outlives the descriptor otherwise
    ::close(fd_);
    fd_ = -1;
}

bool SerialPort::write(const std::uint8_t* data, int count) { return write(data, count, {}); }

bool SerialPort::write(const std::uint8_t* data, int count, const KeepWaiting& keepWaiting)
{
    if (fd_ < 0 || !data || count <= 0)
        return false;
    int done = 0;
    while (done < count) {
        ssize_t n = ::write(fd_, data + done, size_t(count - done));
        if (n > 0) {
            done += int(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            noteFailure(errno);
            return false;
        }
        // Writes have no time-out: wait until the driver takes more.
        if (n < 0 && errno == EAGAIN) {
            // Giving up here fails the write even if the driver has already taken part of the
            // data.
            if (keepWaiting && !keepWaiting())
                return false;
            // A slice that runs out returns 0, and the loop then tries the write again before
            // asking keepWaiting once more.
            const int r = pollFor(fd_, POLLOUT, keepWaiting ? kWaitSliceMs * 1000 : -1);
            if (r < 0) {
                noteFailure(r);
                return false;
            }
        }
    }
    // The driver has accepted every byte; some may still be on their way out of the port.
    return true;
}

bool SerialPort::read(std::uint8_t* buffer, int count, std::uint32_t* received)
{
    return readWithin(buffer, count, count, received);
}

bool SerialPort::readWithin(std::uint8_t* buffer, int count, int timeoutCount, std::uint32_t* received)
{
    // The time-out is worked out for timeoutCount, whatever the buffer size: with t1 = 100, t2 =
    // 10 and timeoutCount 5 the total is 150 ms, even if count is 1.
    return readWithPlan(buffer, count, received, planRead(timeouts_, timeoutCount));
}

bool SerialPort::readWithPlan(std::uint8_t* buffer, int count, std::uint32_t* received, const ReadPlan& plan,
    const KeepWaiting& keepWaiting)
{
    if (received)
        *received = 0;
    if (fd_ < 0 || !buffer || count <= 0)
        return false;
    const std::int64_t start = monotonicUs();
    std::int64_t lastByte = -1;
    int got = 0;
    for (;;) {
        // Reading comes before the clock is consulted, so even an immediate plan collects the
        // bytes already waiting.
        ssize_t n = ::read(fd_, buffer + got, size_t(count - got));
        if (n > 0) {
            got += int(n);
            lastByte = monotonicUs();
            if (got == count)
                break;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            noteFailure(errno);
            return false;
        }
        const std::int64_t now = monotonicUs();
        // The -1 tells readWaitUs that no byte has come, which keeps the gap limit off. With a 200
        // ms total, a 20 ms gap, 100 ms elapsed and the last byte 5 ms ago, the wait is 15 ms.
        std::int64_t wait = readWaitUs(plan, now - start, lastByte < 0 ? -1 : now - lastByte);
        // Running out of time is no failure: the call returns true with the bytes so far, possibly
        // none.
        if (wait == 0 || (keepWaiting && !keepWaiting()))
            break;
        if (keepWaiting)
            wait = wait < 0 ? kWaitSliceMs * 1000 : std::min<std::int64_t>(wait, kWaitSliceMs * 1000);
        if (const int r = pollFor(fd_, POLLIN, wait); r < 0) {
            // On this path *received stays 0, even if some bytes have already reached the buffer.
            noteFailure(r);
            return false;
        }
    }
    if (received)
        *received = std::uint32_t(got);
    return true;
}

void SerialPort::discardInput()
{
    if (fd_ >= 0)
        ::tcflush(fd_, TCIFLUSH);
}

bool SerialPort::setCtsFlowControl(bool on)
{
    if (fd_ < 0)
        return false;
    // Starts from the current settings so that speed and raw mode survive. open() clears CRTSCTS,
    // so flow control must be switched on again after each open.
    termios tio{};
    if (tcgetattr(fd_, &tio) != 0)
        return false;
    if (on)
        tio.c_cflag |= CRTSCTS;
    else
        tio.c_cflag &= ~tcflag_t(CRTSCTS);
    return tcsetattr(fd_, TCSANOW, &tio) == 0;
}

bool SerialPort::readCts(bool* asserted)
{
    *asserted = false;
    int lines = 0;
    if (fd_ < 0 || ::ioctl(fd_, TIOCMGET, &lines) != 0)
        return false;
    *asserted = (lines & TIOCM_CTS) != 0;
    return true;
}

} // namespace fxcomm
