// Serial devices for fxproxy's RFC 2217 lines: termios, modem-line ioctls and poll().
#include "serial_line.h"

#include "link_internal.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace fxproxy {

namespace rfc = fxcomm::rfc2217;

namespace {

struct Speed {
    std::uint32_t baud;
    speed_t code;
};
// Links rates to termios codes, which on Linux are not the rates themselves. apply() searches it
// by rate and baud() by code, so a rate missing here can neither be set nor reported.
constexpr Speed kSpeeds[] = {{50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200},
    {300, B300}, {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400}, {4800, B4800}, {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
    {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600}, {1000000, B1000000},
    {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000}};

// SET-CONTROL codes beyond the outbound flow control (RFC 2217's table).
enum : std::uint8_t {
    AskBreak = 4,
    BreakOn = 5,
    BreakOff = 6,
    AskDtr = 7,
    DtrOn = 8,
    DtrOff = 9,
    AskRts = 10,
    RtsOn = 11,
    RtsOff = 12,
    AskInbound = 13,
    // These three must keep the order of FlowNone, FlowXonXoff and FlowHardware: apply() gets an
    // inbound answer by adding a fixed distance to the outbound code.
    InboundNone = 14,
    InboundXonXoff = 15,
    InboundHardware = 16,
};

// Sets or clears one modem output; a line without modem lines keeps the value asked.
void modemLine(int fd, int bit, bool on) { ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit); }

} // namespace

SerialLine::~SerialLine() { close(); }

// Sets up a local descriptor and stores it in fd_ only when every step has worked, so after a
// failure the object is simply closed.
bool SerialLine::open(const std::string& path)
{
    close();
    // O_NOCTTY keeps the device from becoming the proxy's controlling terminal. O_NONBLOCK keeps
    // open() from waiting for a carrier and later makes write() return at once when the output
    // buffer is full.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    termios tio{};
    // flock() shuts out programs that also lock the device; TIOCEXCL below makes further opens
    // fail for ordinary users. Closing the descriptor drops the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !::isatty(fd) || ::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        return false;
    }
    ::ioctl(fd, TIOCEXCL);
    ::cfmakeraw(&tio);
    // cfmakeraw() leaves stop bits, CRTSCTS and IXOFF as the previous user had them, so they are
    // cleared here to start from a known state.
    tio.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    // CLOCAL ignores the carrier line, so a device wired without it still works; CREAD switches
    // the receiver on.
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    // With both at 0 a read returns what is there without waiting for a minimum count or a timer.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetspeed(&tio, B9600);
    // On failure the exclusive mark is taken back before closing: it belongs to the terminal, not
    // to the descriptor, and would last as long as another process had the device open.
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    // Linux raises DTR and RTS when a serial port is opened, so these are the starting values.
    dtr_ = DtrOn;
    rts_ = RtsOn;
    breakState_ = BreakOff;
    return true;
}

void SerialLine::close()
{
    // Makes a second call harmless; open() and the destructor call this without knowing the state.
    if (fd_ < 0)
        return;
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
}

// Asks the device instead of remembering a rate. 0 means that the settings cannot be read or that
// the speed is not in kSpeeds.
std::uint32_t SerialLine::baud() const
{
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0)
        return 0;
    const speed_t code = ::cfgetospeed(&tio);
    for (const Speed& s : kSpeeds)
        if (s.code == code)
            return s.baud;
    return 0;
}

