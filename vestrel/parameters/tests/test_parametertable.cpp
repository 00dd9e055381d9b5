// Definitions, model constants, unit texts and the scaling rules.
#include "parameters/parametertable.h"
#include "base/texts.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cmath>
#include <limits>

using namespace vestrel;

namespace {

// Known words for the units that take theirs from the text table.
void setUnitWords()
{
    // Starting from the default texts drops whatever an earlier test wrote into the global table,
    // such as the renamed hours unit.
    textTable = defaultTexts();
    // The assignments below index up to 233, and indexing a Qt list does not grow it, so the table
    // is padded with empty strings first.
    while (textTable.size() < 300)
        textTable << QString();
    textTable[54] = "RPM";
    textTable[57] = "Times";
    textTable[63] = "Cycles";
    textTable[146] = "Hours";
    textTable[233] = "Huba";
    // This entry is a row name, not a unit: model 1, position 31 takes its name from text 210,
    // which the presentation test reads back.
    textTable[210] = "Extractor rounds -4";
}

// Sets the global hubaMode for one scope and puts the old value back in the destructor, so the
// mode does not leak into later rows or tests even when an assertion returns early.
struct HubaGuard {
    // Member initializers run before the constructor body, so this captures the mode before the
    // constructor overwrites it.
    int saved = hubaMode;
    explicit HubaGuard(int mode) { hubaMode = mode; }
    ~HubaGuard() { hubaMode = saved; }
};

} // namespace

