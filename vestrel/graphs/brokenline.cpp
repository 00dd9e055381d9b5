#include "graphs/brokenline.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStaticText>
#include <QPainterPathStroker>
#include <QStyleOptionGraphicsItem>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "graphs/geometry.h"
#include "graphs/seriestable.h"

using namespace vestrel::graphs;

namespace {

// The number a recorded text stands for, as QString::toDouble() reads it (0 when it is
// none). Plain decimal texts, nearly all of a day's samples, are read straight from
// their characters; anything else goes the long way.
double numberOf(const QString& text)
{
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

// The value of every sample. Neighbouring samples mostly repeat a value (and then
// share one text): each text is converted once. *widest (when given) becomes the
// length of the longest text.
template <typename Convert>
std::vector<double> valuesOf(const QList<vestrel::graphs::Sample>& samples, Convert convert,
                             int* widest)
{
    std::vector<double> values;
    values.reserve(size_t(samples.size()));
    QString previous;
    double value = 0;
    for (const vestrel::graphs::Sample& s : samples) {
        const QString text = s.value.toString();
        if (values.empty() || (text.constData() != previous.constData() && text != previous)) {
            value = convert(text);
            previous = text;
            if (widest)
                *widest = qMax(*widest, int(text.size()));
        }
        values.push_back(value);
    }
    return values;
}

} // namespace

BrokenLine::BrokenLine(const QString& name, const QList<Sample>& samples,
                       const QColor& colour, const QString& unit, int kind)
    : kind_(kind), samples_(samples), name_(name), unit_(unit), colour_(colour)
{
    if (kind_ == NumericSeries) {
        values_ = valuesOf(samples_, numberOf, &widestLabel_);
        if (!values_.empty()) {
            double low = values_.front(), high = values_.front();
            for (double v : values_) {
                if (v < low)
                    low = v;
                if (high < v)
                    high = v;
            }
            minimum_ = low;
            maximum_ = high;
        }
    } else if (kind_ == OnOffSeries) {
        minimum_ = false;
        maximum_ = true;
        // On or off as a recorded text reads as a truth value.
        values_ = valuesOf(
            samples_, [](const QString& text) { return QVariant(text).toBool() ? 1.0 : 0.0; },
            nullptr);
    }
    setZValue(1);
    // paint() needs the exposed rectangle to draw only what is on show.
    setFlag(ItemUsesExtendedStyleOption);
}

void BrokenLine::setInterval(const QTime& interval)
{
    interval_ = interval;
    laidOut_ = false;
    if (scene())
        layout();
}

void BrokenLine::setPixelsPerInterval(int pixels)
{
    pixelsPerInterval_ = pixels;
    laidOut_ = false;
    if (scene())
        layout();
}

void BrokenLine::setLanes(double textLane, double flatLane)
{
    textLane_ = textLane;
    flatLane_ = flatLane;
    laidOut_ = false;
    if (scene())
        layout();
}

bool BrokenLine::isFlat() const
{
    return kind_ == NumericSeries && !(maximum_.toDouble() > minimum_.toDouble());
}

double BrokenLine::sceneHeight() const
{
    return scene() ? scene()->sceneRect().height() : 0.0;
}

void BrokenLine::ensureLayout() const
{
    if (!laidOut_ || laidOutHeight_ != sceneHeight())
        const_cast<BrokenLine*>(this)->layout();
}

const std::vector<BrokenLine::TextRun>& BrokenLine::textRuns() const
{
    ensureLayout();
    return runs_;
}

int BrokenLine::textY() const
{
    return int(sceneHeight() * textLane_);
}

const std::vector<int>& BrokenLine::sampleXs() const
{
    ensureLayout();
    return xs_;
}

const std::vector<double>& BrokenLine::sampleYs() const
{
    ensureLayout();
    return ys_;
}

void BrokenLine::layout() const
{
    const double h = sceneHeight();
    const int p = pixelsPerInterval_;
    const int d = intervalSeconds(interval_);
    const qsizetype n = samples_.size();
    laidOut_ = true;
    laidOutHeight_ = h;
    envelopeScale_ = 0;
    spans_.clear();
    blocksMade_ = false;
    xs_.assign(n, 0);
    ys_.clear();
    runs_.clear();
    marks_.clear();
    xsRise_ = true;

    // The item's bounds follow what is drawn.
    const auto setBounds = [this](const QRectF& bounds) {
        if (bounds == bounds_)
            return;
        const_cast<BrokenLine*>(this)->prepareGeometryChange();
        bounds_ = bounds;
    };
    if (n == 0) {
        setBounds(QRectF());
        return;
    }
    const QDateTime t0 = samples_.front().time;
    for (qsizetype i = 0; i < n; ++i) {
        if (kind_ == OnOffSeries) {
            xs_[i] = int(qMin<qint64>(qint64(i) * p, 1000000000));
        } else {
            const QDateTime& t = samples_[i].time;
            const qint64 s = (t0.isValid() && t.isValid()) ? t0.secsTo(t) : 0;
            xs_[i] = i == 0 ? 0 : sampleX(s, d, p);
        }
        if (i > 0 && xs_[i] < xs_[i - 1])
            xsRise_ = false;
    }

    switch (kind_) {
    case NumericSeries: {
        ys_.resize(n);
        const double low = minimum_.toDouble(), high = maximum_.toDouble();
        const bool flat = !(high > low);
        for (qsizetype i = 0; i < n; ++i)
            ys_[i] = flat ? h * flatLane_ : valueY(values_[i], low, high, h);
        break;
    }
    case OnOffSeries:
        ys_.resize(n);
        for (qsizetype i = 0; i < n; ++i)
            ys_[i] = values_[i] != 0 ? 0.0 : h;
        break;
    case TextSeries: {
        marks_.push_back(1);
        QString current = samples_.front().value.toString();
        int runStart = 0;
        for (qsizetype i = 1; i < n; ++i) {
            const QString text = samples_[i].value.toString();
            if (text == current && i != n - 1)
                continue;
            marks_.push_back(xs_[i]);
            runs_.push_back(TextRun{runStart, xs_[i], current});
            current = text;
            runStart = xs_[i];
        }
        break;
    }
    default:
        break;
    }

    if (kind_ == TextSeries) {
        const auto [left, right] = std::minmax_element(marks_.begin(), marks_.end());
        setBounds(QRectF(QPointF(*left, 0), QPointF(*right, h)));
    } else if (kind_ == NumericSeries || kind_ == OnOffSeries) {
        const auto [left, right] = std::minmax_element(xs_.begin(), xs_.end());
        const auto [top, bottom] = std::minmax_element(ys_.begin(), ys_.end());
        setBounds(QRectF(QPointF(qMin(*left, 0), *top), QPointF(*right, *bottom)));
    } else {
        setBounds(QRectF());
    }
}

QPainterPath BrokenLine::outline() const
{
    // Built when asked for: a day of samples as a path would take more memory than
    // the samples themselves, and painting and hit testing work from the positions.
    ensureLayout();
    QPainterPath path;
    const qsizetype n = qsizetype(xs_.size());
    if (n == 0)
        return path;
    switch (kind_) {
    case NumericSeries: {
        QPolygonF line(n);
        line[0] = QPointF(0, ys_[0]);
        for (qsizetype i = 1; i < n; ++i)
            line[i] = QPointF(xs_[i], ys_[i]);
        path.addPolygon(line);
        break;
    }
    case OnOffSeries: {
        QPolygonF steps;
        steps.reserve(n);
        steps << QPointF(0, ys_[0]);
        for (qsizetype i = 1; i < n; ++i) {
            if (ys_[i] != ys_[i - 1])
                steps << QPointF(xs_[i - 1], ys_[i]);
            steps << QPointF(xs_[i], ys_[i]);
        }
        path.addPolygon(steps);
        break;
    }
    case TextSeries: {
        const double h = laidOutHeight_;
        for (int x : marks_) {
            path.moveTo(x, h);
            path.lineTo(x, 0);
        }
        break;
    }
    default:
        break;
    }
    return path;
}

void BrokenLine::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    if (samples_.isEmpty() || !scene())
        return;
    ensureLayout();
    const QRectF exposed = option ? option->exposedRect : boundingRect();
    const QTransform toDevice = painter->worldTransform();
    painter->save();
    // Everything is drawn in device pixels: the view only scales horizontally, so
    // pens and texts keep their size at any zoom.
    painter->setWorldTransform(QTransform());
    switch (kind_) {
    case NumericSeries: paintNumeric(painter, toDevice, exposed); break;
    case OnOffSeries: paintOnOff(painter, toDevice, exposed); break;
    case TextSeries: paintText(painter, toDevice, exposed); break;
    default: break;
    }
    painter->restore();
}