// Works in two stages: a supported value is edited into tio and set, then the settings are read
// again and translated back into the protocol's numbers. An unsupported value skips the setting,
// so the answer is the old state. Break, DTR and RTS are not termios settings and return early.
std::uint32_t SerialLine::apply(rfc::Code code, std::uint32_t value)
{
    termios tio{};
    if (fd_ < 0 || ::tcgetattr(fd_, &tio) != 0)
        return 0;
    bool change = value != 0;
    switch (code) {
    case rfc::SetBaudrate: {
        change = false;
        // Only an exact match counts. 12345 asked of a line at 9600 changes nothing, and 9600 is
        // returned.
        for (const Speed& s : kSpeeds)
            if (s.baud == value)
                change = ::cfsetspeed(&tio, s.code) == 0;
        break;
    }
    case rfc::SetDatasize:
        if (value >= 5 && value <= 8) {
            // The size is a field of several bits, so the old one is cleared before the new one is
            // put in: 7 picks sizes[2], CS7.
            static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
            tio.c_cflag = (tio.c_cflag & ~tcflag_t(CSIZE)) | sizes[value - 5];
        } else {
            change = false;
        }
        break;
    case rfc::SetParity:
        if (value >= rfc::ParityNone && value <= rfc::ParitySpace) {
            // All three bits are cleared first, as each parity is a combination of them. CMSPAR
            // makes the parity bit constant: with PARODD it is mark, without it space.
            tio.c_cflag &= ~tcflag_t(PARENB | PARODD | CMSPAR);
            if (value == rfc::ParityOdd)
                tio.c_cflag |= PARENB | PARODD;
            else if (value == rfc::ParityEven)
                tio.c_cflag |= PARENB;
            else if (value == rfc::ParityMark)
                tio.c_cflag |= PARENB | PARODD | CMSPAR;
            else if (value == rfc::ParitySpace)
                tio.c_cflag |= PARENB | CMSPAR;
        } else {
            change = false;
        }
        break;
    case rfc::SetStopsize:
        if (value == rfc::Stop1)
            tio.c_cflag &= ~tcflag_t(CSTOPB);
        else if (value == rfc::Stop2)
            tio.c_cflag |= CSTOPB;
        else
            change = false; // 1.5 stop bits: not on this platform
        break;
    case rfc::SetControl:
        // From here only the cases that edit tio set this again.
        change = false;
        switch (value) {
        case rfc::FlowNone:
        case InboundNone:
            // XON/XOFF has a bit for each direction, IXON for outbound and IXOFF for inbound, but
            // CRTSCTS covers both. Leaving hardware flow control in one direction therefore ends
            // it in the other too.
            tio.c_cflag &= ~tcflag_t(CRTSCTS);
            tio.c_iflag &= ~tcflag_t(value == rfc::FlowNone ? IXON : IXOFF);
            change = true;
            break;
        case rfc::FlowXonXoff:
        case InboundXonXoff:
            tio.c_cflag &= ~tcflag_t(CRTSCTS);
            tio.c_iflag |= value == rfc::FlowXonXoff ? IXON : IXOFF;
            change = true;
            break;
        case rfc::FlowHardware:
        case InboundHardware:
            tio.c_cflag |= CRTSCTS;
            // For the same reason hardware flow control, asked for either direction, replaces
            // XON/XOFF in both.
            tio.c_iflag &= ~tcflag_t(IXON | IXOFF);
            change = true;
            break;
        case BreakOn:
        case BreakOff:
            ::ioctl(fd_, value == BreakOn ? TIOCSBRK : TIOCCBRK);
            // termios offers no way to read the break state back, so the last request is
            // remembered for AskBreak.
            breakState_ = std::uint8_t(value);
            return value;
        case DtrOn:
        case DtrOff:
            modemLine(fd_, TIOCM_DTR, value == DtrOn);
            // Kept for lines where TIOCMGET fails; elsewhere AskDtr reads the real state.
            dtr_ = std::uint8_t(value);
            return value;
        case RtsOn:
        case RtsOff:
            modemLine(fd_, TIOCM_RTS, value == RtsOn);
            rts_ = std::uint8_t(value);
            return value;
        case AskBreak: return breakState_;
        case AskDtr:
        case AskRts: {
            int lines = 0;
            if (::ioctl(fd_, TIOCMGET, &lines) != 0)
                return value == AskDtr ? dtr_ : rts_;
            if (value == AskDtr)
                return (lines & TIOCM_DTR) ? DtrOn : DtrOff;
            return (lines & TIOCM_RTS) ? RtsOn : RtsOff;
        }
        default: break; // questions and flow controls this platform lacks: the state
        }
        break;
    // Any other code is echoed with nothing done.
    default: return value;
    }
    // tcsetattr() reports success when it could make any one of the changes, so its result proves
    // little; the read-back decides.
    if (change)
        ::tcsetattr(fd_, TCSANOW, &tio);
    // What is in force now, read back.
    if (::tcgetattr(fd_, &tio) != 0)
        return 0;
    switch (code) {
    case rfc::SetBaudrate: return baud();
    case rfc::SetDatasize:
        switch (tio.c_cflag & CSIZE) {
        case CS5: return 5;
        case CS6: return 6;
        case CS7: return 7;
        default: return 8;
        }
    case rfc::SetParity:
        // Tested first because PARODD and CMSPAR mean nothing while parity is off.
        if (!(tio.c_cflag & PARENB))
            return rfc::ParityNone;
        if (tio.c_cflag & CMSPAR)
            return (tio.c_cflag & PARODD) ? rfc::ParityMark : rfc::ParitySpace;
        return (tio.c_cflag & PARODD) ? rfc::ParityOdd : rfc::ParityEven;
    case rfc::SetStopsize: return (tio.c_cflag & CSTOPB) ? rfc::Stop2 : rfc::Stop1;
    case rfc::SetControl: {
        // Inbound requests are judged by IXOFF, all others by IXON. AskInbound on a line with
        // IXOFF set finds FlowXonXoff, 2, and returns 2 + 13 = 15, InboundXonXoff.
        const bool inbound = value >= AskInbound && value <= InboundHardware;
        std::uint32_t flow = rfc::FlowNone;
        if (tio.c_cflag & CRTSCTS)
            flow = rfc::FlowHardware;
        else if (tio.c_iflag & (inbound ? IXOFF : IXON))
            flow = rfc::FlowXonXoff;
        // The inbound codes are the outbound ones plus 13.
        return inbound ? flow + std::uint32_t(InboundNone) - std::uint32_t(rfc::FlowNone) : flow;
    }
    default: return value;
    }
}

