/*
 * Copies the flash an update is about to overwrite and keeps it as an S-record file with a text
 * description beside it. The image and the board's configuration give the range and the block
 * size; readFlash then fills a FlashReading in two passes, the second settling blocks that a late
 * answer may have spoiled. Data is held without gaps from the start of the range, so an offset
 * plus the start is an address. A reading may be partial, so complete has to be checked before it
 * is saved. Saving writes the description, then the image, and parses the image again.
 */
#include "firmware/backup.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>
#include <vector>

namespace vestrel::firmware {

std::optional<AddressRange> backupRange(const Image& image, const BoardConfiguration& configuration)
{
    if (configuration.verificationLimit < 0)
        return std::nullopt;
    std::optional<unsigned int> lowest;
    // The records are not assumed to be sorted, and empty ones do not count.
    for (const DataRecord& r : image.records)
        if (!r.data.isEmpty() && (!lowest || r.address < *lowest))
            lowest = r.address;
    const auto limit = unsigned(configuration.verificationLimit);
    if (!lowest || *lowest >= limit)
        return std::nullopt;
    // With data from 0x4000 and a limit of 0x13FFF the range has 0xFFFF bytes, as the limit itself
    // is excluded.
    return AddressRange{*lowest, limit};
}

int backupReadSize(const Image& image)
{
    qsizetype largest = 0;
    for (const DataRecord& r : image.records)
        largest = std::max(largest, r.data.size());
    // A largest record of 17 bytes gives 32, and so does one above 32; an image without data gives
    // 16.
    return largest > 16 ? 32 : 16;
}

int readCount(AddressRange range, int readSize)
{
    // Rounds up so that a short last block counts: 65535 bytes in reads of 32 make 2048. The
    // 64-bit sum cannot wrap for a large range.
    return readSize > 0 ? int((qint64(range.size()) + readSize - 1) / readSize) : 0;
}

namespace {

// Reads one block, each read with all its tries, until two reads in a row agree; the
// agreed bytes, or nothing.
std::optional<QByteArray> settledBlock(BootloaderLink& link, unsigned int at, int n)
{
    QByteArray previous, buffer(n, '\0');
    // Only neighbouring reads are compared: A, B, B settles at the third, while A, B, A, B, A, B
    // uses up all six and yields nothing.
    for (int r = 0; r < backupCheckReads; ++r) {
        bool read = false;
        for (int t = 0; t < backupReadTries && !read; ++t)
            read = link.read(at, n, reinterpret_cast<unsigned char*>(buffer.data()));
        if (!read)
            return std::nullopt;
        if (r > 0 && buffer == previous)
            return buffer;
        // The two share their bytes only until the next buffer.data() detaches, so the coming read
        // leaves previous intact.
        previous = buffer;
    }
    return std::nullopt;
}

} // namespace

FlashReading readFlash(BootloaderLink& link, AddressRange range, int readSize,
    const std::function<bool(int done)>& goOn)
{
    FlashReading reading;
    reading.data.reserve(range.size());
    const int count = readCount(range, readSize);
    std::vector<bool> inDoubt(std::size_t(std::max(count, 0)), false);
    // Late answers that may still come, each to be taken by one of the next reads.
    int lateMayCome = link.takeUnansweredTries();
    // readSize must be above 0, or the address below would never advance.
    QByteArray buffer(readSize, '\0');
    int b = 0, done = 0;
    for (unsigned int at = range.start; at < range.end; ++b) {
        // The last block is cut at the end of the range: 65535 bytes in blocks of 32 leave 31 for
        // it.
        const int n = int(std::min<unsigned int>(unsigned(readSize), range.end - at));
        bool read = false;
        int failed = 0;
        for (int t = 0; t < backupReadTries && !read; ++t)
            if (!(read = link.read(at, n, reinterpret_cast<unsigned char*>(buffer.data()))))
                ++failed;
        if (!read) {
            reading.failedAt = at;
            return reading;
        }
        // The larger count is taken, so a failed try counts as at least one unanswered request
        // whatever the link reports.
        const int unanswered = std::max(link.takeUnansweredTries(), failed);
        if (lateMayCome > 0 || unanswered > 0) {
            inDoubt[std::size_t(b)] = true;
            lateMayCome = std::max(lateMayCome - 1, 0);
        }
        // Added after the decrement, since this block's own unanswered tries threaten the blocks
        // after it. If block 5 needs two retries with nothing pending, it is marked and the count
        // becomes 2; blocks 6 and 7 are marked as it falls to 0, and block 8 is clear.
        lateMayCome += unanswered;
        reading.data.append(buffer.constData(), n);
        at += unsigned(n);
        if (goOn && !goOn(++done)) {
            // A refusal after the last block is not a stop, as the range has been read; the second
            // pass still runs and asks again after each block it settles.
            reading.stopped = at < range.end;
            if (reading.stopped)
                return reading;
        }
    }
    // Goes upwards, so a mark set on the following block is still met in this same pass.
    for (b = 0; b < count; ++b) {
        if (!inDoubt[std::size_t(b)])
            continue;
        ++reading.blocksInDoubt;
        const qsizetype offset = qsizetype(b) * readSize;
        const unsigned int at = range.start + unsigned(offset);
        const int n = int(std::min<unsigned int>(unsigned(readSize), range.end - at));
        const std::optional<QByteArray> settled = settledBlock(link, at, n);
        if (!settled) {
            reading.failedAt = at;
            return reading;
        }
        // Must be compared before the replacement below, which overwrites the first reading.
        const bool changed = reading.data.mid(offset, n) != *settled;
        reading.data.replace(offset, n, *settled);
        // A run of identical blocks passes the doubt along from one to the next, which costs extra
        // reads but does not alter the data. A short last block never equals a full one, so only a
        // change marks it.
        if (b + 1 < count && (changed || reading.data.mid(offset + readSize, readSize) == *settled))
            inDoubt[std::size_t(b) + 1] = true;
        // done stays at its final value here, because blocks read again are not progress through
        // the range.
        if (goOn && !goOn(done)) {
            reading.stopped = true;
            return reading;
        }
    }
    reading.complete = true;
    return reading;
}

QByteArray formatImage(unsigned int start, const QByteArray& data, int recordSize)
{
    QByteArray out = "S0030000FC\n";
    out.reserve(out.size() + data.size() * 2 + (data.size() / std::max(recordSize, 1) + 2) * 14);
    for (qsizetype at = 0; at < data.size(); at += recordSize) {
        const QByteArray chunk = data.mid(at, recordSize);
        const unsigned int address = start + unsigned(at);
        QByteArray bytes;
        // The count covers three address bytes, the data and the checksum: 32 data bytes give 36.
        // It has to fit one byte, so a record can hold at most 251.
        bytes.append(char(chunk.size() + 4));
        bytes.append(char(address >> 16)).append(char(address >> 8)).append(char(address));
        bytes.append(chunk);
        unsigned int sum = 0;
        for (char c : bytes)
            sum += uchar(c);
        // The checksum is the inverted low byte of the sum. One byte 01 at 0x004000 sums to 05 +
        // 40 + 01 = 46, giving B9 and the line S20500400001B9.
        bytes.append(char(~sum & 0xFF));
        out += "S2" + bytes.toHex().toUpper() + '\n';
    }
    out += "S804000000FB\n";
    return out;
}

namespace {
// Keys and fields are paired by index, and the loops below count to 4, so an addition has to
// change both arrays and both loops. The keys are also the file format: renaming one makes
// existing descriptions lose that field.
const char* const infoKeys[] = {"configuration", "model", "firmware", "revision"};
QString BackupInfo::*const infoFields[] = {&BackupInfo::configuration, &BackupInfo::model,
    &BackupInfo::firmware, &BackupInfo::revision};
} // namespace

QByteArray formatBackupInfo(const BackupInfo& info)
{
    QByteArray out;
    for (int i = 0; i < 4; ++i) {
        // One line each: a line break in a value would start a key of its own.
        QString value = info.*infoFields[i];
        value.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        out += QByteArray(infoKeys[i]) + '=' + value.toUtf8() + '\n';
    }
    return out;
}

BackupInfo parseBackupInfo(const QByteArray& text)
{
    BackupInfo info;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Splits at the first '=', so a value may contain more of them. Lines without one, or with
        // nothing before it, are skipped; if a key is repeated, the last line wins.
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        for (int i = 0; i < 4; ++i)
            if (key == infoKeys[i])
                info.*infoFields[i] = QString::fromUtf8(line.mid(eq + 1)).trimmed();
    }
    return info;
}

