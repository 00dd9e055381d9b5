/*
 * Computes pixel positions, tick and label choices, and condensed shapes for drawing long series.
 * The functions keep no state between calls; what they share is the block summaries, which are
 * built once from an array and must be passed on with that same array. For a band, PixelColumns
 * splits the sorted samples into runs that fall into one pixel column, over() sums up each run
 * through byBlocks(), and the span functions widen the result to meet the column before.
 * bandRects() then turns spans whose y grows downwards into rectangles.
 */
#include "graphs/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vestrel::graphs {

double valueY(double v, double minimum, double maximum, double height)
{
    // With height 100 and a range of 0 to 10, value 0 lands at 97, 5 at 50 and 10 at 3. The range
    // must not be empty, since its width is the divisor.
    return height * (1 - (lineMargin + (1 - 2 * lineMargin) * (v - minimum) / (maximum - minimum)));
}

int sampleX(qint64 secondsFromFirst, int intervalSeconds, int pixelsPerInterval)
{
    if (intervalSeconds < 1)
        intervalSeconds = 1;
    // Worked out in double so that the product cannot overflow: 90 s at an interval of 60 s and 53
    // pixels gives 79.5, returned as 79.
    const double x = double(secondsFromFirst) / intervalSeconds * pixelsPerInterval;
    // Times far outside the recording (a broken stamp) are clamped to what a scene
    // can hold instead of overflowing.
    if (!(x < 1e9))
        return 1000000000;
    if (!(x > -1e9))
        return -1000000000;
    return int(x);
}

double laneFraction(int position, int count, double whenNone)
{
    if (count <= 0)
        return whenNone;
    return double(position + 1) / (count + 1);
}

int labelStride(double pixelsPerItem, double minimumPixels)
{
    // Written as a negation so that NaN is caught as well as zero and negative widths.
    if (!(pixelsPerItem > 0))
        return 1 << 30;
    for (qint64 power = 1; power < (qint64(1) << 40); power *= 10) {
        for (int f : {1, 2, 5}) {
            // Items 5.3 pixels apart that need 60 try 1, 2, 5 and 10 (53 pixels) and settle on 20
            // (106 pixels).
            if (f * power * pixelsPerItem >= minimumPixels)
                return int(qMin<qint64>(f * power, 1 << 30));
        }
    }
    return 1 << 30;
}

IndexRange tickRange(double x0, double x1, double spacing, int count)
{
    IndexRange r;
    if (count <= 0 || !(spacing > 0) || x1 < x0)
        return r;
    const double first = std::ceil(x0 / spacing);
    const double last = std::floor(x1 / spacing) + 1;
    // Bounded while still double, because a far scrolled or tiny spaced view could exceed int. For
    // x 10 to 110 and spacing 53 the result is [1, 3), the ticks at 53 and 106.
    r.first = int(qBound(0.0, first, double(count)));
    r.last = int(qBound(0.0, last, double(count)));
    if (r.last < r.first)
        r.last = r.first;
    return r;
}

QList<int> dateLabelTicks(const QDateTime& start, int intervalSeconds, int first, int last)
{
    QList<int> ticks;
    if (intervalSeconds < 1)
        intervalSeconds = 1;
    const auto timeOf = [&](int i) { return start.addSecs(qint64(i) * intervalSeconds); };
    int i = qMax(first, 0);
    while (i < last) {
        const QDateTime t = timeOf(i);
        // The tick before decides, even when it lies outside the asked range, so a range starting
        // in the middle of a day gets no label at its first tick.
        if (i == 0 || t.date() > timeOf(i - 1).date())
            ticks << i;
        // The next tick that can start a day: the first one at or after next midnight.
        const QDateTime midnight(t.date().addDays(1), QTime(0, 0), t.timeSpec());
        const qint64 toMidnight = t.secsTo(midnight);
        // Rounded up to whole ticks: from 22:00 with 5 hour ticks, 7200 s to midnight is one step,
        // to 03:00. Jumping this way visits about one tick per day instead of all of them.
        const qint64 steps = (toMidnight + intervalSeconds - 1) / intervalSeconds;
        // At least one step, so the loop moves on whatever the distance to midnight; kept in 64
        // bits until it is known to be below last.
        const qint64 next = i + qMax<qint64>(steps, 1);
        if (next >= last)
            break;
        i = int(next);
    }
    return ticks;
}

