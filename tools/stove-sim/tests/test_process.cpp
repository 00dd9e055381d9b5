// The real stove-sim program on its pseudo-terminal: started by process id, spoken to
// through the terminal, checked through its log, state file and flash dump.
#include "frame.h"
#include "textio.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Runs the built simulator as a child process and treats it as a serial device. Sim starts it with
// log, state file, link and flash dump in a new temporary directory, opens the link as a terminal
// and takes everything down again when it is destroyed. Commands and replies pass through the
// terminal, while the files show what the program did inside. The child works at its own pace, so
// tests wait for a log text or a state value before relying on it. Bootloader tests use the same
// path, with frames in place of text commands.
extern char **environ;

using namespace stovesim;
using namespace std::chrono_literals;

namespace {

// The directory with the stove-sim program; without the variable it is looked for in the current
// directory.
std::string binDir()
{
    const char *d = std::getenv("VESTREL_BIN_DIR");
    return d ? d : ".";
}

// A file that does not exist reads as an empty string, so the polling helpers below can start
// before the simulator has written anything.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Owns one simulator process, our end of its terminal and the directory with its files. The
// constructor reports no failure itself: check ready() before anything else.
class Sim {
public:
    explicit Sim(std::vector<std::string> args)
    {
        // mkdtemp writes the final name into this array, so it cannot be a string literal. A new
        // directory per object keeps tests that run at the same time apart.
        char tmpl[] = "/tmp/stove-sim-test-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        log_ = dir_ + "/log";
        state_ = dir_ + "/state";
        link_ = dir_ + "/tty";
        dump_ = dir_ + "/flash.bin";
        std::vector<std::string> argv{binDir() + "/stove-sim", "--log", log_, "--state", state_, "--link",
            link_, "--flash-dump", dump_};
        argv.insert(argv.end(), args.begin(), args.end());
        // Carries the child's standard output back to us, for the line that names its terminal.
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        std::vector<char *> cargs;
        // The pointers lead into the strings of argv, which therefore must not change until the
        // spawn is done. The null pointer marks the end of the list.
        for (std::string &a : argv)
            cargs.push_back(a.data());
        cargs.push_back(nullptr);
        // posix_spawn returns an error number instead of setting errno. With pid_ at -1 the wait
        // for the first line and the kill in the destructor are skipped.
        if (posix_spawn(&pid_, cargs[0], &fa, nullptr, cargs.data(), environ) != 0)
            pid_ = -1;
        // After the spawn our copy of the write end is closed as well. As long as it was open, the
        // read below would not see the end of the pipe when the child exits without a word.
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        // Ready when it prints its terminal.
        std::string line;
        char c;
        pollfd p{out[0], POLLIN, 0};
        // Reads byte by byte so as to stop exactly at the newline. The limit of 5 seconds applies
        // to each byte, and a child that exits early ends the loop at once.
        while (pid_ > 0 && ::poll(&p, 1, 5000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        // "PTY " is four characters, and the rest is the terminal's path. Any other first line
        // leaves pty_ empty, the link unopened and ready() false.
        if (line.rfind("PTY ", 0) == 0)
            pty_ = line.substr(4);
        if (!pty_.empty()) {
            // Opened through the link, not the printed path, so the link is tested as well.
            // O_NOCTTY keeps it from becoming the controlling terminal of the test.
            fd_ = ::open(link_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            // Raw mode is needed: a terminal in its default mode would turn a received \r into \n,
            // hold input back until a line is complete and echo replies to the simulator.
            termios t{};
            ::tcgetattr(fd_, &t);
            ::cfmakeraw(&t);
            ::tcsetattr(fd_, TCSANOW, &t);
        }
    }
    ~Sim()
    {
        if (fd_ >= 0)
            ::close(fd_);
        // A child that wait() has already collected must be left alone, because its process id may
        // belong to another process by now. SIGKILL gives the simulator no chance to tidy up, so
        // its link and files go with the directory.
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        std::system(("rm -rf " + dir_).c_str());
    }
    bool ready() const { return fd_ >= 0; }
    // Opens the link again (after the line was unplugged and plugged in): false while
    // it does not lead to a terminal.
    bool reopen()
    {
        // The old descriptor belongs to the terminal that went away and would not come back to
        // life with the new one.
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = ::open(link_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        // Opening may succeed on something that is not a terminal, hence the second check.
        if (fd_ < 0 || !::isatty(fd_))
            return false;
        // The new pseudo-terminal starts with default settings, so raw mode has to be set again.
        termios t{};
        ::tcgetattr(fd_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(fd_, TCSANOW, &t);
        return true;
    }
    // Whether our end of the line has hung up (the terminal's other side went).
    bool hungUp()
    {
        // A timeout of 0 only looks, without waiting. poll reports POLLHUP and POLLERR even though
        // just POLLIN is asked for.
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
    }

    // Returns void because ASSERT needs that. A failure leaves this function only; the calling
    // test goes on.
    void send(const std::string &bytes)
    {
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Everything that arrives until the line has been quiet for `quiet`.
    std::string receive(std::chrono::milliseconds quiet = 400ms)
    {
        std::string got;
        pollfd p{fd_, POLLIN, 0};
        // The time starts anew with each piece that arrives, so the call takes at least `quiet`
        // longer than the last byte.
        while (::poll(&p, 1, static_cast<int>(quiet.count())) > 0) {
            char buf[512];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            // After a hangup poll returns at once again and again; leaving here ends the loop.
            if (n <= 0)
                break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }
    // Waits for `count` bytes (the simulator may be slow on a loaded machine).
    std::string receiveCount(size_t count)
    {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + 10s;
        pollfd p{fd_, POLLIN, 0};
        while (got.size() < count && std::chrono::steady_clock::now() < end) {
            // Waits in short slices so that the 10 second limit is looked at even if nothing
            // arrives.
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char buf[512];
            // Takes no more than was asked for. Surplus bytes stay in the terminal, where a later
            // receive() finds them; the fault tests rely on this.
            const ssize_t n = ::read(fd_, buf, std::min(sizeof buf, count - got.size()));
            if (n > 0)
                got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }
    // The caller gives the length of the expected reply, so a right answer returns without a quiet
    // period. A reply that is too short comes back as it is after the time limit and fails the
    // comparison.
    std::string exchange(const std::string &command, size_t replyLength)
    {
        send(command);
        return receiveCount(replyLength);
    }
    std::string log() const { return readFile(log_); }
    bool waitForLog(const std::string &text)
    {
        // 500 tries 20 ms apart, about 10 seconds. The whole log is searched from its start, so a
        // text that was logged earlier matches at once.
        for (int i = 0; i < 500; ++i) {
            if (log().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    // Reads the file anew on each call and skips lines without a '='. The result is empty while
    // there is no file.
    std::map<std::string, std::string> state() const
    {
        std::map<std::string, std::string> m;
        std::istringstream in(readFile(state_));
        for (std::string line; std::getline(in, line);)
            if (const auto eq = line.find('='); eq != std::string::npos)
                m[line.substr(0, eq)] = line.substr(eq + 1);
        return m;
    }
    bool waitForState(const std::string &key, const std::string &value)
    {
        for (int i = 0; i < 500; ++i) {
            // Reads the file again on each turn. A name that is not there counts as an empty
            // value.
            if (state()[key] == value)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    // Call it only after ready() held: with pid_ still at -1, kill would address every process we
    // may signal.
    void signal(int sig) { ::kill(pid_, sig); }
    // Waits for the process to end; its exit status, or -1.
    int wait()
    {
        for (int i = 0; i < 500; ++i) {
            int status = 0;
            // WNOHANG keeps a hanging simulator from blocking the test: after about 10 seconds the
            // result is -1, the same as for a process ended by a signal.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }
    const std::string &linkPath() const { return link_; }
    const std::string &dumpPath() const { return dump_; }

private:
    // pty_ records that the simulator announced a terminal; the connection itself goes through
    // link_.
    std::string dir_, log_, state_, link_, dump_, pty_;
    pid_t pid_ = -1;
    int fd_ = -1;
    // Set once wait() has collected the child, so that the destructor does not signal its process
    // id.
    bool exited_ = false;
};

TEST(StoveSimProcess, ServiceSessionWithLogStateAndSilence)
{
    Sim sim({"--model", "VENTO-DUCT", "--fw-version", "02.07", "--revision", "150901"});
    ASSERT_TRUE(sim.ready());
    EXPECT_EQ(sim.exchange("MODELLO\r", 23), "VENTO-DUCT 02.07150901\r");
    EXPECT_EQ(sim.exchange("WRGENP05012\r", 8), "P05=012\r");
    EXPECT_EQ(sim.exchange("TESTON\r", 7), "TESTON\r");
    EXPECT_EQ(sim.exchange("OUT03050\r", 8), "O03=150\r");
    // The reply may arrive before the state file is written, so this waits instead of reading
    // once. O03=150 and the value 50 agree: the 1 in the reply means "on".
    EXPECT_TRUE(sim.waitForState("out.OUT03", "50"));
    auto st = sim.state();
    EXPECT_EQ(st["model"], "VENTO-DUCT");
    EXPECT_EQ(st["mode"], "test");
    EXPECT_EQ(st["G05"], "12");
    const std::string log = sim.log();
    // The log holds escaped text, so the \r of the command appears as a backslash and an r.
    EXPECT_NE(log.find(" RX MODELLO\\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" TX VENTO-DUCT 02.07150901\\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" OUT OUT03=50\n"), std::string::npos) << log;

    // SIGUSR1: the board hears nothing and says nothing, until the next SIGUSR1.
    sim.signal(SIGUSR1);
    // A signal takes effect at some later moment; sending before the state shows it could still
    // get an answer.
    ASSERT_TRUE(sim.waitForState("silent", "1"));
    sim.send("WRGENP05013\r");
    // Shows that the command did reach the simulator; otherwise the quiet line could just mean
    // that it was slow.
    ASSERT_TRUE(sim.waitForLog("silent: not answered"));
    EXPECT_EQ(sim.receive(300ms), "");
    sim.signal(SIGUSR1);
    ASSERT_TRUE(sim.waitForState("silent", "0"));
    // Still 12: the 13 sent during the silence must not have been stored.
    EXPECT_EQ(sim.exchange("READGENP05\r", 8), "P05=012\r");

    sim.signal(SIGTERM);
    EXPECT_EQ(sim.wait(), 0);
    struct stat s {};
    // lstat looks at the link itself; stat would also fail for a link that is still there but
    // leads nowhere.
    EXPECT_NE(::lstat(sim.linkPath().c_str(), &s), 0) << "the link is removed on exit";
}

// A power cycle: silent while the power is off, then a fresh start that keeps what the
// board's EEPROM keeps. By signal and by option.
TEST(StoveSimProcess, PowerCycleStartsAfreshKeepingTheParameters)
{
    for (const bool bySignal : {true, false}) {
        std::vector<std::string> args{"--model", "SOLIS", "--off-ms", "600"};
        // With the option the power goes off 1500 ms after the start, so the three exchanges below
        // have to be done by then.
        if (!bySignal)
            args.insert(args.end(), {"--power-off-at", "1500"});
        Sim sim(args);
        ASSERT_TRUE(sim.ready());
        EXPECT_EQ(sim.exchange("WRGENP05012\r", 8), "P05=012\r");
        EXPECT_EQ(sim.exchange("TESTON\r", 7), "TESTON\r");
        EXPECT_EQ(sim.exchange("RESISTENCEON\r", 13), "RESISTENCEON\r");
        ASSERT_TRUE(sim.waitForState("out.RESISTENCE", "1"));
        if (bySignal)
            sim.signal(SIGUSR2);
        // The silence is checked inside the 600 ms without power: 200 ms of listening leave some
        // margin.
        ASSERT_TRUE(sim.waitForLog("power off for 600 ms"));
        sim.send("MODELLO\r");
        EXPECT_EQ(sim.receive(200ms), ""); // nothing heard, nothing said
        ASSERT_TRUE(sim.waitForLog("power on: service mode"));
        EXPECT_EQ(sim.exchange("MODELLO\r", 23), "SOLIS      01.23120313\r");
        // The mode falls back from test to service and the output to 0, while G05 keeps 12
        // although no SAVEPAR was sent.
        const auto st = sim.state();
        EXPECT_EQ(st.at("mode"), "service");
        EXPECT_EQ(st.at("out.RESISTENCE"), "0");
        EXPECT_EQ(st.at("G05"), "12");
        EXPECT_FALSE(sim.hungUp()) << "a power cycle leaves the adapter's line in place";
    }
}

// Unplugging the adapter: the line hangs up and the link goes; a new pseudo-terminal
// comes at the same link later. The board kept running meanwhile.
TEST(StoveSimProcess, UnplugAndPlugInAgainAtTheSameLink)
{
    for (const bool bySignal : {true, false}) {
        std::vector<std::string> args{"--model", "UNDA", "--unplugged-ms", "700"};
        if (!bySignal)
            args.insert(args.end(), {"--unplug-at", "1500"});
        Sim sim(args);
        ASSERT_TRUE(sim.ready());
        EXPECT_EQ(sim.exchange("TESTON\r", 7), "TESTON\r");
        if (bySignal)
            sim.signal(SIGRTMIN);
        // The hangup and the missing link are checked within the 700 ms before the new terminal
        // appears.
        ASSERT_TRUE(sim.waitForLog("unplugged for 700 ms"));
        EXPECT_TRUE(sim.hungUp());
        struct stat st {};
        EXPECT_NE(::lstat(sim.linkPath().c_str(), &st), 0) << "the link is gone while unplugged";
        ASSERT_TRUE(sim.waitForLog("plugged in again on "));
        ASSERT_TRUE(sim.reopen());
        EXPECT_EQ(sim.exchange("MODELLO\r", 23), "UNDA       01.23120313\r");
        // Still in test mode, which tells this from a power cycle, where the board would be back
        // in service mode.
        EXPECT_EQ(sim.state().at("mode"), "test");
        sim.signal(SIGTERM);
        EXPECT_EQ(sim.wait(), 0);
        EXPECT_NE(::lstat(sim.linkPath().c_str(), &st), 0);
    }
}

// The second text of each pair is what must arrive, not what the board meant to say; its length
// tells exchange() how many bytes to wait for.
struct FaultCase {
    const char *name;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> exchanges; // command, bytes received
};

// Gives GoogleTest the case's name to print in place of its raw bytes.
void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.name; }

// Partial sends the first 11 of the 23 bytes. Stray puts 3 bytes before the 7 of TESTON, hence the
// length 10, needed because one of them is zero. The garbled literal is split since the E of ESTON
// is a hex digit and would be read as part of \x0E. Silent expects no bytes, so its exchange
// returns at once and the final receive() does the checking.
const FaultCase faultCases[] = {
    {"Plain", {}, {{"TESTON\r", "TESTON\r"}}},
    {"Partial", {"--partial"}, {{"MODELLO\r", "SOLIS      "}}},
    {"Stray", {"--stray"}, {{"TESTON\r", std::string("\xFE\x00*TESTON\r", 10)}}},
    {"GarbleEverySecond", {"--garble", "2"},
        {{"TESTON\r", "TESTON\r"},
            {"TESTON\r", "\x0E"
                         "ESTON\r"},
            {"TESTON\r", "TESTON\r"}}},
    {"Delay", {"--delay", "300"}, {{"TESTON\r", "TESTON\r"}}},
    {"Paced", {"--baud", "9600"}, {{"MODELLO\r", "SOLIS      01.23120313\r"}}},
    {"Silent", {"--silent"}, {{"MODELLO\r", ""}}},
    {"CustomName", {"--name", "solis"}, {{"MODELLO\r", "solis      01.23120313\r"}}},
};

class Faults : public testing::TestWithParam<FaultCase> {};

TEST_P(Faults, ShapeTheReplies)
{
    std::vector<std::string> args{"--model", "SOLIS"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    Sim sim(args);
    ASSERT_TRUE(sim.ready());
    for (const auto &[command, reply] : GetParam().exchanges)
        EXPECT_EQ(sim.exchange(command, reply.size()), reply) << escapeBytes(command);
    // exchange() takes no more than the expected length, so extra bytes would show up here.
    EXPECT_EQ(sim.receive(300ms), "") << "nothing more arrives";
}

INSTANTIATE_TEST_SUITE_P(StoveSimProcess, Faults, testing::ValuesIn(faultCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StoveSimProcess, HangsUpAfterTheGivenReplies)
{
    Sim sim({"--model", "UNDA", "--hangup-after", "2"});
    ASSERT_TRUE(sim.ready());
    EXPECT_EQ(sim.exchange("TESTON\r", 7), "TESTON\r");
    EXPECT_EQ(sim.exchange("TESTOFF\r", 8), "TESTOFF\r");
    // No signal is sent: the simulator must end by itself, with status 0, after the second reply.
    EXPECT_EQ(sim.wait(), 0);
    EXPECT_NE(sim.log().find("hanging up"), std::string::npos);
}

TEST(StoveSimProcess, UnknownOptionsAreRefused)
{
    // The empty entry starts the program without a model. ELEVENCHARS has 11 characters, one more
    // than VENTO-DUCT, and would fill the whole name column of the identification.
    for (const char *args :
        {"--model NONE", "--bogus", "", "--model SOLIS --garble x", "--model SOLIS --name ELEVENCHARS"}) {
        const std::string cmd = binDir() + "/stove-sim " + args + " >/dev/null 2>&1";
        // system() returns a wait status, from which WEXITSTATUS takes the exit code; wrong
        // options must give 2.
        const int status = std::system(cmd.c_str());
        EXPECT_EQ(WEXITSTATUS(status), 2) << args;
    }
}

// Builds requests and expected answers alike, for controller address 1. The length is separate
// from the data because a read request names a length but carries no data; without data the frame
// is the 11 header bytes.
std::string frame(std::uint8_t command, std::uint8_t length, std::uint32_t argument,
    const Bytes *data = nullptr)
{
    const Bytes f = encodeFrame(1, command, length, argument, data);
    return std::string(f.begin(), f.end());
}

TEST(StoveSimProcess, SolisFlashesThroughItsBootloaderAndRestarts)
{
    Sim sim({"--model", "SOLIS", "--erase-ms", "20"});
    ASSERT_TRUE(sim.ready());
    EXPECT_EQ(sim.exchange("WRTECP08250\r", 8), "P08=250\r");
    EXPECT_EQ(sim.exchange("SAVEPAR\r", 8), "SAVEPAR\r");
    // The mode changes after SAVEPAR was answered, so wait for it before testing that service
    // commands are ignored.
    ASSERT_TRUE(sim.waitForState("mode", "bootloader"));
    // The service commands get no answer now; the probe read does.
    sim.send("MODELLO\r");
    EXPECT_EQ(sim.receive(300ms), "");
    // 11 header bytes, 32 of data and a checksum make 44. Only the size is checked, as the older
    // program's contents do not matter here.
    EXPECT_EQ(sim.exchange(frame(cmd::ReadMemory, 32, 0x41F8), 44).size(), 44u);

    for (std::uint8_t sector : {0, 1}) {
        const Bytes d{0, sector};
        // The request carries two data bytes, the sector number with its high byte first; the
        // answer is the bare header.
        EXPECT_EQ(sim.exchange(frame(cmd::EraseSector, 2, 0, &d), 11), frame(cmd::EraseSector, 2, 0));
    }
    const Bytes image{0xDE, 0xAD, 0xBE, 0xEF, 0x01};
    EXPECT_EQ(sim.exchange(frame(cmd::WriteFlash, 5, 0x4000, &image), 11), frame(cmd::WriteFlash, 5, 0x4000));
    EXPECT_EQ(sim.exchange(frame(cmd::ReadMemory, 5, 0x4000), 17), frame(cmd::ReadMemory, 5, 0x4000, &image));

    // Restarted with a complete program, it answers service commands again.
    EXPECT_EQ(sim.exchange("MODELLO\r", 23), "SOLIS      01.23120313\r");
    EXPECT_EQ(sim.state()["mode"], "service");

    // The process is ended before the dump is read, so that the file is no longer changing.
    sim.signal(SIGTERM);
    EXPECT_EQ(sim.wait(), 0);
    const std::string dump = readFile(sim.dumpPath());
    ASSERT_EQ(dump.size(), 0x1E000u);
    // The dump starts at address 0x2000, so 0x4000 lies 0x2000 bytes into it. The sixth byte is FF
    // because the erase reached it and the write did not.
    EXPECT_EQ(dump.substr(0x4000 - 0x2000, 6), std::string("\xDE\xAD\xBE\xEF\x01\xFF", 6));
}

TEST(StoveSimProcess, CompleteProgramStartsOnceTheLineIsQuiet)
{
    Sim sim({"--model", "VENTO-DUCT", "--bootloader", "--erase-ms", "0", "--restart-ms", "300"});
    ASSERT_TRUE(sim.ready());
    for (std::uint8_t sector : {0, 1}) {
        const Bytes d{0, sector};
        EXPECT_EQ(sim.exchange(frame(cmd::EraseSector, 2, 0, &d), 11), frame(cmd::EraseSector, 2, 0));
    }
    // Erasing alone must not start a program; the board is still in the bootloader here.
    EXPECT_EQ(sim.state()["mode"], "bootloader");
    // These are also the two bytes that open a frame, so inside the data they must not be taken
    // for a new start.
    const Bytes image{0x55, 0xAA};
    EXPECT_EQ(sim.exchange(frame(cmd::WriteFlash, 2, 0x10000, &image), 11),
        frame(cmd::WriteFlash, 2, 0x10000));
    // Nothing is sent meanwhile: the quiet line itself, after 300 ms, makes the board start the
    // new program.
    EXPECT_TRUE(sim.waitForState("mode", "service"));
    EXPECT_EQ(sim.exchange("READGENP01\r", 8), "P01=018\r");
}

TEST(StoveSimProcess, BootloaderFaults)
{
    Sim sim({"--model", "UNDA", "--bootloader", "--corrupt-readback", "--drop-after-writes", "1",
        "--erase-ms", "0"});
    ASSERT_TRUE(sim.ready());
    EXPECT_EQ(sim.state()["mode"], "bootloader");
    const Bytes d{0, 0};
    EXPECT_EQ(sim.exchange(frame(cmd::EraseSector, 2, 0, &d), 11), frame(cmd::EraseSector, 2, 0));
    const Bytes image{1, 2, 3};
    EXPECT_EQ(sim.exchange(frame(cmd::WriteFlash, 3, 0x5000, &image), 11), frame(cmd::WriteFlash, 3, 0x5000));
    // A valid answer carrying one wrong byte.
    const Bytes corrupt{0, 2, 3};
    EXPECT_EQ(sim.exchange(frame(cmd::ReadMemory, 3, 0x5000), 15),
        frame(cmd::ReadMemory, 3, 0x5000, &corrupt));
    // The second write is lost with the line; SIGUSR1 brings the line back.
    sim.send(frame(cmd::WriteFlash, 3, 0x5003, &image));
    EXPECT_EQ(sim.receive(300ms), "");
    EXPECT_TRUE(sim.waitForLog("line dropped after 1 flash writes"));
    sim.signal(SIGUSR1);
    ASSERT_TRUE(sim.waitForState("silent", "0"));
    // Once the line is back, the same write can be repeated and is acknowledged.
    EXPECT_EQ(sim.exchange(frame(cmd::WriteFlash, 3, 0x5003, &image), 11), frame(cmd::WriteFlash, 3, 0x5003));
}

TEST(StoveSimProcess, LineDropsAfterReads)
{
    Sim sim({"--model", "UNDA", "--bootloader", "--drop-after-reads", "2"});
    ASSERT_TRUE(sim.ready());
    // Two reads are answered in full, 11 + 16 + 1 = 28 bytes each; the third meets a quiet line.
    for (std::uint32_t at : {0x4000u, 0x4010u})
        EXPECT_EQ(sim.exchange(frame(cmd::ReadMemory, 16, at), 28).size(), 28u);
    sim.send(frame(cmd::ReadMemory, 16, 0x4020));
    EXPECT_EQ(sim.receive(300ms), "");
    EXPECT_TRUE(sim.waitForLog("line dropped after 2 memory reads"));
}

} // namespace
