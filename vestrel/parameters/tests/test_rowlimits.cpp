// What a row accepts: typed entries against its limits, its tool tip, and a name for
// rows the table gives none.
#include "parameters/parametertable.h"
#include "parameters/rowlimits.h"
#include "base/programstate.h"
#include "base/texts.h"

#include <gtest/gtest.h>

using namespace vestrel;

TEST(RowLimits, TypedEntriesAgainstTheLimits)
{
    using R = EntryCheck::Result;
    const struct {
        const char* typed;
        double low, high;
        int decimals;
        R result;
    } cases[] = {
        {"", 0, 99, 0, R::Empty},
        {"  ", 0, 99, 0, R::Empty},
        {"0", 0, 99, 0, R::Accepted},
        {"99", 0, 99, 0, R::Accepted},
        {"100", 0, 99, 0, R::OutOfRange},
        {"500", 0, 99, 0, R::OutOfRange},
        {"-1", 0, 99, 0, R::OutOfRange},
        {"-", 0, 99, 0, R::NotANumber},
        {"abc", 0, 99, 0, R::NotANumber},
        {"99.04", 0, 99.0, 1, R::Accepted}, // as the box shows it: 99.0
        {"99.06", 0, 99.0, 1, R::OutOfRange},
        {"4,5", 0, 9.9, 1, R::Accepted}, // a comma for the point
        {"-1000", -1000, 0, 0, R::Accepted},
        {"-1001", -1000, 0, 0, R::OutOfRange}, // a negated row
        {"5", 0, 1, 0, R::OutOfRange}, // a single bit
        {"1e3", 0, 99, 0, R::OutOfRange},
        {"inf", 0, 99, 0, R::NotANumber},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkEntry(c.typed, c.low, c.high, c.decimals).result, c.result) << c.typed;
}

TEST(RowLimits, TipRefusalAndPulledValueNameTheLimits)
{
    textTable = defaultTexts();
    hubaMode = 0;
    EXPECT_EQ(rowLimitsTip(1, 0).toStdString(), "Accepts 0 to 99 [min]\nFactory value: 18 [min]\nKey: PG1");
    EXPECT_EQ(rowLimitsTip(1, 31).toStdString(),
        "Accepts -1000 to 0 [RPM]\nFactory value: -250 [RPM]\nKey: PG46"); // negated
    EXPECT_EQ(rowLimitsTip(1, 14).toStdString(),
        "Accepts 0.0 to 99.9 [sec]\nFactory value: 4.0 [sec]\nKey: PG24");
    EXPECT_EQ(rowLimitsTip(1, 500), QString());
    EXPECT_TRUE(refusedEntryText(1, 0, "500").startsWith("PG1 "));
    EXPECT_TRUE(refusedEntryText(1, 0, "500").contains(": 500 is outside the limits 0 to 99 [min]."));
    EXPECT_EQ(pulledValueText(1, 0, 500, 99).toStdString(), "PG1: 500 -> 99 (limits 0 to 99 [min])");
}

TEST(RowLimits, RowsWithoutANameShowTheirKey)
{
    textTable = defaultTexts();
    // SOLIS PG22 and PT7 have no name of their own in the table.
    for (int position : {13, 37}) {
        const ParameterDefinition& d = *parameterAt(1, position);
        EXPECT_EQ(presentRow(d, activeVariant(d)).name, parameterKey(d));
        EXPECT_TRUE(refusedEntryText(1, position, "7").startsWith(parameterKey(d) + ": 7 is outside"));
    }
}