void BrokenLine::paintNumeric(QPainter* painter, const QTransform& toDevice,
                              const QRectF& exposed)
{
    const DeviceMap map(toDevice);
    const qsizetype n = qsizetype(xs_.size());
    const double sx = map.sx > 0 ? map.sx : 1.0;
    const QFontMetricsF fm(painter->font());
    const double labelWidth = fm.horizontalAdvance(QString(qMax(widestLabel_, 1), QLatin1Char('0')));

    // Samples whose line or label reaches into the exposed part: one more on each side
    // for the joining segments, and the labels' width to the left.
    qsizetype i0 = 0, i1 = n;
    if (xsRise_) {
        const double left = exposed.left() - (labelWidth + 2) / sx - 1 / sx;
        const double right = exposed.right() + 1 / sx;
        i0 = std::lower_bound(xs_.begin(), xs_.end(), int(std::floor(left))) - xs_.begin();
        i1 = std::upper_bound(xs_.begin(), xs_.end(), int(std::ceil(right))) - xs_.begin();
        i0 = qMax<qsizetype>(i0 - 1, 0);
        i1 = qMin<qsizetype>(i1 + 1, n);
    }
    if (i0 >= i1)
        return;

    // Value labels: all of them while they fit, as at the normal zoom; farther out,
    // every stride-th sample so that none overlaps.
    const double pixelsPerSample = pixelsPerInterval_ * sx;
    const int stride = labelStride(pixelsPerSample, labelWidth + 4);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setPen(QPen(scene()->palette().color(QPalette::Text), 1));
    const double ascent = fm.ascent();
    for (qsizetype i = (i0 + stride - 1) / stride * stride; i < i1; i += stride) {
        painter->drawStaticText(QPointF(map.x(xs_[i]), map.y(ys_[i]) - ascent),
                                    label(samples_[i].value.toString(), painter->font()));
    }

    const bool flat = isFlat();
    if (pixelsPerSample < 2 && cachedEnvelopeFits(map.sx)) {
        fillBand(painter, envelopeSlice(map, exposed));
        return;
    }
    std::vector<double> dxs(i1 - i0), dys(i1 - i0);
    for (qsizetype i = i0; i < i1; ++i) {
        dxs[i - i0] = map.x(xs_[i]);
        dys[i - i0] = map.y(ys_[i]);
    }
    QPolygonF line;
    if (pixelsPerSample < 2 || !xsRise_) {
        line.reserve(int(qMin<qsizetype>(i1 - i0, 4096)));
        appendEnvelope(dxs.data(), dys.data(), qsizetype(dxs.size()), line);
    } else {
        line.reserve(i1 - i0);
        for (size_t k = 0; k < dxs.size(); ++k)
            line << QPointF(dxs[k], dys[k]);
    }
    drawSegments(painter, line, flat ? 1 : 2, pixelsPerSample < 2 || !xsRise_);
}

