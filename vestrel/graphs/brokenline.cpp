#include "graphs/brokenline.h"

#include "common/looks.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QStaticText>
#include <QStyleOptionGraphicsItem>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/qttranslation.h"
#include "graphs/geometry.h"
#include "graphs/seriestable.h"

using namespace vestrel::graphs;

BrokenLine::BrokenLine(const QString& name, const QList<Sample>& samples, const QColor& colour,
    const QString& unit, int kind)
    : kind_(kind), column_(Column::fromSamples(kind, samples)), name_(name), unit_(unit), colour_(colour)
{
    init();
}

QColor BrokenLine::colour() const { return vestrel::lookInk(colour_, vestrel::currentLook()); }

BrokenLine::BrokenLine(const QString& name, Column column, const QColor& colour, const QString& unit,
    int kind)
    : kind_(kind), name_(name), unit_(unit), colour_(colour)
{
    if (column.kind() != kind)
        column = Column::fromSamples(kind, column.samples());
    column_ = std::move(column);
    init();
}

void BrokenLine::takeRange(qsizetype from)
{
    // Smallest and largest of what was recorded; nothing recorded leaves both unset
    // (read as 0).
    bool any = minimum_.isValid();
    double low = minimum_.toDouble(), high = maximum_.toDouble();
    const std::vector<float>& values = column_.values();
    for (size_t i = size_t(qMax<qsizetype>(from, 0)); i < values.size(); ++i) {
        const float v = values[i];
        if (std::isnan(v))
            continue;
        if (!any || v < low)
            low = v;
        if (!any || high < v)
            high = v;
        any = true;
    }
    if (any) {
        minimum_ = low;
        maximum_ = high;
    }
    // Labels are the recorded texts: the widest is that of the widest value.
    for (double v : {low, high})
        widestLabel_ = qMax(widestLabel_, int(QString::number(v, 'f', 1).size()));
}

void BrokenLine::init()
{
    if (kind_ == NumericSeries) {
        takeRange(0);
    } else if (kind_ == OnOffSeries) {
        minimum_ = false;
        maximum_ = true;
    }
    setZValue(1);
    // paint() needs the exposed rectangle to draw only what is on show.
    setFlag(ItemUsesExtendedStyleOption);
}

void BrokenLine::changed()
{
    laidOut_ = false;
    blocksMade_ = false;
    envelopeScale_ = 0;
    if (scene())
        layout();
    update();
}

void BrokenLine::appendColumn(const Column& more)
{
    const qsizetype from = column_.size();
    column_.appendColumn(more);
    if (kind_ == NumericSeries)
        takeRange(from);
    changed();
}

void BrokenLine::replaceColumn(Column column)
{
    if (column.kind() != kind_)
        column = Column::fromSamples(kind_, column.samples());
    column_ = std::move(column);
    if (kind_ == NumericSeries) {
        minimum_ = maximum_ = QVariant();
        takeRange(0);
    }
    changed();
}

void BrokenLine::setDashed(bool dashed)
{
    dashed_ = dashed;
    update();
}

void BrokenLine::setPlacement(std::shared_ptr<const Timeline::Layout> placement)
{
    placementGiven_ = std::move(placement);
    changed();
}

void BrokenLine::setValueRange(std::optional<std::pair<double, double>> range)
{
    range_ = range;
    changed();
}

void BrokenLine::setLimit(std::optional<double> value)
{
    limit_ = value;
    changed();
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
    if (range_)
        return kind_ == NumericSeries && !(range_->second > range_->first);
    return kind_ == NumericSeries && !(maximum_.toDouble() > minimum_.toDouble());
}

double BrokenLine::sceneHeight() const { return scene() ? scene()->sceneRect().height() : 0.0; }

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

int BrokenLine::textY() const { return int(sceneHeight() * textLane_); }

const std::vector<int>& BrokenLine::sampleXs() const
{
    ensureLayout();
    return place_->xs;
}

std::shared_ptr<const Timeline::Layout> BrokenLine::placement() const
{
    ensureLayout();
    return place_;
}

double BrokenLine::yOf(qsizetype i) const
{
    ensureLayout();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (i < 0 || i >= column_.size())
        return nan;
    const double h = laidOutHeight_;
    switch (kind_) {
    case NumericSeries: {
        const float v = column_.values()[size_t(i)];
        return std::isnan(v) ? nan : valueY(v);
    }
    case OnOffSeries: {
        const int state = column_.stateOf(column_.runTexts()[size_t(column_.runAt(i))]);
        return state < 0 ? nan : state ? 0.0 : h;
    }
    default: return nan;
    }
}

