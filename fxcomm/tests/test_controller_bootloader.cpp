// The controller operations the firmware update uses, against the simulated stove
// board's bootloader (stove-sim --bootloader), started by process id on a pty.
#include "fxcomm.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

class Bootloader {
public:
    explicit Bootloader(std::vector<std::string> extra)
    {
        const char *bin = std::getenv("VESTREL_BIN_DIR");
        const std::string program = std::string(bin ? bin : ".") + "/stove-sim";
        char dir[] = "/tmp/ctrl-boot-XXXXXX";
        if (mkdtemp(dir))
            dir_ = dir;
        dump_ = dir_ + "/flash.bin";
        std::vector<std::string> args = {program, "--model", "SOLIS", "--bootloader", "--erase-ms", "100",
            "--flash-dump", dump_, "--log", dir_ + "/sim.log"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        // Ready when the first line "PTY <path>" has come.
        std::string line;
        char c;
        pollfd p{out[0], POLLIN, 0};
        while (pid_ > 0 && poll(&p, 1, 10000) > 0 && read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(out[0]);
        if (line.rfind("PTY ", 0) == 0)
            pty_ = line.substr(4);
    }
    ~Bootloader()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
        std::remove(dump_.c_str());
        std::remove((dir_ + "/sim.log").c_str());
        rmdir(dir_.c_str());
    }
    const std::string &pty() const { return pty_; }
    // Flash contents at address (the dump starts at 0x2000).
    std::vector<uint8_t> flash(uint32_t address, std::size_t n) const
    {
        std::ifstream f(dump_, std::ios::binary);
        f.seekg(std::streamoff(address - 0x2000));
        std::vector<uint8_t> b(n);
        f.read(reinterpret_cast<char *>(b.data()), std::streamsize(n));
        b.resize(std::size_t(f.gcount()));
        return b;
    }

private:
    pid_t pid_ = -1;
    std::string dir_, dump_, pty_;
};

std::vector<uint8_t> image(std::size_t n)
{
    std::vector<uint8_t> b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = uint8_t(0xC3 ^ (i * 13));
    return b;
}

// Every test runs against bootloaders whose answers repeat the request's bytes 6 to 9,
// leave them at zero, or fill them with junk.
class ControllerBootloader : public ::testing::TestWithParam<const char *> {
protected:
    std::vector<std::string> options(std::vector<std::string> extra) const
    {
        extra.insert(extra.end(), {"--answer-argument", GetParam()});
        return extra;
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(AnswerArguments, ControllerBootloader, ::testing::Values("echo", "zero", "junk"),
    [](const auto &info) { return std::string(info.param); });

TEST_P(ControllerBootloader, EraseWriteReadBackAndIdentify)
{
    Bootloader sim(options({}));
    ASSERT_FALSE(sim.pty().empty());
    setenv("FXCOMM_COM1", sim.pty().c_str(), 1);
    ASSERT_EQ(OpenComm(0, 9600, 1, 600, 0, 30), 0);

    ASSERT_EQ(DelOneSect(1, 10), 1);
    const std::vector<uint8_t> data = image(300);
    ASSERT_EQ(WriteBytesFlash(1, 0x2000, 300, data.data()), 1);
    std::vector<uint8_t> back(300, 0);
    ASSERT_EQ(ReadBytes(1, 0x2000, 300, back.data()), 1);
    EXPECT_EQ(back, data);

    ASSERT_EQ(ReadConf(1), 0);
    char text[80] = {};
    ASSERT_EQ(GetVerSW(1, text), 1);
    EXPECT_STREQ(text, "BOOT 2.04");
    CloseComm();
}

TEST_P(ControllerBootloader, LineFaultsAreRetried)
{
    // Stray bytes before every answer and every second answer damaged: each read
    // still succeeds within its three tries.
    // The port is opened as the program opens it for a firmware update: controller
    // type 0, 20 ms fixed, 2 ms per byte, 2 ms gap.
    Bootloader sim(options({"--stray", "--garble", "2"}));
    ASSERT_FALSE(sim.pty().empty());
    setenv("FXCOMM_COM1", sim.pty().c_str(), 1);
    ASSERT_EQ(OpenComm(0, 9600, 0, 20, 2, 2), 0);
    std::vector<uint8_t> back(254, 0xAA);
    ASSERT_EQ(ReadBytes(1, 0x3000, 254, back.data()), 1);
    EXPECT_EQ(back, std::vector<uint8_t>(254, 0xFF)); // erased data sector

    // Writing into flash that was never erased reads back wrong: the caller sees it.
    const std::vector<uint8_t> data = image(16);
    ASSERT_EQ(WriteBytesFlash(1, 0x4000, 16, data.data()), 1);
    std::vector<uint8_t> got(16, 0);
    ASSERT_EQ(ReadBytes(1, 0x4000, 16, got.data()), 1);
    EXPECT_NE(got, data);
    CloseComm();
}

TEST_P(ControllerBootloader, ReadsAnsweredAfterTheirRetryKeepTheirPlace)
{
    // Every third read goes unanswered in its time and its answer follows the retry's:
    // reads one after the other still bring the program in flash byte for byte. The
    // port as for a firmware update at 115200 bit/s: 20 ms fixed, 1 ms per byte, 1 ms gap.
    Bootloader sim(options({"--late-reads", "3"}));
    ASSERT_FALSE(sim.pty().empty());
    setenv("FXCOMM_COM1", sim.pty().c_str(), 1);
    ASSERT_EQ(OpenComm(0, 115200, 0, 20, 1, 1), 0);
    std::vector<uint8_t> back(512, 0);
    for (std::size_t at = 0; at < back.size(); at += 32)
        ASSERT_EQ(ReadBytes(1, 0x4000 + unsigned(at), 32, back.data() + at), 1);
    CloseComm();
    const std::vector<uint8_t> flash = sim.flash(0x4000, back.size());
    EXPECT_NE(flash, std::vector<uint8_t>(back.size(), 0xFF)); // a program, not erased flash
    EXPECT_EQ(back, flash);
}