void appendEnvelope(const double* xs, const double* ys, qsizetype count, QPolygonF& out)
{
    qsizetype i = 0;
    while (i < count) {
        const double column = std::floor(xs[i]);
        qsizetype j = i + 1;
        double low = ys[i], high = ys[i];
        while (j < count && std::floor(xs[j]) == column) {
            low = qMin(low, ys[j]);
            high = qMax(high, ys[j]);
            ++j;
        }
        if (j == i + 1) {
            out << QPointF(xs[i], ys[i]);
        } else {
            // All points of a shared column sit at its middle. Values 5, 1, 9, 6 in column 10
            // become four points at x 10.5 in that order, however many samples lie between.
            const double x = column + 0.5;
            out << QPointF(x, ys[i]);
            // Draw the extremes in the order that joins the neighbours without a
            // detour: rising columns go low then high, falling ones high then low.
            if (ys[j - 1] >= ys[i])
                out << QPointF(x, low) << QPointF(x, high);
            else
                out << QPointF(x, high) << QPointF(x, low);
            out << QPointF(x, ys[j - 1]);
        }
        i = j;
    }
}

namespace {

// Goes over [from, to) by whole blocks of `size` values where it can (the first `blocks`
// blocks have summaries) and value by value at the ends: ends(a, b) for the single
// values [a, b), block(b) for each whole block b.
template <typename Ends, typename Block>
void byBlocks(qsizetype from, qsizetype to, qsizetype size, qsizetype blocks, Ends ends, Block block)
{
    // The start is rounded up and the end down, so only blocks wholly inside count. With size 16,
    // [10, 50) gives single values 10 to 15, blocks 1 and 2, then 48 and 49.
    const qsizetype firstBlock = (from + size - 1) / size;
    const qsizetype endBlock = qMin<qsizetype>(to / size, blocks);
    // Without a whole block the split must not be used: for [5, 12) the first part would run to
    // 16, past the end.
    if (firstBlock >= endBlock) {
        ends(from, to);
        return;
    }
    ends(from, firstBlock * size);
    for (qsizetype b = firstBlock; b < endBlock; ++b)
        block(b);
    ends(endBlock * size, to);
}

} // namespace

ValueBlocks::ValueBlocks(const double* ys, qsizetype count)
{
    // A last partial block gets no summary: of 40 values, 32 are in two blocks and over() reads
    // the other 8 singly.
    const qsizetype blocks = count / blockSize;
    low_.resize(size_t(blocks));
    high_.resize(size_t(blocks));
    sum_.resize(size_t(blocks));
    for (qsizetype b = 0; b < blocks; ++b) {
        const double* y = ys + b * blockSize;
        double low = y[0], high = y[0], sum = 0;
        for (qsizetype k = 0; k < blockSize; ++k) {
            low = y[k] < low ? y[k] : low;
            high = y[k] > high ? y[k] : high;
            sum += y[k];
        }
        low_[size_t(b)] = low;
        high_[size_t(b)] = high;
        sum_[size_t(b)] = sum;
    }
}

ValueBlocks::Summary ValueBlocks::over(const double* ys, qsizetype from, qsizetype to) const
{
    // The first value seeds the extremes but not the sum, since the walk below adds it; the range
    // must therefore not be empty.
    Summary s{ys[from], ys[from], 0};
    const auto take = [&](qsizetype a, qsizetype b) {
        for (qsizetype k = a; k < b; ++k) {
            s.low = ys[k] < s.low ? ys[k] : s.low;
            s.high = ys[k] > s.high ? ys[k] : s.high;
            s.sum += ys[k];
        }
    };
    byBlocks(from, to, blockSize, qsizetype(low_.size()), take, [&](qsizetype b) {
        s.low = low_[size_t(b)] < s.low ? low_[size_t(b)] : s.low;
        s.high = high_[size_t(b)] > s.high ? high_[size_t(b)] : s.high;
        s.sum += sum_[size_t(b)];
    });
    return s;
}