QString backupInfoPath(const QString& imagePath)
{
    const QFileInfo f(imagePath);
    // Only the last suffix is dropped: "a.b.mot" gives "a.b.info".
    return f.dir().filePath(f.completeBaseName() + QStringLiteral(".info"));
}

std::optional<BackupInfo> readBackupInfo(const QString& imagePath)
{
    QFile f(backupInfoPath(imagePath));
    // A description is a few lines: anything large is no description of ours.
    if (f.size() > 4096 || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseBackupInfo(f.readAll());
}

QString otherBackupConfiguration(const QString& imagePath, const QString& configuration)
{
    const std::optional<BackupInfo> taken = readBackupInfo(imagePath);
    // Empty also covers a missing description and one that names no configuration, so it does not
    // prove a match.
    return taken && taken->configuration != configuration ? taken->configuration : QString();
}

QString backupFolder() { return QStringLiteral("fw/backup"); }

QString backupFileName(const QString& configuration, const QDateTime& when)
{
    static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9]+"));
    QString tag = configuration;
    tag.replace(others, QStringLiteral("-"));
    // Leading and trailing dashes go, so "(Solis)" becomes "Solis"; a name with no ASCII letter or
    // digit ends up empty and becomes "board".
    while (tag.startsWith(QLatin1Char('-')))
        tag.remove(0, 1);
    while (tag.endsWith(QLatin1Char('-')))
        tag.chop(1);
    if (tag.isEmpty())
        tag = QStringLiteral("board");
    return QStringLiteral("%1-%2.mot").arg(tag, when.toString(QStringLiteral("yyyyMMdd-hhmmss")));
}

