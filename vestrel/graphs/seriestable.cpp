#include "graphs/seriestable.h"

#include "base/texts.h"

namespace vestrel::graphs {

namespace {

const QString celsius = QString::fromLatin1("[\xB0" "C]");

SeriesSpec spec(const QString& name, const QString& unit, const QColor& colour, int kind)
{
    return SeriesSpec{name, unit, colour, kind};
}

// Columns 1 to 6, the same on every model.
QList<SeriesSpec> commonColumns()
{
    return {
        spec(text(122), celsius, Qt::red, NumericSeries),
        spec(text(123), celsius, Qt::green, NumericSeries),
        spec(text(124), QString(), Qt::cyan, NumericSeries),
        spec(text(125), QStringLiteral("[%]"), Qt::magenta, NumericSeries),
        spec(text(126), QString(), Qt::yellow, NumericSeries),
        spec(text(127), QStringLiteral("[sec]"), Qt::lightGray, NumericSeries),
    };
}

} // namespace

QList<SeriesSpec> seriesTable(int modelType)
{
    QList<SeriesSpec> t;
    switch (modelType) {
    case 1:
        t = commonColumns();
        t << spec(text(128), celsius, Qt::darkYellow, NumericSeries)
          << spec(text(129), QString(), QColor(255, 75, 3), TextSeries)
          << spec(text(132), QString(), QColor(125, 184, 155), NumericSeries)
          << spec(text(130), QString(), QColor(203, 46, 83), NumericSeries)
          << spec(text(131), QString(), QColor(203, 136, 53), NumericSeries)
          << spec(text(248), QString(), Qt::darkGreen, NumericSeries)
          << spec(text(249), QString(), Qt::darkMagenta, NumericSeries)
          << spec(text(251), QString(), Qt::blue, TextSeries);
        break;
    case 2:
        t = commonColumns();
        t << spec(text(137), celsius, Qt::darkYellow, NumericSeries)
          << spec(text(129), QString(), QColor(255, 75, 3), TextSeries)
          << spec(text(138), QString(), QColor(125, 184, 155), OnOffSeries)
          << spec(text(139), QString(), QColor(203, 46, 83), OnOffSeries)
          << spec(text(141), QString(), QColor(203, 136, 53), OnOffSeries)
          << spec(text(140), QString(), QColor(101, 63, 11), OnOffSeries)
          << spec(text(142), QString(), QColor(1, 225, 59), OnOffSeries)
          << spec(text(130), QString(), Qt::blue, TextSeries)
          << spec(text(131), QString(), QColor(175, 255, 0), NumericSeries)
          << spec(QStringLiteral("ktr 500"), QString(), QColor(255, 190, 25), NumericSeries)
          << spec(text(143), QString(), QColor(175, 0, 255), OnOffSeries)
          << spec(text(144), QString(), QColor(0, 175, 255), OnOffSeries)
          << spec(text(248), QString(), Qt::darkGreen, NumericSeries)
          << spec(text(249), QString(), Qt::darkMagenta, NumericSeries);
        break;
    case 3:
        // Columns 7 and 11 carry the recorder's titles of these columns, so the graph
        // names what the file's title line names.
        t = commonColumns();
        t << spec(text(39), celsius, Qt::darkYellow, NumericSeries)
          << spec(text(129), QString(), QColor(255, 75, 3), TextSeries)
          << spec(text(138), QString(), QColor(125, 184, 155), OnOffSeries)
          << spec(text(139), QString(), QColor(203, 46, 83), OnOffSeries)
          << spec(text(140) + QLatin1Char(' ') + text(38).toLower(), QString(),
                  QColor(203, 136, 53), OnOffSeries)
          << spec(text(140), QString(), QColor(0, 175, 255), OnOffSeries)
          << spec(text(142), QString(), QColor(0, 175, 189), OnOffSeries)
          << spec(text(130), QString(), Qt::blue, TextSeries)
          << spec(text(131), QString(), QColor(175, 255, 0), NumericSeries)
          << spec(text(37), QStringLiteral("[%]"), QColor(255, 190, 25), NumericSeries)
          << spec(text(38), QStringLiteral("[%]"), QColor(175, 0, 255), NumericSeries)
          << spec(text(248), QString(), Qt::darkGreen, NumericSeries)
          << spec(text(249), QString(), Qt::darkMagenta, NumericSeries);
        break;
    default:
        break;
    }
    return t;
}

} // namespace vestrel::graphs