// Discards bytes received but not yet read, bytes written but not yet sent, or both. Any other
// value does nothing.
void SerialLine::purge(std::uint32_t which)
{
    if (fd_ < 0)
        return;
    if (which == rfc::PurgeReceive)
        ::tcflush(fd_, TCIFLUSH);
    else if (which == rfc::PurgeTransmit)
        ::tcflush(fd_, TCOFLUSH);
    else if (which == rfc::PurgeBoth)
        ::tcflush(fd_, TCIOFLUSH);
}

// Fills only bits 4 to 7, for example 0x90 for CTS and carrier; the low four stay 0, free for the
// change bits serve() adds. On false the state is left untouched.
bool SerialLine::modemState(std::uint8_t* state) const
{
    int lines = 0;
    if (fd_ < 0 || ::ioctl(fd_, TIOCMGET, &lines) != 0)
        return false;
    *state = std::uint8_t(((lines & TIOCM_CTS) ? 0x10 : 0) | ((lines & TIOCM_DSR) ? 0x20 : 0)
                          | ((lines & TIOCM_RI) ? 0x40 : 0) | ((lines & TIOCM_CD) ? 0x80 : 0));
    return true;
}

// The kernel's counters are running totals, so an error shows as a difference from the value kept
// by the last call. With parity errors going from 3 to 5 this call sets the parity bit once and
// the next one does not. Chip and buffer overruns share one bit. True with no bit set means no new
// errors.
bool SerialLine::lineErrors(std::uint8_t* bits)
{
    serial_icounter_struct counts{};
    if (fd_ < 0 || ::ioctl(fd_, TIOCGICOUNT, &counts) != 0)
        return false;
    *bits = std::uint8_t(
        (counts.overrun + counts.buf_overrun != overruns_ ? fxcomm::rfc2217::kLineOverrun : 0)
        | (counts.parity != parityErrors_ ? fxcomm::rfc2217::kLineParity : 0)
        | (counts.frame != framingErrors_ ? fxcomm::rfc2217::kLineFraming : 0)
        | (counts.brk != breaks_ ? fxcomm::rfc2217::kLineBreak : 0));
    overruns_ = counts.overrun + counts.buf_overrun;
    parityErrors_ = counts.parity;
    framingErrors_ = counts.frame;
    breaks_ = counts.brk;
    return true;
}

bool SerialLine::write(const std::uint8_t* data, std::size_t size, int waitMs,
    const std::function<bool()>& goOn)
{
    constexpr int kSliceMs = 200;
    std::size_t done = 0;
    // Restarted with every byte accepted, so waitMs limits a standstill and not the whole write: a
    // long block at a low baud rate may take far longer.
    std::int64_t since = fxcomm::monotonicMs();
    while (fd_ >= 0 && done < size) {
        const ssize_t n = ::write(fd_, data + done, size - done);
        if (n > 0) {
            done += std::size_t(n);
            since = fxcomm::monotonicMs();
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // Reached only when the device took nothing, so goOn() is not asked while bytes flow.
        if (fxcomm::monotonicMs() - since >= waitMs || !goOn())
            return false;
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, kSliceMs) < 0 || (p.revents & (POLLERR | POLLHUP)))
            return false;
    }
    return done == size;
}

// serve() calls this right after poll() has reported the device, so a read of 0 bytes is taken for
// a hang-up and not for silence.
long SerialLine::readAvailable(std::uint8_t* buffer, std::size_t size)
{
    const ssize_t n = ::read(fd_, buffer, size);
    if (n > 0)
        return long(n);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return 0;
    return -1; // end of file (hang-up) or an error
}

} // namespace fxproxy
