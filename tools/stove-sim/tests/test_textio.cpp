// Log escaping and the command line.
#include "textio.h"

#include <gtest/gtest.h>

using namespace stovesim;

TEST(StoveSimText, EscapeLogFormOfBytes)
{
    const struct { std::string bytes, text; } rows[] = {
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
    std::string error;
    const auto o = parseOptions({"--model", "vento-duct", "--name", "X", "--fw-version", "02.00",
                                 "--revision", "991231", "--baud", "19200", "--garble", "3",
                                 "--delay", "40", "--partial", "--stray", "--hangup-after", "9",
                                 "--bootloader", "--erase-ms", "10", "--corrupt-readback",
                                 "--drop-after-writes", "4", "--silent"},
                                error);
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
    EXPECT_EQ(o->dropAfterWrites, 4);

    for (const std::vector<std::string> &bad :
         {std::vector<std::string>{}, {"--model"}, {"--model", "X"}, {"--model", "UNDA", "--baud", "-1"},
          {"--model", "UNDA", "--fw-version", "001.23"}, {"--model", "UNDA", "--revision", "1234567"},
          {"--model", "UNDA", "--what"}}) {
        EXPECT_FALSE(parseOptions(bad, error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(parseOptions({"--help"}, error));
    EXPECT_TRUE(error.empty());
}
