#include "monitor/recorder.h"
#include "monitor/recordingfeed.h"

#include "common/prompts.h"
#include "common/shell.h"
#include "monitor/statusform.h"
#include "monitor/statuspage.h"
#include "monitor/recordformat.h"
#include "base/programstate.h"
#include "base/texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QTimeEdit>
#include <QToolButton>

Recorder::Recorder(vestrel::Shell& shell, StatusForm& form, const StatusPage& status, QObject* parent)
    : QObject(parent), shell_(shell), form_(form), status_(status),
      dialogs_(std::make_unique<vestrel::DialogPrompts>()), prompts_(dialogs_.get())
{
    // Precise: a coarse timer may fire a little early, and a line written at 9.99 s
    // would carry the time stamp of the second before.
    clockTimer_.setInterval(1000);
    clockTimer_.setTimerType(Qt::PreciseTimer);
    intervalTimer_.setTimerType(Qt::PreciseTimer);
    connect(&clockTimer_, &QTimer::timeout, this, &Recorder::refreshCounter);
    connect(&intervalTimer_, &QTimer::timeout, this, &Recorder::intervalElapsed);
    pulseTimer_.setSingleShot(true);
    pulseTimer_.setInterval(750);
    connect(&pulseTimer_, &QTimer::timeout, this, &Recorder::pulse);
    ledTimer_.setSingleShot(true);
    ledTimer_.setInterval(500);
    connect(&ledTimer_, &QTimer::timeout, this, [this] {
        if (form_.ledRecordingLabel)
            form_.ledRecordingLabel->clear();
    });
}

Recorder::~Recorder() = default;

void Recorder::setPrompts(vestrel::Prompts* prompts) { prompts_ = prompts ? prompts : dialogs_.get(); }

void Recorder::toggleRec(bool b)
{
    if (!b) {
        stop();
        return;
    }
    if (recording_)
        return;

    const int model = vestrel::modelType.load();
    const QString proposed = vestrel::defaultRecordFileName(model, QDateTime::currentDateTime());
    const QString filter = QStringLiteral("%0 %1").arg(vestrel::text(90), QStringLiteral("(*.csv)"));
    QPointer<Recorder> self(this);
    // An existing file is appended to, never replaced.
    const QString path = prompts_->appendFileName(shell_.mainWindow(), vestrel::text(91), proposed, filter);
    if (!self)
        return;
    if (path.isEmpty()) {
        // Nothing is recorded, so the button goes back to its record look.
        showState(false);
        return;
    }

    int seconds = 0;
    if (form_.gapSecondsTimeEdit)
        seconds = QTime(0, 0).secsTo(form_.gapSecondsTimeEdit->time());
    startTo(path, seconds);
}

bool Recorder::startTo(const QString& path, int intervalSeconds)
{
    if (recording_)
        return false;
    const int model = vestrel::modelType.load();
    QPointer<Recorder> self(this);
    const bool headerWritten = lines_.writeHeader(path, model);
    if (!headerWritten) {
        reportFailure();
        if (!self)
            return false;
    }

    lines_.begin();
    refreshCounter();
    clockTimer_.start();
    intervalTimer_.start(qMax(1, intervalSeconds) * 1000);

    recording_ = true;
    showState(true);
    pulseTimer_.start();
    return headerWritten;
}

void Recorder::stop()
{
    if (recording_)
        vestrel::tellRecordingEnded(lines_.path());
    clockTimer_.stop();
    intervalTimer_.stop();
    recording_ = false;
    showState(false);
    pulse();
}

void Recorder::showState(bool running)
{
    if (QToolButton* button = form_.registrationToolButton) {
        button->setChecked(running);
        button->setIcon(QIcon(running ? QStringLiteral(":/icons/Resources/stop.png")
                                      : QStringLiteral(":/icons/Resources/rec.png")));
        button->setToolTip(vestrel::text(running ? 34 : 35));
        button->setText(vestrel::text(running ? 34 : 35));
        button->setAccessibleName(button->text());
    }
    if (QLabel* file = form_.recFileLabel) {
        // While recording: the file being written; stopped: where it was saved.
        // The file's name on the page (a whole path would widen the window), the whole
        // path in the tool tip.
        const QFileInfo info(lines_.path());
        const QString path = QDir::toNativeSeparators(info.absoluteFilePath());
        if (running) {
            file->setText(vestrel::text(1113).arg(info.fileName()));
            file->setToolTip(vestrel::text(1113).arg(path));
        } else if (file->text() == vestrel::text(1113).arg(info.fileName())) {
            file->setText(vestrel::text(1114).arg(path));
            file->setToolTip(file->text());
        }
    }
    if (form_.elapsedTimeLabel)
        form_.elapsedTimeLabel->setVisible(running);
    if (form_.recCounterTimeEdit)
        form_.recCounterTimeEdit->setVisible(running);
    if (form_.gapSecondsTimeEdit)
        form_.gapSecondsTimeEdit->setEnabled(!running);
}

void Recorder::pulse()
{
    QLabel* label = form_.recStatusLabel;
    if (!recording_) {
        pulseTimer_.stop();
        if (label)
            label->clear();
        return;
    }
    if (label)
        label->setText(label->text().isEmpty() ? QStringLiteral("RECORD") : QString());
    pulseTimer_.start();
}

void Recorder::resetRecordingWidgets()
{
    if (recording_) {
        // The page was left through its parameters button while recording: the
        // recording went on, so the page shows it running again.
        showState(true);
        refreshCounter();
        return;
    }
    showState(false);
    if (form_.ledRecordingLabel)
        form_.ledRecordingLabel->clear();
    if (form_.recCounterTimeEdit)
        form_.recCounterTimeEdit->setTime(QTime(0, 0));
    if (form_.recStatusLabel)
        form_.recStatusLabel->clear();
    if (form_.recFileLabel)
        form_.recFileLabel->clear();
}

void Recorder::refreshCounter()
{
    if (QTimeEdit* counter = form_.recCounterTimeEdit)
        counter->setTime(QTime(0, 0).addMSecs(lines_.elapsedMs()));
}

void Recorder::intervalElapsed()
{
    if (QLabel* led = form_.ledRecordingLabel) {
        led->setPixmap(QPixmap(QStringLiteral(":/icons/Resources/redled.png")));
        ledTimer_.start();
    }
    writeRecordLine();
}

void Recorder::writeRecordLine()
{
    // The report is shown once this interval's timer event is over: a box opened from
    // inside it would hold that timer, and with it every line, until it is closed.
    if (!lines_.writeLine(status_.records()))
        QTimer::singleShot(0, this, &Recorder::reportFailure);
}

void Recorder::reportFailure()
{
    // While one report is on screen the interval timer keeps firing; further failures
    // add nothing, so the user has one box to close, not a growing pile.
    if (reporting_)
        return;
    reporting_ = true;
    QPointer<Recorder> self(this);
    prompts_->report(nullptr, vestrel::Prompts::Critical, QCoreApplication::applicationName(),
        vestrel::text(93) + u' ' + lines_.path());
    if (self)
        reporting_ = false;
}
