// The status page's live chart: a strip of the last ten minutes of the values the
// user picked, drawn as the graph windows draw (black, a line per value in its own
// colour, scaled to its own range, the time along the bottom). It only shows what the
// page hands it; pausing freezes the picture while readings keep arriving (the polling
// and the recording go on).
#pragma once

#include "monitor/livedata.h"

#include <QColor>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <QWidget>

using vestrel::LiveData;

class LiveChart : public QWidget {
    Q_OBJECT
public:
    explicit LiveChart(QWidget* parent = nullptr);

    LiveData& data() { return data_; }
    const LiveData& data() const { return data_; }
    // unit ("[°C]"): values of one unit share one scale and an axis marked with it.
    void setLook(int key, const QString& name, const QColor& colour, const QString& unit = QString());
    QColor colour(int key) const { return colours_.value(key, Qt::white); }

    // A reading; not `joined` to the one before it after a time the value was unknown.
    void add(int key, qint64 ms, double value, bool joined = true);
    // Whether the value's last reading is current; one that is not says so after its
    // figure in the legend ("not current").
    void setCurrent(int key, bool current);
    bool isCurrent(int key) const { return !notCurrent_.contains(key); }
    void setPaused(bool paused);
    bool isPaused() const { return paused_; }
    // What an empty chart says across its middle: how to add a value to it ("" once
    // it shows one).
    QString hint() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LiveData data_;
    LiveData frozen_; // what a paused chart shows
    qint64 frozenAt_ = 0;
    bool paused_ = false;
    QHash<int, QString> names_;
    QHash<int, QColor> colours_;
    QHash<int, QString> units_;
    QSet<int> notCurrent_;
    QTimer tick_; // moves the strip along when no reading arrives
};