namespace {

// The pixel columns of sorted sample xs at one zoom: sample i lies in column
// floor(xs[i] * scale + offset).
struct PixelColumns {
    const int* xs;
    double scale;
    double offset;

    double of(qsizetype i) const { return std::floor(xs[i] * scale + offset); }

    // The first sample after i (at most `to`) in a column right of sample i's. The x
    // where the next column starts is guessed, then the guess is corrected against the
    // exact test (rounding).
    qsizetype endOf(qsizetype i, qsizetype to) const
    {
        const double column = of(i);
        // Solves for the x at which the next column begins: with scale 0.5 and offset 0, x 4 is in
        // column 2 and the guess is 6.
        double guess = std::ceil((column + 1 - offset) / scale);
        // Samples with the same x share a column, so the next one cannot begin before the
        // following whole x. This also keeps the guess from falling below the int range.
        if (guess < xs[i] + 1.0)
            guess = xs[i] + 1.0;
        qsizetype j = std::lower_bound(xs + i, xs + to, int(qMin(guess, 2e9))) - xs;
        // Steps back if rounding put the guess too far right, but keeps sample i itself, so
        // callers always advance.
        while (j > i + 1 && of(j - 1) != column)
            --j;
        while (j < to && of(j) == column)
            ++j;
        return j;
    }
};

} // namespace

std::vector<ColumnSpan> sortedColumnSpans(const int* xs, const double* ys, qsizetype count, double scale,
    double offset, bool steps, const ValueBlocks* blocks)
{
    std::vector<ColumnSpan> spans;
    if (count <= 0 || !(scale > 0))
        return spans;
    // An empty set of blocks makes over() read every value, giving the same extremes without a
    // second code path.
    const ValueBlocks none;
    if (!blocks)
        blocks = &none;
    const PixelColumns columns{xs, scale, offset};
    spans.reserve(size_t(qMax(columns.of(count - 1) - columns.of(0), 0.0)) + 2);
    double previousLast = 0;
    for (qsizetype i = 0; i < count;) {
        const double column = columns.of(i);
        const qsizetype j = columns.endOf(i, count);
        const ValueBlocks::Summary values = blocks->over(ys, i, j);
        // The lowest y becomes the top because y grows downwards here. The mean is taken before
        // the widening below, so neighbours don't shift it.
        ColumnSpan span{column, values.low, values.high, values.sum / double(j - i)};
        double last = ys[j - 1];
        if (steps && j < count) {
            // The switch to the next column's first value is drawn at this column's last
            // sample. Switches inside the column lie between values it already has.
            span.top = qMin(span.top, ys[j]);
            span.bottom = qMax(span.bottom, ys[j]);
            // The line leaves this column at the new level. If it holds 3 and the next column
            // starts at 8, this span covers 3 to 8 and the next one already contains 8.
            last = ys[j];
        }
        if (!spans.empty()) {
            span.top = qMin(span.top, previousLast);
            span.bottom = qMax(span.bottom, previousLast);
        }
        spans.push_back(span);
        previousLast = last;
        i = j;
    }
    return spans;
}

FloatBlocks::FloatBlocks(const float* vs, qsizetype count)
{
    const qsizetype blocks = count / blockSize;
    low_.resize(size_t(blocks));
    high_.resize(size_t(blocks));
    sum_.resize(size_t(blocks));
    count_.resize(size_t(blocks));
    for (qsizetype b = 0; b < blocks; ++b) {
        const float* v = vs + b * blockSize;
        // Infinities the wrong way round let the first present value replace both; a block of NaN
        // alone keeps them, with a count of 0.
        float low = std::numeric_limits<float>::infinity(), high = -low;
        double sum = 0;
        qint32 n = 0;
        for (qsizetype k = 0; k < blockSize; ++k) {
            // One NaN added to the sum would make the whole block's sum NaN.
            if (std::isnan(v[k]))
                continue;
            low = v[k] < low ? v[k] : low;
            high = v[k] > high ? v[k] : high;
            sum += v[k];
            ++n;
        }
        low_[size_t(b)] = low;
        high_[size_t(b)] = high;
        sum_[size_t(b)] = sum;
        count_[size_t(b)] = n;
    }
}

