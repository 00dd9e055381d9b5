/*
 * Pairs two lists by position to build the drawing specification of a board model: the recording
 * format supplies each column's title and kind, and a table here supplies its unit and colour. A
 * look therefore belongs to a column only through its place in the list, so inserting, removing or
 * reordering one shifts every look after it onto another column.
 */
#include "graphs/seriestable.h"

#include "base/programstate.h"
#include "monitor/recordformat.h"

namespace vestrel::graphs {

// seriesTable() stores the column's kind as a plain int, and the graphs compare it with
// SeriesKind. Renumbering either enum alone stops the build here.
static_assert(int(RecordColumnKind::Numeric) == NumericSeries && int(RecordColumnKind::OnOff) == OnOffSeries
                  && int(RecordColumnKind::Text) == TextSeries,
    "a series is drawn by the kind of its column");

namespace {

// The literal is split because a hex escape takes every hex digit that follows: unsplit, the C
// would be read as part of the escape.
const QString celsius = QString::fromLatin1("[\xB0"
                                            "C]");

// How a model's columns are drawn, in column order: the unit shown with the values and
// the colour. Names and kinds are the recording's own.
struct Look {
    QString unit;
    QColor colour;
};

QList<Look> looks(int modelType)
{
    const QString none, percent = QStringLiteral("[%]");
    // Columns 1 to 11 look the same on every model.
    QList<Look> t{{celsius, Qt::red}, {celsius, Qt::green}, {none, Qt::cyan}, {percent, Qt::magenta},
        {none, Qt::yellow}, {QStringLiteral("[sec]"), Qt::lightGray}, {celsius, Qt::darkYellow},
        {none, QColor(255, 75, 3)}, {none, QColor(125, 184, 155)}, {none, QColor(203, 46, 83)},
        {none, QColor(203, 136, 53)}};
    switch (modelType) {
    case Solis: t.append({{none, Qt::darkGreen}, {none, Qt::darkMagenta}, {none, Qt::blue}}); break;
    case Unda:
        t.append({{none, QColor(101, 63, 11)}, {none, QColor(1, 225, 59)}, {none, Qt::blue},
            {none, QColor(175, 255, 0)}, {none, QColor(255, 190, 25)}, {none, QColor(175, 0, 255)},
            {none, QColor(0, 175, 255)}, {none, Qt::darkGreen}, {none, Qt::darkMagenta}});
        break;
    case VentoDuct:
        t.append({{none, QColor(0, 175, 255)}, {none, QColor(0, 175, 189)}, {none, Qt::blue},
            {none, QColor(175, 255, 0)}, {percent, QColor(255, 190, 25)}, {percent, QColor(175, 0, 255)},
            {none, Qt::darkGreen}, {none, Qt::darkMagenta}});
        break;
    // An unknown model gets no looks, not even the shared eleven, so seriesTable() returns an
    // empty list for it.
    default: return {};
    }
    return t;
}

} // namespace

QList<SeriesSpec> seriesTable(int modelType)
{
    const QList<RecordColumn> columns = recordColumns(modelType);
    const QList<Look> look = looks(modelType);
    QList<SeriesSpec> t;
    // Stops at the shorter list, so a column without a look, or a look without a column, yields no
    // series.
    for (qsizetype k = 0; k < columns.size() && k < look.size(); ++k)
        t << SeriesSpec{columns[k].title, look[k].unit, look[k].colour, int(columns[k].kind)};
    return t;
}

} // namespace vestrel::graphs