// Keys are matched exactly: lower case, a trailing space or an empty key gives 0, as does a model
// outside 1 to 3. PARPAGES has to equal the general plus the technical pages, for example 4 + 1 =
// 5 for model 2.
TEST(ModelConstant, KnownKeysPerModelAndEverythingElseZero)
{
    struct Row {
        int model;
        const char* key;
        int expected;
    };
    const Row rows[] = {
        {1, "GENPAR", 33},
        {2, "GENPAR", 66},
        {3, "GENPAR", 63},
        {1, "TECPAR", 5},
        {2, "TECPAR", 14},
        {3, "TECPAR", 12},
        {1, "GENPARPAGES", 2},
        {2, "GENPARPAGES", 4},
        {3, "GENPARPAGES", 4},
        {1, "TECPARPAGES", 1},
        {2, "TECPARPAGES", 1},
        {3, "TECPARPAGES", 1},
        {1, "PARPAGES", 3},
        {2, "PARPAGES", 5},
        {3, "PARPAGES", 5},
        {1, "ROWSPERCOLUMN", 9},
        {2, "ROWSPERCOLUMN", 9},
        {3, "ROWSPERCOLUMN", 8},
        {0, "GENPAR", 0},
        {4, "GENPAR", 0},
        {-1, "PARPAGES", 0},
        {2, "genpar", 0},
        {2, "GENPAR ", 0},
        {2, "", 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(modelConstant(r.model, r.key), r.expected) << r.model << " " << r.key;
}

TEST(UnitText, CodesAndWordsFromTheTextTable)
{
    setUnitWords();
    struct Row {
        int code;
        QString expected;
    };
    // The degree sign and "C]" are separate literals because C is a hex digit: written together,
    // the escape would swallow it. Codes outside 1 to 16 give an empty string without brackets.
    // Words from the table appear in lower case, except RPM.
    const Row rows[] = {
        {0, ""},
        {17, ""},
        {-1, ""},
        {1, "[hours]"},
        {2, "[min]"},
        {3, "[sec]"},
        {4, QString::fromLatin1("[\xB0"
                                "C]")},
        {5, "[0/1]"},
        {6, "[0/1/2]"},
        {7, "[bar]"},
        {8, "[NOR/ENC/HUBA]"},
        {9, "[cycles]"},
        {10, "[RPM]"},
        {11, "[huba]"},
        {12, "[%]"},
        {13, "[OFF/ON]"},
        {14, "[times]"},
        {15, "[lux]"},
        {16, "[DecSec]"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(unitText(r.code), r.expected) << r.code;

    // The second lookup of code 1 must see the new word, so unit texts may not be cached across a
    // change of the table.
    textTable[146] = "Ore"; // a language change renames the unit
    EXPECT_EQ(unitText(1), "[ore]");
}

TEST(Scaling, DisplayAndRawOfEachCode)
{
    // Exact pairs: raw -> displayed and back.
    struct Row {
        int code;
        bool positive;
        int raw;
        double shown;
    };
    // The pairs pin one formula per code: 2 is raw * 10 + 500 (5 gives 550), 3 is raw + 100, 4 is
    // raw / 10, 5 is raw * 5 and 6 is raw - 4. A row that is not positive negates the result, so
    // code 6 with raw 0 shows 4. Code 1 reads the raw word as signed 16 bit, hence 65535 shows -1.
    const Row rows[] = {
        {1, true, 45, 45},
        {1, false, 40, -40},
        {1, true, 65535, -1},
        {7, true, 12, 12},
        {2, true, 5, 550},
        {2, true, 250, 3000},
        {2, false, 5, -550},
        {3, true, 0, 100},
        {3, true, 900, 1000},
        {3, false, 300, -400},
        {4, true, 13, 1.3},
        {4, true, 999, 99.9},
        {4, false, 43, -4.3},
        {5, true, 200, 1000},
        {5, false, 40, -200},
        {5, false, 0, 0},
        {6, true, 10, 6},
        {6, false, 10, -6},
        {6, false, 0, 4},
    };
    for (const Row& r : rows) {
        EXPECT_DOUBLE_EQ(toDisplayValue(r.code, r.raw, r.positive), r.shown)
            << "code " << r.code << " raw " << r.raw;
        // The way back must yield the same 16-bit word, so -1 under code 1 returns to 65535.
        EXPECT_EQ(toRawValue(r.code, r.shown, r.positive), static_cast<uint16_t>(r.raw))
            << "code " << r.code << " shown " << r.shown;
    }
}

TEST(Scaling, TruncationLowBitsAndNonsense)
{
    struct Row {
        int code;
        bool positive;
        double shown;
        uint16_t raw;
    };
    // Fractions are cut toward zero before the low 16 bits are taken: -1.9 becomes -1, then 65535.
    // Codes below 1, NaN, infinity and numbers as large as 1e300 give 0, whereas 70000 still
    // wraps.
    const Row rows[] = {
        {2, true, 1234, 73}, // 73.4 truncated
        {4, true, 4.3, 43}, // 4.3 * 10 is exactly 43
        {5, false, -17, 3}, // 3.4 truncated
        {5, true, 17, 3},
        {1, true, -1, 65535}, // low 16 bits of -1
        {1, true, 70000, 4464}, // 70000 - 65536
        {1, true, 1.9, 1},
        {1, true, -1.9, 65535},
        {0, true, 5.0, 0},
        {-3, true, 5.0, 0},
        {1, true, 1e300, 0},
        {1, true, std::numeric_limits<double>::quiet_NaN(), 0},
        {4, true, std::numeric_limits<double>::infinity(), 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(toRawValue(r.code, r.shown, r.positive), r.raw)
            << "code " << r.code << " shown " << r.shown;
    // Truncation is not undone: 1234 went to raw 73 above, and 73 * 10 + 500 shows 1230.
    EXPECT_DOUBLE_EQ(toDisplayValue(2, 73, true), 1230);
    EXPECT_DOUBLE_EQ(toDisplayValue(0, 123, true), 0);
    EXPECT_DOUBLE_EQ(toDisplayValue(-1, 123, true), 0);
}

// Walks every slot of each model's table, used or not, and checks the rules that the lookup, the
// parameter files and the scaling rely on. A new or changed row has to satisfy all of them.
TEST(ParameterTable, EveryRowIsConsistentAndRoundTrips)
{
    for (int model = 1; model <= 3; ++model) {
        const int general = modelConstant(model, "GENPAR");
        const int n = parameterCount(model);
        int modeRows = 0;
        QSet<QString> keys;
        for (int i = 0; i < maxParameters; ++i) {
            const ParameterDefinition& d = parameterTable[model][i];
            SCOPED_TRACE(testing::Message() << "model " << model << " position " << i);
            // Slots past the model's count must stay zeroed and be unreachable through
            // parameterAt. Command number 0 cannot be confused with a real row, whose number lies
            // in 1 to 99.
            if (i >= n) {
                EXPECT_EQ(d.commandNumber, 0);
                EXPECT_EQ(d.variants[0].nameText, 0);
                EXPECT_EQ(parameterAt(model, i), nullptr);
                continue;
            }
            EXPECT_EQ(parameterAt(model, i), &d);
            EXPECT_EQ(d.position, i);
            // General rows come first and technical rows follow, so GENPAR is also the position of
            // the first technical row: 33 for model 1.
            EXPECT_EQ(d.kind, i < general ? 0 : 1);
            EXPECT_TRUE(d.commandNumber >= 1 && d.commandNumber <= 99);
            // Bit number 255 marks a row that owns its whole value. Rows that own a single bit use
            // 0 to 7 and occur only among the technical parameters.
            if (d.wholeValue) {
                EXPECT_EQ(d.bitNumber, 255);
            } else {
                EXPECT_LT(d.bitNumber, 8);
                EXPECT_EQ(d.kind, 1);
            }
            // Files name rows by key: no two rows of a table share one.
            const QString key = QString("%1%2").arg(d.kind).arg(d.keyNumber);
            // The kind is a single digit in front of the number, so general key 5 ("05") and
            // technical key 5 ("15") stay distinct.
            EXPECT_FALSE(keys.contains(key));
            keys.insert(key);
            modeRows += d.ordinary == 0;
            for (const ParameterVariant& v : d.variants) {
                // With the limits reversed, the loop below would run zero times and the round trip
                // would pass without testing anything.
                EXPECT_LE(v.rawMin, v.rawMax);
                // Every raw value of the row comes back unchanged through the display.
                for (int raw = v.rawMin; raw <= v.rawMax; ++raw) {
                    const double shown = toDisplayValue(v.scaleCode, raw, d.positive);
                    // A fatal assertion ends the test at the first mismatch instead of reporting
                    // one for each raw value in the range.
                    ASSERT_EQ(toRawValue(v.scaleCode, shown, d.positive), raw);
                }
            }
        }
        // Models 2 and 3 have exactly one row with ordinary at 0, and model 1 has none.
        EXPECT_EQ(modeRows, model == 1 ? 0 : 1);
    }
    EXPECT_EQ(parameterCount(0), 0);
    EXPECT_EQ(parameterAt(0, 0), nullptr);
    EXPECT_EQ(parameterAt(2, -1), nullptr);
}

TEST(ParameterTable, SelectedRows)
{
    // The warn and mode columns are the inverse of the fields they check: warn 1 expects
    // safeToEnable 0, and mode 1 expects ordinary 0.
    struct Row {
        int model, position, kind, command, key, bit, warn, mode, positive, nameText;
    };
    // Command and key numbers may differ, and rows may share a command: model 1, positions 36 and
    // 37 both use command 4, with bits 1 and 3 and keys 5 and 7.
    const Row rows[] = {
        {1, 9, 0, 12, 12, 255, 0, 0, 1, 256},
        {1, 31, 0, 46, 46, 255, 0, 0, 0, 210},
        {1, 36, 1, 4, 5, 1, 0, 0, 1, 9},
        {1, 37, 1, 4, 7, 3, 0, 0, 1, 259},
        {2, 17, 0, 18, 18, 255, 0, 1, 1, 232},
        {2, 52, 0, 59, 59, 255, 0, 0, 0, 217},
        {2, 75, 1, 5, 10, 5, 1, 0, 1, 17},
        {2, 76, 1, 5, 11, 7, 0, 0, 1, 18},
        {2, 79, 1, 8, 14, 255, 0, 0, 1, 239},
        {3, 10, 0, 11, 11, 255, 0, 1, 1, 232},
        {3, 72, 1, 5, 10, 5, 1, 0, 1, 17},
        {3, 74, 1, 6, 12, 255, 0, 0, 1, 20},
    };
    for (const Row& r : rows) {
        const ParameterDefinition& d = *parameterAt(r.model, r.position);
        SCOPED_TRACE(testing::Message() << "model " << r.model << " position " << r.position);
        EXPECT_EQ(d.kind, r.kind);
        EXPECT_EQ(d.commandNumber, r.command);
        EXPECT_EQ(d.keyNumber, static_cast<uint32_t>(r.key));
        EXPECT_EQ(d.bitNumber, r.bit);
        EXPECT_EQ(d.safeToEnable, r.warn ? 0 : 1);
        EXPECT_EQ(d.ordinary, r.mode ? 0 : 1);
        EXPECT_EQ(d.positive, r.positive);
        EXPECT_EQ(d.variants[0].nameText, r.nameText);
    }
}

TEST(RowPresentation, LimitsTooltipsAndVariants)
{
    setUnitWords();
    struct Row {
        int model, position, huba;
        QString nameTip, unit, unitTip;
        double low, high;
        int decimals;
    };
    // Negated rows swap their limits so that low stays below high: with five per raw step, raw 200
    // gives the low limit -1000 and raw 0 the high limit. Model 2, position 32 appears in both
    // modes because its unit and range change together.
    const Row rows[] = {
        {1, 31, 0, "PG46", "[RPM]", "[-1000 -> 0]", -1000, 0, 0},
        {1, 14, 0, "PG24", "[sec]", "[0.0 -> 99.9]", 0, 99.9, 1},
        {1, 5, 0, "PG6", "[lux]", "[0 -> 255]", 0, 255, 0},
        {1, 5, 1, "PG6",
            QString::fromLatin1("[\xB0"
                                "C]"),
            "[0 -> 255]", 0, 255, 0},
        {1, 37, 0, "PT7", "[OFF/ON]", "[0 -> 1]", 0, 1, 0},
        {2, 32, 0, "PG39", "[RPM]", "[550 -> 3000]", 550, 3000, 0},
        {2, 32, 1, "PG39", "[huba]", "[100 -> 1000]", 100, 1000, 0},
        {2, 11, 0, "PG12",
            QString::fromLatin1("[\xB0"
                                "C]"),
            "[0 -> 9]", 0, 9, 0},
        {2, 11, 1, "PG12",
            QString::fromLatin1("[\xB0"
                                "C]"),
            "[0 -> 10]", 0, 10, 0},
        {2, 45, 0, "PG52", "[RPM]", "[-300 -> 0]", -300, 0, 0},
        {2, 14, 0, "PG15", "[bar]", "[0.0 -> 9.9]", 0, 9.9, 1},
        {3, 74, 0, "PT12", "[0/1/2]", "[0 -> 2]", 0, 2, 0},
    };
    for (const Row& r : rows) {
        // The guard must exist before activeVariant is called, since the mode decides which
        // variant is presented.
        HubaGuard huba(r.huba);
        const ParameterDefinition& d = *parameterAt(r.model, r.position);
        const RowPresentation p = presentRow(d, activeVariant(d));
        SCOPED_TRACE(testing::Message() << "model " << r.model << " position " << r.position);
        EXPECT_EQ(p.nameTip, r.nameTip);
        EXPECT_EQ(p.unit, r.unit);
        EXPECT_EQ(p.unitTip, r.unitTip);
        EXPECT_DOUBLE_EQ(p.low, r.low);
        EXPECT_DOUBLE_EQ(p.high, r.high);
        EXPECT_EQ(p.decimals, r.decimals);
    }
    const ParameterDefinition& d = *parameterAt(1, 31);
    EXPECT_EQ(presentRow(d, activeVariant(d)).name, "Extractor rounds -4");
}

TEST(SingleBit, ReadingMasksAndWritingKeepsTheOtherBits)
{
    HubaGuard huba(0);
    const ParameterDefinition& bit1 = *parameterAt(1, 36);
    const ParameterDefinition& bit3 = *parameterAt(1, 37);
    struct Row {
        int board;
        bool first, second;
    };
    // Board value 10 is binary 1010, so bits 1 and 3 are both set; 0xF5 has just those two clear,
    // which shows that neighbouring bits do not leak into the result.
    const Row rows[] = {{10, true, true}, {2, true, false}, {8, false, true}, {0, false, false},
        {0xF5, false, false}, {0xFFFF, true, true}};
    for (const Row& r : rows) {
        EXPECT_EQ(displayFromBoard(bit1, activeVariant(bit1), r.board) != 0, r.first) << r.board;
        EXPECT_EQ(displayFromBoard(bit3, activeVariant(bit3), r.board) != 0, r.second) << r.board;
    }
    const ParameterDefinition& whole = *parameterAt(1, 31);
    EXPECT_DOUBLE_EQ(displayFromBoard(whole, activeVariant(whole), 40), -200);
    // Negating a zero would give -0.0, which compares equal to 0 and would slip past a plain
    // comparison, so the sign bit is checked itself.
    EXPECT_FALSE(std::signbit(displayFromBoard(whole, activeVariant(whole), 0)));

    struct Write {
        int board, bit;
        bool on;
        int expected;
    };
    // Clearing bit 1 of 10 leaves 8, and setting bit 3, already set, leaves 10. The result is
    // limited to eight bits: 0x1FF is cut to 0xFF, and clearing bit 0 gives 0xFE.
    const Write writes[] = {{10, 1, false, 8}, {10, 0, true, 11}, {10, 3, true, 10}, {0x1FF, 0, false, 0xFE},
        {0, 7, true, 128}};
    for (const Write& w : writes)
        EXPECT_EQ(withBit(w.board, w.bit, w.on), w.expected) << w.board << " bit " << w.bit;
}
