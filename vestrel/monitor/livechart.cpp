/*
 * Paints the picked values as lines over a sliding time window, with up to two value axes, a time
 * axis and a legend. Readings go into data_, and paintEvent works the whole picture out afresh
 * from it, or from the copy in frozen_ while paused. It first gathers each value's range, has
 * sharedScales turn the ranges into scales, and then places axes, marks and lines through the same
 * mapping, so that a line can be read against its axis. The setters only store and ask for a
 * repaint.
 */
#include "monitor/livechart.h"

#include "common/looks.h"

#include "base/texts.h"
#include "monitor/chartscales.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

LiveChart::LiveChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("liveChart"));
    setMinimumHeight(200);
    // Qt then does not clear the background, so paintEvent has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, [this] {
        if (!paused_)
            update();
    });
    tick_.start();
}

void LiveChart::setLook(int key, const QString& name, const QColor& colour, const QString& unit)
{
    names_[key] = name;
    colours_[key] = colour;
    units_[key] = unit;
    update();
}

void LiveChart::add(int key, qint64 ms, double value, bool joined)
{
    // Stored while paused too, so that nothing is missing from the lines when the chart resumes.
    data_.add(key, ms, value, joined);
    if (!paused_)
        update();
}

void LiveChart::setCurrent(int key, bool current)
{
    // Callers may repeat the same state freely: only a change costs a repaint.
    if (current == isCurrent(key))
        return;
    if (current)
        notCurrent_.remove(key);
    else
        notCurrent_.insert(key);
    update();
}

void LiveChart::setPaused(bool paused)
{
    // Copied only on the change to paused; a second call with true would otherwise move the frozen
    // picture on.
    if (paused && !paused_) {
        frozen_ = data_;
        frozenAt_ = QDateTime::currentMSecsSinceEpoch();
    }
    paused_ = paused;
    update();
}

QString LiveChart::hint() const
{
    // Asks the data on screen, so a value picked during a pause does not remove the hint until the
    // chart resumes.
    const LiveData& shown = paused_ ? frozen_ : data_;
    return shown.pickedKeys().isEmpty() ? vestrel::text(746) : QString();
}

void LiveChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Drawn for the dark look; the light one maps each colour.
    const auto ink = [](const QColor& c) { return vestrel::lookColour(c, vestrel::currentLook()); };
    painter.fillRect(rect(), ink(Qt::black));
    const LiveData& shown = paused_ ? frozen_ : data_;
    // The frozen time holds the time axis still along with the readings.
    const qint64 now = paused_ ? frozenAt_ : QDateTime::currentMSecsSinceEpoch();
    const qint64 window = shown.window();
    const QFontMetrics fm(font());
    const int axisHeight = fm.height() + 6;

    // Values of one unit on one scale; the first two scales with a unit get an axis,
    // left and right, marked in round figures.
    QList<vestrel::ChartSeries> spans;
    for (int key : shown.pickedKeys()) {
        const auto& points = shown.points(key);
        // A value without readings gets no range, and so no scale; scaleOf returns null for it.
        if (points.empty())
            continue;
        double low = points.front().value, high = low;
        for (const auto& p : points) {
            low = std::min(low, p.value);
            high = std::max(high, p.value);
        }
        spans << vestrel::ChartSeries{key, units_.value(key), low, high};
    }
    const QList<vestrel::ChartScale> scales = vestrel::sharedScales(spans);
    // These point into scales, which must stay unchanged until the painting is done.
    QList<const vestrel::ChartScale*> axes;
    for (const vestrel::ChartScale& s : scales)
        if (!s.unit.isEmpty() && axes.size() < 2)
            axes << &s;
    const int axisWidth = fm.horizontalAdvance(QStringLiteral("-0000.0")) + 8;
    const double left = axes.isEmpty() ? 4 : axisWidth, right = axes.size() < 2 ? 4 : axisWidth;
    // Room is left below for the time labels and, when there is an axis, above for its unit.
    const QRectF plot(left, 4 + (axes.isEmpty() ? 0 : fm.height()), width() - left - right,
        height() - 8 - axisHeight - (axes.isEmpty() ? 0 : fm.height()));
    const auto scaleOf = [&](int key) -> const vestrel::ChartScale* {
        for (const vestrel::ChartScale& s : scales)
            if (s.keys.contains(key))
                return &s;
        return nullptr;
    };
    const auto yIn = [&](const vestrel::ChartScale& s, double v) {
        // The lowest value lies 3% above the bottom and the highest 3% below the top: on a scale
        // of 20..70, 45 comes out at exactly half the height. The division relies on sharedScales
        // having widened flat ranges.
        return plot.bottom() - plot.height() * (0.03 + 0.94 * (v - s.low) / (s.high - s.low));
    };
    for (int a = 0; a < axes.size(); ++a) {
        const vestrel::ChartScale& s = *axes[a];
        const double x = a == 0 ? plot.left() : plot.right();
        painter.setPen(QPen(Qt::gray, 1));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        // About one mark per three lines of text: figures that can be read.
        const int most = std::max(2, int(plot.height() / (fm.height() * 3)));
        for (double t : vestrel::axisTicks(s.low, s.high, most)) {
            const double y = yIn(s, t);
            if (y < plot.top() || y > plot.bottom())
                continue;
            const QString figure = QString::number(t);
            painter.setPen(QPen(Qt::gray, 1));
            painter.drawLine(QPointF(x - 3, y), QPointF(x + 3, y));
            painter.setPen(Qt::white);
            // Left figures end 5 pixels before their axis, right ones begin 5 pixels after it.
            const double tx = a == 0 ? x - 5 - fm.horizontalAdvance(figure) : x + 5;
            painter.drawText(QPointF(tx, y + fm.ascent() / 2.0 - 1), figure);
        }
        painter.setPen(Qt::white);
        const double ux = a == 0 ? 2 : width() - 2 - fm.horizontalAdvance(s.unit);
        painter.drawText(QPointF(ux, 4 + fm.ascent()), s.unit);
    }
    const auto xOf = [&](qint64 ms) {
        // The present is the right edge and the start of the window the left: in a ten-minute
        // window a reading five minutes old lies in the middle.
        return plot.left() + plot.width() * double(ms - (now - window)) / double(window);
    };

    // Time axis: a tick and the time every minute (every two on a narrow chart).
    painter.setPen(QPen(ink(Qt::gray), 2));
    painter.drawLine(QPointF(plot.left(), plot.bottom()), QPointF(plot.right(), plot.bottom()));
    const qint64 step = plot.width() < 500 ? 120000 : 60000;
    // Rounded to a multiple of the step, so that the marks stand on whole minutes and travel with
    // the strip. If the window starts at 12:00:20 and the step is a minute, the first mark is
    // 12:01.
    for (qint64 t = (now - window) / step * step + step; t <= now; t += step) {
        const double x = xOf(t);
        painter.setPen(QPen(ink(Qt::gray), 2));
        painter.drawLine(QPointF(x, plot.bottom() - 2), QPointF(x, plot.bottom() + 2));
        const QString label = QDateTime::fromMSecsSinceEpoch(t).toString(QStringLiteral("h:mm"));
        const double left = x - fm.horizontalAdvance(label) / 2.0;
        if (left < 0 || left + fm.horizontalAdvance(label) > width())
            continue; // a label cut by the edge would read wrong
        painter.setPen(ink(Qt::white));
        painter.drawText(QPointF(left, plot.bottom() + fm.ascent() + 4), label);
    }

    if (const QString empty = hint(); !empty.isEmpty()) {
        painter.setPen(ink(Qt::lightGray));
        painter.drawText(plot, Qt::AlignCenter | Qt::TextWordWrap, empty);
    }

    // One line per value, each over its own range with a margin above and below.
    painter.setRenderHint(QPainter::Antialiasing);
    int legendX = int(plot.left()) + 4;
    const int legendY = int(plot.top()) + fm.ascent();
    // Values that do not move lie in lanes of their own, spread over the height.
    QList<int> flat;
    // Collected before any line is drawn, because a lane's height depends on how many there are. A
    // value without readings counts as not moving.
    for (int key : shown.pickedKeys()) {
        const auto& points = shown.points(key);
        bool moves = false;
        for (const auto& p : points)
            moves = moves || p.value != points.front().value;
        if (!moves)
            flat << key;
    }
    for (int key : shown.pickedKeys()) {
        const auto& points = shown.points(key);
        const QColor colour = ink(colours_.value(key, Qt::white));
        QString legend = names_.value(key);
        if (!points.empty()) {
            double low = points.front().value, high = low;
            for (const auto& p : points) {
                low = std::min(low, p.value);
                high = std::max(high, p.value);
            }
            const vestrel::ChartScale* scale = scaleOf(key);
            // A steady value that has a unit stays at its true height on the shared scale; only
            // one without a unit takes a lane. With two entries in flat, the lanes lie at one
            // third and two thirds of the height.
            const bool lane = !(high > low) && (!scale || scale->unit.isEmpty());
            const auto yOf = [&](double v) {
                if (lane)
                    return plot.top() + plot.height() * (flat.indexOf(key) + 1) / (flat.size() + 1);
                if (scale)
                    return yIn(*scale, v);
                return plot.bottom() - plot.height() * (0.03 + 0.94 * (v - low) / (high - low));
            };
            // Several readings per pixel: one point per pixel column is enough. A reading
            // after a time the value was unknown starts a new line; a lone reading is a dot.
            painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPolygonF line;
            const auto draw = [&] {
                // A polyline of one point would draw nothing.
                if (line.size() == 1)
                    painter.drawPoint(line.front());
                else
                    painter.drawPolyline(line);
                line.clear();
            };
            // Lies far outside the chart, so the first reading cannot match a column already
            // drawn.
            double lastColumn = -1e300;
            for (const auto& p : points) {
                const double x = xOf(p.ms);
                // Tested before the column, so that readings on either side of a gap are not
                // merged even when they share a pixel.
                if (!p.joined && !line.isEmpty())
                    draw();
                else if (std::floor(x) == lastColumn && !line.isEmpty()) {
                    // A running average in which the latest reading weighs half: heights 10, 20
                    // and 40 give 15, then 27.5. The point keeps the x of the column's first
                    // reading.
                    line.back().setY((line.back().y() + yOf(p.value)) / 2);
                    continue;
                }
                lastColumn = std::floor(x);
                line << QPointF(x, yOf(p.value));
            }
            // The last stretch has no gap after it to get it drawn.
            if (!line.isEmpty())
                draw();
            legend += QStringLiteral(": ") + QString::number(points.back().value);
            if (!units_.value(key).isEmpty())
                legend += QLatin1Char(' ') + units_.value(key);
            if (notCurrent_.contains(key))
                legend += QStringLiteral(" (%1)").arg(vestrel::text(820));
        }
        painter.setPen(colour);
        painter.drawText(legendX, legendY, legend);
        // The next value's legend follows on the same row.
        legendX += fm.horizontalAdvance(legend) + 16;
    }
}
