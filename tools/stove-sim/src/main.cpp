// stove-sim: a simulated stove controller board on a pseudo-terminal. See README.md.
#include "board.h"
#include "bootloader.h"
#include "frame.h"
#include "textio.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

using namespace stovesim;
using Clock = std::chrono::steady_clock;

namespace {

// Written by onSignal() and watched by run(). A signal that lands between the loop's checks and
// its ppoll() call leaves a byte here, so the wait ends at once instead of sleeping through it.
int wakePipe[2] = {-1, -1};
volatile std::sig_atomic_t quitRequested = 0;
// These three are counters that the handler only adds to. run() compares them with its own copies
// to see what is new, so neither side has to reset a value the other may be changing.
volatile std::sig_atomic_t silenceToggles = 0;
volatile std::sig_atomic_t powerCycles = 0;
volatile std::sig_atomic_t unplugs = 0;

void onSignal(int sig)
{
    // write() below may change errno, and the interrupted code may be about to read it.
    const int saved = errno;
    if (sig == SIGUSR1)
        silenceToggles = silenceToggles + 1;
    else if (sig == SIGUSR2)
        powerCycles = powerCycles + 1;
    else if (sig == SIGRTMIN)
        unplugs = unplugs + 1;
    else
        quitRequested = 1;
    // The value of the byte means nothing. If the pipe is full the write fails, but then the bytes
    // already in it wake the loop anyway.
    const char c = 0;
    [[maybe_unused]] ssize_t n = ::write(wakePipe[1], &c, 1);
    errno = saved;
}

class Simulator {
public:
    explicit Simulator(const Options &o)
        : opt_(o), board_(o.model, o.identity, o.seed), boot_(o.eraseMs, o.answerArgument), silent_(o.silent)
    {
    }

    int run();

private:
    struct Reply {
        Clock::time_point due;
        std::string bytes;
    };

    bool openPty();
    bool makeLink();
    void removeLink();
    void closePty();
    void powerOff();
    void powerOn();
    void unplug();
    void replug();
    void dropInFlight();
    void log(const char *tag, const std::string &text);
    void onBytes(const char *p, size_t n);
    void serviceLine(const std::string &line);
    void bootloaderFrame(const Frame &f, const Bytes &raw);
    void dropLine(const std::string &after);
    void queueReply(std::string bytes, int extraDelayMs, std::size_t requestBytes);
    Clock::duration lineTime(std::size_t bytes) const;
    void flushEvents();
    void writeState();
    void writeDump();
    void sendDue(Clock::time_point now);
    // How long the main loop may sleep: nullopt for as long as it takes.
    std::optional<Clock::duration> pollTimeout(Clock::time_point now) const;
    void hangUp();
    void shutdown();
    void restartInService(const char *why);
    std::optional<Clock::time_point> restartDue() const;

    Options opt_;
    Board board_;
    Bootloader boot_;
    FrameReader frames_;
    std::string line_;
    bool silent_;
    bool dropped_ = false;
    int memoryReads_ = 0; // answered, for --drop-after-reads
    int lateCount_ = 0; // memory reads answered, for --late-reads
    std::optional<std::string> heldBack_; // a late answer, sent after the next one
    // Counts queued replies of both modes; --garble and --hangup-after go by it.
    int replies_ = 0;
    int master_ = -1, slave_ = -1;
    std::string ptyPath_;
    std::FILE *log_ = stderr;
    std::deque<Reply> pending_;
    std::string out_; // reply bytes being sent
    Clock::time_point nextByte_{}; // pacing of out_ when --baud is given
    Clock::time_point arrival_ = Clock::now(); // when the bytes being handled were read
    bool hangUpAfterSend_ = false;
    // True only while a link made by this process may exist, so that removeLink() leaves other
    // links alone.
    bool linkMade_ = false;
    // The moment up to which the board has been told about passing time.
    Clock::time_point lastAdvance_ = Clock::now();
    std::optional<Clock::time_point> dumpDue_;
    // Start of the quiet time that --restart-ms measures.
    Clock::time_point lastFrame_ = Clock::now();
    bool off_ = false; // the board's power is off: nothing is heard or answered
    bool unplugged_ = false; // the line is unplugged: no pseudo-terminal
    std::optional<Clock::time_point> powerOffDue_, powerOnDue_, unplugDue_, replugDue_;
};

bool Simulator::openPty()
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        return false;
    const char *name = ::ptsname(master_);
    if (!name)
        return false;
    ptyPath_ = name;
    // The simulator keeps the terminal side open as well, so a program opening and closing
    // the port never leaves the line without a reader (which would give EIO here).
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0)
        return false;
    // Raw mode is needed because a terminal in its usual mode would echo the simulator's replies
    // back to it as if they were requests, and would translate carriage returns.
    termios t{};
    if (::tcgetattr(slave_, &t) == 0) {
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, B9600);
        ::cfsetospeed(&t, B9600);
        ::tcsetattr(slave_, TCSANOW, &t);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    return true;
}

