// The graph window's findings: the summary and events beside the graphs, the state
// band, the limits kept per model, copying and saving the findings, and following a
// file that grows.
#include "graphs/graphicsdisplayer.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QListWidgetItem>
#include <QSaveFile>
#include <QScrollBar>
#include <QSettings>
#include <system_error>

#include "base/boardnames.h"
#include "base/settingskeys.h"
#include "base/texts.h"
#include "common/prompts.h"
#include "graphs/axes.h"
#include "graphs/brokenline.h"
#include "graphs/findingspanel.h"
#include "graphs/findingstext.h"
#include "graphs/follower.h"
#include "graphs/graphview.h"
#include "graphs/seriestable.h"
#include "graphs/stateband.h"

using namespace vestrel::graphs;

namespace {

// Kinds of note, shown one under the other.
enum Note { StatesNote, FollowNote, ComparisonNote };

// Reading and writing limits both go through this name, so limits already kept under another
// spelling would no longer be found. The model's name is put in capitals.
QString limitsGroup(int modelType)
{
    return QStringLiteral("%1/%2").arg(QLatin1String(vestrel::settings::graphLimits),
        vestrel::modelTypeName(modelType, false).toUpper());
}

// Settings keys are column numbers counted from 1, the list counts from 0: key "3" with the value
// "80.5" becomes the limit 80.5 on column 2. Keys or values that are not numbers, and columns the
// recording does not have, are passed over here and stay in the settings.
QList<Limit> storedLimits(int modelType, qsizetype columns)
{
    QList<Limit> limits;
    QSettings store;
    store.beginGroup(limitsGroup(modelType));
    for (const QString& key : store.childKeys()) {
        bool columnOk = false, valueOk = false;
        const int column = key.toInt(&columnOk) - 1;
        const double value = store.value(key).toString().toDouble(&valueOk);
        if (columnOk && valueOk && column >= 0 && column < columns)
            limits << Limit{column, value};
    }
    // Sorted by number: the keys are texts, and as texts "10" comes before "2".
    std::sort(limits.begin(), limits.end(),
        [](const Limit& a, const Limit& b) { return a.column < b.column; });
    return limits;
}

} // namespace

// Runs late, from showWorkedFindings(), so what was set up before there was a panel is carried
// over here: a comparison with its alignment, and following. A follow box whose change comes back
// to setFollowing() finds it on already.
void GraphicsDisplayer::buildFindingsPanel()
{
    panel_ = new FindingsPanel;
    // The band's legend with the findings: under the graphs it would cut the axis off.
    legend_ = panel_->form().legend;
    connectFindingsPanel();
    panel_->retranslate();
    panel_->setComparing(comparison_ != nullptr);
    if (comparison_)
        panel_->form().align->setCurrentIndex(int(comparison_->at));
    if (isFollowing())
        panel_->form().follow->setChecked(true);
    // Into the place kept for it, at the size it has.
    if (panelPlace_) {
        // The splitter gives up the replaced widget and leaves it without a parent, so it has to
        // be deleted here; the panel takes over its size.
        replaceWidget(indexOf(panelPlace_), panel_);
        panelPlace_->deleteLater();
        panelPlace_ = nullptr;
    } else {
        addWidget(panel_);
    }
    panel_->show();
}

void GraphicsDisplayer::connectFindingsPanel()
{
    connect(panel_, &FindingsPanel::eventChosen, this, &GraphicsDisplayer::showLine);
    connect(panel_, &FindingsPanel::copyRequested, this, &GraphicsDisplayer::copySummary);
    connect(panel_, &FindingsPanel::saveSummaryRequested, this, [this] { saveFindingsAs(false); });
    connect(panel_, &FindingsPanel::saveEventsRequested, this, [this] { saveFindingsAs(true); });
    connect(panel_, &FindingsPanel::limitSet, this,
        [this](int column, double value) { setLimit(column, value); });
    connect(panel_, &FindingsPanel::limitCleared, this,
        [this](int column) { setLimit(column, std::nullopt); });
    connect(panel_, &FindingsPanel::followToggled, this, &GraphicsDisplayer::setFollowing);
    connect(panel_, &FindingsPanel::compareRequested, this, [this] {
        static vestrel::DialogPrompts dialogs;
        vestrel::Prompts& prompts = prompts_ ? *prompts_ : dialogs;
        const QString path = prompts.openFileName(this, vestrel::text(738),
            sourcePath_.isEmpty() ? QStringLiteral("log") : QFileInfo(sourcePath_).path(),
            QStringLiteral("%1 (*.csv)").arg(vestrel::text(90)));
        if (path.isEmpty())
            return;
        QString error;
        // The row chosen is taken as the AlignAt number, and buildFindingsPanel() sets the row
        // from that number, so the rows have to stay in the order of the enum.
        if (!compareWith(path, AlignAt(panel_->form().align->currentIndex()), &error))
            prompts.report(this, vestrel::Prompts::Critical, vestrel::text(49), error);
    });
    connect(panel_, &FindingsPanel::alignmentChosen, this, [this](int at) {
        if (comparison_)
            align(AlignAt(at));
    });
    connect(panel_, &FindingsPanel::comparisonRemoved, this, &GraphicsDisplayer::removeComparison);
}

