// The run check's recording read back for the report: the main temperatures and the
// power as lines with their minimum and maximum, and the stove's states as spans. Read
// with the graph viewer's reader; only the lines between the run's start and end count
// (a recording file may hold earlier recordings).
#pragma once

#include "board/linkstate.h"

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QString>

namespace vestrel::service {

struct RunSeries {
    QString name;
    bool temperature = true; // drawn on the temperature scale (else: the power)
    int samples = 0; // lines that held a value
    double minimum = 0, maximum = 0;
    QDateTime minimumAt, maximumAt;
    // Points of the line: x seconds from the run's start, y the value; at most a few
    // hundred (each slice of time keeps its lowest and highest sample).
    QList<QPointF> points;
};

struct StateSpan {
    double from = 0, to = 0; // seconds from the run's start
    QString state;
};

struct RunSummary {
    bool read = false; // the recording could be read
    QDateTime start, end; // of the lines used
    double seconds = 0; // from start to end
    qint64 lines = 0;
    QList<RunSeries> series;
    QList<StateSpan> states;
};

// Reads `path` (a recording of a `modelType` board) and sums up its lines from `from`
// to `to` (whole seconds, both included). maxPoints bounds each line's points.
RunSummary summarizeRun(const QString& path, int modelType, const QDateTime& from, const QDateTime& to,
    int maxPoints = 400);

// The recording columns shown: the temperatures of the model, the power and the state.
struct RunColumns {
    QList<int> temperatures;
    int power = -1;
    int state = -1;
};
RunColumns runColumns(int modelType);

// Whether the board answered through a run check, as the link banner of the board pages
// tells it: the link live at the check's end (not "no answer since"), and never lost
// (device gone, another board) since the check began.
bool answeredThroughRun(const LinkState::Snapshot& atStart, const LinkState::Snapshot& atEnd);

} // namespace vestrel::service
