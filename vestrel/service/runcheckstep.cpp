// The Run check step: a recording of the stove running for the step's time, with the
// main temperatures and the power on a live chart.
#include "service/serviceflow.h"

#include "base/programstate.h"
#include "base/texts.h"
#include "board/serialthread.h"
#include "common/inputblock.h"
#include "common/shell.h"
#include "monitor/livechart.h"
#include "monitor/livedata.h"
#include "monitor/recordformat.h"
#include "monitor/statusdecoder.h"
#include "service/runsummary.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>

using namespace vestrel;
using namespace vestrel::service;

namespace {

// Lines of a run check's recording: one every two seconds.
constexpr int runInterval = 2;

} // namespace

void ServiceFlow::setRunSeconds(int seconds)
{
    // Negative lengths are stored as 0.
    visit_.runSeconds = qMax(0, seconds);
    saveDraftNow();
}

QString ServiceFlow::runTimeText(qint64 seconds) const
{
    // Minutes aren't carried into hours: 65 s gives 1:05 and 3725 s gives 62:05.
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Asks the board for an answer first, then starts the recording, and only then overwrites the
// visit's run fields, so a recording that fails to start keeps the earlier run's path and times.
// The active run timer marks a run as going on: it refuses a second start here and lets statusRead
// feed the chart.
void ServiceFlow::startRunCheck()
{
    if (busy_ || !active_ || runTimer_.isActive() || !host_.startRecording)
        return;
    {
        // These guards end with the inner block, so busy_ has its old value again before the
        // recording starts.
        const QScopedValueRollback<bool> busy(busy_, true);
        const UserInputBlock block;
        const SerialThread::IdleScope idle(shell_.pollingThread());
        if (!boardAnswers(Step::RunCheck))
            return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QString path = defaultRecordFileName(visit_.modelType, now);
    if (!host_.startRecording(path, runInterval)) {
        visit_.setProblem(Step::RunCheck, text(692));
        changed();
        message(visit_.problem(Step::RunCheck));
        return;
    }
    visit_.runRecording = QDir::fromNativeSeparators(path);
    // Cut to the whole second, as runEnd is: 10:15:03.480 becomes 10:15:03.000.
    visit_.runStart = now.addMSecs(-now.time().msec());
    visit_.runEnd = QDateTime();
    visit_.runComplete = false;
    visit_.setProblem(Step::RunCheck, QString());
    // Kept for finishRunCheck, which compares it with the state at the end to tell whether the
    // board answered through the run.
    linkAtRunStart_ = LinkState::instance().snapshot();
    // The live chart: the main temperatures and the power.
    LiveChart* chart = form_.runChart;
    // Earlier picks are cleared first, so that columns picked before don't stay on the chart
    // beside this model's.
    LiveData& data = chart->data();
    for (int key : data.pickedKeys())
        data.pick(key, false);
    const RunColumns columns = runColumns(visit_.modelType);
    const QList<RecordColumn> titles = recordColumns(visit_.modelType);
    static const QColor colours[] = {QColor(255, 80, 80), QColor(80, 160, 255), QColor(80, 220, 120),
        QColor(230, 200, 60)};
    int k = 0;
    for (int column : columns.temperatures + QList<int>{columns.power}) {
        data.pick(column, true);
        chart->setLook(column, titles.value(column).title, colours[k++ % 4]);
    }
    chart->update();
    runTimer_.start(visit_.runLengthSeconds() * 1000);
    runTicker_.start();
    form_.runStartButton->setEnabled(false);
    form_.runStopButton->setEnabled(true);
    form_.runProgressLabel->setText(text(676).arg(runTimeText(0), runTimeText(visit_.runLengthSeconds())));
    message(QString());
    changed();
}

void ServiceFlow::stopRunCheck()
{
    if (runTimer_.isActive())
        finishRunCheck(true);
}

// Ends the run both for a stop by hand and for a run that lasted its time. Only a run that was not
// stopped and was answered throughout counts as complete; a stopped one reports the stop, even if
// answers were missing too.
void ServiceFlow::finishRunCheck(bool stopped)
{
    runTimer_.stop();
    runTicker_.stop();
    if (host_.stopRecording)
        host_.stopRecording();
    const QDateTime now = QDateTime::currentDateTime();
    visit_.runEnd = now.addMSecs(-now.time().msec());
    const bool answered = answeredThroughRun(linkAtRunStart_, LinkState::instance().snapshot());
    visit_.runComplete = !stopped && answered;
    visit_.setProblem(Step::RunCheck, stopped ? text(691) : answered ? QString() : text(682));
    form_.runStartButton->setEnabled(true);
    form_.runStopButton->setEnabled(false);
    form_.runProgressLabel->setText(QString());
    changed();
    message(visit_.problem(Step::RunCheck));
}

// Adds the readings of one group to the live chart while a run is going on. The values of a group
// share one time stamp, so their points line up.
void ServiceFlow::statusRead(short group, short first, short second, short third)
{
    if (!runTimer_.isActive())
        return;
    const StatusUpdate update = decodeStatusGroup(visit_.modelType, group, first, second, third, hubaMode);
    if (!update.accepted)
        return;
    const RunColumns columns = runColumns(visit_.modelType);
    // The chart's keys are the recording's columns: the boxes of the group in column order.
    auto columnOf = [&](StatusBox role) {
        // Roles without a column give -1 and are dropped below. WaterProbe and ProbeChannel1 share
        // column 6, which reaches the chart only where the model's run columns name it.
        switch (role) {
        case StatusBox::SmokeTemperature: return 0;
        case StatusBox::AirTemperature: return 1;
        case StatusBox::Power: return 2;
        case StatusBox::WaterProbe:
        case StatusBox::ProbeChannel1: return 6;
        default: return -1;
        }
    };
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    for (const auto& [role, shown] : update.boxes) {
        const int column = columnOf(role);
        bool ok = false;
        const double value = chartValue(shown, &ok);
        if (column >= 0 && ok && (columns.temperatures.contains(column) || column == columns.power))
            form_.runChart->add(column, ms, value);
    }
}