// A worker still running holds the builder of the recording before, so it is joined before
// anything is replaced. The limits are read before the builder that is made from them.
void GraphicsDisplayer::setRecording(const QString& path, int modelType, std::shared_ptr<Timeline> timeline,
    StateReader states)
{
    waitForFindings(); // of a recording given before
    sourcePath_ = path;
    modelType_ = modelType;
    timeline_ = std::move(timeline);
    states_ = std::move(states);
    // The limits are drawn with the graphs; the findings they give come later.
    limits_ = storedLimits(modelType, series_.size());
    for (const Limit& limit : limits_)
        if (limit.column < series_.size())
            series_[limit.column]->setLimit(limit.value);
    findings_ = std::make_unique<FindingsBuilder>(modelType, states_, limits_);
    // An empty widget holds the panel's share of the width, 2 parts beside 1 for the lists and 5
    // for the graphs, so the graphs keep their width when the panel arrives.
    if (!panel_ && !panelPlace_) {
        panelPlace_ = new QWidget;
        panelPlace_->setObjectName(QStringLiteral("findingsPlace"));
        addWidget(panelPlace_);
        setStretchFactor(indexOf(panelPlace_), 2);
    }
    startFindings();
}

void GraphicsDisplayer::startFindings()
{
    if (!findings_ || !timeline_ || !placement_) {
        findingsReady();
        return;
    }
    // The worker reads the time line, the placement and the columns while the window
    // paints from them; nothing changes them until it is done (everything that would
    // waits for it first). It touches nothing of the window: the GUI thread looks
    // whether it is done and takes the builder back once it has joined it.
    findingsJob_ = std::make_unique<FindingsJob>();
    // From here until the worker is joined findings_ is null: findings() answers with an empty
    // result and updateFindings() returns without doing anything.
    findingsJob_->builder = std::move(findings_);
    findingsJob_->timeline = timeline_;
    findingsJob_->placement = placement_;
    findingsJob_->columns = columns();
    FindingsJob* job = findingsJob_.get();
    const auto work = [job] {
        job->builder->update(*job->timeline, *job->placement, job->columns);
        // The last thing the worker does; the poll timer's acquiring load sees the finished
        // findings together with the flag.
        job->done.store(true, std::memory_order_release);
    };
    try {
        findingsWorker_ = std::thread(work);
    } catch (const std::system_error&) {
        work(); // no thread to be had: here, then
        findings_ = std::move(findingsJob_->builder);
        findingsJob_.reset();
        findingsReady();
        return;
    }
    findingsPoll_.start();
}

// Called by the poll timer once the job is done, and by waitForFindings() at any time, when join()
// blocks until the worker has finished. After the join a further call stops at the check.
void GraphicsDisplayer::findingsWorked()
{
    findingsPoll_.stop();
    if (!findingsWorker_.joinable())
        return; // taken already
    findingsWorker_.join();
    findings_ = std::move(findingsJob_->builder);
    findingsJob_.reset();
    findingsReady();
}

// Showing the findings needs a finished worker and a first painting, and either may come first. If
// the painting is still to come, paintOverlay() queues the call instead, and findingsDue_ keeps
// the result waiting for it.
void GraphicsDisplayer::findingsReady()
{
    findingsDue_ = true;
    // Not before the graphs are on the screen: the panel's layout would hold them up.
    if (painted_)
        QMetaObject::invokeMethod(this, &GraphicsDisplayer::showWorkedFindings, Qt::QueuedConnection);
}

// May be queued more than once, or be called directly by waitForFindings() before a queued call
// arrives; findingsDue_ lets the first one through and the others return.
void GraphicsDisplayer::showWorkedFindings()
{
    if (!findingsDue_)
        return;
    findingsDue_ = false;
    if (!panel_)
        buildFindingsPanel();
    QStringList names;
    QList<int> columns;
    for (int k = 0; k < series_.size(); ++k) {
        if (series_[k]->kind() != NumericSeries)
            continue;
        names << series_[k]->listItem()->text();
        columns << k;
    }
    panel_->setLimitSeries(names, columns);
    panel_->setNote(note());
    showFindings(); // as worked out: nothing they come from has changed since
    updateStateBand();
    emit findingsShown();
}

bool GraphicsDisplayer::findingsPending() const { return findingsWorker_.joinable() || findingsDue_; }