std::vector<double> BrokenLine::sampleYs() const
{
    std::vector<double> ys(size_t(column_.size()));
    for (qsizetype i = 0; i < column_.size(); ++i)
        ys[size_t(i)] = yOf(i);
    return ys;
}

void BrokenLine::layout() const
{
    const double h = sceneHeight();
    const int p = pixelsPerInterval_;
    const int d = intervalSeconds(interval_);
    const qsizetype n = column_.size();
    laidOut_ = true;
    laidOutHeight_ = h;
    envelopeScale_ = 0;
    spans_.clear();
    runs_.clear();
    marks_.clear();

    if (placementGiven_ && qsizetype(placementGiven_->xs.size()) == n) {
        place_ = placementGiven_;
    } else if (column_.timeline() && column_.timeline()->size() == n) {
        place_ = column_.timeline()->layout(d, p);
    } else {
        // A column without its own time line: one interval per sample.
        auto line = std::make_shared<Timeline>();
        for (qsizetype i = 0; i < n; ++i)
            line->append(qint64(i) * d);
        place_ = line->layout(d, p);
    }
    stretchStarts_.clear();
    for (const Timeline::Stretch& s : place_->stretches)
        stretchStarts_.push_back(s.first);

    const double low = range_ ? range_->first : minimum_.toDouble();
    const double high = range_ ? range_->second : maximum_.toDouble();
    flat_ = !(high > low);
    flatY_ = h * flatLane_;
    // y(v) = h * (1 - (m + (1 - 2m) * (v - low) / (high - low))) as a + b * v.
    b_ = flat_ ? 0 : -h * (1 - 2 * lineMargin) / (high - low);
    a_ = flat_ ? flatY_ : h * (1 - lineMargin) - b_ * low;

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
    const std::vector<int>& xs = place_->xs;

    if (kind_ == TextSeries) {
        // A mark where the text changes, where a stretch of recording starts and ends,
        // and at the last sample; each run's text from its start.
        const auto& starts = column_.runStarts();
        const auto& texts = column_.runTexts();
        for (const Timeline::Stretch& s : place_->stretches) {
            qsizetype r = column_.runAt(s.first);
            for (qsizetype i = s.first; i < s.end;) {
                const qsizetype runEnd =
                    r + 1 < qsizetype(starts.size()) ? qMin<qsizetype>(starts[size_t(r + 1)], s.end) : s.end;
                marks_.push_back(i == 0 ? 1 : xs[size_t(i)]);
                const int endX = runEnd < s.end ? xs[size_t(runEnd)] : xs[size_t(s.end - 1)];
                runs_.push_back(TextRun{xs[size_t(i)], endX, column_.strings()[texts[size_t(r)]]});
                i = runEnd;
                ++r;
            }
            marks_.push_back(xs[size_t(s.end - 1)]);
        }
        const auto [left, right] = std::minmax_element(marks_.begin(), marks_.end());
        setBounds(QRectF(QPointF(*left, 0), QPointF(*right, h)));
    } else if (kind_ == NumericSeries || kind_ == OnOffSeries) {
        double top = h, bottom = 0;
        if (kind_ == NumericSeries) {
            top = valueY(maximum_.toDouble());
            bottom = valueY(minimum_.toDouble());
            if (limit_) {
                // The limit's line is drawn wherever it lies within the height.
                const double y = qBound(0.0, valueY(*limit_), h);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        } else {
            top = 0;
            bottom = h;
        }
        setBounds(
            QRectF(QPointF(qMin(xs.front(), 0), qMin(top, bottom)), QPointF(xs.back(), qMax(top, bottom))));
    } else {
        setBounds(QRectF());
    }
}

QPainterPath BrokenLine::pathBetween(qsizetype i0, qsizetype i1, bool everySample) const
{
    // Polylines of the samples [i0, i1), broken where nothing was recorded and where a
    // stretch of recording ends. On and off series switch at the previous sample's x.
    // A sample alone between two breaks is a line of (nearly) no length, so it still
    // shows as a dot (a path drops a line to the point it is at).
    QPainterPath path;
    const std::vector<int>& xs = place_->xs;
    bool open = false;
    int pieceLength = 0;
    QPointF last;
    double previousY = 0;
    const auto endPiece = [&] {
        if (open && pieceLength == 1)
            path.lineTo(last + QPointF(1e-3, 0));
        open = false;
    };
    qsizetype stretch = place_->stretchOf(i0);
    qsizetype nextStretch = stretch + 1 < qsizetype(place_->stretches.size())
                                ? place_->stretches[size_t(stretch + 1)].first
                                : column_.size();
    for (qsizetype i = i0; i < i1; ++i) {
        if (i == nextStretch) {
            endPiece();
            ++stretch;
            nextStretch = stretch + 1 < qsizetype(place_->stretches.size())
                              ? place_->stretches[size_t(stretch + 1)].first
                              : column_.size();
        }
        const double y = yOf(i);
        if (std::isnan(y)) {
            endPiece();
            continue;
        }
        const double x = i == 0 ? 0 : xs[size_t(i)];
        if (!open) {
            path.moveTo(x, y);
            open = true;
            pieceLength = 1;
        } else {
            if (kind_ == OnOffSeries && y != previousY)
                path.lineTo(xs[size_t(i - 1)], y);
            if (everySample || kind_ != OnOffSeries || i + 1 == i1 || i + 1 == nextStretch || yOf(i + 1) != y)
                path.lineTo(x, y);
            ++pieceLength;
        }
        last = QPointF(x, y);
        previousY = y;
    }
    endPiece();
    return path;
}

QPainterPath BrokenLine::outline() const
{
    // Built when asked for: a day of samples as a path would take more memory than
    // the samples themselves, and painting and hit testing work from the positions.
    ensureLayout();
    QPainterPath path;
    const qsizetype n = column_.size();
    if (n == 0)
        return path;
    if (kind_ == TextSeries) {
        const double h = laidOutHeight_;
        for (int x : marks_) {
            path.moveTo(x, h);
            path.lineTo(x, 0);
        }
        return path;
    }
    if (kind_ == NumericSeries || kind_ == OnOffSeries)
        return pathBetween(0, n, true);
    return path;
}

void BrokenLine::paintLimit(QPainter* painter, const QTransform& toDevice, const QRectF& exposed)
{
    if (!limit_ || kind_ != NumericSeries)
        return;
    const DeviceMap map(toDevice);
    const double y = std::floor(map.y(valueY(*limit_))) + 0.5;
    QPen pen(colour(), 1, Qt::DotLine);
    painter->setPen(pen);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->drawLine(QPointF(map.x(exposed.left()), y), QPointF(map.x(exposed.right()), y));
    painter->setRenderHint(QPainter::Antialiasing, true);
}

void BrokenLine::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    if (column_.isEmpty() || !scene())
        return;
    ensureLayout();
    const QTransform toDevice = painter->worldTransform();
    const QRectF exposed = onDevice(option ? option->exposedRect : boundingRect(), painter);
    if (exposed.isEmpty() && !(option && option->exposedRect.isEmpty()))
        return;
    painter->save();
    // Everything is drawn in device pixels: the view only scales horizontally, so
    // pens and texts keep their size at any zoom.
    painter->setWorldTransform(QTransform());
    paintLimit(painter, toDevice, exposed);
    switch (kind_) {
    case NumericSeries: paintNumeric(painter, toDevice, exposed); break;
    case OnOffSeries: paintOnOff(painter, toDevice, exposed); break;
    case TextSeries: paintText(painter, toDevice, exposed); break;
    default: break;
    }
    painter->restore();
}

