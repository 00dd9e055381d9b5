// The zoomed-out look of a series: the spread of its values per pixel column as a
// faint band with the average on top, blended onto the device strip by strip.
#include "graphs/brokenline.h"

#include "graphs/geometry.h"
#include "graphs/seriestable.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

using namespace vestrel::graphs;

std::vector<ColumnSpan> BrokenLine::envelopeSlice(const DeviceMap& map, const QRectF& exposed)
{
    const std::vector<int>& xs = place_->xs;
    const float* vs = column_.values().data();
    const qsizetype n = qsizetype(xs.size());
    if (!blocksMade_) {
        blocks_ = FloatBlocks(vs, n);
        blocksMade_ = true;
    }
    // Pixel columns depend on the scale and on the fraction of a pixel the view is
    // scrolled by; whole-pixel scrolling keeps the same envelope.
    const double whole = std::floor(map.dx);
    const double fraction = map.dx - whole;
    std::vector<ColumnSpan> slice;
    const double left = map.x(exposed.left()) - whole - 2;
    const double right = map.x(exposed.right()) - whole + 2;
    const auto byColumn = [](const ColumnSpan& a, double x) { return a.column < x; };
    if (!xs.empty() && xs.back() * map.sx < 20000) {
        // Far out the whole series fits into a few thousand pixel columns: kept per
        // zoom, so scrolling and repainting only copy a slice of it.
        if (envelopeScale_ != map.sx || envelopeFraction_ != fraction) {
            envelopeScale_ = map.sx;
            envelopeFraction_ = fraction;
            spans_ = valueColumnSpans(xs.data(), vs, 0, n, map.sx, fraction, blocks_, stretchStarts_);
        }
        qsizetype from = std::lower_bound(spans_.begin(), spans_.end(), left, byColumn) - spans_.begin();
        qsizetype to = std::lower_bound(spans_.begin(), spans_.end(), right, byColumn) - spans_.begin();
        from = qMax<qsizetype>(from - 1, 0);
        to = qMin<qsizetype>(to + 1, qsizetype(spans_.size()));
        slice.assign(spans_.begin() + from, spans_.begin() + to);
    } else {
        qsizetype i0 = 0, i1 = 0;
        visibleRange(exposed, 2, map.sx > 0 ? map.sx : 1.0, &i0, &i1);
        slice = valueColumnSpans(xs.data(), vs, i0, i1, map.sx, fraction, blocks_, stretchStarts_);
    }
    for (ColumnSpan& span : slice) {
        span.column += whole;
        const double top = map.y(valueY(span.top)), bottom = map.y(valueY(span.bottom));
        span.top = qMin(top, bottom);
        span.bottom = qMax(top, bottom);
        span.mean = map.y(valueY(span.mean));
    }
    return slice;
}

