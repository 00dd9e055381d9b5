#include "graphs/series.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>

#include "graphs/geometry.h"
#include "graphs/seriestable.h"

namespace vestrel::graphs {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// True when text is a number the way the recorder writes them: an optional minus, an
// integer without leading zeros, optionally a point and decimals, at most seven digits
// in all (a float holds them exactly enough to write them back the same). *decimals
// and *value receive what it says.
bool plainNumber(QByteArrayView text, int* decimals, float* value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    const bool negative = n > 0 && text[0] == '-';
    i += negative;
    const qsizetype intStart = i;
    // The digits as one whole number, the decimals included: at most seven digits are
    // exact in a double, and so is the power of ten that divides them below.
    qint64 digits = 0;
    while (i < n && isDigit(text[i]))
        digits = digits * 10 + (text[i++] - '0');
    const qsizetype intDigits = i - intStart;
    if (intDigits == 0 || (intDigits > 1 && text[intStart] == '0'))
        return false;
    int dec = 0;
    if (i < n) {
        if (text[i] != '.')
            return false;
        ++i;
        const qsizetype decStart = i;
        while (i < n && isDigit(text[i]))
            digits = digits * 10 + (text[i++] - '0');
        dec = int(i - decStart);
        if (dec == 0 || i != n)
            return false;
    }
    if (intDigits + dec > 7)
        return false;
    if (negative && digits == 0)
        return false; // "-0" is written back as "0"
    // One correctly rounded division of two exact numbers: the double nearest to the
    // text, as a full decimal reader gives it.
    static constexpr double powers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7};
    const double v = double(negative ? -digits : digits) / powers[dec];
    *decimals = dec;
    *value = float(v);
    return true;
}

QString decode(QByteArrayView bytes)
{
    // Pure ASCII needs no locale conversion; a single byte from 0x80 up sends the whole text
    // through it.
    for (char c : bytes)
        if (uchar(c) >= 0x80)
            return QString::fromLocal8Bit(bytes);
    return QString::fromLatin1(bytes);
}

int stateOfText(const QString& text)
{
    if (text.isEmpty())
        return -1;
    // QVariant reads "0" and "false" as false and other non-empty texts as true, so "Stove On"
    // gives 1.
    return QVariant(text).toBool() ? 1 : 0;
}

} // namespace

double numberOf(const QString& text)
{
    // Plain decimal texts, nearly all of them, are read straight from their characters;
    // anything else goes the long way.
    char digits[32];
    const qsizetype n = text.size();
    if (n == 0 || n >= qsizetype(sizeof digits))
        return text.toDouble();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-'))
            return text.toDouble();
        digits[i] = char(c);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(digits, digits + n, value);
    if (error != std::errc() || end != digits + n)
        return text.toDouble();
    return value;
}

void Timeline::append(qint64 seconds)
{
    // A part start is recorded when its first line arrives, so partStarts_ holds indexes of real
    // lines in rising order, as the search in partStart() needs.
    if (partPending_) {
        partStarts_.push_back(qsizetype(stamps_.size()));
        partPending_ = false;
    }
    stamps_.push_back(seconds);
    // Drops the cache only; a caller still holding the old layout keeps it alive through its
    // shared pointer.
    layout_.reset();
}

void Timeline::append(const QDateTime& time) { append(time.isValid() ? time.toSecsSinceEpoch() : noStamp); }

void Timeline::appendTimeline(const Timeline& other)
{
    size_t next = 0;
    for (qsizetype i = 0; i < other.size(); ++i) {
        if (next < other.partStarts_.size() && other.partStarts_[next] == i) {
            partPending_ = true;
            ++next;
        }
        append(other.stamps_[size_t(i)]);
    }
    // A part announced at the end of the other time line, with no line yet, begins with the next
    // line added here.
    if (other.partPending_)
        partPending_ = true;
}

void Timeline::clear()
{
    stamps_.clear();
    partStarts_.clear();
    partPending_ = false;
    layout_.reset();
}