QRectF onDevice(const QRectF& exposed, QPainter* painter)
{
    // Only what lands on the device: a view's own repaint exposes just that, but a
    // rendering into a picture file may expose the whole item.
    const QPaintDevice* device = painter->device();
    bool invertible = false;
    const QTransform fromDevice = painter->worldTransform().inverted(&invertible);
    if (!device || !invertible || device->width() <= 0)
        return exposed;
    const QRectF area = fromDevice.mapRect(QRectF(-2, 0, device->width() + 4, 1));
    QRectF r = exposed;
    r.setLeft(qMax(r.left(), area.left()));
    r.setRight(qMin(r.right(), area.right()));
    return r.width() < 0 ? QRectF() : r;
}

void BrokenLine::visibleRange(const QRectF& exposed, double leftReach, double sx, qsizetype* i0,
    qsizetype* i1) const
{
    const std::vector<int>& xs = place_->xs;
    const qsizetype n = qsizetype(xs.size());
    const double left = exposed.left() - leftReach / sx - 1 / sx;
    const double right = exposed.right() + 1 / sx;
    qsizetype a = std::lower_bound(xs.begin(), xs.end(), int(std::max(std::floor(left), -2e9))) - xs.begin();
    qsizetype b = std::upper_bound(xs.begin(), xs.end(), int(std::min(std::ceil(right), 2e9))) - xs.begin();
    *i0 = qMax<qsizetype>(a - 1, 0);
    *i1 = qMin<qsizetype>(b + 1, n);
}

