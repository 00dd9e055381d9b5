// Where things go in a graph: pure arithmetic shared by the graph widgets, the tests
// and the benchmark. Scene coordinates: x grows to the right from the first sample,
// y grows downwards from the top of the scene.
#pragma once

#include <QDateTime>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <vector>

namespace vestrel::graphs {

constexpr int defaultPixelsPerInterval = 53;
constexpr double lineMargin = 0.03; // part of the height kept free above and below

// Height of value v on a numeric line running from minimum (3 % above the bottom) to
// maximum (3 % below the top) in a scene of the given height.
double valueY(double v, double minimum, double maximum, double height);

// x of a sample recorded the given seconds after the series' first sample:
// (seconds / interval) * pixels, truncated toward zero.
int sampleX(qint64 secondsFromFirst, int intervalSeconds, int pixelsPerInterval);

// Lane of the position-th of count series sharing a kind, as a fraction of the
// height: spread evenly, (position + 1) / (count + 1); whenNone when count is 0.
double laneFraction(int position, int count, double whenNone);

// Smallest step of 1, 2 or 5 times a power of ten that spaces items at least
// minimumPixels apart when consecutive items are pixelsPerItem apart. Labels drawn
// at every step-th item never overlap, and the choice does not depend on which part
// of the view is repainted.
int labelStride(double pixelsPerItem, double minimumPixels);

// Half-open index range [first, last) of ticks spaced by spacing that lie within
// [x0, x1], for count ticks starting at 0.
struct IndexRange {
    int first = 0;
    int last = 0;
};
IndexRange tickRange(double x0, double x1, double spacing, int count);

// Ticks among [first, last) that carry a date label: the first tick of the axis and the
// first tick of every later day. Ticks are start + i * intervalSeconds.
QList<int> dateLabelTicks(const QDateTime& start, int intervalSeconds, int first, int last);

// A polyline reduced for drawing: vertices that fall into the same device pixel column
// are replaced by that column's first, lowest, highest and last y (an envelope that
// keeps every peak); a vertex alone in its column stays where it is. xs must not
// decrease. Appends to out.
void appendEnvelope(const double* xs, const double* ys, qsizetype count, QPolygonF& out);

// The same reduction as a band: for every device pixel column touched, the highest and
// lowest y of its vertices, widened to reach the previous column's last y so that the
// band stays connected. Filled, it shows every peak whatever the number of samples.
struct ColumnSpan {
    double column; // floor of the device x
    double top; // smallest y
    double bottom; // largest y
    double mean; // average y of the column's own vertices
    bool joined = true; // the line runs on from the previous column (no gap between)
};

// Lowest, highest and sum of fixed blocks of a series' values, so that a long run of
// samples is summed up without visiting each one.
class ValueBlocks {
public:
    static constexpr qsizetype blockSize = 16;
    ValueBlocks() = default;
    ValueBlocks(const double* ys, qsizetype count);

    struct Summary {
        double low, high, sum;
    };
    // Of ys[from, to), to > from; ys are the values the blocks were made from.
    Summary over(const double* ys, qsizetype from, qsizetype to) const;

private:
    std::vector<double> low_, high_, sum_;
};

// Spans of the vertices (xs[i] * scale + offset, ys[i]) of a series whose xs never
// decrease. Each column's samples are found with a binary search and summed up by
// blocks (when given), so a zoom step costs far less than a pass over the values. The
// mean is that of the column's samples.
//
// With steps, the series is drawn as on/off steps: it switches to each new value at
// the previous sample's x, so a column also reaches the first value of the next one.
std::vector<ColumnSpan> sortedColumnSpans(const int* xs, const double* ys, qsizetype count, double scale,
    double offset, bool steps, const ValueBlocks* blocks = nullptr);

// Lowest, highest, sum and count of the present (not NaN) values of fixed blocks of a
// column of recorded numbers.
class FloatBlocks {
public:
    static constexpr qsizetype blockSize = 32;
    FloatBlocks() = default;
    FloatBlocks(const float* vs, qsizetype count);

    struct Summary {
        float low, high;
        double sum;
        qsizetype count; // present values; low and high are meaningless when 0
    };
    Summary over(const float* vs, qsizetype from, qsizetype to) const;

private:
    std::vector<float> low_, high_;
    std::vector<double> sum_;
    std::vector<qint32> count_;
};

// Spans, in value space (top = highest value, bottom = lowest), of the samples
// [from, to) of a series with never decreasing xs drawn at xs[i] * scale + offset.
// Values that are NaN (nothing recorded) are left out; a column with none of its own
// is left out. A column is joined to the previous one when the samples on both sides
// of their border are present and no stretch starts at the border (stretchStarts:
// sorted first indices of the stretches); a joined column reaches the previous
// column's last value so the band stays connected.
std::vector<ColumnSpan> valueColumnSpans(const int* xs, const float* vs, qsizetype from, qsizetype to,
    double scale, double offset, const FloatBlocks& blocks, const std::vector<qsizetype>& stretchStarts);

// A band of spans as rectangles, each column at least one pixel high; neighbouring
// columns with the same extent share one rectangle.
QList<QRectF> bandRects(const ColumnSpan* spans, qsizetype count);

} // namespace vestrel::graphs