FloatBlocks::Summary FloatBlocks::over(const float* vs, qsizetype from, qsizetype to) const
{
    Summary s{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 0, 0};
    const auto take = [&](qsizetype a, qsizetype b) {
        for (qsizetype k = a; k < b; ++k) {
            if (std::isnan(vs[k]))
                continue;
            s.low = vs[k] < s.low ? vs[k] : s.low;
            s.high = vs[k] > s.high ? vs[k] : s.high;
            s.sum += vs[k];
            ++s.count;
        }
    };
    byBlocks(from, to, blockSize, qsizetype(low_.size()), take, [&](qsizetype b) {
        // Such a block has no extremes to offer, only the starting infinities.
        if (count_[size_t(b)] == 0)
            return;
        s.low = low_[size_t(b)] < s.low ? low_[size_t(b)] : s.low;
        s.high = high_[size_t(b)] > s.high ? high_[size_t(b)] : s.high;
        s.sum += sum_[size_t(b)];
        s.count += count_[size_t(b)];
    });
    return s;
}

std::vector<ColumnSpan> valueColumnSpans(const int* xs, const float* vs, qsizetype from, qsizetype to,
    double scale, double offset, const FloatBlocks& blocks, const std::vector<qsizetype>& stretchStarts)
{
    std::vector<ColumnSpan> spans;
    if (to <= from || !(scale > 0))
        return spans;
    const PixelColumns columns{xs, scale, offset};
    // The cap limits only the memory set aside ahead; the vector can still grow beyond it.
    spans.reserve(size_t(qMin(qMax(columns.of(to - 1) - columns.of(from), 0.0), 1e6)) + 2);
    bool havePrevious = false;
    double previousLast = 0;
    for (qsizetype i = from; i < to;) {
        const double column = columns.of(i);
        const qsizetype j = columns.endOf(i, to);
        const FloatBlocks::Summary v = blocks.over(vs, i, j);
        // No span is made for a column without values, and the next one starts unjoined, so the
        // gap stays visible.
        if (v.count == 0) {
            havePrevious = false;
            i = j;
            continue;
        }
        // In value space the highest value is the top, the reverse of sortedColumnSpans(), so the
        // widening below uses qMax for top and qMin for bottom.
        ColumnSpan span{column, v.high, v.low, v.sum / double(v.count), false};
        // Only a stretch starting exactly at the column's first sample breaks the join; one
        // starting inside the column does not.
        const bool border = std::binary_search(stretchStarts.begin(), stretchStarts.end(), i);
        if (havePrevious && i > 0 && !std::isnan(vs[i - 1]) && !std::isnan(vs[i]) && !border) {
            span.joined = true;
            span.top = qMax(span.top, previousLast);
            span.bottom = qMin(span.bottom, previousLast);
        }
        qsizetype last = j - 1;
        // Ends within the column, since its count is above 0.
        while (std::isnan(vs[last]))
            --last;
        previousLast = vs[last];
        // The join depends on the very last sample: a column with 1 then NaN has 1 as its last
        // value, yet the next column is not joined.
        havePrevious = !std::isnan(vs[j - 1]);
        spans.push_back(span);
        i = j;
    }
    return spans;
}

QList<QRectF> bandRects(const ColumnSpan* spans, qsizetype count)
{
    QList<QRectF> rects;
    for (qsizetype k = 0; k < count; ++k) {
        const double top = std::floor(spans[k].top);
        // One is added so that a flat span stays visible: 10.2 to 10.8 becomes 10 to 11.
        const double bottom = std::floor(spans[k].bottom) + 1;
        // Exact comparison works because the edges are whole numbers. Equal spans at columns 5, 6
        // and 7 become one rectangle from 5 to 8, while a skipped column starts a new one.
        if (!rects.isEmpty() && rects.back().top() == top && rects.back().bottom() == bottom
            && rects.back().right() == spans[k].column) {
            rects.back().setRight(spans[k].column + 1);
            continue;
        }
        rects << QRectF(spans[k].column, top, 1, bottom - top);
    }
    return rects;
}

} // namespace vestrel::graphs
