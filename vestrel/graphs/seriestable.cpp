#include "graphs/seriestable.h"

#include "base/programstate.h"
#include "monitor/recordformat.h"

namespace vestrel::graphs {

static_assert(int(RecordColumnKind::Numeric) == NumericSeries && int(RecordColumnKind::OnOff) == OnOffSeries
                  && int(RecordColumnKind::Text) == TextSeries,
              "a series is drawn by the kind of its column");

namespace {

const QString celsius = QString::fromLatin1("[\xB0" "C]");

// How a model's columns are drawn, in column order: the unit shown with the values and
// the colour. Names and kinds are the recording's own.
struct Look {
    QString unit;
    QColor colour;
};

QList<Look> looks(int modelType)
{
    // Columns 1 to 6, the same on every model.
    QList<Look> t{{celsius, Qt::red},   {celsius, Qt::green},  {QString(), Qt::cyan},
                  {QStringLiteral("[%]"), Qt::magenta}, {QString(), Qt::yellow},
                  {QStringLiteral("[sec]"), Qt::lightGray}};
    switch (modelType) {
    case Solis:
        t << Look{celsius, Qt::darkYellow} << Look{QString(), QColor(255, 75, 3)}
          << Look{QString(), QColor(125, 184, 155)} << Look{QString(), QColor(203, 46, 83)}
          << Look{QString(), QColor(203, 136, 53)} << Look{QString(), Qt::darkGreen}
          << Look{QString(), Qt::darkMagenta} << Look{QString(), Qt::blue};
        break;
    case Unda:
        t << Look{celsius, Qt::darkYellow} << Look{QString(), QColor(255, 75, 3)}
          << Look{QString(), QColor(125, 184, 155)} << Look{QString(), QColor(203, 46, 83)}
          << Look{QString(), QColor(203, 136, 53)} << Look{QString(), QColor(101, 63, 11)}
          << Look{QString(), QColor(1, 225, 59)} << Look{QString(), Qt::blue}
          << Look{QString(), QColor(175, 255, 0)} << Look{QString(), QColor(255, 190, 25)}
          << Look{QString(), QColor(175, 0, 255)} << Look{QString(), QColor(0, 175, 255)}
          << Look{QString(), Qt::darkGreen} << Look{QString(), Qt::darkMagenta};
        break;
    case VentoDuct:
        t << Look{celsius, Qt::darkYellow} << Look{QString(), QColor(255, 75, 3)}
          << Look{QString(), QColor(125, 184, 155)} << Look{QString(), QColor(203, 46, 83)}
          << Look{QString(), QColor(203, 136, 53)} << Look{QString(), QColor(0, 175, 255)}
          << Look{QString(), QColor(0, 175, 189)} << Look{QString(), Qt::blue}
          << Look{QString(), QColor(175, 255, 0)} << Look{QStringLiteral("[%]"), QColor(255, 190, 25)}
          << Look{QStringLiteral("[%]"), QColor(175, 0, 255)} << Look{QString(), Qt::darkGreen}
          << Look{QString(), Qt::darkMagenta};
        break;
    default:
        return {};
    }
    return t;
}

} // namespace

QList<SeriesSpec> seriesTable(int modelType)
{
    const QList<RecordColumn> columns = recordColumns(modelType);
    const QList<Look> look = looks(modelType);
    QList<SeriesSpec> t;
    for (qsizetype k = 0; k < columns.size() && k < look.size(); ++k)
        t << SeriesSpec{columns[k].title, look[k].unit, look[k].colour, int(columns[k].kind)};
    return t;
}

} // namespace vestrel::graphs