// Replaces a symbolic link left at the path, but refuses anything else there. run() ends when this
// fails, while replug() carries on without the link.
bool Simulator::makeLink()
{
    if (opt_.link.empty())
        return true;
    struct stat st {};
    if (::lstat(opt_.link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            log("NOTE", opt_.link + " exists and is not a link");
            return false;
        }
        ::unlink(opt_.link.c_str());
    }
    if (::symlink(ptyPath_.c_str(), opt_.link.c_str()) != 0) {
        log("NOTE", "cannot make link " + opt_.link + ": " + std::strerror(errno));
        return false;
    }
    linkMade_ = true;
    return true;
}

void Simulator::removeLink()
{
    if (!linkMade_)
        return;
    char target[4096];
    // readlink() does not end the text with a zero, so the string is built from the returned
    // length. The link goes only if it still points at our terminal, as another process may have
    // taken over the path.
    const ssize_t n = ::readlink(opt_.link.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == ptyPath_)
        ::unlink(opt_.link.c_str());
    linkMade_ = false;
}

void Simulator::closePty()
{
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
    // With -1 in place, the second call that shutdown() makes after an unplug cannot close a
    // descriptor number that has been reused since.
    master_ = slave_ = -1;
}

// Forgets half-received input and unsent replies, for a power cut or an unplugged line. The
// pending hang-up goes too, as the reply it waited for will not leave; replies_ keeps its count,
// so the next queued reply asks for the hang-up again.
void Simulator::dropInFlight()
{
    pending_.clear();
    out_.clear();
    line_.clear();
    frames_.clear();
    hangUpAfterSend_ = false;
}

// The pseudo-terminal stays open while the power is off, and run() reads and discards what
// arrives. A second call during the outage is ignored and does not make it longer.
void Simulator::powerOff()
{
    if (off_)
        return;
    off_ = true;
    dropInFlight();
    powerOnDue_ = Clock::now() + std::chrono::milliseconds(opt_.offMs);
    log("NOTE", "power off for " + std::to_string(opt_.offMs) + " ms");
}

void Simulator::powerOn()
{
    off_ = false;
    powerOnDue_.reset();
    // The board learns here whether the flash holds a complete program, so its mode may be looked
    // at only after this call.
    board_.powerUp(boot_.imageComplete());
    if (board_.mode() == Mode::Bootloader)
        boot_.restart();
    // Time stands still for the board during the outage. Without this line the next service
    // command would advance it by the whole time it was off.
    lastAdvance_ = Clock::now();
    flushEvents();
    log("NOTE", std::string("power on: ") + modeName(board_.mode()) + " mode");
}

