// Port names, model names and the identification text, as tables.
#include "base/boardnames.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstring>

using namespace vestrel;

// Port numbers count from 0 and names from 1, so number 9 is "COM10". Going back from a name takes
// the exact spelling only: lower case, a leading zero or a blank on either side gives -1.
TEST(PortNames, SixteenNamesAndNothingElse)
{
    EXPECT_EQ(portName(0), QStringLiteral("COM1"));
    EXPECT_EQ(portName(9), QStringLiteral("COM10"));
    EXPECT_EQ(portName(15), QStringLiteral("COM16"));
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(portNumberFromName(portName(n)), n);
    for (const char* bad : {"com1", "COM0", "COM17", "COM01", " COM1", "COM1 ", "", "COM"})
        EXPECT_EQ(portNumberFromName(QString::fromLatin1(bad)), -1) << bad;
}

// The sixteen ports fall into three runs: 0 to 3 are ttyS0 to ttyS3, 4 to 11 are ttyUSB0 to
// ttyUSB7, and 12 to 15 are ttyACM0 to ttyACM3. A number past the end gives an empty device.
TEST(PortNames, DeviceTableAndOverride)
{
    EXPECT_EQ(defaultPortDevice(0), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(defaultPortDevice(3), QStringLiteral("/dev/ttyS3"));
    EXPECT_EQ(defaultPortDevice(4), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(defaultPortDevice(11), QStringLiteral("/dev/ttyUSB7"));
    EXPECT_EQ(defaultPortDevice(12), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(defaultPortDevice(15), QStringLiteral("/dev/ttyACM3"));
    EXPECT_TRUE(defaultPortDevice(16).isEmpty());
    // The variable carries the port's name, not its number: COM7 is port 6, whose usual device is
    // ttyUSB2 (6 - 4). Checking again after the variable is removed shows that it is looked up on
    // each call.
    qputenv("FXCOMM_COM7", "/tmp/some-pty");
    EXPECT_EQ(portDevice(6), QStringLiteral("/tmp/some-pty"));
    qunsetenv("FXCOMM_COM7");
    EXPECT_EQ(portDevice(6), QStringLiteral("/dev/ttyUSB2"));
}

TEST(ModelNames, BothDirections)
{
    struct Row {
        const char* name;
        int type;
    };
    // Case is ignored, but blanks and spelling count: "vento - ducted" is known, while
    // "VENTO-DUCTED" and "SOLIS " with its trailing blank give 0. "DEFAULT" stands for a SOLIS.
    const Row rows[] = {
        {"SOLIS", 1},
        {"solis", 1},
        {"DEFAULT", 1},
        {"Default", 1},
        {"UNDA", 2},
        {"VENTO-DUCT", 3},
        {"vento - ducted", 3},
        {"VENTO", 0},
        {"SOLIS ", 0},
        {"", 0},
        {"VENTO-DUCTED", 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(modelTypeFromName(QString::fromLatin1(r.name)), r.type) << r.name;
    // The second argument picks the form broken over two lines, which differs here only for type
    // 3. Types outside 1 to 3 give "unknown".
    EXPECT_EQ(modelTypeName(1, true), QStringLiteral("SOLIS"));
    EXPECT_EQ(modelTypeName(2, false), QStringLiteral("UNDA"));
    EXPECT_EQ(modelTypeName(3, true), QStringLiteral("VENTO -\nDUCT."));
    EXPECT_EQ(modelTypeName(3, false), QStringLiteral("VENTO - DUCTED"));
    EXPECT_EQ(modelTypeName(0, true), QStringLiteral("unknown"));
    EXPECT_EQ(modelTypeName(4, false), QStringLiteral("unknown"));
}

TEST(Identity, DecodesTheTwentyTwoBytes)
{
    struct Row {
        const char* name;
        QByteArray area;
        bool valid;
        int type;
        const char* model;
        const char* version;
        const char* revision;
    };
    // The area is ten bytes of name, one byte that is ignored (the "x" of the UNDA row), five of
    // version and six of date. "01.23" becomes " 1.23" and "120313" becomes "12/03/13". A zero as
    // the last byte only shortens the date, whereas two zeros at the end or one inside the name
    // make the whole area invalid. Rows with zeros give their length, as QByteArray would
    // otherwise stop at the first one.
    const Row rows[] = {
        {"solis lower case", "solis      01.23120313", true, 1, "solis", " 1.23", "12/03/13"},
        {"vento ten characters", "VENTO-DUCT 12.34010203", true, 3, "VENTO-DUCT", "12.34", "01/02/03"},
        {"unda", "UNDA      x02.00991231", true, 2, "UNDA", " 2.00", "99/12/31"},
        {"unknown name", "STUFA      01.00000000", true, 0, "STUFA", " 1.00", "00/00/00"},
        {"21 characters", QByteArray("SOLIS      01.2312031\0", 22), true, 1, "SOLIS", " 1.23", "12/03/1"},
        {"zero in fifth byte", QByteArray("SOLI\0      01.23120313", 22), false, 0, "", "", ""},
        {"20 characters", QByteArray("SOLIS      01.231203\0\0", 22), false, 0, "", "", ""},
        {"latin-1", "\xC8TNA       01.23120313", true, 0, "\xC8TNA", " 1.23", "12/03/13"},
    };
    for (const Row& r : rows) {
        // decodeIdentity() gets a bare pointer and cannot check the length, so a row of the wrong
        // size must stop the test before the call.
        ASSERT_EQ(r.area.size(), 22) << r.name;
        const BoardIdentity id = decodeIdentity(r.area.constData());
        EXPECT_EQ(id.valid, r.valid) << r.name;
        EXPECT_EQ(id.modelType, r.type) << r.name;
        EXPECT_EQ(id.modelName, QString::fromLatin1(r.model)) << r.name;
        EXPECT_EQ(id.version, QString::fromLatin1(r.version)) << r.name;
        EXPECT_EQ(id.revision, QString::fromLatin1(r.revision)) << r.name;
    }
}

// With no board (0) the stored text comes back untouched, even "junk". A SOLIS (1) always selects
// "Solis". Types 2 and 3 keep a stored choice only if it is one of the two Unda/Vento displays,
// and otherwise select nothing.
TEST(BoardNames, AdministratorPanelPreselectsTheIdentifiedBoard)
{
    const char* display = "Display 2x16 Unda/Vento";
    const char* touch = "Touch Screen Unda/Vento";
    const struct {
        const char* stored;
        int identified;
        const char* selected;
    } rows[] = {
        {"", 0, ""},
        {"Solis", 0, "Solis"},
        {touch, 0, touch}, // no board: the stored choice
        {"", 1, "Solis"},
        {touch, 1, "Solis"},
        {"Solis", 1, "Solis"}, // a SOLIS
        {"", 2, ""},
        {"Solis", 2, ""},
        {display, 2, display},
        {touch, 3, touch}, // the display is the user's
        {"junk", 1, "Solis"},
        {"junk", 3, ""},
        {"junk", 0, "junk"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(preselectedConfiguration(QString::fromLatin1(r.stored), r.identified).toStdString(),
            r.selected)
            << r.stored << " " << r.identified;
}
