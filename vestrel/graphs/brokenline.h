// One recorded series drawn in the graph scene: numeric values as a labelled
// polyline, on/off values as steps, texts as dashed marks with the texts in a lane.
//
// The samples are kept compact (see Column) and placed on the time line they share
// with the other series of their file: lines break where nothing was recorded and
// where the recording stopped and went on later.
//
// Positions are worked out once per scene height, pixels per interval and lane
// (layout()); paint() then draws only the samples inside the exposed rectangle. It
// draws in device pixels, so labels keep their size and pens their width at any
// horizontal zoom; when several samples share a pixel column it draws their
// min/max envelope, and it drops labels that would overlap.
#pragma once

#include <QFont>
#include <QGraphicsPathItem>
#include <QHash>
#include <QStaticText>
#include <QTime>
#include <QVariant>
#include <vector>

#include "graphs/geometry.h"
#include "graphs/recording.h"
#include "graphs/series.h"
#include <memory>
#include <optional>
#include <utility>

class QListWidgetItem;
class QPainter;

// The part of an exposed rectangle (item coordinates) that lands on the painter's
// device: the whole height, cut to the device's width.
QRectF onDevice(const QRectF& exposed, QPainter* painter);

class BrokenLine : public QGraphicsPathItem {
public:
    using Sample = vestrel::graphs::Sample;

    BrokenLine(const QString& name, const QList<Sample>& samples, const QColor& colour, const QString& unit,
        int kind);
    // A column read from a file (its kind is the one given here).
    BrokenLine(const QString& name, vestrel::graphs::Column column, const QColor& colour, const QString& unit,
        int kind);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

    QString name() const { return name_; }
    QString unit() const { return unit_; }
    // As the look in use shows it over the graph's ground.
    QColor colour() const;
    QVariant minimum() const { return minimum_; }
    QVariant maximum() const { return maximum_; }
    int kind() const { return kind_; }
    QListWidgetItem* listItem() const { return listItem_; }
    QList<Sample> samples() const { return column_.samples(); }
    const vestrel::graphs::Column& column() const { return column_; }
    qsizetype sampleCount() const { return column_.size(); }
    const std::shared_ptr<const vestrel::graphs::Timeline>& timeline() const { return column_.timeline(); }
    // Height of sample i in the scene, NaN when nothing is drawn for it.
    double yOf(qsizetype i) const;

    void setInterval(const QTime& interval);
    void setPixelsPerInterval(int pixels);
    void setListItem(QListWidgetItem* item) { listItem_ = item; }

    // Lines added to the recording (followed while it grows), or all of it read again.
    void appendColumn(const vestrel::graphs::Column& more);
    void replaceColumn(vestrel::graphs::Column column);

    // Another recording laid over this one's: drawn dashed, without value labels, at
    // the places given (the other's lines on this one's time axis).
    void setDashed(bool dashed);
    bool isDashed() const { return dashed_; }
    void setPlacement(std::shared_ptr<const vestrel::graphs::Timeline::Layout> placement);
    // The values that span the height, when not the series' own smallest and largest
    // (a series and the one laid over it share one scale).
    void setValueRange(std::optional<std::pair<double, double>> range);
    // A horizontal line at a value the user set, in the series' colour.
    void setLimit(std::optional<double> value);
    std::optional<double> limit() const { return limit_; }

    // Lanes given by the window: height fractions of this series' texts (text series)
    // and of its line when all its values are equal (numeric series).
    void setLanes(double textLane, double flatLane);

    // True when every numeric value is the same (drawn flat in its lane).
    bool isFlat() const;

    // Where the texts of a text series are written: the run's start x and its text, at
    // the height textY().
    struct TextRun {
        int x;
        int endX;
        QString text;
    };
    const std::vector<TextRun>& textRuns() const;
    int textY() const;

    // x of each sample and y of each value (layout for the current height; NaN where
    // nothing was recorded).
    const std::vector<int>& sampleXs() const;
    std::vector<double> sampleYs() const;
    // The layout shared with the other series of the file.
    std::shared_ptr<const vestrel::graphs::Timeline::Layout> placement() const;

