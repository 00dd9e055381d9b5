#include "monitor/livechart.h"

#include "common/looks.h"

#include "base/texts.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

LiveChart::LiveChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("liveChart"));
    setMinimumHeight(200);
    setAttribute(Qt::WA_OpaquePaintEvent);
    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, [this] {
        if (!paused_)
            update();
    });
    tick_.start();
}

void LiveChart::setLook(int key, const QString& name, const QColor& colour)
{
    names_[key] = name;
    colours_[key] = colour;
    update();
}

void LiveChart::add(int key, qint64 ms, double value, bool joined)
{
    data_.add(key, ms, value, joined);
    if (!paused_)
        update();
}

void LiveChart::setCurrent(int key, bool current)
{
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
    if (paused && !paused_) {
        frozen_ = data_;
        frozenAt_ = QDateTime::currentMSecsSinceEpoch();
    }
    paused_ = paused;
    update();
}

QString LiveChart::hint() const
{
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
    const qint64 now = paused_ ? frozenAt_ : QDateTime::currentMSecsSinceEpoch();
    const qint64 window = shown.window();
    const QFontMetrics fm(font());
    const int axisHeight = fm.height() + 6;
    const QRectF plot(4, 4, width() - 8, height() - 8 - axisHeight);
    const auto xOf = [&](qint64 ms) {
        return plot.left() + plot.width() * double(ms - (now - window)) / double(window);
    };

    // Time axis: a tick and the time every minute (every two on a narrow chart).
    painter.setPen(QPen(ink(Qt::gray), 2));
    painter.drawLine(QPointF(plot.left(), plot.bottom()), QPointF(plot.right(), plot.bottom()));
    const qint64 step = plot.width() < 500 ? 120000 : 60000;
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
    // Values that do not move lie in lanes of their own, spread over the height.
    QList<int> flat;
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
            const auto yOf = [&](double v) {
                if (!(high > low))
                    return plot.top() + plot.height() * (flat.indexOf(key) + 1) / (flat.size() + 1);
                return plot.bottom() - plot.height() * (0.03 + 0.94 * (v - low) / (high - low));
            };
            // Several readings per pixel: one point per pixel column is enough. A reading
            // after a time the value was unknown starts a new line; a lone reading is a dot.
            painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPolygonF line;
            const auto draw = [&] {
                if (line.size() == 1)
                    painter.drawPoint(line.front());
                else
                    painter.drawPolyline(line);
                line.clear();
            };
            double lastColumn = -1e300;
            for (const auto& p : points) {
                const double x = xOf(p.ms);
                if (!p.joined && !line.isEmpty())
                    draw();
                else if (std::floor(x) == lastColumn && !line.isEmpty()) {
                    line.back().setY((line.back().y() + yOf(p.value)) / 2);
                    continue;
                }
                lastColumn = std::floor(x);
                line << QPointF(x, yOf(p.value));
            }
            if (!line.isEmpty())
                draw();
            legend += QStringLiteral(": ") + QString::number(points.back().value);
            if (notCurrent_.contains(key))
                legend += QStringLiteral(" (%1)").arg(vestrel::text(820));
        }
        painter.setPen(colour);
        painter.drawText(legendX, int(plot.top()) + fm.ascent(), legend);
        legendX += fm.horizontalAdvance(legend) + 16;
    }
}
