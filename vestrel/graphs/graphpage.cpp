/*
 * Turns a chosen CSV recording into a graph window and keeps track of the windows still open.
 * openRecording does the work in a fixed order: the model is read first because it selects both
 * how the data is read and which series are made, then come the columns, the timing and the
 * window. The page holds its windows through guarded pointers and does not own them, so they can
 * outlive it. Prompts go through one replaceable pointer, which is also handed to each new window.
 */
#include "graphs/graphpage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>

#include "common/prompts.h"
#include "common/shell.h"
#include "common/waitcursor.h"
#include "graphs/brokenline.h"
#include "graphs/graphicsdisplayer.h"
#include "graphs/recording.h"
#include "graphs/seriestable.h"
#include "graphs/stovestates.h"
#include "base/programstate.h"
#include "base/texts.h"

using namespace vestrel::graphs;
using vestrel::Prompts;
using vestrel::WaitCursor;

namespace {

const QString applicationName = QStringLiteral("Vestrel");

} // namespace

// prompts_ can take its value from dialogs_ because dialogs_ is declared first in the class and so
// is built first; swapping the two members would break this.
GraphPage::GraphPage(vestrel::Shell& shell, QObject* parent)
    : QObject(parent), shell_(shell), dialogs_(std::make_unique<vestrel::DialogPrompts>()),
      prompts_(dialogs_.get()), sampleLimit_(maxSamples)
{
}

GraphPage::~GraphPage()
{
    // A window left open falls back to the real dialogs: the ones given may go with us.
    for (GraphicsDisplayer* w : windows())
        w->setPrompts(nullptr);
}

void GraphPage::setPrompts(Prompts* prompts) { prompts_ = prompts ? prompts : dialogs_.get(); }

void GraphPage::showGraphicsSlot()
{
    QString path;
    {
        WaitCursor wait;
        // The folder also holds files that are no recordings (the change journal).
        path = prompts_->openListedFileName(shell_.mainWindow(), vestrel::text(89),
            QStringLiteral("log") + QDir::separator() + QStringLiteral("debug.csv"),
            QStringLiteral("%1 (*.csv)").arg(vestrel::text(90)), &vestrel::graphs::isRecordingFile);
    }
    if (path.isEmpty())
        return;
    openRecording(path);
}

GraphicsDisplayer* GraphPage::openRecording(const QString& path)
{
    WaitCursor wait;
    QElapsedTimer clock;
    clock.start();
    // Cleared first, so an opening that returns early leaves 0 in the steps it did not reach.
    stages_ = {};
    // Restarting the clock makes each figure cover only the time since the previous stage:
    // 2,500,000 ns is stored as 2.5 ms.
    const auto stage = [&](double& ms) {
        ms = clock.nsecsElapsed() / 1e6;
        clock.restart();
    };
    auto report = [this](Prompts::Kind kind, const QString& title, const QString& text) {
        prompts_->report(shell_.mainWindow(), kind, title, text);
    };
    bool opened = false;
    const QString model = readFileKeyNoSemicolons(path, QStringLiteral("MODEL"), &opened);
    // This does not end the opening; the model check below decides whether to go on.
    if (!opened)
        report(Prompts::Information, applicationName,
            QStringLiteral("Cannot open file %1 for reading parameter %2")
                .arg(path, QStringLiteral("MODEL")));
    const int modelType = recordedModelType(model.trimmed());
    // A file naming no model we know is not a recording of ours: say so rather than
    // doing nothing.
    if (model.isEmpty() || modelType == vestrel::NoModel) {
        report(Prompts::Critical, vestrel::text(49), vestrel::text(158) + applicationName);
        return nullptr;
    }

    RecordingData data = readRecordingData(path, modelType, sampleLimit_);
    if (!data.opened) {
        report(Prompts::Critical, vestrel::text(49), QStringLiteral("%0 %1").arg(vestrel::text(27), path));
        return nullptr;
    }
    stage(stages_.readMs);

    const QList<SeriesSpec> table = seriesTable(modelType);
    QList<BrokenLine*> series;
    // There is one series per table entry, in table order. With 5 entries and 3 columns read,
    // entries 3 and 4 get a new Column on the same time line, so indexes still match the table.
    for (int k = 0; k < table.size(); ++k) {
        const SeriesSpec& s = table[k];
        series << new BrokenLine(s.name,
            k < data.columns.size() ? std::move(data.columns[k]) : Column(s.kind, data.timeline), s.colour,
            s.unit, s.kind);
    }
    data.columns.clear();
    // GraphicsDisplayer needs at least one series, so a model with an empty table opens no window.
    if (series.isEmpty())
        return nullptr;

    stage(stages_.seriesMs);

    const RecordingTiming timing = readRecordingTiming(path);
    // Only a warning: the window still opens, with whatever timing holds.
    if (!timing.opened)
        report(Prompts::Warning, applicationName,
            QStringLiteral("Cannot open file %0 for reading").arg(path));
    stage(stages_.timingMs);

    auto* window = new GraphicsDisplayer(series, timing.interval);
    stage(stages_.windowMs);
    window->setRecordingHeader(data.header);
    window->setPrompts(prompts_);
    if (findings_)
        window->setRecording(path, modelType, data.timeline, StateReader::shipped());
    else
        window->setSourcePath(path);
    stage(stages_.findingsMs);
    window->setWindowTitle(QStringLiteral("%0 - %1").arg(path,
        QLocale::system().toString(timing.start, QStringLiteral("dddd dd/MM/yyyy h:mm"))));
    window->show();
    stage(stages_.showMs);
    // Entries turn null when their window is deleted; they are dropped here, and appending keeps
    // the oldest first.
    windows_.removeAll(nullptr);
    windows_ << window;
    if (data.truncated)
        report(Prompts::Warning, vestrel::text(49),
            vestrel::text(360).arg(path, QString::number(data.dataLines),
                QString::number(maxSamples / 1000000)));
    return window;
}

QList<GraphicsDisplayer*> GraphPage::windows() const
{
    QList<GraphicsDisplayer*> open;
    for (const auto& w : windows_)
        if (w)
            open << w.data();
    return open;
}

void GraphPage::closeAll()
{
    // windows() returns a separate list, so closing a window cannot disturb this loop through
    // windows_.
    for (GraphicsDisplayer* w : windows())
        w->close();
}