    // The series as a path: its polyline, its steps or its text marks.
    QPainterPath outline() const;

    bool contains(const QPointF& point) const override;
    bool collidesWithPath(const QPainterPath& path,
        Qt::ItemSelectionMode mode = Qt::IntersectsItemShape) const override;
    QPainterPath shape() const override;
    QRectF boundingRect() const override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void init();
    void takeRange(qsizetype from); // widens minimum and maximum by the values from there on
    void changed(); // the samples or their placement changed: lay out again
    void layout() const;
    void ensureLayout() const;
    double sceneHeight() const;
    bool hits(const QRectF& rect) const;
    QPainterPath pathBetween(qsizetype i0, qsizetype i1, bool everySample) const;
    double valueY(double v) const { return flat_ ? flatY_ : a_ + b_ * v; }

    // Item-to-device mapping of the graph view: a horizontal scale and a translation.
    struct DeviceMap {
        double sx, dx, sy, dy;
        explicit DeviceMap(const QTransform& t) : sx(t.m11()), dx(t.dx()), sy(t.m22()), dy(t.dy()) {}
        double x(double v) const { return v * sx + dx; }
        double y(double v) const { return v * sy + dy; }
    };
    std::vector<vestrel::graphs::ColumnSpan> envelopeSlice(const DeviceMap& map, const QRectF& exposed);
    void fillBand(QPainter* painter, const std::vector<vestrel::graphs::ColumnSpan>& band);
    void drawPieces(QPainter* painter, const QList<QPolygonF>& pieces, double width, bool envelope);
    const QStaticText& label(const QString& text, const QFont& font);
    void visibleRange(const QRectF& exposed, double leftReach, double sx, qsizetype* i0, qsizetype* i1) const;
    void paintNumeric(QPainter* painter, const QTransform& toDevice, const QRectF& exposed);
    void paintLimit(QPainter* painter, const QTransform& toDevice, const QRectF& exposed);
    void paintOnOff(QPainter* painter, const QTransform& toDevice, const QRectF& exposed);
    void paintText(QPainter* painter, const QTransform& toDevice, const QRectF& exposed);

    int kind_;
    vestrel::graphs::Column column_;
    QString name_;
    QString unit_;
    QTime interval_;
    QColor colour_;
    QVariant minimum_;
    QVariant maximum_;
    int pixelsPerInterval_ = 0;
    QListWidgetItem* listItem_ = nullptr;

    bool dashed_ = false;
    std::shared_ptr<const vestrel::graphs::Timeline::Layout> placementGiven_;
    std::optional<std::pair<double, double>> range_;
    std::optional<double> limit_;

    double textLane_ = 0.0;
    double flatLane_ = 1.0;
    int widestLabel_ = 0; // characters of the longest value text

    // Layout for laidOutHeight_; rebuilt when the height, the pixels per interval,
    // the interval or a lane changes.
    mutable bool laidOut_ = false;
    mutable double laidOutHeight_ = -1;
    mutable std::shared_ptr<const vestrel::graphs::Timeline::Layout> place_;
    mutable std::vector<qsizetype> stretchStarts_;
    mutable bool flat_ = false;
    mutable double a_ = 0, b_ = 0, flatY_ = 0; // y = a + b * value
    mutable std::vector<TextRun> runs_;
    mutable std::vector<int> marks_;
    mutable QRectF bounds_; // of what is drawn, in item coordinates

    mutable double envelopeScale_ = 0;
    double envelopeFraction_ = 0;
    mutable std::vector<vestrel::graphs::ColumnSpan> spans_; // columns at envelopeScale_
    mutable vestrel::graphs::FloatBlocks blocks_; // of the values, made at the first envelope
    mutable bool blocksMade_ = false;

    QHash<QString, QStaticText> labels_;
    QFont labelFont_;
    QChar labelPoint_; // the decimal point the labels were laid out with
};