void BrokenLine::drawSegments(QPainter* painter, const QPolygonF& line, double width,
                              bool envelope)
{
    if (envelope) {
        // Several samples per pixel column: one-pixel spans, drawn without blending,
        // show every peak and cost the same whatever the data.
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(colour_, 0));
        painter->drawPolyline(line);
        painter->setRenderHint(QPainter::Antialiasing, true);
        return;
    }
    // One antialiased stroke of a long zigzag costs the rasterizer far more than the
    // same segments stroked one by one (the outline overlaps itself everywhere).
    // Square caps close the joints the way round joins do at this width.
    painter->setPen(QPen(colour_, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    QVector<QLineF> segments;
    segments.reserve(line.size());
    for (qsizetype k = 1; k < line.size(); ++k)
        segments << QLineF(line[k - 1], line[k]);
    if (segments.isEmpty() && !line.isEmpty())
        segments << QLineF(line.front(), line.front());
    painter->drawLines(segments);
}

const QStaticText& BrokenLine::label(const QString& text, const QFont& font)
{
    // Value labels repeat: lay each text out once. Bounded, so a noisy day-long series
    // does not keep thousands of them.
    if (labelFont_ != font) {
        labels_.clear();
        labelFont_ = font;
    }
    auto it = labels_.find(text);
    if (it == labels_.end()) {
        if (labels_.size() > 512)
            labels_.clear();
        QStaticText s(text);
        s.setTextFormat(Qt::PlainText);
        s.prepare(QTransform(), font);
        it = labels_.insert(text, s);
    }
    return it.value();
}

void BrokenLine::paintOnOff(QPainter* painter, const QTransform& toDevice, const QRectF& exposed)
{
    const DeviceMap map(toDevice);
    const qsizetype n = qsizetype(xs_.size());
    const double p = qMax(pixelsPerInterval_, 1);
    const double sx = map.sx > 0 ? map.sx : 1.0;
    const qsizetype i0 = qBound<qsizetype>(0, qsizetype(std::floor((exposed.left() - 2 / sx) / p)) - 1, n);
    const qsizetype i1 = qBound<qsizetype>(0, qsizetype(std::ceil((exposed.right() + 2 / sx) / p)) + 2, n);
    if (i0 >= i1)
        return;
    if (p * sx < 2 && cachedEnvelopeFits(map.sx)) {
        fillBand(painter, envelopeSlice(map, exposed));
        return;
    }
    std::vector<double> dxs, dys;
    dxs.reserve(i1 - i0);
    dys.reserve(i1 - i0);
    dxs.push_back(map.x(xs_[i0]));
    dys.push_back(map.y(ys_[i0]));
    for (qsizetype i = i0 + 1; i < i1; ++i) {
        if (ys_[i] != ys_[i - 1]) {
            dxs.push_back(map.x(xs_[i - 1]));
            dys.push_back(map.y(ys_[i]));
        }
        dxs.push_back(map.x(xs_[i]));
        dys.push_back(map.y(ys_[i]));
    }
    QPolygonF line;
    if (p * sx < 2)
        appendEnvelope(dxs.data(), dys.data(), qsizetype(dxs.size()), line);
    else
        for (size_t k = 0; k < dxs.size(); ++k)
            line << QPointF(dxs[k], dys[k]);
    drawSegments(painter, line, 2, p * sx < 2);
}

void BrokenLine::paintText(QPainter* painter, const QTransform& toDevice, const QRectF& exposed)
{
    const DeviceMap map(toDevice);
    const double sx = map.sx > 0 ? map.sx : 1.0;
    const double h = sceneHeight();
    const QPen pen(colour_, 3, Qt::DashLine, Qt::FlatCap, Qt::BevelJoin);
    painter->setPen(pen);

    // Marks: one per device pixel column is enough.
    auto from = marks_.begin(), to = marks_.end();
    if (xsRise_) {
        from = std::lower_bound(marks_.begin(), marks_.end(), int(std::floor(exposed.left() - 3 / sx)));
        to = std::upper_bound(marks_.begin(), marks_.end(), int(std::ceil(exposed.right() + 3 / sx)));
    }
    // Marks closer than a few pixels are drawn once: beyond that they only smear.
    QVector<QLineF> lines;
    const double gap = sx < 1 ? 8 : 0;
    double last = -1e300;
    const double top = map.y(0), bottom = map.y(h);
    for (auto it = from; it != to; ++it) {
        const double x = map.x(*it);
        if (std::floor(x) == std::floor(last) || x - last < gap)
            continue;
        last = x;
        lines << QLineF(x, bottom, x, top);
    }
    painter->setRenderHint(QPainter::Antialiasing, sx >= 1);
    painter->drawLines(lines);
    painter->setRenderHint(QPainter::Antialiasing, true);

    // Texts: at the normal zoom and closer all of them; farther out only those that
    // fit into their run.
    const QFontMetricsF fm(painter->font());
    const double y = map.y(textY());
    constexpr double widestText = 600; // pixels a state or alarm text may take
    for (const TextRun& run : runs_) {
        if (xsRise_ && run.x > exposed.right())
            break;
        if (run.x + widestText / sx < exposed.left())
            continue;
        const double runPixels = (run.endX - run.x) * sx;
        if (sx < 1 && (runPixels < 8 || fm.horizontalAdvance(run.text) > runPixels))
            continue;
        painter->drawText(QPointF(map.x(run.x), y), run.text);
    }
}

bool BrokenLine::cachedEnvelopeFits(double sx) const
{
    // Far out the whole series fits into a few thousand pixel columns: its envelope
    // is kept per zoom, so scrolling and repainting only copy a slice of it.
    return xsRise_ && !xs_.empty() && sx > 0 && xs_.back() * sx < 20000;
}

std::vector<ColumnSpan> BrokenLine::envelopeSlice(const DeviceMap& map, const QRectF& exposed)
{
    // Pixel columns depend on the scale and on the fraction of a pixel the view is
    // scrolled by; whole-pixel scrolling keeps the same envelope.
    const double whole = std::floor(map.dx);
    const double fraction = map.dx - whole;
    if (envelopeScale_ != map.sx || envelopeFraction_ != fraction) {
        envelopeScale_ = map.sx;
        envelopeFraction_ = fraction;
        if (!blocksMade_) {
            blocks_ = ValueBlocks(ys_.data(), qsizetype(ys_.size()));
            blocksMade_ = true;
        }
        spans_ = sortedColumnSpans(xs_.data(), ys_.data(), qsizetype(xs_.size()), map.sx,
                                   fraction, kind_ == OnOffSeries, &blocks_);
    }
    const double left = map.x(exposed.left()) - whole - 2;
    const double right = map.x(exposed.right()) - whole + 2;
    const auto byColumn = [](const ColumnSpan& a, double x) { return a.column < x; };
    qsizetype from = std::lower_bound(spans_.begin(), spans_.end(), left, byColumn) - spans_.begin();
    qsizetype to = std::lower_bound(spans_.begin(), spans_.end(), right, byColumn) - spans_.begin();
    from = qMax<qsizetype>(from - 1, 0);
    to = qMin<qsizetype>(to + 1, qsizetype(spans_.size()));
    std::vector<ColumnSpan> slice(spans_.begin() + from, spans_.begin() + to);
    for (ColumnSpan& span : slice) {
        span.column += whole;
        span.top = map.y(span.top);
        span.bottom = map.y(span.bottom);
        span.mean = map.y(span.mean);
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
                           qMin(stripWidth, box.width() - left),
                           stripBottom[size_t(k)] - stripTop[size_t(k)] + 1, stride,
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
    QColor faint = colour_;
    faint.setAlpha(70);
    const QRgb solidPixel = qPremultiply(colour_.rgba());
    const QRgb faintPixel = qPremultiply(faint.rgba());
    std::vector<Cells> cells;
    cells.reserve(band.size() * 2);
    for (const QRectF& r : bandRects(band.data(), qsizetype(band.size())))
        cells.push_back(Cells{r.toAlignedRect(), r.height() <= 2 ? solidPixel : faintPixel});
    if (kind_ == NumericSeries)
        appendMeanLine(band, solidPixel, cells);
    blendCells(painter, cells);
}

QPolygonF BrokenLine::verticesBetween(double x0, double x1) const
{
    QPolygonF v;
    const qsizetype n = qsizetype(xs_.size());
    qsizetype i0 = 0, i1 = n;
    if (xsRise_) {
        i0 = std::lower_bound(xs_.begin(), xs_.end(), int(std::floor(x0))) - xs_.begin();
        i1 = std::upper_bound(xs_.begin(), xs_.end(), int(std::ceil(x1))) - xs_.begin();
        i0 = qMax<qsizetype>(i0 - 1, 0);
        i1 = qMin<qsizetype>(i1 + 1, n);
    }
    for (qsizetype i = i0; i < i1; ++i) {
        if (kind_ == OnOffSeries && i > i0 && ys_[i] != ys_[i - 1])
            v << QPointF(xs_[i - 1], ys_[i]);
        v << QPointF(xs_[i], ys_[i]);
    }
    return v;
}

bool BrokenLine::hits(const QRectF& rect) const
{
    ensureLayout();
    if (samples_.isEmpty())
        return false;
    const QRectF area = rect.adjusted(-2, -2, 2, 2);
    if (kind_ == TextSeries) {
        for (int x : marks_)
            if (x >= area.left() && x <= area.right())
                return true;
        return false;
    }
    if (kind_ != NumericSeries && kind_ != OnOffSeries)
        return false;
    const QPolygonF v = verticesBetween(area.left(), area.right());
    if (v.size() == 1)
        return area.contains(v.front());
    QPainterPath line;
    line.addPolygon(v);
    QPainterPath box;
    box.addRect(area);
    QPainterPathStroker stroker;
    stroker.setWidth(2);
    return stroker.createStroke(line).intersects(box);
}

bool BrokenLine::contains(const QPointF& point) const
{
    return hits(QRectF(point, QSizeF(0, 0)));
}

bool BrokenLine::collidesWithPath(const QPainterPath& path, Qt::ItemSelectionMode) const
{
    return hits(path.boundingRect());
}

QPainterPath BrokenLine::shape() const
{
    return outline();
}

QRectF BrokenLine::boundingRect() const
{
    // A series whose values are all equal is a line without height. The view cuts the
    // rectangle it exposes to these bounds, and a rectangle without height would come
    // out empty, so paint() would draw only the first samples: keep the bounds as tall
    // (and wide) as the pen.
    if (samples_.isEmpty())
        return QRectF();
    return bounds_.adjusted(-1.5, -2.5, 1.5, 2.5);
}

QVariant BrokenLine::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Entering a scene fixes the height: lay out now so the bounds are known before
    // the first paint.
    if (change == ItemSceneHasChanged && scene())
        layout();
    return QGraphicsPathItem::itemChange(change, value);
}

void BrokenLine::mousePressEvent(QGraphicsSceneMouseEvent*) {}
void BrokenLine::mouseReleaseEvent(QGraphicsSceneMouseEvent*) {}
