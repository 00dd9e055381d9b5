// Writing a report: the laid-out pages drawn into a PDF with Qt's own writer, and the
// JSON beside it. The PDF's fonts are embedded (with every font Qt falls back to for
// glyphs the main one lacks), so any text shows as typed wherever it is printed.
#pragma once

#include "service/reportlayout.h"

#include <QByteArray>
#include <QString>

class QPaintDevice;

namespace vestrel::service {

// Measures text with the report's font on a paint device (the PDF writer).
class FontMeasure : public TextMeasure {
public:
    // `scale`: the texts' size against the report's own (1.5 for the 150 % text size).
    explicit FontMeasure(QPaintDevice* device, double scale = 1.0);
    double width(const QString& text, const TextStyle& style) const override;
    double lineHeight(const TextStyle& style) const override;

private:
    QPaintDevice* device_;
    double scale_;
};

// The report's font family (falls back to the system's sans serif when missing).
QString reportFontFamily();

// Lays out and writes the PDF in one piece: the file appears complete or not at all.
// Returns the number of pages, or 0 with the reason in *error. `textScale` sizes the
// texts against the report's own (the text size setting: 1.25 for 125 %); the layout
// flows around them. The report is black on white whatever the window's look.
int writeReportPdf(const ReportContent& content, const QString& path, QString* error = nullptr,
    double textScale = 1.0);

// Writes bytes to path in one piece (created with its folder); false and the reason.
bool writeWhole(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace vestrel::service