void Simulator::unplug()
{
    if (unplugged_)
        return;
    unplugged_ = true;
    // The adapter goes: the program's side of the line hangs up and the device name
    // disappears. The board itself keeps running.
    removeLink();
    // Comes after the link is removed, so that the link does not point at a closed terminal whose
    // name another program might be given.
    closePty();
    dropInFlight();
    if (board_.mode() == Mode::Bootloader)
        boot_.interrupt();
    replugDue_ = Clock::now() + std::chrono::milliseconds(opt_.unpluggedMs);
    log("NOTE", "unplugged for " + std::to_string(opt_.unpluggedMs) + " ms");
}

void Simulator::replug()
{
    replugDue_.reset();
    if (!openPty()) {
        log("NOTE", std::string("cannot open a new pseudo-terminal: ") + std::strerror(errno));
        // Tries again in half a second. unplugged_ stays set meanwhile, so further unplug requests
        // are ignored.
        replugDue_ = Clock::now() + std::chrono::milliseconds(500);
        return;
    }
    unplugged_ = false;
    makeLink();
    log("NOTE", "plugged in again on " + ptyPath_);
    // The new terminal may have another name, so it is announced in the same form as at the start.
    std::printf("PTY %s\n", ptyPath_.c_str());
    std::fflush(stdout);
}

void Simulator::log(const char *tag, const std::string &text)
{
    timeval tv{};
    ::gettimeofday(&tv, nullptr);
    tm local{};
    ::localtime_r(&tv.tv_sec, &local);
    std::fprintf(log_, "%02d:%02d:%02d.%03d %s %s\n", local.tm_hour, local.tm_min, local.tm_sec,
        static_cast<int>(tv.tv_usec / 1000), tag, text.c_str());
}

// Carries what the board and the bootloader have to report into the log and the state file. Call
// it after any step that may have changed the board.
void Simulator::flushEvents()
{
    for (const Event &e : board_.takeEvents())
        log(e.kind == Event::Output ? "OUT" : "NOTE", e.text);
    for (const std::string &n : boot_.takeNotes())
        log("NOTE", n);
    if (board_.takeChanged())
        writeState();
}

void Simulator::writeState()
{
    if (!opt_.stateFile.empty() && !writeFileAtomically(opt_.stateFile, stateText(board_, silent_)))
        log("NOTE", "cannot write state file " + opt_.stateFile);
}

void Simulator::writeDump()
{
    // Cleared first, so that the immediate dump after an erase also replaces one still waiting for
    // the end of a write batch.
    dumpDue_.reset();
    if (opt_.flashDump.empty())
        return;
    const Bytes &f = boot_.flash();
    if (!writeFileAtomically(opt_.flashDump,
            std::string_view(reinterpret_cast<const char *>(f.data()), f.size())))
        log("NOTE", "cannot write flash dump " + opt_.flashDump);
}

// In bootloader mode the same bytes are used twice: first as frames, then character by character
// as a possible service command, which may restart the board. In service mode only the second part
// runs.
void Simulator::onBytes(const char *p, size_t n)
{
    if (board_.mode() == Mode::Bootloader) {
        frames_.push(reinterpret_cast<const std::uint8_t *>(p), n);
        Bytes dropped;
        while (board_.mode() == Mode::Bootloader) {
            auto f = frames_.next(dropped);
            if (!dropped.empty())
                log("NOTE", "dropped " + escapeBytes(std::string(dropped.begin(), dropped.end())));
            if (!f)
                break;
            bootloaderFrame(*f, frames_.lastRaw());
        }
    }
    for (size_t i = 0; i < n; ++i) {
        line_ += p[i];
        if (p[i] != '\r') {
            // A line that never ends is garbage: keep only its tail.
            if (line_.size() > 256)
                line_.erase(0, line_.size() - 64);
            continue;
        }
        // line_ is emptied before the line is handled, so the next character starts a new line
        // whichever way this one ends.
        std::string line = std::exchange(line_, {});
        if (board_.mode() == Mode::Bootloader) {
            // A restarted board with a complete new program answers service commands again.
            if (!boot_.imageComplete() || !Board::recognizes(line) || silent_)
                continue;
            restartInService("a service command arrived");
        }
        serviceLine(line);
        // Suppose one read brings a 10-byte command that enters the bootloader and a 16-byte frame
        // behind it. At i = 9 the last 26 - 9 - 1 = 16 bytes go through onBytes() again, because
        // the frame part above was passed while the board was still in service mode.
        if (board_.mode() == Mode::Bootloader && i + 1 < n) {
            // The rest of what arrived is for the bootloader.
            onBytes(p + i + 1, n - i - 1);
            return;
        }
    }
}