// Device-space polylines of a path of item-space lines.
static QList<QPolygonF> devicePieces(const QPainterPath& path, const QTransform& toDevice, bool envelope)
{
    QList<QPolygonF> pieces;
    for (const QPolygonF& poly : path.toSubpathPolygons()) {
        if (!envelope) {
            pieces << toDevice.map(poly);
            continue;
        }
        std::vector<double> dxs(size_t(poly.size())), dys(size_t(poly.size()));
        for (qsizetype k = 0; k < poly.size(); ++k) {
            const QPointF d = toDevice.map(poly[k]);
            dxs[size_t(k)] = d.x();
            dys[size_t(k)] = d.y();
        }
        QPolygonF reduced;
        appendEnvelope(dxs.data(), dys.data(), poly.size(), reduced);
        pieces << reduced;
    }
    return pieces;
}

void BrokenLine::paintNumeric(QPainter* painter, const QTransform& toDevice, const QRectF& exposed)
{
    const DeviceMap map(toDevice);
    const double sx = map.sx > 0 ? map.sx : 1.0;
    const QFontMetricsF fm(painter->font());
    const double labelWidth = fm.horizontalAdvance(QString(qMax(widestLabel_, 1), QLatin1Char('0')));
    const double pixelsPerSample = pixelsPerInterval_ * sx;
    const bool flat = isFlat();

    // Samples whose line or label reaches into the exposed part: one more on each side
    // for the joining segments, and the labels' width to the left.
    qsizetype i0 = 0, i1 = 0;
    visibleRange(exposed, labelWidth + 2, sx, &i0, &i1);
    if (i0 >= i1)
        return;

    // Value labels: all of them while they fit, as at the normal zoom; farther out,
    // every stride-th sample so that none overlaps.
    const std::vector<int>& xs = place_->xs;
    const int stride = labelStride(pixelsPerSample, labelWidth + 4);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setPen(QPen(scene()->palette().color(QPalette::Text), 1));
    const double ascent = fm.ascent();
    // A recording laid over another goes without labels: the cursor reads it.
    for (qsizetype i = (i0 + stride - 1) / stride * stride; i < i1 && !dashed_; i += stride) {
        const double y = yOf(i);
        if (std::isnan(y))
            continue;
        painter->drawStaticText(QPointF(map.x(i == 0 ? 0 : xs[size_t(i)]), map.y(y) - ascent),
            label(column_.text(i), painter->font()));
    }
    // Several samples per pixel column: their spread and average.
    if (pixelsPerSample < 2) {
        fillBand(painter, envelopeSlice(map, exposed));
        return;
    }
    drawPieces(painter, devicePieces(pathBetween(i0, i1, false), toDevice, false), flat ? 1 : 2, false);
}

void BrokenLine::drawPieces(QPainter* painter, const QList<QPolygonF>& pieces, double width, bool envelope)
{
    if (envelope) {
        // Several samples per pixel column: one-pixel spans, drawn without blending,
        // show every peak and cost the same whatever the data.
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(colour(), 0));
        for (const QPolygonF& line : pieces)
            painter->drawPolyline(line);
        painter->setRenderHint(QPainter::Antialiasing, true);
        return;
    }
    // One antialiased stroke of a long zigzag costs the rasterizer far more than the
    // same segments stroked one by one (the outline overlaps itself everywhere).
    // Square caps close the joints the way round joins do at this width.
    painter->setPen(QPen(colour(), width, dashed_ ? Qt::DashLine : Qt::SolidLine,
        dashed_ ? Qt::FlatCap : Qt::SquareCap, Qt::MiterJoin));
    QVector<QLineF> segments;
    for (const QPolygonF& line : pieces) {
        for (qsizetype k = 1; k < line.size(); ++k)
            segments << QLineF(line[k - 1], line[k]);
        if (line.size() == 1)
            segments << QLineF(line.front(), line.front());
    }
    painter->drawLines(segments);
}

