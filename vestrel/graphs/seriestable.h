// The graphs of each board model: which recorded column becomes which series, with
// its name, unit, colour and kind.
#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace vestrel::graphs {

// How a series is drawn.
enum SeriesKind : int {
    NumericSeries = 0, // polyline of the values, each labelled
    OnOffSeries = 1, // steps between top (on) and bottom (off)
    TextSeries = 2, // dashed marks where the text changes, texts in a lane
};

struct SeriesSpec {
    QString name; // in the current language
    QString unit; // may be empty
    QColor colour;
    int kind;
};

// The series of a model type (1 SOLIS, 2 UNDA, 3 VENTO-DUCT) in column order, column 1
// first; empty for any other type. Names come from the current text table.
QList<SeriesSpec> seriesTable(int modelType);

} // namespace vestrel::graphs
