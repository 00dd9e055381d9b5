// A graph window: the recorded series over time in a zoomable, scrollable view, with
// two lists on the left for choosing which series are drawn. Double click (or Enter)
// on a series moves it to the other list and shows or hides it.
#pragma once

#include <QList>
#include <QSplitter>
#include <QTime>

class QGraphicsScene;
class QLabel;
class QListWidget;
class QListWidgetItem;
class Axes;
class BrokenLine;
class GraphView;

class GraphicsDisplayer : public QSplitter {
    Q_OBJECT
public:
    // series: at least one; the window takes them over (shown or hidden, they are
    // deleted with it).
    GraphicsDisplayer(const QList<BrokenLine*>& series, const QTime& interval);
    ~GraphicsDisplayer() override;

    QGraphicsScene* scene() const { return scene_; }
    GraphView* view() const { return view_; }
    Axes* axes() const { return axes_; }
    const QList<BrokenLine*>& series() const { return series_; }
    int largestSampleCount() const { return largestCount_; }

public slots:
    void updateLists(QListWidgetItem* item);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    BrokenLine* seriesOf(QListWidgetItem* item) const;

    QTime interval_;
    int largestCount_ = 0;
    int pixelsPerInterval_ = 53;
    QLabel* viewedListLabel_;
    QListWidget* viewedList_;
    QLabel* unviewedListLabel_;
    QListWidget* unviewedList_;
    QGraphicsScene* scene_;
    GraphView* view_;
    QList<BrokenLine*> series_;
    Axes* axes_;
};
