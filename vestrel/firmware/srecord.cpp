/*
 * Turns the text of a Motorola S-record file into checked address and data records, and works out
 * what writing them would do to a board. checkImage reads a device line by line, passes each S2
 * line of acceptable length to parseDataRecord, and returns either the whole image or the first
 * problem met. reviewImage then compares such an image with a configuration from
 * boardConfiguration. Nothing is kept between calls.
 */
#include "firmware/srecord.h"

#include <QIODevice>

#include <algorithm>

namespace vestrel::firmware {

std::optional<BoardConfiguration> boardConfiguration(const QString& data)
{
    // Names are compared exactly, case included. The last value is an exclusive limit: the byte at
    // 0x13FFF itself is not read back.
    if (data == QLatin1String("Solis"))
        return BoardConfiguration{data, true, 16888, 0x13FFF};
    if (data == QLatin1String("Display 2x16 Unda/Vento"))
        return BoardConfiguration{data, false, 32928, 0xFFFF};
    if (data == QLatin1String("Touch Screen Unda/Vento"))
        return BoardConfiguration{data, false, 16888, 0x13FFF};
    return std::nullopt;
}

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The byte written by the hexadecimal pair at `at`, or -1.
int hexByte(const QByteArray& s, qsizetype at)
{
    // Both digits must exist: with `at` on the last character there is no pair, and the answer is
    // -1.
    if (at + 1 >= s.size())
        return -1;
    const int hi = hexValue(s[at]), lo = hexValue(s[at + 1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

} // namespace

// Expects the caller to have seen the "S2" already; it starts at the count. In S214004000...33 the
// count 0x14 is 20 bytes: 3 of address, 16 of data and 1 of checksum.
std::optional<DataRecord> parseDataRecord(const QByteArray& line, ImageProblem::Kind* problem)
{
    auto fail = [&](ImageProblem::Kind k) {
        if (problem)
            *problem = k;
        return std::nullopt;
    };
    // "S2", count, six address digits, data pairs, checksum pair.
    const int count = hexByte(line, 2);
    if (count < 0)
        return fail(ImageProblem::BadCount);
    const qsizetype rest = line.size() - 4; // characters from the address to the end
    // The count must match the characters present exactly, and 4 is the least it can be: three
    // address bytes and the checksum. The fixed offsets used below rely on this check.
    if (rest < 0 || rest % 2 != 0 || rest / 2 != count || count < 4)
        return fail(ImageProblem::BadCount);
    unsigned int address = 0;
    for (int i = 0; i < 3; ++i) {
        const int b = hexByte(line, 4 + 2 * i);
        if (b < 0)
            return fail(ImageProblem::BadAddress);
        // The address is written high byte first: 00, 40, 00 gives 0x004000.
        address = address << 8 | unsigned(b);
    }
    DataRecord record;
    record.address = address;
    // The count and the three address bytes are part of the checksum as well; the data bytes are
    // added in the loop.
    unsigned int sum = unsigned(count) + (address >> 16) + ((address >> 8) & 0xFF) + (address & 0xFF);
    const int dataBytes = count - 4;
    record.data.resize(dataBytes);
    for (int i = 0; i < dataBytes; ++i) {
        // Data starts at character 10, after "S2", two count digits and six address digits. The
        // length is already proven, so -1 here means a character that is no hexadecimal digit.
        const int b = hexByte(line, 10 + 2 * i);
        if (b < 0)
            return fail(ImageProblem::BadHex);
        record.data[i] = char(b);
        sum += unsigned(b);
    }
    const int checksum = hexByte(line, 10 + 2 * dataBytes);
    if (checksum < 0)
        return fail(ImageProblem::BadHex);
    // Only the low byte counts: a sum of 0xCC needs the checksum 0x33.
    if (((~sum) & 0xFF) != unsigned(checksum))
        return fail(ImageProblem::BadChecksum);
    return record;
}

CheckResult checkImage(QIODevice& file)
{
    CheckResult result;
    if (!file.isReadable()) {
        result.problem = ImageProblem{ImageProblem::Unreadable, 0};
        return result;
    }
    // Checked before the first line is read, so a huge file costs no time or memory.
    if (file.size() > maxImageFileSize) {
        result.problem = ImageProblem{ImageProblem::TooLarge, 0};
        return result;
    }
    // A record line is at most 2 + 2 + 255 * 2 characters; anything longer is never a
    // valid record, so reading stops there and the rest of the line is skipped.
    constexpr qint64 maxLine = 600;
    Image image;
    bool header = false, end = false;
    int lineNumber = 0;
    while (!file.atEnd()) {
        QByteArray line = file.readLine(maxLine);
        ++lineNumber;
        // A last line without a line feed is complete, not overlong; hence the test for the end of
        // the file.
        bool overlong = !line.endsWith('\n') && !file.atEnd();
        while (!line.isEmpty() && (line.endsWith('\n') || line.endsWith('\r')))
            line.chop(1);
        if (overlong) {
            // Drop the remainder of the overlong line.
            for (QByteArray more = file.readLine(maxLine); !more.isEmpty(); more = file.readLine(maxLine))
                if (more.endsWith('\n'))
                    break;
        }
        if (line.startsWith("S2")) {
            if (overlong) {
                // A line this long cannot agree with a two-digit count, so it is reported as a bad
                // count without being parsed.
                result.problem = ImageProblem{ImageProblem::BadCount, lineNumber};
                return result;
            }
            ImageProblem::Kind kind{};
            auto record = parseDataRecord(line, &kind);
            if (!record) {
                result.problem = ImageProblem{kind, lineNumber};
                return result;
            }
            // parseDataRecord sees one line only, so the number is filled in here; reviewImage
            // names overlapping records by it.
            record->line = lineNumber;
            image.records.append(std::move(*record));
        } else if (!overlong) {
            const QByteArray upper = line.toUpper();
            header = header || upper == "S0030000FC";
            end = end || upper == "S804000000FB";
        }
    }
    // Reached only when every S2 line was valid: a bad record is reported ahead of a missing
    // header or end line.
    if (!header) {
        result.problem = ImageProblem{ImageProblem::MissingHeader, 0};
        return result;
    }
    if (!end) {
        result.problem = ImageProblem{ImageProblem::MissingEnd, 0};
        return result;
    }
    const bool anyData = std::any_of(image.records.cbegin(), image.records.cend(),
        [](const DataRecord& r) { return !r.data.isEmpty(); });
    if (!anyData) {
        result.problem = ImageProblem{ImageProblem::NoData, 0};
        return result;
    }
    // The image is set only here, after all checks, so a result holds either an image or a
    // problem, never both.
    result.image = std::move(image);
    return result;
}

ImageReview reviewImage(const Image& image, const BoardConfiguration& configuration)
{
    ImageReview review;
    QList<const DataRecord*> byAddress;
    byAddress.reserve(image.records.size());
    const qint64 probeStart = configuration.probeAddress, probeEnd = probeStart + probeLength;
    for (const DataRecord& r : image.records) {
        if (r.data.isEmpty())
            continue;
        byAddress << &r;
        const qint64 start = r.address, end = start + r.data.size();
        // The limit is exclusive: with 0xFFFF, 16 bytes at 0xFFEF end exactly on it and are not
        // counted, while 8 bytes at 0xFFF8 are.
        if (configuration.verificationLimit >= 0 && end > configuration.verificationLimit)
            ++review.beyondLimit;
        if (start < probeEnd && end > probeStart)
            review.reachesProbe = true;
    }
    // In address order, a record overlaps an earlier one when it starts before the end
    // of the furthest-reaching record so far.
    std::stable_sort(byAddress.begin(), byAddress.end(),
        [](const DataRecord* a, const DataRecord* b) { return a->address < b->address; });
    const DataRecord* furthest = nullptr;
    for (const DataRecord* r : byAddress) {
        // Comparing with the direct neighbour would not do: 64 bytes at 0x4000 also cover a record
        // at 0x4020 that comes later in the file.
        if (furthest && r->address < furthest->address + unsigned(furthest->data.size())) {
            const bool inOrder = furthest->line < r->line;
            // Sorting lost the file order, so the line numbers decide which record is named first.
            // The later start, r->address, is the first address both write.
            review.overlap = ImageReview::Overlap{inOrder ? furthest->line : r->line,
                inOrder ? r->line : furthest->line, r->address};
            break;
        }
        if (!furthest
            || qint64(r->address) + r->data.size() > qint64(furthest->address) + furthest->data.size())
            furthest = r;
    }
    return review;
}

int readBackLength(unsigned int address, int size, int verificationLimit)
{
    if (verificationLimit < 0)
        return 0;
    // With limit 0xFFFF, a record at 0xFFF8 has room for 7 bytes, so 7 of its 16 are read back.
    const qint64 room = qint64(verificationLimit) - qint64(address);
    // Computed without wrapping: a record far above the limit reads nothing back
    // (never a length that wrapped round to a large positive one).
    const qint64 v = std::min<qint64>(size, room);
    return v > 0 ? int(v) : 0;
}

} // namespace vestrel::firmware
