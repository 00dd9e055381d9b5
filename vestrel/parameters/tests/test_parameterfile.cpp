// Parameter file text: writing, reading, model check and the value fitting of a load.
#include "parameters/parameterfile.h"
#include "parameters/parametertable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRandomGenerator>

using namespace vestrel;

TEST(ParameterFileFormat, UndaFileLines)
{
    hubaMode = 0;
    QList<double> shown(parameterCount(2), 0.0);
    shown[0] = 18;
    shown[23] = 4;
    shown[45] = -250;
    shown[70] = 1;
    // Negative zero would print with a minus sign; the file must have a plain 0 for it.
    shown[46] = -0.0;
    // The blanks around the firmware text must not reach the file.
    const QByteArray text = formatParameterFile(2, "  1.23 ", 0, shown);
    const QList<QByteArray> lines = text.split('\n');
    // 3 header lines and 80 rows make 83; split adds an empty piece after the last line feed.
    ASSERT_EQ(lines.size(), 84); // 83 lines, each ending in a line feed
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_EQ(lines[0], "MODEL=UNDA");
    EXPECT_EQ(lines[1], "FIRMWARE=1.23");
    EXPECT_EQ(lines[2], "HUBA=0");
    EXPECT_EQ(lines[3], "PG1=18");
    EXPECT_EQ(lines[3 + 23], "PG30=4.0");
    EXPECT_EQ(lines[3 + 45], "PG52=-250");
    EXPECT_EQ(lines[3 + 46], "PG53=0");
    EXPECT_EQ(lines[3 + 70], "PT5=1");
    EXPECT_EQ(lines[3 + 79], "PT14=0");
}

TEST(ParameterFileFormat, ModelNamesInTheHeader)
{
    hubaMode = 0;
    EXPECT_TRUE(formatParameterFile(1, "", 1, {}).startsWith("MODEL=SOLIS\nFIRMWARE=\nHUBA=1\n"));
    EXPECT_TRUE(formatParameterFile(3, "", 0, {}).startsWith("MODEL=VENTO - DUCTED\n"));
    // With true the model name comes out in lower case, with false as in the MODEL line. The
    // separator is that of the platform.
    EXPECT_EQ(defaultParameterFileName(3, true),
        QString("par%1default (vento - ducted).prm").arg(QDir::separator()));
    EXPECT_EQ(defaultParameterFileName(2, false), QString("par%1default (UNDA).prm").arg(QDir::separator()));
}

