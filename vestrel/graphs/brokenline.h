// One recorded series drawn in the graph scene: numeric values as a labelled
// polyline, on/off values as steps, texts as dashed marks with the texts in a lane.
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

class QListWidgetItem;

class BrokenLine : public QGraphicsPathItem {
public:
    using Sample = vestrel::graphs::Sample;

    BrokenLine(const QString& name, const QList<Sample>& samples, const QColor& colour,
               const QString& unit, int kind);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
               QWidget* widget = nullptr) override;

    QString name() const { return name_; }
    QString unit() const { return unit_; }
    QColor colour() const { return colour_; }
    QVariant minimum() const { return minimum_; }
    QVariant maximum() const { return maximum_; }
    int kind() const { return kind_; }
    QListWidgetItem* listItem() const { return listItem_; }
    const QList<Sample>& samples() const { return samples_; }

    void setInterval(const QTime& interval);
    void setPixelsPerInterval(int pixels);
    void setListItem(QListWidgetItem* item) { listItem_ = item; }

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

    // x of each sample and y of each numeric value (layout for the current height).
    const std::vector<int>& sampleXs() const;
    const std::vector<double>& sampleYs() const;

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
    void layout() const;
    void ensureLayout() const;
    double sceneHeight() const;
    QPolygonF verticesBetween(double x0, double x1) const;
    bool hits(const QRectF& rect) const;

    // Item-to-device mapping of the graph view: a horizontal scale and a translation.
    struct DeviceMap {
        double sx, dx, sy, dy;
        explicit DeviceMap(const QTransform& t)
            : sx(t.m11()), dx(t.dx()), sy(t.m22()), dy(t.dy()) {}
        double x(double v) const { return v * sx + dx; }
        double y(double v) const { return v * sy + dy; }
    };
    bool cachedEnvelopeFits(double sx) const;
    std::vector<vestrel::graphs::ColumnSpan> envelopeSlice(const DeviceMap& map, const QRectF& exposed);
    void fillBand(QPainter* painter, const std::vector<vestrel::graphs::ColumnSpan>& band);
    void drawSegments(QPainter* painter, const QPolygonF& line, double width, bool envelope);
    const QStaticText& label(const QString& text, const QFont& font);
    void paintNumeric(QPainter* painter, const QTransform& toDevice, const QRectF& exposed);
    void paintOnOff(QPainter* painter, const QTransform& toDevice, const QRectF& exposed);
    void paintText(QPainter* painter, const QTransform& toDevice, const QRectF& exposed);

    int kind_;
    QList<Sample> samples_;
    QString name_;
    QString unit_;
    QTime interval_;
    QColor colour_;
    QVariant minimum_;
    QVariant maximum_;
    int pixelsPerInterval_ = 0;
    const double margin_ = 0.03;
    QListWidgetItem* listItem_ = nullptr;

    double textLane_ = 0.0;
    double flatLane_ = 1.0;
    std::vector<double> values_; // numeric values, read once
    int widestLabel_ = 0;        // characters of the longest value text

    // Layout for laidOutHeight_; rebuilt when the height, the pixels per interval,
    // the interval or a lane changes.
    mutable bool laidOut_ = false;
    mutable double laidOutHeight_ = -1;
    mutable std::vector<int> xs_;
    mutable std::vector<double> ys_;
    mutable std::vector<TextRun> runs_;
    mutable std::vector<int> marks_;
    mutable bool xsRise_ = true; // xs_ never decreases (binary search allowed)
    mutable QRectF bounds_;      // of what is drawn, in item coordinates

    mutable double envelopeScale_ = 0;
    double envelopeFraction_ = 0;
    mutable std::vector<vestrel::graphs::ColumnSpan> spans_; // columns at envelopeScale_
    mutable vestrel::graphs::ValueBlocks blocks_; // of ys_, made at the first envelope
    mutable bool blocksMade_ = false;

    QHash<QString, QStaticText> labels_;
    QFont labelFont_;
};