// Has to come before a change to what the worker reads. It also shows findings that are due, so
// the panel may be built here before the graphs have been painted.
void GraphicsDisplayer::waitForFindings()
{
    findingsWorked();
    showWorkedFindings();
}

const Findings& GraphicsDisplayer::findings() const
{
    static const Findings none;
    return findings_ ? findings_->findings() : none;
}

// Hidden series are included and the order is that of series_, because the place in this list is
// the column number that limits and column roles go by.
QList<const Column*> GraphicsDisplayer::columns() const
{
    QList<const Column*> all;
    for (BrokenLine* line : series_)
        all << &line->column();
    return all;
}

FindingsNames GraphicsDisplayer::findingsNames() const
{
    FindingsNames names;
    for (BrokenLine* line : series_)
        names.columns << (line->listItem() ? line->listItem()->text() : line->name());
    names.source = sourcePath_;
    return names;
}

void GraphicsDisplayer::updateFindings()
{
    if (!findings_ || !timeline_ || !placement_ || !panel_)
        return;
    findings_->update(*timeline_, *placement_, columns());
    showFindings();
}

void GraphicsDisplayer::showFindings()
{
    if (!findings_ || !timeline_ || !placement_ || !panel_)
        return;
    const Findings& f = findings_->findings();
    panel_->showFindings(f, findingsNames(), limits_);
    QStringList said;
    if (f.unknownLines > 0)
        said << vestrel::text(718).arg(f.unknownLines).arg(f.unknownStates.join(QStringLiteral(", ")));
    if (f.backwards > 0)
        said << vestrel::text(719).arg(f.backwards);
    setNote(StatesNote, said.join(u'\n'));
}

// The band waits for the panel because its legend lives there; showWorkedFindings() calls again
// once it is built. A model with no state column gets an empty legend.
void GraphicsDisplayer::updateStateBand()
{
    if (!legend_)
        return; // with the findings
    const int state = columnRoles(modelType_).state;
    if (state < 0 || state >= series_.size() || !placement_) {
        legend_->setStates({});
        return;
    }
    band_->setStates(series_[state]->column(), states_, placement_);
    legend_->setStates(band_->statesShown());
}

void GraphicsDisplayer::setNote(int kind, const QString& text)
{
    if (text.isEmpty())
        notes_.remove(kind);
    else
        notes_.insert(kind, text);
    if (panel_)
        panel_->setNote(note());
}

QString GraphicsDisplayer::note() const { return QStringList(notes_.values()).join(u'\n'); }

// Moves the view sideways only, as the height at its middle is kept. The pins go first: beside one
// already there, the new pin would turn the legend into a comparison of two lines.
void GraphicsDisplayer::showLine(qsizetype line)
{
    if (!placement_ || line < 0 || line >= qsizetype(placement_->xs.size()))
        return;
    const double y = view_->mapToScene(view_->viewport()->rect().center()).y();
    view_->centerOn(QPointF(placement_->xs[size_t(line)], y));
    pinLines_.clear();
    pinLine(line);
}

// Sets a column's limit, or clears it when there is no value, in four places that must agree:
// limits_, the series, the settings and the builder.
void GraphicsDisplayer::setLimit(int column, std::optional<double> value)
{
    waitForFindings();
    if (column < 0 || column >= series_.size() || series_[column]->kind() != NumericSeries)
        return;
    limits_.removeIf([column](const Limit& l) { return l.column == column; });
    if (value) {
        limits_ << Limit{column, *value};
        std::sort(limits_.begin(), limits_.end(),
            [](const Limit& a, const Limit& b) { return a.column < b.column; });
    }
    series_[column]->setLimit(value);
    // Model type 0 stores nothing. Otherwise the key counts from 1, as storedLimits() expects, and
    // the value is kept to ten digits: 1234567.891234 is stored as 1234567.891.
    if (modelType_ != 0) {
        QSettings store;
        store.beginGroup(limitsGroup(modelType_));
        if (value)
            store.setValue(QString::number(column + 1), QString::number(*value, 'g', 10));
        else
            store.remove(QString::number(column + 1));
    }
    if (findings_) {
        findings_->setLimits(limits_);
        updateFindings();
    }
}

void GraphicsDisplayer::copySummary()
{
    QGuiApplication::clipboard()->setText(summaryText(findings(), findingsNames()));
}

namespace {

// QSaveFile replaces the target at commit(), so when opening, writing or committing fails a file
// already at path stays as it was. error may be null.
bool saveBytes(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = vestrel::text(371).arg(path);
    return false;
}

} // namespace

bool GraphicsDisplayer::saveSummary(const QString& path, QString* error)
{
    return saveBytes(path, summaryCsv(findings(), findingsNames()), error);
}

bool GraphicsDisplayer::saveEvents(const QString& path, QString* error)
{
    return saveBytes(path, eventsCsv(findings(), findingsNames(), limits_), error);
}