bool Timeline::partStart(qsizetype i) const
{
    return std::binary_search(partStarts_.begin(), partStarts_.end(), i);
}

QDateTime Timeline::time(qsizetype i) const
{
    const qint64 s = stamps_[size_t(i)];
    return s == noStamp ? QDateTime() : QDateTime::fromSecsSinceEpoch(s, Qt::UTC);
}

QDateTime Timeline::earliest() const
{
    // The smallest stamp need not be the first one, as the clock may have been set back.
    qint64 best = noStamp;
    for (qint64 s : stamps_)
        if (s != noStamp && (best == noStamp || s < best))
            best = s;
    return best == noStamp ? QDateTime() : QDateTime::fromSecsSinceEpoch(best, Qt::UTC);
}

qsizetype Timeline::Layout::stretchOf(qsizetype i) const
{
    // Stretches follow each other in line order, so the last one whose first line is not after i
    // holds it.
    const auto it = std::upper_bound(stretches.begin(), stretches.end(), i,
        [](qsizetype v, const Stretch& s) { return v < s.first; });
    return qMax<qsizetype>(it - stretches.begin() - 1, 0);
}

qsizetype Timeline::Layout::lineAt(double x) const
{
    if (xs.empty())
        return -1;
    const auto it = std::upper_bound(xs.begin(), xs.end(), x,
        [](double v, int sampleX) { return v < sampleX; });
    if (it == xs.begin())
        return -1;
    const qsizetype i = (it - xs.begin()) - 1;
    const Stretch& s = stretches[size_t(stretchOf(i))];
    // The last line of a stretch does not reach across the gap after it. With 4 pixels an interval
    // and lastX 40 it answers up to 42, or up to 44 when it is the last line of all.
    if (i == s.end - 1) {
        const bool lastOfAll = i == qsizetype(xs.size()) - 1;
        if (x > s.lastX + (lastOfAll ? pixels : pixels * 0.5))
            return -1;
    }
    return i;
}

double Timeline::Layout::xOfTime(qint64 seconds) const
{
    // The first stretch that holds the moment (stretches may overlap in time when the
    // clock was set back).
    for (const Stretch& s : stretches) {
        if (seconds >= s.start && seconds <= s.last)
            return s.x0 + double(seconds - s.start) / s.interval * pixels;
    }
    // A moment in a gap or outside the recording has no place, so callers must test for NaN before
    // using x.
    return std::numeric_limits<double>::quiet_NaN();
}

QDateTime Timeline::Layout::tickTime(qsizetype stretch, int k) const
{
    if (stretch < 0 || stretch >= qsizetype(stretches.size()))
        return QDateTime();
    const Stretch& s = stretches[size_t(stretch)];
    return QDateTime::fromSecsSinceEpoch(s.start + qint64(k) * s.interval, Qt::UTC);
}

qint64 Timeline::placedTime(const Layout& layout, qsizetype i) const
{
    const qint64 s = stamps_[size_t(i)];
    if (s != noStamp)
        return s;
    // counted holds the lines without a stamp in rising order, because layout() adds them as it
    // walks the lines. The layout must have been made for this time line, or the indexes mean
    // other lines.
    const auto it = std::lower_bound(layout.counted.begin(), layout.counted.end(), i,
        [](const std::pair<qsizetype, qint64>& c, qsizetype line) { return c.first < line; });
    return it != layout.counted.end() && it->first == i ? it->second : noStamp;
}

namespace {

// Steps looked at ahead of a stretch's first line to learn its interval.
constexpr int lookAheadSteps = 8;

// The most common step between a stretch's lines, counted over a few distinct steps
// (a recording's steps are its interval and the odd second more or less).
class StepCount {
public:
    void add(qint64 step)
    {
        for (auto& [value, count] : counts_)
            if (value == step) {
                ++count;
                return;
            }
        // At most eight distinct steps are held, so add() stays short; a ninth is ignored while
        // the held ones go on counting.
        if (counts_.size() < 8)
            counts_.push_back({step, 1});
    }
    // 0 when no step was counted; of equally common steps the smallest.
    qint64 mode() const
    {
        qint64 best = 0, most = 0;
        for (const auto& [value, count] : counts_)
            if (count > most || (count == most && value < best)) {
                best = value;
                most = count;
            }
        return best;
    }
    void clear() { counts_.clear(); }

private:
    std::vector<std::pair<qint64, qint64>> counts_;
};

} // namespace

