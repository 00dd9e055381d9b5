// The stove state along the time axis: a thin band just above the axis, coloured by
// state (see stateColour), drawn from the recording's state column; and its legend,
// the states that occur with their colours.
#pragma once

#include <QGraphicsItem>
#include <QLabel>
#include <memory>
#include <vector>

#include "graphs/series.h"
#include "graphs/stovestates.h"

class StateBand : public QGraphicsItem {
public:
    StateBand();

    // Band height and its distance from the bottom of the scene (the axis line), in
    // pixels: it lies in the margin below the lowest value of the graphs.
    static constexpr int height = 6;
    static constexpr int above = 9;

    // The states of the state column's lines, placed as the lines are.
    void setStates(const vestrel::graphs::Column& states, const vestrel::graphs::StateReader& reader,
        std::shared_ptr<const vestrel::graphs::Timeline::Layout> placement);

    // A state from the line at x0 up to the next line's place (or, for a stretch's last
    // line, its own).
    struct Segment {
        int x0, x1;
        int state;
    };
    const std::vector<Segment>& segments() const { return segments_; }
    // The state shown at a place (NoState where there is none).
    int stateAt(double x) const;
    // The states that occur, in the order of their codes, unknown last.
    QList<int> statesShown() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

private:
    std::vector<Segment> segments_;
    int left_ = 0, right_ = 0;
};

// The legend under the graphs: a swatch and a name per state shown.
class StateLegend : public QLabel {
    Q_OBJECT
public:
    explicit StateLegend(QWidget* parent = nullptr);
    void setStates(const QList<int>& states);
    QList<int> states() const { return states_; }

private:
    QList<int> states_;
};