void Simulator::restartInService(const char *why)
{
    log("NOTE", std::string("new program complete: board restarts in service mode (") + why + ")");
    board_.setMode(Mode::Service);
    // The bytes of the service command were pushed here as well, and some may be left waiting as
    // the start of a frame.
    frames_.clear();
    flushEvents();
}

// Worked out afresh on each call rather than stored, so a new frame, silence, a power cut or a
// reply still to be sent postpones or cancels the restart by itself. With a last frame at 10.0 s
// and 3000 ms of quiet time, the board restarts at 13.0 s.
std::optional<Clock::time_point> Simulator::restartDue() const
{
    if (board_.mode() != Mode::Bootloader || opt_.restartMs <= 0 || silent_ || off_ || !boot_.imageComplete()
        || !out_.empty() || !pending_.empty())
        return std::nullopt;
    return lastFrame_ + std::chrono::milliseconds(opt_.restartMs);
}

void Simulator::serviceLine(const std::string &line)
{
    log("RX", escapeBytes(line));
    if (silent_) {
        log("NOTE", "silent: not answered");
        return;
    }
    const auto now = Clock::now();
    // The board catches up with real time in one step just before it handles a command. Commands
    // ignored while silent do not touch lastAdvance_, so the next answered one covers that time
    // too.
    board_.advance(
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now - lastAdvance_).count()));
    lastAdvance_ = now;
    const auto reply = board_.handle(line);
    flushEvents();
    if (reply)
        queueReply(*reply, 0, line.size());
    // The command has just switched the board over: the bootloader begins anew, with no input left
    // from an earlier session.
    if (board_.mode() == Mode::Bootloader) {
        boot_.restart();
        frames_.clear();
        line_.clear();
    }
}

void Simulator::dropLine(const std::string &after)
{
    dropped_ = true;
    silent_ = true;
    log("NOTE", "line dropped after " + after);
    writeState();
}

void Simulator::bootloaderFrame(const Frame &f, const Bytes &raw)
{
    lastFrame_ = Clock::now();
    log("RX", escapeBytes(std::string(raw.begin(), raw.end())));
    if (silent_) {
        log("NOTE", "silent: not answered");
        return;
    }
    if (f.command == cmd::WriteFlash && opt_.dropAfterWrites > 0 && !dropped_
        && boot_.flashWrites() >= opt_.dropAfterWrites) {
        // The line drops in the middle of the writes: this frame and all after it are lost
        // until SIGUSR1 brings the line back.
        dropLine(std::to_string(boot_.flashWrites()) + " flash writes");
        return;
    }
    if (f.command == cmd::ReadMemory && opt_.dropAfterReads > 0 && !dropped_
        && memoryReads_++ >= opt_.dropAfterReads) {
        dropLine(std::to_string(opt_.dropAfterReads) + " memory reads");
        return;
    }
    auto answer = boot_.handle(f);
    for (const std::string &n : boot_.takeNotes())
        log("NOTE", n);
    if (boot_.takeDirty()) {
        if (f.command == cmd::EraseSector)
            writeDump();
        else
            dumpDue_ = Clock::now() + std::chrono::milliseconds(150); // end of a write batch
    }
    if (!answer)
        return;
    if (f.command == cmd::ReadMemory && opt_.corruptReadback && answer->bytes.size() > 12) {
        // One wrong data byte in an otherwise valid answer, as from a bad flash cell.
        Bytes &b = answer->bytes;
        b[11] ^= 0x01;
        b.back() = checksum(b.data() + 11, b.size() - 12);
    }
    std::string bytes(answer->bytes.begin(), answer->bytes.end());
    if (f.command == cmd::ReadMemory && opt_.lateReads > 0 && !heldBack_
        && ++lateCount_ % opt_.lateReads == 0) {
        // Busy elsewhere: this try goes unanswered in its time, and its answer follows
        // the answer to the next request (the program's retry), 2 ms after it.
        heldBack_ = std::move(bytes);
        log("NOTE", "read answered late");
        return;
    }
    queueReply(std::move(bytes), answer->delayMs, raw.size());
    if (heldBack_) {
        pending_.push_back({pending_.back().due + std::chrono::milliseconds(2), std::move(*heldBack_)});
        heldBack_.reset();
    }
}

