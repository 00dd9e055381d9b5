// The Finish step: the remarks, and the report made as PDF and JSON from what the visit found.
#include "service/serviceflow.h"

#include "base/programstate.h"
#include "base/settingskeys.h"
#include "base/texts.h"
#include "common/looks.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "common/waitcursor.h"
#include "parameters/changereason.h"
#include "service/draft.h"
#include "service/report.h"
#include "service/reportpdf.h"
#include "service/runsummary.h"
#include "service/stepsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>

using namespace vestrel;
using namespace vestrel::service;

// A report counts as made once the visit carries its PDF path, which makeReport sets only after
// both files are written. The remarks and the report button follow active_ instead, so both close
// when makeReport ends the visit.
void ServiceFlow::refreshFinish()
{
    const bool made = !visit_.reportPdf.isEmpty();
    form_.openReportButton->setEnabled(made);
    form_.openFolderButton->setEnabled(made);
    form_.reportButton->setEnabled(active_);
    form_.remarksEdit->setReadOnly(!active_);
    form_.reportLabel->setText(
        made ? QStringLiteral("%1\n%2\n%3").arg(text(672), visit_.reportPdf, visit_.reportJson) : text(695));
}

void ServiceFlow::makeReport()
{
    // While the run timer is active no report is made, as the run check's result would still be
    // missing from it.
    if (busy_ || !active_ || runTimer_.isActive())
        return;
    // Every step but the last, Finish itself, must be done or skipped. One step still to do is
    // enough to stop here, with the names of all such steps in the message.
    QStringList open;
    for (int i = 0; i < stepCount - 1; ++i)
        if (visit_.state(Step(i)) == StepState::ToDo)
            open << stepName(Step(i));
    if (!open.isEmpty()) {
        message(text(671).arg(open.join(QStringLiteral(", "))));
        return;
    }
    const QScopedValueRollback<bool> busy(busy_, true);
    WaitCursor cursor;
    const QDateTime now = QDateTime::currentDateTime();
    ReportInputs in;
    // Cut to whole seconds, 14:05:09.730 to 14:05:09, because this time is also the upper bound
    // for the journal lines.
    in.made = now.addMSecs(-now.time().msec());
    in.writes = readVisitJournal(journalPath(), visit_, in.made);
    // Without a recording or a valid start, in.run keeps its defaults and buildReport leaves the
    // chart out. A run without an end is summarized up to the report's time.
    if (!visit_.runRecording.isEmpty() && visit_.runStart.isValid())
        in.run = summarizeRun(visit_.runRecording, visit_.modelType, visit_.runStart,
            visit_.runEnd.isValid() ? visit_.runEnd : in.made);
    in.hubaMode = hubaMode;
    in.language = settings::readText(settings::language, QString::fromLatin1(settings::defaultLanguage));
    QString base = reportBaseName(in.made, visit_.modelType, visit_.serial);
    // Both endings are tested so that the PDF and the JSON share one free name: base, then base-2,
    // base-3. The name is built afresh each time, so suffixes don't pile up.
    for (int n = 2; QFileInfo::exists(base + QStringLiteral(".pdf"))
                    || QFileInfo::exists(base + QStringLiteral(".json"));
         ++n)
        base = reportBaseName(in.made, visit_.modelType, visit_.serial) + QStringLiteral("-%1").arg(n);
    // Work goes on in a copy, so a failure leaves visit_ without report paths or a finish time.
    Visit finished = visit_;
    finished.reportPdf = base + QStringLiteral(".pdf");
    finished.reportJson = base + QStringLiteral(".json");
    finished.finished = in.made;
    QString error;
    // The report's texts in the text size of the window.
    const bool written = writeReportPdf(buildReport(finished, in), finished.reportPdf, &error,
                             vestrel::currentTextPercent() / 100.0)
                             > 0
                         && writeWhole(finished.reportJson, reportJson(finished, in), &error);
    cursor.restore();
    if (!written) {
        // Nothing is lost: the visit and its draft stay as they were, and the report can
        // be made again once the folder can be written.
        QFile::remove(finished.reportPdf);
        const QString why = QStringLiteral("%1\n%2").arg(text(649), error);
        visit_.setProblem(Step::Finish, why);
        changed();
        message(why);
        prompts().report(shell_.mainWindow(), Prompts::Critical, text(650), why);
        return;
    }
    // visit_ has no paths yet at this point, hence those of the copy.
    if (host_.reportMade)
        host_.reportMade(finished.reportJson, finished.reportPdf);
    visit_ = finished;
    visit_.markDone(Step::Finish);
    visit_.setProblem(Step::Finish, QString());
    active_ = false;
    sessionReason().endVisit();
    // The draft goes only after both files are written; until then it is what brings the visit
    // back after a crash.
    removeDraft(draftPath());
    refreshList();
    refreshStep();
    message(QString());
    form_.openReportButton->setFocus();
}

void ServiceFlow::openReport()
{
    // The stored path is relative ("reports/..."), and a file URL needs an absolute one.
    if (!visit_.reportPdf.isEmpty() && host_.openUrl)
        host_.openUrl(QUrl::fromLocalFile(QFileInfo(visit_.reportPdf).absoluteFilePath()));
}

void ServiceFlow::openReportsFolder()
{
    if (!visit_.reportPdf.isEmpty() && host_.openUrl)
        host_.openUrl(QUrl::fromLocalFile(QFileInfo(visit_.reportPdf).absolutePath()));
}