std::shared_ptr<const Timeline::Layout> Timeline::layout(int intervalSeconds, int pixels) const
{
    const int fallback = qMax(intervalSeconds, 1);
    // The interval and pixel size are the cache key; changes to the stamps need no check here
    // because append() and clear() reset layout_.
    if (layout_ && layout_->intervalSeconds == fallback && layout_->pixels == pixels)
        return layout_;
    auto l = std::make_shared<Layout>();
    l->intervalSeconds = fallback;
    l->pixels = pixels;
    const qsizetype n = size();
    l->xs.resize(size_t(n));

    // The interval a stretch starting at line i will have: the smallest step forward
    // among its next few lines of the same part, 0 when none tells.
    const auto lookAhead = [&](qsizetype i) -> qint64 {
        // Stamps 100, 110, 121, 131 have steps 10, 11 and 10 and give 10. Steps of zero count
        // towards the limit but are never chosen, and a step back ends the search since a new
        // stretch begins there.
        qint64 best = 0, previous = noStamp;
        int seen = 0;
        for (qsizetype j = i; j < n && seen < lookAheadSteps; ++j) {
            if (j > i && partStart(j))
                break;
            const qint64 s = stamps_[size_t(j)];
            if (s == noStamp)
                continue;
            if (previous != noStamp) {
                const qint64 step = s - previous;
                ++seen;
                if (step < 0)
                    break;
                if (step > 0 && (best == 0 || step < best))
                    best = step;
            }
            previous = s;
        }
        return best;
    };

    // First pass: where each stretch starts, when each line is placed (a line without
    // a readable stamp one interval after the line before; lines before the first
    // readable stamp as many intervals before it), and each stretch's interval. xs
    // hold the seconds from the stretch's start for now.
    qsizetype firstValid = 0;
    while (firstValid < n && stamps_[size_t(firstValid)] == noStamp)
        ++firstValid;
    qint64 estimate = firstValid < n ? lookAhead(firstValid) : 0;
    // Reads estimate by reference, so a later change to it takes effect at the next call.
    const auto step = [&] { return estimate > 0 ? estimate : qint64(fallback); };
    const qint64 base = firstValid < n ? stamps_[size_t(firstValid)] - qint64(firstValid) * step() : 0;
    qint64 previous = base;
    bool previousStamped = false;
    Stretch current;
    StepCount steps;
    const auto close = [&](qsizetype end) {
        current.end = end;
        // The most common step decides the final interval, not the smallest one used as estimate
        // while walking: steps 10, 10, 9, 10 give 10. Without counted steps the estimate or the
        // fallback serves. The lower bound of 1 keeps later divisions by the interval valid.
        const qint64 mode = steps.mode();
        current.interval = int(qBound<qint64>(qint64(1), mode > 0 ? mode : step(), qint64(1) << 30));
        l->stretches.push_back(current);
    };
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 s = stamps_[size_t(i)];
        const bool stamped = s != noStamp;
        qint64 at = stamped ? s : previous + step();
        if (i < firstValid)
            at = base + qint64(i) * step();
        bool breaks = i == 0;
        if (i > 0) {
            // Measured from where the previous line was placed, so lines without a stamp do not
            // open a gap by themselves when the next stamp fits.
            const qint64 jump = at - previous;
            if (jump < 0) {
                breaks = true; // the clock was set back
            } else if (partStart(i)) {
                // An appended recording runs on only at the same interval and without
                // a pause.
                const qint64 next = lookAhead(i);
                breaks = estimate == 0 || next != estimate || jump > qint64(gapIntervals) * estimate;
            } else if (estimate > 0) {
                // While no step forward is known there is nothing to measure a gap by, so the
                // stretch runs on.
                breaks = jump > qint64(gapIntervals) * estimate;
            }
        }
        if (breaks) {
            if (i > 0) {
                // close() must come before the new estimate, as it may take its interval from the
                // old one; the counts are cleared so that steps of one stretch do not weigh on the
                // next.
                close(i);
                steps.clear();
                estimate = lookAhead(i);
            }
            // The pixel places, the tick count and the interval are placeholders here, filled in
            // by close() and the second pass.
            current = Stretch{i, i, at, 0, 0, 1, at, 1};
        } else if (stamped && previousStamped) {
            const qint64 jump = at - previous;
            if (jump > 0) {
                steps.add(jump);
                // Within a stretch the estimate can only shrink, which also narrows what counts as
                // a gap.
                if (estimate == 0 || jump < estimate)
                    estimate = jump;
            }
        }
        if (!stamped)
            l->counted.push_back({i, at});
        // The bounds lie inside the range of a 32-bit int, so even an absurd stamp does not wrap
        // round.
        l->xs[size_t(i)] = int(qBound<qint64>(qint64(-2000000000), at - current.start, qint64(2000000000)));
        current.last = at;
        previous = at;
        previousStamped = stamped;
    }
    if (n > 0)
        close(n);

    // Second pass: pixels, each stretch by its own interval, each after the previous
    // one and a gap.
    int lastX = 0;
    // This waits for the first pass because a stretch's interval is known only once all its lines
    // were seen. The entries of xs change from seconds to pixels in place, so each must be visited
    // exactly once.
    for (size_t k = 0; k < l->stretches.size(); ++k) {
        Stretch& st = l->stretches[k];
        st.x0 = k == 0 ? 0 : lastX + gapWidthIntervals * pixels;
        for (qsizetype i = st.first; i < st.end; ++i) {
            const qint64 x = qint64(st.x0) + sampleX(l->xs[size_t(i)], st.interval, pixels);
            l->xs[size_t(i)] = int(qMin<qint64>(x, 2000000000));
        }
        st.lastX = l->xs[size_t(st.end - 1)];
        st.ticks = int(qMin<qint64>((st.last - st.start) / st.interval + 1, 1 << 30));
        lastX = st.lastX;
    }
    // One step is added after the last line, so an empty time line still has a width of one step.
    l->width = (n > 0 ? l->xs.back() : 0) + pixels;
    layout_ = std::move(l);
    return layout_;
}

