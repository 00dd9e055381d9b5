// Making a visit's report: a visit with a 30-minute run check recorded one line a
// second (1,800 lines), forty parameter writes and long remarks. Prints the time to read
// the recording back, lay out and write the PDF and the JSON, and their sizes, against
// the goals (2 s, 2 MB). With --keep DIR the files stay in DIR (to look at the pages).
#include "../tests/servicefixtures.h"

#include "base/texts.h"
#include "service/report.h"
#include "service/reportpdf.h"
#include "service/runsummary.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace vestrel;
using namespace vestrel::service;
using namespace servicetest;

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    textTable = defaultTexts();
    QTemporaryDir temp;
    QString folder = temp.path();
    const QStringList args = app.arguments();
    if (const qsizetype k = args.indexOf(QStringLiteral("--keep")); k > 0 && k + 1 < args.size()) {
        folder = args[k + 1];
        QDir().mkpath(folder);
    }

    Visit v = solisVisit();
    v.customer = QStringLiteral(
        "H\u00f4tel \u00c9toile \u2013 \u0395\u03bb\u03bb\u03ac\u03b4\u03b1 \u4e2d\u6587\u5ba2\u6237 \u0e44\u0e17\u0e22 \u0939\u093f\u0928\u094d\u0926\u0940");
    v.runRecording = writeRecording(QDir(folder).filePath(QStringLiteral("run.csv")), at(10, 0), 1800);
    v.runMinutes = 30;
    v.runStart = at(10, 0);
    v.runEnd = at(10, 30);
    v.runComplete = true;
    v.markDone(Step::RunCheck);
    v.remarks = QStringLiteral(
        "Flue cleaned, gasket of the door replaced, ignition resistor measured at 380 ohm. ")
                    .repeated(12);
    ReportInputs in;
    in.made = at(10, 35);
    in.language = QStringLiteral("English");
    for (int i = 0; i < 40; ++i)
        in.writes << JournalEntry{at(9, 20, i), "SOLIS", "1.23", "12/03/13", "set",
            QStringLiteral("PG%1").arg(i + 1), QStringLiteral("Parameter number %1").arg(i + 1),
            QString::number(i), QString::number(i + 1), "written"};

    // A first run warms the font caches, as an earlier page of the program would.
    QString error;
    writeReportPdf(buildReport(v, in), QDir(folder).filePath(QStringLiteral("warm.pdf")), &error);

    QElapsedTimer clock;
    clock.start();
    in.run = summarizeRun(v.runRecording, 1, v.runStart, v.runEnd);
    const QString pdf = QDir(folder).filePath(QStringLiteral("report.pdf"));
    const QString json = QDir(folder).filePath(QStringLiteral("report.json"));
    const int pages = writeReportPdf(buildReport(v, in), pdf, &error);
    const bool jsonWritten = writeWhole(json, reportJson(v, in), &error);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const qint64 pdfSize = QFileInfo(pdf).size(), jsonSize = QFileInfo(json).size();

    std::printf("report with a 30-minute run check (%lld recorded lines, %d pages)\n", in.run.lines, pages);
    std::printf("  time to make it:  %.3f s   (goal <= 2 s)   %s\n", seconds, seconds <= 2 ? "ok" : "OVER");
    std::printf("  PDF size:         %.1f kB  (goal <= 2048 kB) %s\n", pdfSize / 1024.0,
        pdfSize <= 2 * 1024 * 1024 ? "ok" : "OVER");
    std::printf("  JSON size:        %.1f kB\n", jsonSize / 1024.0);
    if (pages == 0 || !jsonWritten) {
        std::printf("failed: %s\n", qPrintable(error));
        return 1;
    }
    return seconds <= 2 && pdfSize <= 2 * 1024 * 1024 ? 0 : 1;
}
