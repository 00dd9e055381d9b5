// The report's pages as geometry: where each line of text, rule, box and graph line goes
// on A4 pages, worked out from the report's content and a text measure. Pure: the PDF
// writer only draws the items, and tests check the geometry without any painting.
//
// Lengths are in the page's device units; PageSpec::unit says how many make a point.
#pragma once

#include "service/report.h"

#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace vestrel::service {

struct TextStyle {
    double size = 9; // points
    bool bold = false;
    bool operator==(const TextStyle&) const = default;
};

// How wide a text is and how tall its lines are, in device units.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual double width(const QString& text, const TextStyle& style) const = 0;
    virtual double lineHeight(const TextStyle& style) const = 0;
};

struct PageSpec {
    double width = 595.28; // A4 in points
    double height = 841.89;
    double margin = 42; // all four sides
    double unit = 1; // device units per point
};

// The colours the items use; the writer maps them to real colours.
enum class Ink : int { Text, Rule, HeaderFill, Grid, Band1, Band2, Series0 };
inline constexpr int seriesInks = 4;

struct PageItem {
    enum Kind { Text, Line, Box, Polyline } kind = Text;
    QRectF rect; // Text: the line's box (one line, it fits); Box: the box
    QString text;
    TextStyle style;
    Qt::Alignment align = Qt::AlignLeft;
    QPolygonF points; // Line: its two ends; Polyline: the points
    Ink ink = Ink::Text;
    double pen = 0.5; // points
    bool dashed = false;
};

struct ReportPage {
    QList<PageItem> items;
};

// Breaks a text into lines no wider than width: at blanks where it can, inside a word
// that is wider than a line, and at every line break of the text.
QStringList wrapText(const QString& text, double width, const TextStyle& style, const TextMeasure& measure);

// The text shortened with "…" to fit width (whole when it fits).
QString elideText(const QString& text, double width, const TextStyle& style, const TextMeasure& measure);

// About count round steps covering [low, high].
QList<double> niceTicks(double low, double high, int count);
// Marks along a run of `seconds`: every whole 1, 2, 5, 10, 15, 30 s, 1, 2, 5, 10, 15,
// 30 min or hours, at most eight or so, from 0.
QList<double> timeTicks(double seconds);

QList<ReportPage> layoutReport(const ReportContent& content, const PageSpec& page,
    const TextMeasure& measure);

} // namespace vestrel::service