const QStaticText& BrokenLine::label(const QString& text, const QFont& font)
{
    // Value labels repeat: lay each text out once. Bounded, so a noisy day-long series
    // does not keep thousands of them.
    const QChar point = QLocale().decimalPoint().front();
    if (labelFont_ != font || labelPoint_ != point) {
        labels_.clear();
        labelFont_ = font;
        labelPoint_ = point;
    }
    auto it = labels_.find(text);
    if (it == labels_.end()) {
        if (labels_.size() > 512)
            labels_.clear();
        QStaticText s(vestrel::displayDecimals(text)); // recorded with a point
        s.setTextFormat(Qt::PlainText);
        s.prepare(QTransform(), font);
        it = labels_.insert(text, s);
    }
    return it.value();
}

void BrokenLine::paintOnOff(QPainter* painter, const QTransform& toDevice, const QRectF& exposed)
{
    const DeviceMap map(toDevice);
    const double sx = map.sx > 0 ? map.sx : 1.0;
    const bool far = pixelsPerInterval_ * sx < 2;
    qsizetype i0 = 0, i1 = 0;
    visibleRange(exposed, 2, sx, &i0, &i1);
    if (i0 >= i1)
        return;
    // Steps are drawn from the runs of equal states: a far-out week costs as little
    // as the switches it holds. The polylines' points are kept in one array (each
    // polyline a range of it), so thousands of short stretches cost no allocation each.
    std::vector<QPointF> points;
    std::vector<size_t> ends; // end of each polyline in points
    const std::vector<int>& xs = place_->xs;
    const auto& starts = column_.runStarts();
    const auto& texts = column_.runTexts();
    const double h = laidOutHeight_;
    const auto flush = [&] {
        if (points.size() > (ends.empty() ? 0 : ends.back()))
            ends.push_back(points.size());
    };
    for (qsizetype st = place_->stretchOf(i0); st < qsizetype(place_->stretches.size()); ++st) {
        const Timeline::Stretch& s = place_->stretches[size_t(st)];
        if (s.first >= i1)
            break;
        flush();
        const qsizetype from = qMax(s.first, i0), to = qMin(s.end, i1);
        for (qsizetype r = column_.runAt(from); r < qsizetype(starts.size()) && starts[size_t(r)] < to; ++r) {
            const qsizetype a = qMax<qsizetype>(starts[size_t(r)], from);
            const qsizetype b =
                qMin<qsizetype>(r + 1 < qsizetype(starts.size()) ? starts[size_t(r + 1)] : s.end, to);
            const int state = column_.stateOf(texts[size_t(r)]);
            if (state < 0) {
                flush();
                continue;
            }
            const double y = map.y(state ? 0.0 : h);
            const bool open = points.size() > (ends.empty() ? 0 : ends.back());
            const qsizetype in = !open || a == s.first ? a : a - 1;
            points.emplace_back(map.x(in == 0 ? 0 : xs[size_t(in)]), y);
            points.emplace_back(map.x(xs[size_t(b - 1)]), y);
        }
    }
    flush();
    if (!far) {
        QList<QPolygonF> pieces;
        size_t begin = 0;
        for (size_t end : ends) {
            pieces << QPolygonF(
                QList<QPointF>(points.begin() + qsizetype(begin), points.begin() + qsizetype(end)));
            begin = end;
        }
        drawPieces(painter, pieces, 2, false);
        return;
    }
    // Far out: per pixel column the states it holds, as a band (faint where the
    // series switches within the column, solid where it stays put).
    std::vector<ColumnSpan> band;
    const double clipLeft = std::floor(map.x(exposed.left())) - 2;
    const double clipRight = std::floor(map.x(exposed.right())) + 2;
    size_t begin = 0;
    for (size_t end : ends) {
        bool joined = false;
        for (size_t k = begin; k < end; ++k) {
            const QPointF a = points[k], b = k + 1 < end ? points[k + 1] : points[k];
            const double last = qMin(std::floor(b.x()), clipRight);
            for (double c = qMax(std::floor(a.x()), clipLeft); c <= last; ++c) {
                const double top = qMin(a.y(), c == std::floor(b.x()) ? b.y() : a.y());
                const double bottom = qMax(a.y(), c == std::floor(b.x()) ? b.y() : a.y());
                // Pieces that share a column (many short stretches far out) make one
                // span of it.
                if (!band.empty() && band.back().column == c) {
                    band.back().top = qMin(band.back().top, top);
                    band.back().bottom = qMax(band.back().bottom, bottom);
                } else {
                    band.push_back(ColumnSpan{c, top, bottom, top, joined});
                }
                joined = true;
            }
        }
        begin = end;
    }
    fillBand(painter, band);
}