Clock::duration Simulator::lineTime(std::size_t bytes) const
{
    // Ten bit times per byte: start bit, eight data bits, stop bit.
    if (opt_.baud <= 0)
        return Clock::duration::zero();
    // At 9600 bit/s one byte takes 10,000,000,000 / 9600 = 1,041,666 ns, about 1.04 ms.
    // Multiplying by the byte count before dividing keeps rounding from adding up.
    return std::chrono::nanoseconds(static_cast<long long>(bytes) * 10'000'000'000LL / opt_.baud);
}

// Damages the reply as the options ask, then queues it. The order matters: the stray bytes are put
// in front after the halving, so they are sent whole.
void Simulator::queueReply(std::string bytes, int extraDelayMs, std::size_t requestBytes)
{
    ++replies_;
    const bool binary = board_.mode() == Mode::Bootloader;
    if (opt_.garble > 0 && replies_ % opt_.garble == 0 && !bytes.empty()) {
        // Service replies lose their first character, bootloader answers their checksum.
        (binary ? bytes.back() : bytes.front()) ^= 0x5A;
        log("NOTE", "garbled reply " + std::to_string(replies_));
    }
    // A 7-byte reply is cut to 3 bytes; a single byte is sent as it is, so a reply never becomes
    // empty here.
    if (opt_.partial && bytes.size() > 1) {
        bytes.resize(bytes.size() / 2);
        log("NOTE", "partial reply");
    }
    // The length is given with the text because it contains a zero byte, where a plain C string
    // would end.
    if (opt_.stray)
        bytes.insert(0, "\xFE\x00\x2A", 3);
    // On a paced line the request took its own line time to arrive: the board cannot
    // answer before its last byte is in. Counted from when the bytes were read, so the
    // simulator's own work (logging) does not lengthen the line.
    pending_.push_back(
        {arrival_ + lineTime(requestBytes) + std::chrono::milliseconds(opt_.delayMs + extraDelayMs),
            std::move(bytes)});
    if (opt_.hangupAfter > 0 && replies_ >= opt_.hangupAfter)
        hangUpAfterSend_ = true;
}

// Run once per round of the main loop. Without --baud it writes everything that is due; with
// --baud it writes the bytes whose time has come and returns, and pollTimeout() wakes the loop for
// the next one.
void Simulator::sendDue(Clock::time_point now)
{
    while (out_.empty() && !pending_.empty() && pending_.front().due <= now) {
        out_ = std::move(pending_.front().bytes);
        // The line starts the reply when it is due (or when the previous one has left),
        // not when this loop got round to it: a late wake-up is caught up.
        nextByte_ = std::max(nextByte_, pending_.front().due);
        pending_.pop_front();
        log("TX", escapeBytes(out_));
    }
    while (!out_.empty()) {
        size_t count = out_.size();
        if (opt_.baud > 0) {
            if (now < nextByte_)
                return;
            // Every byte whose time has come goes out at once.
            count = 1;
            // At 9600 bit/s and 3 ms behind, the slots at 0, 1.04 and 2.08 ms have passed and the
            // one at 3.12 ms has not: three bytes go out together and nextByte_ ends at 3.12 ms.
            nextByte_ += lineTime(1);
            while (count < out_.size() && nextByte_ <= now) {
                ++count;
                nextByte_ += lineTime(1);
            }
        }
        ssize_t n = ::write(master_, out_.data(), count);
        if (n < 0 && errno == EAGAIN) {
            // Nobody reads the line and its buffer is full: old replies make room.
            ::tcflush(slave_, TCIFLUSH);
            n = ::write(master_, out_.data(), count);
        }
        if (n <= 0) {
            log("NOTE", "reply lost: the line does not take it");
            out_.clear();
            break;
        }
        out_.erase(0, static_cast<size_t>(n));
        // write() may take fewer bytes than offered; without pacing the rest is tried again at
        // once.
        if (!out_.empty() && opt_.baud == 0)
            continue;
        if (out_.empty() && !pending_.empty() && pending_.front().due <= now)
            sendDue(now);
        if (opt_.baud > 0)
            return;
    }
    if (out_.empty() && pending_.empty() && hangUpAfterSend_)
        hangUp();
}

// Gives the time to the earliest due moment, or nothing when only input or a signal can bring
// work.
std::optional<Clock::duration> Simulator::pollTimeout(Clock::time_point now) const
{
    std::optional<Clock::time_point> next;
    const auto consider = [&](Clock::time_point t) {
        if (!next || t < *next)
            next = t;
    };
    // While a reply is being sent, the next one cannot start. Its due time is left out, as an
    // overdue one would make the wait zero and keep the loop spinning.
    if (!out_.empty())
        consider(nextByte_);
    else if (!pending_.empty())
        consider(pending_.front().due);
    if (dumpDue_)
        consider(*dumpDue_);
    if (const auto r = restartDue())
        consider(*r);
    for (const auto &due : {powerOffDue_, powerOnDue_, unplugDue_, replugDue_})
        if (due)
            consider(*due);
    if (!next)
        return std::nullopt;
    // ppoll() refuses a negative time, so overdue work is given as zero.
    if (*next <= now)
        return Clock::duration::zero();
    return *next - now;
}

void Simulator::hangUp()
{
    // Closing the line discards what the other side has not read yet: give it up to a
    // second to take the last reply first (the terminal passes written bytes on a moment
    // later, so look only after a short while).
    ::poll(nullptr, 0, 100);
    for (int i = 0; i < 100; ++i) {
        int unread = 0;
        if (::ioctl(slave_, FIONREAD, &unread) != 0 || unread == 0)
            break;
        ::poll(nullptr, 0, 10);
    }
    log("NOTE", "hanging up after " + std::to_string(replies_) + " replies");
    shutdown();
    // std::exit() does not return to run(), so the shutdown() there is never reached and the call
    // above has to do its work.
    std::exit(0);
}

void Simulator::shutdown()
{
    // The files are written before the terminal closes, so a program that sees the line hang up
    // can already read the final state.
    writeState();
    if (!opt_.flashDump.empty())
        writeDump();
    removeLink();
    closePty();
    std::fflush(log_);
}

int Simulator::run()
{
    if (!opt_.logFile.empty()) {
        log_ = std::fopen(opt_.logFile.c_str(), "w");
        if (!log_) {
            std::fprintf(stderr, "stove-sim: cannot open log %s: %s\n", opt_.logFile.c_str(),
                std::strerror(errno));
            return 1;
        }
    }
    std::setvbuf(log_, nullptr, _IOLBF, 0);
    if (!openPty()) {
        std::fprintf(stderr, "stove-sim: cannot open a pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    if (!opt_.link.empty()) {
        struct stat st {};
        if (::lstat(opt_.link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "stove-sim: %s exists and is not a link\n", opt_.link.c_str());
            return 1;
        }
        if (!makeLink()) {
            std::fprintf(stderr, "stove-sim: cannot make link %s: %s\n", opt_.link.c_str(),
                std::strerror(errno));
            return 1;
        }
    }
    if (opt_.bootloader)
        board_.setMode(Mode::Bootloader);
    log("NOTE", std::string("board ") + board_.info().name + " on " + ptyPath_ + ", "
                    + modeName(board_.mode()) + " mode");
    flushEvents();
    writeState();
    if (!opt_.flashDump.empty())
        writeDump();

    std::printf("PTY %s\n", ptyPath_.c_str());
    std::fflush(stdout);

    const auto started = Clock::now();
    if (opt_.alarmAt >= 0)
        board_.scheduleAlarm(opt_.alarmAt, opt_.alarmMs);
    if (opt_.powerOffAt > 0)
        powerOffDue_ = started + std::chrono::milliseconds(opt_.powerOffAt);
    if (opt_.unplugAt > 0)
        unplugDue_ = started + std::chrono::milliseconds(opt_.unplugAt);
    int lastToggles = 0, lastPowerCycles = 0, lastUnplugs = 0;
    while (!quitRequested) {
        const auto now = Clock::now();
        if (powerOffDue_ && *powerOffDue_ <= now) {
            powerOffDue_.reset();
            powerOff();
        }
        if (powerOnDue_ && *powerOnDue_ <= now)
            powerOn();
        if (unplugDue_ && *unplugDue_ <= now) {
            unplugDue_.reset();
            unplug();
        }
        if (replugDue_ && *replugDue_ <= now)
            replug();
        if (powerCycles != lastPowerCycles) {
            lastPowerCycles = powerCycles;
            powerOff();
        }
        if (unplugs != lastUnplugs) {
            lastUnplugs = unplugs;
            unplug();
        }
        sendDue(now);
        if (dumpDue_ && *dumpDue_ <= now)
            writeDump();
        if (const auto r = restartDue(); r && *r <= now)
            restartInService("the line was quiet");
        // Unplugged, there is no line to listen to (a negative descriptor is skipped).
        pollfd fds[2] = {{master_, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        // Waits to the microsecond: a paced line's bytes are about 87 us apart at 115200.
        const auto wait = pollTimeout(Clock::now());
        timespec ts{};
        if (wait) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(*wait).count();
            ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
            ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        }
        const int r = ::ppoll(fds, 2, wait ? &ts : nullptr, nullptr);
        if (r < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN) {
            char drain[64];
            while (::read(wakePipe[0], drain, sizeof drain) > 0) {
            }
        }
        if (silenceToggles != lastToggles) {
            const int toggles = silenceToggles;
            if ((toggles - lastToggles) % 2 != 0) {
                silent_ = !silent_;
                log("NOTE", silent_ ? "silent" : "answering again");
                writeState();
            }
            lastToggles = toggles;
        }
        if (master_ >= 0 && (fds[0].revents & POLLIN)) {
            char buf[4096];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0 && off_) {
                log("NOTE", "power off: " + std::to_string(n) + " bytes not heard");
            } else if (n > 0) {
                arrival_ = Clock::now();
                onBytes(buf, static_cast<size_t>(n));
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // No reader on the other side right now; look again shortly.
            ::poll(nullptr, 0, 50);
        }
    }
    log("NOTE", "stopped");
    shutdown();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::string error;
    const auto options = parseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        // No options and no error text means that help was asked for: usage on standard output and
        // status 0. A mistake goes to standard error with status 2.
        if (error.empty()) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        std::fprintf(stderr, "stove-sim: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    // The pipe has to exist before the handlers are installed, since onSignal() writes to it. Both
    // ends are made non-blocking: the handler must not wait on a full pipe, and run() reads until
    // nothing is left.
    if (::pipe(wakePipe) != 0)
        return 1;
    for (int fd : wakePipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2, SIGRTMIN})
        ::sigaction(sig, &sa, nullptr);
    // Without this, announcing a new terminal after the reader of standard output has gone would
    // end the simulator.
    std::signal(SIGPIPE, SIG_IGN);
    Simulator sim(*options);
    return sim.run();
}
