/*
 * Draws the laid-out report into a PDF and writes finished bytes to disk, both through QSaveFile,
 * so a failure before commit() leaves an existing file as it was. writeReportPdf opens the file,
 * takes the page's size from the PDF device, has the layout computed with a FontMeasure on that
 * same device, then paints the items page by page. fontFor serves both the measuring and the
 * painting; with one scale on both sides, the lines fit the boxes laid out for them.
 */
#include "service/reportpdf.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>

namespace vestrel::service {

namespace {

// Fine enough for print, and small numbers for the layout.
constexpr int resolution = 300;

QFont fontFor(const TextStyle& style, double scale)
{
    QFont f(reportFontFamily());
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(style.size * scale);
    f.setBold(style.bold);
    return f;
}

// Inks from Series0 on go to the table at the end, counted from 0: Series0 + 2 gives its third
// colour. Those past Series0 have no enumerator, so a new named ink belongs before Series0 and
// needs its own case.
QColor colourOf(Ink ink)
{
    switch (ink) {
    case Ink::Text: return Qt::black;
    case Ink::Rule: return QColor(60, 60, 60);
    case Ink::HeaderFill: return QColor(228, 230, 236);
    case Ink::Grid: return QColor(175, 175, 175);
    case Ink::Band1: return QColor(222, 234, 246);
    case Ink::Band2: return QColor(246, 232, 210);
    default: break;
    }
    // The lines of the graph: distinct in colour and in grey print.
    static const QColor series[seriesInks] = {QColor(200, 30, 30), QColor(20, 90, 200), QColor(20, 140, 60),
        QColor(110, 60, 150)};
    return series[(int(ink) - int(Ink::Series0)) % seriesInks];
}

// mkpath also succeeds when the folder exists, and a bare file name gives the current folder.
bool makeFolderFor(const QString& path, QString* error)
{
    const QString folder = QFileInfo(path).path();
    if (QDir().mkpath(folder))
        return true;
    if (error)
        *error = QStringLiteral("%1: cannot create the folder").arg(QDir::toNativeSeparators(folder));
    return false;
}

} // namespace

QString reportFontFamily() { return QStringLiteral("DejaVu Sans"); }

// The device is borrowed, so it must outlive the measure.
FontMeasure::FontMeasure(QPaintDevice* device, double scale) : device_(device), scale_(scale) {}

double FontMeasure::width(const QString& text, const TextStyle& style) const
{
    return QFontMetricsF(fontFor(style, scale_), device_).horizontalAdvance(text);
}

double FontMeasure::lineHeight(const TextStyle& style) const
{
    return QFontMetricsF(fontFor(style, scale_), device_).lineSpacing();
}

int writeReportPdf(const ReportContent& content, const QString& path, QString* error, double textScale)
{
    if (!makeFolderFor(path, error))
        return 0;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return 0;
    }
    // The layout starts with one page, so a written report counts at least 1 and 0 stays free to
    // mean failure.
    int pages = 0;
    {
        // The writer lives in a scope of its own, so it is gone before the file under it is
        // committed.
        QPdfWriter pdf(&file);
        pdf.setResolution(resolution);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        pdf.setTitle(content.title + QStringLiteral(" ") + content.subtitle);
        pdf.setCreator(QStringLiteral("Vestrel"));
        const QRect paint = pdf.pageLayout().paintRectPixels(resolution);
        PageSpec spec;
        // At 300 units per inch a point is 300 / 72, about 4.17 units. The PDF page has no margins
        // of its own, so the layout's 42 points, 175 units, are the only ones.
        spec.unit = resolution / 72.0;
        spec.width = paint.width();
        spec.height = paint.height();
        const FontMeasure measure(&pdf, textScale);
        const QList<ReportPage> laidOut = layoutReport(content, spec, measure);
        QPainter painter;
        if (!painter.begin(&pdf)) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
            file.cancelWriting();
            return 0;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        for (const ReportPage& page : laidOut) {
            // begin() has opened the first page, so a new one is asked for only from the second
            // on.
            if (pages++ > 0)
                pdf.newPage();
            for (const PageItem& item : page.items) {
                QPen pen(colourOf(item.ink), item.pen * spec.unit);
                if (item.dashed)
                    pen.setStyle(Qt::DashLine);
                switch (item.kind) {
                case PageItem::Text:
                    painter.setPen(colourOf(item.ink));
                    painter.setFont(fontFor(item.style, textScale));
                    painter.drawText(item.rect, int(item.align | Qt::AlignVCenter) | Qt::TextSingleLine,
                        item.text);
                    break;
                case PageItem::Line:
                    painter.setPen(pen);
                    painter.drawLine(item.points.value(0), item.points.value(1));
                    break;
                case PageItem::Box:
                    // Ink::Grid means an outlined box, as for the chart's frame; the others are
                    // filled without an outline.
                    if (item.ink == Ink::Grid) {
                        painter.setPen(pen);
                        painter.setBrush(Qt::NoBrush);
                    } else {
                        painter.setPen(Qt::NoPen);
                        painter.setBrush(colourOf(item.ink));
                    }
                    painter.drawRect(item.rect);
                    painter.setBrush(Qt::NoBrush);
                    break;
                case PageItem::Polyline:
                    painter.setPen(pen);
                    painter.drawPolyline(item.points);
                    break;
                }
            }
        }
        painter.end();
    }
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return 0;
    }
    return pages;
}

bool writeWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    if (!makeFolderFor(path, error))
        return false;
    QSaveFile file(path);
    // The order matters: commit() runs only after the full count was written. Otherwise the
    // QSaveFile is destroyed uncommitted and discards what it wrote.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

} // namespace vestrel::service