void BrokenLine::paintText(QPainter* painter, const QTransform& toDevice, const QRectF& exposed)
{
    const DeviceMap map(toDevice);
    const double sx = map.sx > 0 ? map.sx : 1.0;
    const double h = sceneHeight();
    const QPen pen(colour(), 3, Qt::DashLine, Qt::FlatCap, Qt::BevelJoin);
    painter->setPen(pen);

    // Marks: one per device pixel column is enough. They rise except for the first
    // (drawn at 1 rather than 0).
    const auto from = std::lower_bound(marks_.begin(), marks_.end(),
        int(std::floor(exposed.left() - 3 / sx)));
    const auto to = std::upper_bound(from, marks_.end(), int(std::ceil(exposed.right() + 3 / sx)));
    QVector<QLineF> lines;
    const double gap = sx < 1 ? 8 : 0;
    double last = -1e300;
    const double top = map.y(0), bottom = map.y(h);
    const auto mark = [&](int at) {
        const double x = map.x(at);
        if (std::floor(x) == std::floor(last) || x - last < gap)
            return;
        last = x;
        lines << QLineF(x, bottom, x, top);
    };
    if (!marks_.empty() && from != marks_.begin() && marks_.front() >= exposed.left() - 3 / sx)
        mark(marks_.front());
    for (auto it = from; it != to; ++it)
        mark(*it);
    painter->setRenderHint(QPainter::Antialiasing, sx >= 1);
    painter->drawLines(lines);
    painter->setRenderHint(QPainter::Antialiasing, true);

    // Texts: at the normal zoom and closer all of them; farther out only those that
    // fit into their run.
    const QFontMetricsF fm(painter->font());
    const double y = map.y(textY());
    constexpr double widestText = 600; // pixels a state or alarm text may take
    const auto first = std::lower_bound(runs_.begin(), runs_.end(), exposed.left() - widestText / sx,
        [](const TextRun& r, double x) { return r.endX < x; });
    for (auto it = first; it != runs_.end(); ++it) {
        const TextRun& run = *it;
        if (run.x > exposed.right())
            break;
        if (run.x + widestText / sx < exposed.left() || run.text.isEmpty())
            continue;
        const double runPixels = (run.endX - run.x) * sx;
        if (sx < 1 && (runPixels < 8 || fm.horizontalAdvance(run.text) > runPixels))
            continue;
        painter->drawText(QPointF(map.x(run.x), y), run.text);
    }
}

bool BrokenLine::hits(const QRectF& rect) const
{
    ensureLayout();
    if (column_.isEmpty())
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
    const std::vector<int>& xs = place_->xs;
    qsizetype i0 = std::lower_bound(xs.begin(), xs.end(), int(std::floor(area.left()))) - xs.begin();
    qsizetype i1 = std::upper_bound(xs.begin(), xs.end(), int(std::ceil(area.right()))) - xs.begin();
    i0 = qMax<qsizetype>(i0 - 1, 0);
    i1 = qMin<qsizetype>(i1 + 1, qsizetype(xs.size()));
    const QPainterPath line = pathBetween(i0, i1, true);
    if (line.elementCount() == 1)
        return area.contains(QPointF(line.elementAt(0).x, line.elementAt(0).y));
    QPainterPath box;
    box.addRect(area);
    QPainterPathStroker stroker;
    stroker.setWidth(2);
    return stroker.createStroke(line).intersects(box);
}

bool BrokenLine::contains(const QPointF& point) const { return hits(QRectF(point, QSizeF(0, 0))); }

bool BrokenLine::collidesWithPath(const QPainterPath& path, Qt::ItemSelectionMode) const
{
    return hits(path.boundingRect());
}

QPainterPath BrokenLine::shape() const { return outline(); }

QRectF BrokenLine::boundingRect() const
{
    // A series whose values are all equal is a line without height. The view cuts the
    // rectangle it exposes to these bounds, and a rectangle without height would come
    // out empty, so paint() would draw only the first samples: keep the bounds as tall
    // (and wide) as the pen.
    if (column_.isEmpty())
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
