// Image files: which lines are records, the count, address and checksum rules, and the
// read-back range below the verification limit.
#include "firmware/srecord.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace vestrel::firmware;

namespace {

CheckResult check(const QByteArray& text)
{
    QByteArray copy = text;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return checkImage(buffer);
}

// A valid record line for address and data, with its count and checksum.
QByteArray record(unsigned int address, const QByteArray& data)
{
    QByteArray bytes;
    bytes.append(char(data.size() + 4));
    bytes.append(char(address >> 16)).append(char(address >> 8)).append(char(address));
    bytes.append(data);
    unsigned sum = 0;
    for (char c : bytes)
        sum += uchar(c);
    bytes.append(char(~sum & 0xFF));
    return "S2" + bytes.toHex().toUpper();
}

const QByteArray header = "S0030000FC\n";
const QByteArray end = "S804000000FB\n";

} // namespace

TEST(ImageFile, RecordLineIsCheckedWhole)
{
    const QByteArray data = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
    const QByteArray good = record(0x004000, data);
    ASSERT_TRUE(good.startsWith("S214004000")); // 3 address + 16 data + 1 checksum = 0x14
    const auto result = check(header + good + "\n" + end);
    ASSERT_TRUE(result.image);
    ASSERT_EQ(result.image->records.size(), 1);
    EXPECT_EQ(result.image->records[0].address, 0x004000u);
    EXPECT_EQ(result.image->records[0].data, data);
    EXPECT_EQ(result.image->records[0].line, 2);

    const struct {
        const char* name;
        QByteArray line;
        ImageProblem::Kind kind;
    } bad[] = {
        {"count one too small", "S213" + good.mid(4), ImageProblem::BadCount},
        {"count one too large", "S215" + good.mid(4), ImageProblem::BadCount},
        {"count not hex", "S2G4" + good.mid(4), ImageProblem::BadCount},
        {"odd length", good + "0", ImageProblem::BadCount},
        {"address not hex", "S21400X000" + good.mid(10), ImageProblem::BadAddress},
        {"data not hex", good.left(12) + "ZZ" + good.mid(14), ImageProblem::BadHex},
        {"checksum wrong", good.left(good.size() - 2) + "00", ImageProblem::BadChecksum},
        {"too short for an address", "S203000000", ImageProblem::BadCount},
    };
    for (const auto& c : bad) {
        const auto r = check(header + "S0 comment\n" + c.line + "\n" + end);
        ASSERT_FALSE(r.image) << c.name;
        EXPECT_EQ(r.problem->kind, c.kind) << c.name;
        EXPECT_EQ(r.problem->line, 3) << c.name;
    }
}

TEST(ImageFile, HeaderEndAndOtherLines)
{
    const QByteArray rec = record(0x4000, "abc");
    // Header and end in any case and with CR LF; lower-case s2 and other lines ignored.
    auto r = check("s0030000fc\r\n" + rec + "\r\ns2garbage\r\nS1130000\r\nhello\r\ns804000000fb\r\n");
    ASSERT_TRUE(r.image);
    EXPECT_EQ(r.image->records.size(), 1);

    r = check(header + rec + "\n");
    ASSERT_FALSE(r.image);
    EXPECT_EQ(r.problem->kind, ImageProblem::MissingEnd);
    r = check(rec + "\n" + end);
    EXPECT_EQ(r.problem->kind, ImageProblem::MissingHeader);
    r = check(QByteArray());
    EXPECT_FALSE(r.image);

    // Header and end alone, or with records that carry no data byte (count 04), leave
    // nothing to write: refused before anything is erased. An empty record beside real
    // ones is kept (and skipped when writing).
    const QByteArray empty = record(0x4000, QByteArray());
    ASSERT_EQ(empty, QByteArray("S204004000BB"));
    for (const QByteArray& body : {QByteArray(), empty + "\n", empty + "\n" + empty + "\n"}) {
        r = check(header + body + end);
        ASSERT_FALSE(r.image) << body.constData();
        EXPECT_EQ(r.problem->kind, ImageProblem::NoData) << body.constData();
    }
    r = check(header + empty + "\n" + rec + "\n" + end);
    ASSERT_TRUE(r.image);
    EXPECT_EQ(r.image->records.size(), 2);
    EXPECT_TRUE(r.image->records[0].data.isEmpty());
}

TEST(ImageFile, HostileContent)
{
    // Binary bytes, a huge line that is not a record, a huge line that starts like one.
    QByteArray binary(4096, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 37);
    // Nothing in them looks like a record: ignored like any comment, which leaves
    // nothing to write.
    auto r = check(header + binary + "\n" + end);
    ASSERT_FALSE(r.image);
    EXPECT_EQ(r.problem->kind, ImageProblem::NoData);
    r = check(header + QByteArray(100000, 'x') + "\n" + end);
    ASSERT_FALSE(r.image);
    EXPECT_EQ(r.problem->kind, ImageProblem::NoData);
    r = check(header + binary + "\n" + record(0x4000, "abc") + "\n" + end);
    ASSERT_TRUE(r.image);
    EXPECT_EQ(r.image->records.size(), 1);
    r = check(header + "S2" + QByteArray(100000, '1') + "\n" + end);
    ASSERT_FALSE(r.image);
    EXPECT_EQ(r.problem->kind, ImageProblem::BadCount);
    EXPECT_EQ(r.problem->line, 2);
}

TEST(ImageFile, ReadBackLength)
{
    EXPECT_EQ(readBackLength(0xFFFF - 7, 16, 0xFFFF), 7);
    EXPECT_EQ(readBackLength(0x4000, 16, 0xFFFF), 16);
    EXPECT_EQ(readBackLength(0xFFFF, 16, 0xFFFF), 0);
    EXPECT_EQ(readBackLength(0x14000, 16, 0x13FFF), 0);
    EXPECT_EQ(readBackLength(0xFFFFFF, 16, 0x13FFF), 0); // far above: no wrap-round
    EXPECT_EQ(readBackLength(0x4000, 16, -1), 0);
}

TEST(ImageFile, BoardConfigurations)
{
    EXPECT_EQ(boardConfiguration("Solis")->probeAddress, 16888u);
    EXPECT_TRUE(boardConfiguration("Solis")->solisPreparation);
    EXPECT_EQ(boardConfiguration("Display 2x16 Unda/Vento")->probeAddress, 32928u);
    EXPECT_EQ(boardConfiguration("Display 2x16 Unda/Vento")->verificationLimit, 0xFFFF);
    EXPECT_EQ(boardConfiguration("Touch Screen Unda/Vento")->verificationLimit, 0x13FFF);
    EXPECT_FALSE(boardConfiguration("solis"));
    EXPECT_FALSE(boardConfiguration(""));
}
