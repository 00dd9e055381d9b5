// The devsim program: started by process id, it serves a controller on a pty that the
// link library identifies and reads parameters from, whatever its answers carry in
// bytes 6 to 9; it ends on SIGTERM.
#include "fxcomm.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// For each kind of answer: bytes 6 to 9 repeat the request's, hold zeros, or junk.
class DevsimProgram : public ::testing::TestWithParam<const char *> {};

INSTANTIATE_TEST_SUITE_P(AnswerArguments, DevsimProgram, ::testing::Values("echo", "zero", "junk"),
    [](const auto &info) { return std::string(info.param); });

TEST_P(DevsimProgram, ServesADemoController)
{
    const char *bin = std::getenv("VESTREL_BIN_DIR");
    std::string program = std::string(bin ? bin : ".") + "/devsim";
    std::string device = "--device", controller = "controller", vflag = "--version", version = "DEMO 1.0";
    std::string aflag = "--answer-argument", argument = GetParam();
    char *argv[] = {program.data(), device.data(), controller.data(), vflag.data(), version.data(),
        aflag.data(), argument.data(), nullptr};
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string line;
    char c;
    pollfd p{out[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0 && read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    ASSERT_EQ(line.rfind("PTY /dev/", 0), 0u) << line;

    setenv("FXCOMM_COM3", line.substr(4).c_str(), 1);
    ASSERT_EQ(OpenComm(2, 38400, 2, 500, 0, 20), 0);
    EXPECT_EQ(ReadConf(1), 0);
    char text[80] = {};
    EXPECT_EQ(GetVerSW(1, text), 1);
    EXPECT_STREQ(text, "DEMO 1.0");
    EXPECT_EQ(GetNumParGen(1), 4);
    int value = 0;
    EXPECT_EQ(GetParGen(1, 0, text, &value, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_STREQ(text, "Ignition time");
    EXPECT_EQ(value, 1200);
    CloseComm();

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