Column::Column(int kind, std::shared_ptr<const Timeline> timeline)
    : kind_(kind), timeline_(std::move(timeline))
{
}

void Column::reserve(qsizetype lines)
{
    // Other kinds grow by runs, not by lines, so the line count says little about their size.
    if (kind_ == NumericSeries)
        values_.reserve(size_t(lines));
}

void Column::append(QByteArrayView text)
{
    if (kind_ == NumericSeries) {
        const qint32 i = qint32(count_++);
        if (text.isEmpty()) {
            values_.push_back(std::numeric_limits<float>::quiet_NaN());
            return;
        }
        int decimals = 0;
        float value = 0;
        if (plainNumber(text, &decimals, &value)) {
            if (decimals_ < 0)
                decimals_ = decimals;
            if (decimals == decimals_) {
                values_.push_back(value);
                return;
            }
        }
        const QString s = decode(text);
        odd_.insert(i, s);
        values_.push_back(float(numberOf(s)));
        return;
    }
    if (lastValid_ && lastBytes_.size() == text.size()
        && (text.isEmpty() || std::memcmp(lastBytes_.constData(), text.data(), size_t(text.size())) == 0)) {
        ++count_;
        return;
    }
    lastBytes_ = text.toByteArray();
    lastValid_ = true;
    appendRun(decode(text), text);
}