// For log/run.1.csv the proposed names are log/run.1-summary.csv and log/run.1-events.csv, since
// completeBaseName() drops just the last suffix.
void GraphicsDisplayer::saveFindingsAs(bool events)
{
    const QFileInfo source(sourcePath_);
    const QString proposal = (sourcePath_.isEmpty() ? QStringLiteral("log/recording")
                                                    : source.path() + u'/' + source.completeBaseName())
                             + (events ? QStringLiteral("-events.csv") : QStringLiteral("-summary.csv"));
    static vestrel::DialogPrompts dialogs;
    vestrel::Prompts& prompts = prompts_ ? *prompts_ : dialogs;
    QString caption = vestrel::text(events ? 731 : 730);
    if (caption.endsWith(QLatin1String("...")))
        caption.chop(3);
    const QString path = prompts.saveFileName(this, caption, proposal,
        QStringLiteral("%1 (*.csv)").arg(vestrel::text(90)));
    if (path.isEmpty())
        return;
    QString error;
    if (!(events ? saveEvents(path, &error) : saveSummary(path, &error)))
        prompts.report(this, vestrel::Prompts::Critical, caption, error);
}

void GraphicsDisplayer::placementChanged()
{
    placement_ = timeline_ ? timeline_->layout(intervalSeconds(interval_), pixelsPerInterval_) : nullptr;
    largestCount_ = 0;
    for (BrokenLine* line : series_)
        largestCount_ = qMax(largestCount_, int(line->sampleCount()));
    if (placement_) {
        axes_->setPlacement(placement_);
        QRectF r = scene_->sceneRect();
        // The left edge may lie off zero, so it is taken off to put the right edge at the end of
        // the lines: left -200 and a placement 1000 wide give 1200.
        r.setWidth(qMax(placement_->width, pixelsPerInterval_) - r.left());
        scene_->setSceneRect(r);
    }
    placeComparison();
}

void GraphicsDisplayer::setFollowing(bool on)
{
    if (on == isFollowing() || sourcePath_.isEmpty())
        return;
    if (!on) {
        followTimer_.stop();
        follower_.reset();
        return;
    }
    // The file is read once more from its start: from then on only what is added.
    follower_ = std::make_unique<RecordingFollower>(sourcePath_, modelType_);
    followNow();
    followTimer_.start();
    if (panel_ && panel_->form().follow->isChecked() != on)
        panel_->form().follow->setChecked(on);
}

void GraphicsDisplayer::followNow()
{
    if (!follower_)
        return;
    // Asked before look(), which reads on: at offset 0 nothing has been read yet, so a restart
    // reported then is the first reading and gets no note.
    const bool first = follower_->offset() == 0;
    RecordingFollower::Look look = follower_->look();
    switch (look.change) {
    case RecordingFollower::Change::None: return;
    case RecordingFollower::Change::Gone: setNote(FollowNote, vestrel::text(737).arg(sourcePath_)); return;
    case RecordingFollower::Change::Appended: apply(std::move(look.data), false); break;
    case RecordingFollower::Change::Restarted:
        apply(std::move(look.data), true);
        setNote(FollowNote, first ? QString() : vestrel::text(736));
        break;
    }
}

// Fewer columns than there are series would leave some without data, so such a look is dropped
// whole. Columns beyond the series are ignored.
void GraphicsDisplayer::apply(RecordingData data, bool restarted)
{
    if (data.columns.size() < series_.size())
        return;
    waitForFindings(); // the worker reads what changes here
    // The position is taken before the scene grows, as that raises the maximum: with a maximum of
    // 1000, 998 counts as the end and 997 does not.
    QScrollBar* bar = view_->horizontalScrollBar();
    // At the end (or with nothing to scroll) the view stays at the end.
    const bool atEnd = bar->value() >= bar->maximum() - 2;
    // A restart also forgets what counted lines of the old data: the builder's state and the pins.
    // Added lines leave both in place, since line numbers already given do not change.
    if (restarted) {
        timeline_ = data.timeline;
        for (int k = 0; k < series_.size(); ++k)
            series_[k]->replaceColumn(std::move(data.columns[k]));
        if (findings_)
            findings_->reset();
        pinLines_.clear();
    } else {
        timeline_->appendTimeline(*data.timeline);
        for (int k = 0; k < series_.size(); ++k)
            series_[k]->appendColumn(data.columns[k]);
    }
    if (!data.header.isEmpty())
        header_ = data.header;
    // Placement first: findings, band and the pins' places are worked out from it. The scroll bar
    // follows once the scene has its new width.
    placementChanged();
    updateFindings();
    updateStateBand();
    if (atEnd)
        bar->setValue(bar->maximum());
    refreshOverlay();
}
