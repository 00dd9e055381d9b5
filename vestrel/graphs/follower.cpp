#include "graphs/follower.h"

#include <QFile>
#include <QFileInfo>

namespace vestrel::graphs {

namespace {

constexpr qint64 headBytes = 512;
constexpr qint64 tailBytes = 256;
constexpr qint64 chunkBytes = 4 << 20;

QByteArray readAt(QFile& file, qint64 at, qint64 bytes)
{
    if (at < 0 || !file.seek(at))
        return QByteArray();
    return file.read(bytes);
}

} // namespace

RecordingFollower::RecordingFollower(const QString& path, int modelType) : path_(path), modelType_(modelType)
{
}

bool RecordingFollower::sameFileAsBefore(qint64 size)
{
    if (size < offset_)
        return false; // shortened
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // At most 768 bytes are compared, whatever the file's size: with 10000 bytes taken, these are
    // bytes 0 to 511 and 9744 to 9999.
    return readAt(file, 0, head_.size()) == head_
           && readAt(file, offset_ - tail_.size(), tail_.size()) == tail_;
}

RecordingData RecordingFollower::readFrom(qint64 from, qint64 size)
{
    DataLineReader reader(modelType_);
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
        return RecordingData();
    QByteArray pending; // a line not yet ended
    bool skipping = false; // inside a line too long to be a recording's
    qint64 at = from;
    while (at < size) {
        // Stops at the size look() measured and stored, so bytes written meanwhile show as a
        // change of size at the next look.
        const QByteArray chunk = file.read(qMin(chunkBytes, size - at));
        if (chunk.isEmpty())
            break;
        qsizetype start = 0;
        for (;;) {
            const qsizetype end = chunk.indexOf('\n', start);
            if (end < 0) {
                if (!skipping)
                    pending += QByteArrayView(chunk).sliced(start);
                if (pending.size() > maxLineBytes) {
                    pending.clear();
                    skipping = true;
                }
                break;
            }
            QByteArrayView piece = QByteArrayView(chunk).sliced(start, end - start);
            // Moves only past a line end: for "ab\ncd" read from 0 it becomes 3, and the next look
            // reads "cd" again together with its rest.
            offset_ = at + end + 1;
            if (skipping) {
                skipping = false;
            } else if (pending.isEmpty()) {
                if (piece.endsWith('\r'))
                    piece.chop(1);
                reader.addLine(piece);
            } else {
                pending += piece;
                // Checked after joining, because a chunk border can fall between '\r' and '\n'.
                if (pending.endsWith('\r'))
                    pending.chop(1);
                if (pending.size() <= maxLineBytes)
                    reader.addLine(pending);
                pending.clear();
            }
            start = end + 1;
        }
        at += chunk.size();
    }
    // What was taken, to be checked at the next look: the first bytes and the last.
    head_ = readAt(file, 0, qMin(offset_, headBytes));
    tail_ = readAt(file, qMax<qint64>(0, offset_ - tailBytes),
        offset_ - qMax<qint64>(0, offset_ - tailBytes));
    return reader.take();
}

RecordingFollower::Look RecordingFollower::look()
{
    Look result;
    const QDateTime now = QDateTime::currentDateTime(); // before anything is looked at
    const QFileInfo info(path_);
    if (!info.exists()) {
        if (!gone_) {
            gone_ = true;
            result.change = Change::Gone;
        }
        return result;
    }
    const qint64 size = info.size();
    const QDateTime modified = info.lastModified();
    bool replaced = false;
    if (started_ && !gone_ && size == seenSize_ && modified == seenModified_) {
        // Unchanged since the last look: nothing to read (not even to open it). The
        // time of change only tells once it is a step of the file system's clock (two
        // seconds at most) older than what was read: a write within the same step
        // leaves it as it was, and then the bytes must tell.
        if (seenModified_.msecsTo(seenAt_) >= 2000)
            return result;
        if (sameFileAsBefore(size)) {
            seenAt_ = now;
            return result;
        }
        replaced = true;
    }
    const bool restart = !started_ || gone_ || replaced || !sameFileAsBefore(size);
    started_ = true;
    gone_ = false;
    seenSize_ = size;
    seenModified_ = modified;
    seenAt_ = now;
    if (restart) {
        offset_ = 0;
        tail_.clear();
        result.change = Change::Restarted;
        result.data = readFrom(0, size);
        return result;
    }
    const qint64 before = offset_;
    RecordingData data = readFrom(offset_, size);
    if (offset_ > before && data.opened) {
        result.change = Change::Appended;
        result.data = std::move(data);
    }
    return result;
}

} // namespace vestrel::graphs