namespace {

// Pixels of one colour to put on the device, in device coordinates.
struct Cells {
    QRect area;
    QRgb pixel; // premultiplied
};

// The average line of a band, one pixel wide: each column from the previous column's
// average to its own, so the line stays connected where it climbs or falls.
void appendMeanLine(const std::vector<ColumnSpan>& band, QRgb pixel, std::vector<Cells>& cells)
{
    int previous = 0;
    bool first = true;
    for (const ColumnSpan& span : band) {
        const int y = int(std::floor(span.mean));
        int from = y, to = y;
        if (!span.joined)
            first = true;
        if (!first && previous < y)
            from = previous + 1;
        else if (!first && previous > y)
            to = previous - 1;
        previous = y;
        first = false;
        cells.push_back(Cells{QRect(int(span.column), from, 1, to - from + 1), pixel});
    }
}

// Writes the cells into an image and blends it onto the painter's device strip by
// strip, each strip only as high as what it holds. Filling hundreds of tall
// translucent rectangles or steep lines one by one costs the painter far more than
// the pixels themselves (a hand-over to its worker threads for each tall rectangle, a
// span per pixel of a steep line).
void blendCells(QPainter* painter, std::vector<Cells>& cells)
{
    QRect box;
    for (const Cells& c : cells)
        box |= c.area;
    if (painter->device())
        box &= QRect(-1, -1, painter->device()->width() + 2, painter->device()->height() + 2);
    if (box.isEmpty())
        return;
    for (Cells& c : cells)
        c.area = c.area.intersected(box).translated(-box.topLeft());

    constexpr int stripWidth = 128;
    const int strips = (box.width() + stripWidth - 1) / stripWidth;
    std::vector<int> stripTop(size_t(strips), box.height()), stripBottom(size_t(strips), -1);
    for (const Cells& c : cells) {
        if (c.area.isEmpty())
            continue;
        for (int k = c.area.left() / stripWidth; k <= c.area.right() / stripWidth; ++k) {
            stripTop[size_t(k)] = qMin(stripTop[size_t(k)], c.area.top());
            stripBottom[size_t(k)] = qMax(stripBottom[size_t(k)], c.area.bottom());
        }
    }

    // One scratch image serves every series (painting happens on one thread): a fresh
    // one per series would cost the memory system more than drawing into it.
    static QImage scratch;
    if (scratch.width() < box.width() || scratch.height() < box.height())
        scratch = QImage(qMax(scratch.width(), box.width()), qMax(scratch.height(), box.height()),
            QImage::Format_ARGB32_Premultiplied);
    uchar* const bits = scratch.bits();
    const qsizetype stride = scratch.bytesPerLine();
    const auto row = [&](int y) { return reinterpret_cast<QRgb*>(bits + y * stride); };
    for (int k = 0; k < strips; ++k) {
        const int left = k * stripWidth, right = qMin(left + stripWidth, box.width());
        for (int y = stripTop[size_t(k)]; y <= stripBottom[size_t(k)]; ++y)
            std::memset(row(y) + left, 0, size_t(right - left) * sizeof(QRgb));
    }
    const qsizetype pixelsPerRow = stride / qsizetype(sizeof(QRgb));
    for (const Cells& c : cells) {
        if (c.area.isEmpty())
            continue;
        if (c.area.width() == 1) {
            // Most cells are one column of a band: walk down it.
            QRgb* p = row(c.area.top()) + c.area.left();
            for (int n = c.area.height(); n > 0; --n, p += pixelsPerRow)
                *p = c.pixel;
            continue;
        }
        for (int y = c.area.top(); y <= c.area.bottom(); ++y)
            std::fill(row(y) + c.area.left(), row(y) + c.area.right() + 1, c.pixel);
    }
    for (int k = 0; k < strips; ++k) {
        if (stripBottom[size_t(k)] < stripTop[size_t(k)])
            continue;
        const int left = k * stripWidth;
        const QImage strip(bits + stripTop[size_t(k)] * stride + left * 4,
            qMin(stripWidth, box.width() - left), stripBottom[size_t(k)] - stripTop[size_t(k)] + 1, stride,
            QImage::Format_ARGB32_Premultiplied);
        painter->drawImage(box.topLeft() + QPoint(left, stripTop[size_t(k)]), strip);
    }
}

} // namespace

void BrokenLine::fillBand(QPainter* painter, const std::vector<ColumnSpan>& band)
{
    // The spread of the values in each column as a faint band of whole-pixel
    // rectangles, their average as a line on top: noisy series stay readable and
    // nothing covers the other graphs. Columns where the value stays put are a line,
    // drawn solid. On and off series get no average line: across a busy thermostat it
    // would only zigzag over the other graphs.
    QColor faint = colour();
    // On and off series switching within a column are only a hint between their two
    // rails: fainter, so that the numbers behind them stay readable.
    faint.setAlpha(kind_ == OnOffSeries ? 22 : 70);
    const QRgb solidPixel = qPremultiply(colour().rgba());
    const QRgb faintPixel = qPremultiply(faint.rgba());
    std::vector<Cells> cells;
    cells.reserve(band.size() * 2);
    if (dashed_) {
        // A recording laid over another: its average only, dashed.
        appendMeanLine(band, solidPixel, cells);
        std::erase_if(cells, [](const Cells& c) { return c.area.left() / 4 % 2 == 1; });
        blendCells(painter, cells);
        return;
    }
    for (const QRectF& r : bandRects(band.data(), qsizetype(band.size())))
        cells.push_back(Cells{r.toAlignedRect(), r.height() <= 2 ? solidPixel : faintPixel});
    if (kind_ == NumericSeries)
        appendMeanLine(band, solidPixel, cells);
    else
        for (const ColumnSpan& span : band) {
            cells.push_back(Cells{QRect(int(span.column), int(std::floor(span.top)), 1, 2), solidPixel});
            cells.push_back(
                Cells{QRect(int(span.column), int(std::floor(span.bottom)) - 1, 1, 2), solidPixel});
        }
    blendCells(painter, cells);
}
