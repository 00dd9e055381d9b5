// Compact storage of a recording's samples: one time line shared by every column of
// a file, numbers as floats, on/off and text columns as runs of equal texts. A week
// at one second (604,800 lines, twenty columns) fits in a few tens of megabytes.
//
// The time line also places the samples on the graph's one time axis: each stretch of
// lines recorded without interruption is drawn by its time stamps at its own interval;
// where the recording stopped and went on later (a pause longer than a few of the
// stretch's intervals, the clock set back, or an appended recording at another
// interval) the lines break and a short, marked gap follows, whatever its length.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace vestrel::graphs {

// One recorded value of one column.
struct Sample {
    QDateTime time; // time stamp of the data line (invalid when unreadable)
    QVariant value; // the column's text, as recorded
    bool present = false; // the text was not empty
};

// Interruptions longer than this many intervals start a new stretch.
constexpr int gapIntervals = 3;
// Width of the drawn gap between two stretches, in intervals.
constexpr int gapWidthIntervals = 2;

class Timeline {
public:
    static constexpr qint64 noStamp = std::numeric_limits<qint64>::min();

    void reserve(qsizetype lines) { stamps_.reserve(size_t(lines)); }
    // A line's stamp: seconds since the epoch of the wall-clock time, or noStamp.
    void append(qint64 seconds);
    void append(const QDateTime& time);
    // The next line appended starts a new recording part (a file's recordings follow
    // each other, each after its own header).
    void startPart() { partPending_ = true; }
    // First lines of the parts, ascending (the first part need not start at line 0:
    // lines before any header belong to no part of their own).
    const std::vector<qsizetype>& partStarts() const { return partStarts_; }
    // Lines of other appended after this time line's own.
    void appendTimeline(const Timeline& other);
    void clear();
    qsizetype size() const { return qsizetype(stamps_.size()); }
    QDateTime time(qsizetype i) const; // invalid when the stamp was unreadable
    qint64 stamp(qsizetype i) const { return stamps_[size_t(i)]; }
    QDateTime earliest() const;

    // A stretch recorded without interruption: lines [first, end), drawn from x0 on,
    // by time from start (seconds; lines with no stamp are counted one interval after
    // the line before) at its own interval.
    struct Stretch {
        qsizetype first = 0, end = 0;
        qint64 start = 0;
        int x0 = 0;
        int lastX = 0;
        int ticks = 0; // intervals from start to the last line, plus one
        qint64 last = 0; // time of the last line (seconds)
        int interval = 1; // seconds between its lines, as recorded
    };
    struct Layout {
        int intervalSeconds = 0; // for stretches whose lines do not tell their own
        int pixels = 0; // per interval of each stretch
        std::vector<int> xs; // never decreasing
        std::vector<Stretch> stretches;
        int width = 0; // the last x plus one interval
        // Index of the stretch holding line i.
        qsizetype stretchOf(qsizetype i) const;
        // The line shown at x: the last one at or left of x within its stretch (up to
        // half an interval beyond a stretch's last line, a whole one beyond the very
        // last), or -1 in a gap, before the first or after the last line.
        qsizetype lineAt(double x) const;
        // x of a moment within a stretch (by its time), NaN outside every stretch.
        double xOfTime(qint64 seconds) const;
        // Lines without a readable stamp and the times they were counted at, by line.
        std::vector<std::pair<qsizetype, qint64>> counted;
        // Time of a tick: the k-th of the stretch.
        QDateTime tickTime(qsizetype stretch, int k) const;
    };
    // Positions for the pixels per interval; worked out once and kept (shared by every
    // series drawn from this time line). Each stretch is placed by its own interval:
    // the most common step between its lines. intervalSeconds serves the stretches
    // that have no step of their own (one line, or no readable stamps).
    std::shared_ptr<const Layout> layout(int intervalSeconds, int pixels) const;
    // Time (seconds) at which line i is placed: its stamp, or for a line without one,
    // where the layout counted it.
    qint64 placedTime(const Layout& layout, qsizetype i) const;

private:
    bool partStart(qsizetype i) const;

    std::vector<qint64> stamps_;
    std::vector<qsizetype> partStarts_;
    bool partPending_ = false;
    mutable std::shared_ptr<const Layout> layout_;
};

// One column of a recording.
class Column {
public:
    Column() = default;
    Column(int kind, std::shared_ptr<const Timeline> timeline);

    int kind() const { return kind_; }
    const std::shared_ptr<const Timeline>& timeline() const { return timeline_; }
    qsizetype size() const { return count_; }
    bool isEmpty() const { return count_ == 0; }

    // Appends the next line's text (in the file's 8-bit encoding, or as a string).
    void append(QByteArrayView text);
    void appendString(const QString& text);
    // Every line of another column of the same kind, after this one's.
    void appendColumn(const Column& other);
    void reserve(qsizetype lines);

    QString text(qsizetype i) const;
    bool present(qsizetype i) const;
    Sample operator[](qsizetype i) const;
    QList<Sample> samples() const;

    // Numeric columns: the values, NaN where the text was empty.
    const std::vector<float>& values() const { return values_; }
    // On/off and text columns: runs of equal texts, each from its first line on.
    const std::vector<qint32>& runStarts() const { return runStarts_; }
    const std::vector<qint32>& runTexts() const { return runTexts_; }
    const QStringList& strings() const { return strings_; }
    // On/off state of a run's text: 1 on, 0 off, -1 empty.
    int stateOf(qint32 textIndex) const { return states_[size_t(textIndex)]; }
    qsizetype runAt(qsizetype i) const;

    // A column of samples (for series made in code rather than read from a file).
    static Column fromSamples(int kind, const QList<Sample>& samples,
        std::shared_ptr<const Timeline>* timeline = nullptr);

private:
    void appendRun(const QString& text, QByteArrayView bytes);

    int kind_ = 0;
    std::shared_ptr<const Timeline> timeline_;
    qsizetype count_ = 0;
    // numeric
    std::vector<float> values_;
    int decimals_ = -1; // of the first value; the others are written the same way
    QHash<qint32, QString> odd_; // texts that are not so written (kept as recorded)
    // on/off and text
    std::vector<qint32> runStarts_;
    std::vector<qint32> runTexts_;
    QStringList strings_;
    std::vector<qint8> states_;
    QHash<QString, qint32> stringIndex_;
    QByteArray lastBytes_;
    bool lastValid_ = false;
};

// The number a recorded text stands for, as QString::toDouble() reads it (0 when it is
// none).
double numberOf(const QString& text);

} // namespace vestrel::graphs