namespace {

// Whether the image file at path holds exactly `data` from `start` in records of
// `recordSize` bytes.
bool savedAsRead(const QString& path, unsigned int start, const QByteArray& data, int recordSize)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const CheckResult back = checkImage(f);
    if (!back.image)
        return false;
    const QList<DataRecord>& records = back.image->records;
    // The count is checked first, since the loop visits only the records present and would not
    // notice missing ones at the end.
    if (records.size() != readCount({start, start + unsigned(data.size())}, recordSize))
        return false;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const qsizetype at = i * recordSize;
        if (records[i].address != start + unsigned(at) || records[i].data != data.mid(at, recordSize))
            return false;
    }
    return true;
}

// Writes content to a new file at path: written beside under a temporary name and
// renamed when complete, and the rename never replaces a file (false then, with why
// empty). A failure leaves nothing under the name.
bool writeNew(const QString& path, const QByteArray& content, QString* why)
{
    why->clear();
    // Made in the target's own folder so that the rename stays within one file system.
    QTemporaryFile file(QFileInfo(path).dir().filePath(QStringLiteral(".backup-XXXXXX")));
    // Flushing before the rename brings out write errors while the file still has its temporary
    // name. Temporary files start out readable by their owner only, hence the permissions.
    if (!file.open() || file.write(content) != content.size() || !file.flush()
        || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther)) {
        *why = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    if (file.rename(path)) {
        // Without this the destructor would delete the file under its new name. On the failing
        // paths that same removal clears up.
        file.setAutoRemove(false);
        return true;
    }
    if (!QFileInfo::exists(path))
        *why = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
}

} // namespace

QString saveFlashBackup(const QString& folder, const BackupInfo& info, const QDateTime& when,
    unsigned int start, const QByteArray& data, int recordSize, QString* error)
{
    QString why;
    // Captures why by reference, so it reports the text set just before the call. error may be
    // null and is left untouched on success.
    auto fail = [&] {
        if (error)
            *error = why;
        return QString();
    };
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        why = QStringLiteral("%1: cannot create the folder").arg(folder);
        return fail();
    }
    const QString name = backupFileName(info.configuration, when);
    QString path;
    for (int n = 1;; ++n) {
        // chopped(4) relies on backupFileName ending in ".mot": "x.mot" is followed by "x-2.mot".
        path = QDir(folder).filePath(n == 1 ? name : name.chopped(4) + QStringLiteral("-%1.mot").arg(n));
        // Either file being present rules the name out, so that image and description share one
        // base name.
        if (QFileInfo::exists(path) || QFileInfo::exists(backupInfoPath(path)))
            continue;
        // The description first: an image never stands without the board it came from.
        // A name taken meanwhile by someone else is left to them and the next one tried.
        if (!writeNew(backupInfoPath(path), formatBackupInfo(info), &why)) {
            if (why.isEmpty())
                continue;
            return fail();
        }
        if (writeNew(path, formatImage(start, data, recordSize), &why))
            break;
        // This description was created just above, so removing it touches nobody else's file. With
        // an empty reason the image's name was taken meanwhile, and the loop goes on to the next
        // number.
        QFile::remove(backupInfoPath(path));
        if (!why.isEmpty())
            return fail();
    }
    if (!savedAsRead(path, start, data, recordSize)) {
        QFile::remove(path);
        QFile::remove(backupInfoPath(path));
        why = QStringLiteral("%1: the file does not read back as saved").arg(path);
        return fail();
    }
    return path;
}

} // namespace vestrel::firmware
