#include "graphs/recording.h"

#include "base/boardnames.h"
#include "monitor/recordformat.h"

#include <QFile>

#include <cstring>

namespace vestrel::graphs {

namespace {

// Reads a file line by line, a large block at a time, holding no more than a block:
// lines are found in the block, not asked of the file one by one. A line longer than
// maxLineBytes is skipped whole, so binary or runaway files cannot grow the buffer.
class LineStream {
public:
    explicit LineStream(QFile& file) : file_(file), buffer_(blockBytes, Qt::Uninitialized) {}

    // The next line without its line end ("\n" or "\r\n"); false at the end.
    bool next(QByteArrayView& line)
    {
        for (;;) {
            const char* start = buffer_.constData() + from_;
            const auto* end = static_cast<const char*>(std::memchr(start, '\n', size_t(filled_ - from_)));
            qsizetype length = 0;
            if (end) {
                length = end - start;
                from_ += length + 1;
            } else if (atEnd_) {
                // The last line, without a line end.
                length = filled_ - from_;
                from_ = filled_;
                if (length == 0)
                    return false;
            } else {
                refill();
                continue;
            }
            if (skipping_ || length > maxLineBytes) {
                skipping_ = false;
                continue;
            }
            if (length > 0 && start[length - 1] == '\r')
                --length;
            line = QByteArrayView(start, length);
            return true;
        }
    }

private:
    // Blocks are far larger than any line kept, so a line is cut by at most one refill.
    static constexpr qsizetype blockBytes = 1 << 20;
    static_assert(blockBytes > 4 * maxLineBytes);

    void refill()
    {
        // The start of a line the block cut: kept at the front, unless it is too long
        // to be kept at all (the rest of it is skipped).
        qsizetype kept = filled_ - from_;
        if (kept > maxLineBytes) {
            skipping_ = true;
            kept = 0;
        }
        std::memmove(buffer_.data(), buffer_.constData() + from_, size_t(kept));
        from_ = 0;
        filled_ = kept;
        const qint64 n = file_.read(buffer_.data() + filled_, blockBytes - filled_);
        if (n <= 0)
            atEnd_ = true;
        else
            filled_ += n;
    }