TEST(ParameterFileRead, LinesTakenAndLinesIgnored)
{
    struct Row {
        QByteArray line;
        bool taken;
        int kind;
        quint32 key;
        double value;
    };
    // Two kinds of bad line are kept apart. One with the right form but an unreadable number is
    // taken with value 0, as "PG24=1.2.3" is; one with the wrong form, or a key too large for 32
    // bits, gives no entry. PG999 is taken because the parser doesn't know the model; rowOfKey
    // turns it down later.
    const Row rows[] = {
        {"PG1=18", true, 0, 1, 18},
        {"PT5=1\r", true, 1, 5, 1},
        {"PG24=12.34", true, 0, 24, 12.34},
        {"PG52=-250", true, 0, 52, -250},
        {"PG24=4,5", true, 0, 24, 0}, // a comma is no decimal sign
        {"PG24=-", true, 0, 24, 0},
        {"PG24=1.2.3", true, 0, 24, 0},
        {"PG999=5", true, 0, 999, 5},
        {"pg1=5", false, 0, 0, 0}, // matches, but not as PG
        {"Pg1=5", false, 0, 0, 0},
        {"P|1=5", false, 0, 0, 0},
        {"PG1 =5", false, 0, 0, 0},
        {"PG1=5 ", false, 0, 0, 0}, // the line must match as a whole
        {" PG1=5", false, 0, 0, 0},
        {"PG=5", false, 0, 0, 0},
        {"PG1=", false, 0, 0, 0},
        {"PX1=5", false, 0, 0, 0},
        {"PG99999999999999999999=5", false, 0, 0, 0},
        {"FIRMWARE=PG1=5", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const Row& r : rows) {
        const ParameterFile f = parseParameterFile(r.line + "\n");
        ASSERT_EQ(f.entries.size(), r.taken ? 1 : 0) << r.line.constData();
        // Nothing more to check for an ignored line, and entries[0] would not exist.
        if (!r.taken)
            continue;
        EXPECT_EQ(f.entries[0].kind, r.kind) << r.line.constData();
        EXPECT_EQ(f.entries[0].key, r.key) << r.line.constData();
        EXPECT_DOUBLE_EQ(f.entries[0].value, r.value) << r.line.constData();
    }
}

TEST(ParameterFileRead, ModelAndHubaLines)
{
    struct Row {
        QByteArray text;
        int model;
        bool fits;
        bool hubaOne;
    };
    // A file fits unless a model line speaks against it, so a missing one passes. Case is ignored
    // in the name but not in the word MODEL. With two different names the first match is not
    // enough: SOLIS followed by UNDA doesn't fit model 1. For HUBA only the value 1 sets hubaOne.
    const Row rows[] = {
        {"MODEL=UNDA\n", 2, true, false},
        {"MODEL=unda\r\n", 2, true, false},
        {"MODEL=UNDA\n", 3, false, false},
        {"model=UNDA\n", 3, true, false}, // not a model line
        {"MODEL=x=VENTO - DUCTED\n", 3, true, false}, // text after the last "="
        {"MODEL=SOLIS\nMODEL=UNDA\n", 1, false, false},
        {"PG1=5\n", 3, true, false}, // no model line: no check
        {"HUBA=1\n", 1, true, true},
        {"HUBA=0\n", 1, true, false},
        {"HUBA=x\n", 1, true, false},
    };
    for (const Row& r : rows) {
        const ParameterFile f = parseParameterFile(r.text);
        EXPECT_EQ(fitsModel(f, r.model), r.fits) << r.text.constData();
        EXPECT_EQ(f.hubaOne, r.hubaOne) << r.text.constData();
    }
}

TEST(ParameterFileRead, KeysRowsAndFitting)
{
    // Arguments are model, table (0 for PG, 1 for PT) and key. The result is the row index, or -1
    // for a key the model lacks and for an unknown model.
    EXPECT_EQ(rowOfKey(1, 0, 24), 14);
    EXPECT_EQ(rowOfKey(1, 1, 7), 37);
    EXPECT_EQ(rowOfKey(2, 0, 52), 45);
    EXPECT_EQ(rowOfKey(2, 1, 10), 75);
    EXPECT_EQ(rowOfKey(1, 0, 999), -1);
    EXPECT_EQ(rowOfKey(1, 0, 7), -1); // PG7 does not exist on SOLIS
    EXPECT_EQ(rowOfKey(0, 0, 1), -1);

    struct Row {
        double value, low, high;
        int decimals;
        double expected;
    };
    // A value is rounded to the row's decimals and held within its limits: 12.34 becomes 12.3 and
    // 500 becomes 99. 4.55 is the delicate one: as a double it lies just below 4.55, so rounding
    // its exact digits would give 4.5, while 4.55 * 10 comes out as 45.5 and rounds up to 4.6.
    const Row rows[] = {
        {12.34, 0, 99.9, 1, 12.3},
        {500, 0, 99, 0, 99},
        {-5, 0, 99, 0, 0},
        {-1001, -1000, 0, 0, -1000},
        {4.55, 0, 99.9, 1, 4.6},
        {7.4, 0, 99, 0, 7},
    };
    for (const Row& r : rows)
        EXPECT_DOUBLE_EQ(fitToRow(r.value, r.low, r.high, r.decimals), r.expected) << r.value;
}

TEST(ParameterFileRead, WrittenFileReadsBack)
{
    hubaMode = 0;
    for (int model = 1; model <= 3; ++model) {
        QList<double> shown;
        for (int i = 0; i < parameterCount(model); ++i) {
            const ParameterDefinition& d = *parameterAt(model, i);
            const ParameterVariant& v = activeVariant(d);
            // The middle of the raw range gives a value the row can show with its own decimals, so
            // nothing is lost in the text. Adding 0.0 turns a negative zero into a plain one.
            shown << toDisplayValue(v.scaleCode, (v.rawMin + v.rawMax) / 2, d.positive) + 0.0;
        }
        const ParameterFile f = parseParameterFile(formatParameterFile(model, "1.0", 0, shown));
        EXPECT_TRUE(fitsModel(f, model));
        ASSERT_EQ(f.entries.size(), shown.size());
        for (int i = 0; i < shown.size(); ++i) {
            // Entry i must lead back to row i, which shows that the keys of a model are distinct
            // and written in row order.
            EXPECT_EQ(rowOfKey(model, f.entries[i].kind, f.entries[i].key), i);
            EXPECT_DOUBLE_EQ(f.entries[i].value, shown[i]);
        }
    }
}

TEST(ParameterFileRead, GarbageBinaryAndLongLines)
{
    QByteArray junk(64 * 1024, '\0');
    for (char& c : junk)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    // The bytes differ from run to run, so no result is expected; the parser only has to get
    // through them.
    EXPECT_NO_FATAL_FAILURE(parseParameterFile(junk));

    // About a million digits overflow a double. The line is still taken, with value 0, and the
    // line after it must be read as usual.
    const QByteArray longLine = "PG1=" + QByteArray(1 << 20, '7') + "\nPG2=3\n";
    const ParameterFile f = parseParameterFile(longLine);
    ASSERT_EQ(f.entries.size(), 2);
    EXPECT_DOUBLE_EQ(f.entries[0].value, 0); // too large for a number
    EXPECT_EQ(f.entries[1].key, 2u);
    EXPECT_DOUBLE_EQ(f.entries[1].value, 3);
}
