// Log escaping and the command line.
#include "textio.h"

#include <gtest/gtest.h>

using namespace stovesim;

// Checks each row in both directions, so escaped text must also decode back to exactly the bytes
// it came from.
TEST(StoveSimText, EscapeLogFormOfBytes)
{
    // A carriage return has the short form \r, while other control bytes, newline included, take
    // \x and two upper-case hex digits. The second row gives its length, 3, because its first byte
    // is NUL and a plain literal would end there as an empty string.
    const struct {
        std::string bytes, text;
    } rows[] = {
        {"MODELLO\r", "MODELLO\\r"},
        {std::string("\x00\xFF\n", 3), "\\x00\\xFF\\x0A"},
        {"a\\b", "a\\x5Cb"}, // a backslash never reads as an escape
        {"P05=-12\r", "P05=-12\\r"},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(escapeBytes(r.bytes), r.text);
        EXPECT_EQ(unescapeBytes(r.text), r.bytes);
    }
}

TEST(StoveSimText, OptionsCommandLine)
{
    // All the calls below share this string, so a message left by one call is still there when the
    // next begins.
    std::string error;
    const auto o = parseOptions(
        {"--model", "vento-duct", "--name", "X", "--fw-version", "02.00", "--revision", "991231", "--baud",
            "19200", "--garble", "3", "--delay", "40", "--partial", "--stray", "--hangup-after", "9",
            "--bootloader", "--erase-ms", "10", "--answer-argument", "junk", "--corrupt-readback",
            "--drop-after-writes", "4", "--drop-after-reads", "6", "--silent", "--link", "/tmp/sim-link",
            "--log", "/tmp/sim.log", "--state", "/tmp/sim.state", "--flash-dump", "/tmp/sim.flash",
            "--restart-ms", "0", "--seed", "77"},
        error);
    // Stops the test on failure, because the lines below dereference the result.
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->model, Model::VentoDuct);
    EXPECT_EQ(o->identity.name, "X");
    EXPECT_EQ(o->identity.fwVersion, "02.00");
    EXPECT_EQ(o->identity.revision, "991231");
    EXPECT_EQ(o->baud, 19200);
    EXPECT_EQ(o->garble, 3);
    EXPECT_EQ(o->delayMs, 40);
    EXPECT_TRUE(o->partial && o->stray && o->bootloader && o->corruptReadback && o->silent);
    EXPECT_EQ(o->hangupAfter, 9);
    EXPECT_EQ(o->eraseMs, 10);
    EXPECT_EQ(o->answerArgument, AnswerArgument::Junk);
    EXPECT_EQ(o->dropAfterWrites, 4);
    EXPECT_EQ(o->dropAfterReads, 6);
    EXPECT_EQ(o->link, "/tmp/sim-link");
    EXPECT_EQ(o->logFile, "/tmp/sim.log");
    EXPECT_EQ(o->stateFile, "/tmp/sim.state");
    EXPECT_EQ(o->flashDump, "/tmp/sim.flash");
    // Zero is a value of its own here and must be accepted.
    EXPECT_EQ(o->restartMs, 0);
    EXPECT_EQ(o->seed, 77u);

    // Identity fields at their longest are taken.
    const auto longest = parseOptions(
        {"--model", "UNDA", "--name", "ABCDEFGHIJ", "--fw-version", "12.34", "--revision", "123456"}, error);
    ASSERT_TRUE(longest) << error;
    EXPECT_EQ(longest->identity.name, "ABCDEFGHIJ");

    struct Bad {
        std::vector<std::string> args;
        std::string error;
    };
    // The length rows are one character over the limit: 11 for the name, 6 for the firmware
    // version, 7 for the revision. Option values are case-sensitive: ECHO is refused although the
    // message offers echo.
    const Bad bad[] = {
        {{}, "--model is required"},
        {{"--model"}, "--model needs a value"},
        {{"--model", "X"}, "unknown model: X"},
        {{"--model", "UNDA", "--baud", "-1"}, "--baud: not a number: -1"},
        {{"--model", "UNDA", "--seed"}, "--seed needs a value"},
        {{"--model", "UNDA", "--log"}, "--log needs a value"},
        {{"--model", "UNDA", "--name", "ABCDEFGHIJK"}, "--name: at most 10 characters"},
        {{"--model", "UNDA", "--fw-version", "001.23"}, "--fw-version: at most 5 characters"},
        {{"--model", "UNDA", "--revision", "1234567"}, "--revision: at most 6 characters"},
        {{"--model", "UNDA", "--revision"}, "--revision needs a value"},
        {{"--model", "UNDA", "--what"}, "unknown option: --what"},
        {{"--model", "UNDA", "--answer-argument", "ECHO"}, "--answer-argument: not echo, zero or junk: ECHO"},
    };
    for (const Bad &b : bad) {
        // The expected message is printed on failure to tell which row broke.
        EXPECT_FALSE(parseOptions(b.args, error)) << b.error;
        EXPECT_EQ(error, b.error);
    }
    // Help yields no options and no error, which sets it apart from a mistake. The last bad row
    // left its message in the string, so this call has to clear it.
    EXPECT_FALSE(parseOptions({"--help"}, error));
    EXPECT_TRUE(error.empty());
}