    QFile& file_;
    QByteArray buffer_;
    qsizetype from_ = 0, filled_ = 0; // the unread part of the buffer
    bool atEnd_ = false;
    bool skipping_ = false; // the rest of an overlong line comes first
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// More pieces than any model's line has (22 at most).
constexpr int maxFields = 32;

int twoDigits(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

QString readKey(const QString& path, const QString& key, bool* opened)
{
    QFile file(path);
    const bool ok = file.open(QIODevice::ReadOnly);
    if (opened)
        *opened = ok;
    if (!ok)
        return QString();
    const QByteArray keyBytes = key.toLocal8Bit();
    QByteArray found;
    bool any = false;
    LineStream lines(file);
    QByteArrayView line;
    while (lines.next(line)) {
        if (line.startsWith(keyBytes)) {
            found = line.toByteArray();
            any = true;
        }
    }
    if (!any)
        return QString();
    const qsizetype eq = found.lastIndexOf('=');
    return QString::fromLocal8Bit(found.mid(eq + 1)); // no "=": the whole line
}

} // namespace

QString readFileKey(const QString& path, const QString& key, bool* opened)
{
    return readKey(path, key, opened);
}

QString readFileKeyNoSemicolons(const QString& path, const QString& key, bool* opened)
{
    return readKey(path, key, opened).remove(QLatin1Char(';'));
}

int recordedModelType(const QString& name)
{
    // The names a board gives itself are the names the recorder writes.
    return modelTypeFromName(name);
}

qint64 parseTimeStampSeconds(QByteArrayView t)
{
    if (t.size() != 19 || t[2] != '/' || t[5] != '/' || t[10] != '@' || t[13] != ':' || t[16] != ':')
        return Timeline::noStamp;
    for (int i : {0, 1, 3, 4, 6, 7, 8, 9, 11, 12, 14, 15, 17, 18})
        if (!isDigit(t[i]))
            return Timeline::noStamp;
    const char* p = t.data();
    const QDate date(twoDigits(p + 6) * 100 + twoDigits(p + 8), twoDigits(p + 3), twoDigits(p));
    const int h = twoDigits(p + 11), m = twoDigits(p + 14), sec = twoDigits(p + 17);
    if (!date.isValid() || h > 23 || m > 59 || sec > 59)
        return Timeline::noStamp;
    return (date.toJulianDay() - 2440588) * 86400 + h * 3600 + m * 60 + sec;
}

QDateTime parseTimeStamp(QByteArrayView t)
{
    // dd/MM/yyyy@hh:mm:ss
    // 0123456789012345678
    if (t.size() != 19 || t[2] != '/' || t[5] != '/' || t[10] != '@' || t[13] != ':' || t[16] != ':')
        return QDateTime();
    for (int i : {0, 1, 3, 4, 6, 7, 8, 9, 11, 12, 14, 15, 17, 18})
        if (!isDigit(t[i]))
            return QDateTime();
    const char* p = t.data();
    const QDate date(twoDigits(p + 6) * 100 + twoDigits(p + 8), twoDigits(p + 3), twoDigits(p));
    const QTime time(twoDigits(p + 11), twoDigits(p + 14), twoDigits(p + 17));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    // The file holds wall-clock stamps without a zone; kept as such they format back
    // to the same texts and subtract without a zone look-up per line.
    return QDateTime(date, time, Qt::UTC);
}

bool isDataLine(QByteArrayView t)
{
    if (t.size() < 20)
        return false;
    static const char shape[] = "dd/dd/dddd@dd:dd:dd;";
    for (int i = 0; i < 20; ++i) {
        if (shape[i] == 'd' ? !isDigit(t[i]) : t[i] != shape[i])
            return false;
    }
    return true;
}

RecordingTiming readRecordingTiming(const QString& path)
{
    RecordingTiming timing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return timing;
    timing.opened = true;
    LineStream lines(file);
    QByteArrayView line;
    while (lines.next(line)) {
        if (!line.contains('.') && !line.contains(','))
            continue;
        const qsizetype semicolon = line.indexOf(';');
        const QDateTime stamp = parseTimeStamp(semicolon < 0 ? line : line.first(semicolon));
        if (!stamp.isValid())
            continue;
        if (!timing.start.isValid()) {
            timing.start = stamp;
            continue;
        }
        timing.interval = QTime(0, 0).addSecs(timing.start.secsTo(stamp));
        break;
    }
    return timing;
}

int intervalSeconds(const QTime& interval)
{
    const int seconds = interval.isValid() ? QTime(0, 0).secsTo(interval) : 0;
    return seconds < 1 ? 1 : seconds;
}

int expectedFieldCount(int modelType) { return recordFieldCount(modelType); }

DataLineReader::DataLineReader(int modelType) : fields_(expectedFieldCount(modelType))
{
    data_.opened = true;
    data_.timeline = std::make_shared<Timeline>();
    // Each column is stored by what the recorder writes into it.
    for (const RecordColumn& column : recordColumns(modelType))
        data_.columns << Column(int(column.kind), data_.timeline);
}

void DataLineReader::reserve(qsizetype lines)
{
    data_.timeline->reserve(lines);
    for (auto& column : data_.columns)
        column.reserve(lines);
}

void DataLineReader::addLine(QByteArrayView line)
{
    // The header of the last part: its MODEL line and the titles right after it.
    if (line.startsWith("MODEL")) {
        data_.header = QStringList{QString::fromLocal8Bit(line)};
        afterModel_ = true;
        data_.timeline->startPart();
        return;
    }
    if (afterModel_ && !line.isEmpty() && !isDataLine(line))
        data_.header << QString::fromLocal8Bit(line);
    afterModel_ = false;
    if (fields_ == 0 || !isDataLine(line))
        return;
    const int columns = int(data_.columns.size());
    Column* column = data_.columns.data();

    // Piece k of the line lies between separators k-1 and k: found in one pass, up to
    // one more than a complete line has.
    qsizetype separators[maxFields + 1];
    int found = 0;
    const char* text = line.data();
    for (qsizetype i = 0, n = line.size(); i < n && found <= fields_ && found <= maxFields; ++i)
        if (text[i] == ';')
            separators[found++] = i;
    data_.timeline->append(parseTimeStampSeconds(line.first(19)));
    if (found + 1 == fields_) {
        // Separator 0 follows the time stamp.
        for (int k = 0; k < columns; ++k)
            column[k].append(QByteArrayView(text + separators[k] + 1, separators[k + 1] - separators[k] - 1));
    } else {
        // Incomplete status groups: every graph drops to zero here, so the time axis
        // stays continuous.
        for (auto& column : data_.columns)
            column.append("0");
    }
    samples_ += columns;
    ++data_.dataLines;
}

RecordingData DataLineReader::take() { return std::move(data_); }

QByteArray recordingText(const QStringList& header, const Timeline& timeline,
    const QList<const Column*>& columns, qsizetype first, qsizetype end)
{
    QByteArray out;
    for (const QString& line : header)
        out += line.toLocal8Bit() + '\n';
    first = qMax<qsizetype>(first, 0);
    end = qMin(end, timeline.size());
    for (qsizetype i = first; i < end; ++i) {
        const QDateTime t = timeline.time(i);
        if (!t.isValid())
            continue;
        out += t.toString(QStringLiteral("dd/MM/yyyy@hh:mm:ss")).toLatin1();
        out += ';';
        for (const Column* c : columns) {
            out += c->text(i).toLocal8Bit();
            out += ';';
        }
        out += '\n';
    }
    return out;
}

RecordingData readRecordingData(const QString& path, int modelType, qint64 sampleLimit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return RecordingData();
    DataLineReader reader(modelType);
    const int fields = expectedFieldCount(modelType);
    const qint64 perLine = fields >= 2 ? fields - 2 : 0;
    bool truncated = false;
    qint64 bytesOfFirstLines = 0;
    LineStream lines(file);
    QByteArrayView line;
    while (lines.next(line)) {
        // Only a data line that no longer fits is cut off: empty lines and the header
        // of an appended part after the last line that fits lose nothing.
        if (perLine > 0 && reader.sampleCount() + perLine > sampleLimit && isDataLine(line)) {
            truncated = true;
            break;
        }
        const qint64 before = reader.sampleCount();
        reader.addLine(line);
        if (reader.sampleCount() == before)
            continue;
        // Once the first lines show their length, reserve for the whole file so the
        // columns do not grow by copying.
        const qint64 used = reader.sampleCount() / qMax<qint64>(perLine, 1);
        if (used <= 64) {
            bytesOfFirstLines += line.size() + 1;
            if (used == 64) {
                const qint64 estimate = file.size() / qMax<qint64>(bytesOfFirstLines / 64, 1);
                reader.reserve(qMin(estimate + estimate / 16 + 64, sampleLimit / qMax<qint64>(perLine, 1)));
            }
        }
    }
    RecordingData data = reader.take();
    data.truncated = truncated;
    return data;
}

bool isRecordingFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(6) == "MODEL=";
}

} // namespace vestrel::graphs