void Column::appendString(const QString& text)
{
    if (kind_ == NumericSeries) {
        // ASCII text goes through append() so that plain numbers are recognised as when read from
        // a file; other text cannot be one and is kept in odd_.
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii) {
            append(text.toLatin1());
        } else {
            const qint32 i = qint32(count_++);
            odd_.insert(i, text);
            values_.push_back(float(numberOf(text)));
        }
        return;
    }
    // lastBytes_ no longer describes the last run once a text comes in this way, so append() must
    // not compare with it.
    lastValid_ = false;
    if (!runTexts_.empty() && strings_[runTexts_.back()] == text) {
        ++count_;
        return;
    }
    appendRun(text, QByteArrayView());
}

void Column::appendColumn(const Column& other)
{
    // Copied as text because decimals_, string indexes and runs belong to one column; this column
    // builds its own.
    for (qsizetype i = 0; i < other.size(); ++i)
        appendString(other.text(i));
}

void Column::appendRun(const QString& text, QByteArrayView)
{
    // A text is stored once however often it returns: "On", "Off", "On" makes three runs but two
    // strings. states_ grows together with strings_, so one index serves both.
    qint32 index = stringIndex_.value(text, -1);
    if (index < 0) {
        index = qint32(strings_.size());
        strings_ << text;
        states_.push_back(qint8(stateOfText(text)));
        stringIndex_.insert(text, index);
    }
    if (runTexts_.empty() || runTexts_.back() != index) {
        // count_ is raised after this, so it is still the index of the run's first line.
        runStarts_.push_back(qint32(count_));
        runTexts_.push_back(index);
    }
    ++count_;
}

qsizetype Column::runAt(qsizetype i) const
{
    const auto it = std::upper_bound(runStarts_.begin(), runStarts_.end(), qint32(i));
    return qMax<qsizetype>(it - runStarts_.begin() - 1, 0);
}

QString Column::text(qsizetype i) const
{
    if (i < 0 || i >= count_)
        return QString();
    if (kind_ == NumericSeries) {
        const float v = values_[size_t(i)];
        if (std::isnan(v))
            return QString();
        // odd_ comes before formatting, since these are the lines whose text the float would not
        // give back.
        if (!odd_.isEmpty()) {
            const auto it = odd_.constFind(qint32(i));
            if (it != odd_.constEnd())
                return it.value();
        }
        return QString::number(double(v), 'f', qMax(decimals_, 0));
    }
    if (runTexts_.empty())
        return QString();
    return strings_[runTexts_[size_t(runAt(i))]];
}

bool Column::present(qsizetype i) const
{
    if (kind_ == NumericSeries)
        return i >= 0 && i < count_ && !std::isnan(values_[size_t(i)]);
    return !text(i).isEmpty();
}

Sample Column::operator[](qsizetype i) const
{
    const QString t = text(i);
    // A column without a time line, or longer than it, gives samples with an invalid time.
    return Sample{timeline_ && i < timeline_->size() ? timeline_->time(i) : QDateTime(), QVariant(t),
        !t.isEmpty()};
}

QList<Sample> Column::samples() const
{
    QList<Sample> all;
    all.reserve(count_);
    for (qsizetype i = 0; i < count_; ++i)
        all << (*this)[i];
    return all;
}

Column Column::fromSamples(int kind, const QList<Sample>& samples, std::shared_ptr<const Timeline>* timeline)
{
    std::shared_ptr<const Timeline> line = timeline ? *timeline : nullptr;
    // A given time line is shared when its length matches; the stamps are not compared, so the
    // samples must be of the same lines. Otherwise a new one is built and handed back through the
    // pointer, ready for the next column.
    if (!line || line->size() != samples.size()) {
        auto made = std::make_shared<Timeline>();
        made->reserve(samples.size());
        for (const Sample& s : samples)
            made->append(s.time);
        line = made;
        if (timeline)
            *timeline = line;
    }
    Column c(kind, line);
    c.reserve(samples.size());
    for (const Sample& s : samples)
        c.appendString(s.value.toString());
    return c;
}

} // namespace vestrel::graphs
