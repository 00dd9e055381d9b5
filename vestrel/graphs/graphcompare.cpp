// The graph window with another recording laid over it, before and after: the other's
// series drawn dashed in the same colours on this window's time axis, aligned at
// their starts, their first ignitions or a chosen event; the cursor reads both.
#include "graphs/graphicsdisplayer.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGraphicsScene>

#include "base/boardnames.h"
#include "base/texts.h"
#include "graphs/brokenline.h"
#include "graphs/findingspanel.h"
#include "graphs/findingstext.h"
#include "graphs/graphview.h"
#include "graphs/seriestable.h"

using namespace vestrel::graphs;

namespace {

// The note slot of the comparison: placeComparison fills it and removeComparison empties it with
// an empty string.
constexpr int comparisonNote = 2;

} // namespace

// Everything that can fail is checked before removeComparison, so a failed call leaves a
// comparison already shown as it was and only sets error, if given. The new Comparison is filled
// apart and handed to comparison_ at the end, since placeComparison works on that member.
bool GraphicsDisplayer::compareWith(const QString& path, AlignAt at, QString* error)
{
    const auto fail = [&] {
        if (error)
            *error = vestrel::text(764).arg(path);
        return false;
    };
    waitForFindings(); // the alignment and the panel go by them
    bool opened = false;
    const int model = recordedModelType(
        readFileKeyNoSemicolons(path, QStringLiteral("MODEL"), &opened).trimmed());
    // Without placement_ there is no time axis of this window to lay the other recording on.
    if (!opened || model == 0 || !placement_)
        return fail();
    RecordingData data = readRecordingData(path, model);
    if (!data.opened || data.dataLines == 0)
        return fail();
    removeComparison();
    auto c = std::make_unique<Comparison>();
    c->path = path;
    c->modelType = model;
    c->at = at;
    // The other file's own interval, but this window's pixels per interval, so that both are drawn
    // to the same horizontal scale.
    c->ownPlacement = data.timeline->layout(intervalSeconds(readRecordingTiming(path).interval),
        pixelsPerInterval_);
    QList<const Column*> theirColumns;
    for (const Column& column : data.columns)
        theirColumns << &column;
    c->findings = findFindings(model, states_, *data.timeline, *c->ownPlacement, theirColumns);

    // Each series over the other's series of the same name and kind.
    const QList<SeriesSpec> theirs = seriesTable(model);
    // Adds exactly one entry to c->lines per series, null where the other has no match, because
    // placeComparison pairs the two lists by index.
    for (BrokenLine* line : series_) {
        int match = -1;
        // Bounded by both lists, as the file may hold fewer columns than its model's table. The
        // search runs on after a match, so the last of several would be taken.
        for (int j = 0; j < theirs.size() && j < data.columns.size(); ++j)
            if (theirs[j].name == line->name() && theirs[j].kind == line->kind())
                match = j;
        if (match < 0) {
            c->lines << nullptr;
            c->missing << line->name();
            continue;
        }
        auto* over = new BrokenLine(line->name(), data.columns[match], line->colour(), line->unit(),
            line->kind());
        over->setDashed(true);
        over->setZValue(0.9); // under this recording's lines
        over->setPixelsPerInterval(pixelsPerInterval_);
        over->setInterval(interval_);
        over->setLanes(0.01, 1.0);
        c->lines << over;
        // A series that is not in the scene keeps its counterpart out too; that one is then held
        // only by c->lines, and removeComparison deletes it.
        if (line->scene())
            scene_->addItem(over);
    }
    // Moved only now, as the loop above still reads data.columns.
    c->data = std::move(data);
    comparison_ = std::move(c);
    if (panel_)
        panel_->setComparing(true);
    placeComparison();
    return true;
}

void GraphicsDisplayer::align(AlignAt at)
{
    if (!comparison_)
        return;
    waitForFindings();
    comparison_->at = at;
    placeComparison();
}

// Computes the shift from the current alignment and applies it to the lines, scales, scene and
// note. It can be run again on the same comparison, which is how align changes the alignment
// without reading the file again.
void GraphicsDisplayer::placeComparison()
{
    if (!comparison_ || !placement_)
        return;
    Comparison& c = *comparison_;
    const Timeline& theirs = *c.data.timeline;
    const qint64 mainStart = timeline_ && timeline_->size() > 0 ? timeline_->placedTime(*placement_, 0) : 0;
    const qint64 otherStart = theirs.size() > 0 ? theirs.placedTime(*c.ownPlacement, 0) : 0;
    const Alignment a = alignRecordings(c.at, mainStart, otherStart, findings(), c.findings,
        c.at == AlignAt::ChosenEvent && panel_ ? panel_->chosenEvent() : nullptr);
    c.shift = a.shift;
    // The enum value serves as the index, so the entries of the list must stand in the order of
    // AlignAt.
    if (panel_)
        panel_->form().align->setCurrentIndex(int(c.at));
    c.placement = overlayPlacement(*placement_, theirs, *c.ownPlacement, c.shift);

    // One scale for a series and the one laid over it.
    for (int k = 0; k < series_.size(); ++k) {
        // Null for a series without a match.
        BrokenLine* over = c.lines.value(k);
        if (!over)
            continue;
        over->setPlacement(c.placement);
        if (series_[k]->kind() == NumericSeries && series_[k]->minimum().isValid()
            && over->minimum().isValid()) {
            // The union of both ranges: 10 to 50 and 20 to 80 give 10 to 80 for both lines, so
            // equal heights mean equal values.
            const std::pair<double, double> range{
                qMin(series_[k]->minimum().toDouble(), over->minimum().toDouble()),
                qMax(series_[k]->maximum().toDouble(), over->maximum().toDouble())};
            series_[k]->setValueRange(range);
            over->setValueRange(range);
        }
    }
    // The scene reaches wherever either recording has lines.
    QRectF r = scene_->sceneRect();
    // Negative when the other recording begins earlier: with a first x of -106 and widths of 800
    // and 1000, the scene runs from -106 to 1000 and is 1106 wide.
    const double left = c.placement->xs.empty() ? 0.0 : qMin(0.0, double(c.placement->xs.front()));
    const double right = qMax<double>(placement_->width, c.placement->width);
    scene_->setSceneRect(QRectF(left, r.top(), right - left, r.height()));

    QStringList said{vestrel::text(743).arg(QFileInfo(c.path).fileName(), durationText(c.shift))};
    if (!a.asAsked)
        said << vestrel::text(c.at == AlignAt::FirstIgnitions ? 745 : 767);
    // Also said when only the models differ; the list of missing names is then empty.
    if (c.modelType != modelType_ || !c.missing.isEmpty())
        said << vestrel::text(744).arg(vestrel::modelTypeName(c.modelType, false).toUpper(),
            c.missing.join(QStringLiteral(", ")));
    setNote(comparisonNote, said.join(u'\n'));
    view_->viewport()->update();
}

void GraphicsDisplayer::removeComparison()
{
    if (!comparison_)
        return;
    // Must come before the reset below, which drops the list holding these pointers. Deleting a
    // null entry does nothing.
    for (BrokenLine* over : comparison_->lines)
        delete over; // leaves the scene with it
    // Takes back the common range that placeComparison set.
    for (BrokenLine* line : series_)
        line->setValueRange(std::nullopt);
    comparison_.reset();
    if (panel_)
        panel_->setComparing(false);
    setNote(comparisonNote, QString());
    // The scene starts at 0 again, without the room to the left an earlier recording needed, and
    // stays at least one interval wide.
    if (placement_)
        scene_->setSceneRect(
            QRectF(0, 0, qMax(placement_->width, pixelsPerInterval_), scene_->sceneRect().height()));
    view_->viewport()->update();
}

// In the order of this window's series, with null entries for those without a match; callers must
// check each one.
QList<BrokenLine*> GraphicsDisplayer::comparisonSeries() const
{
    return comparison_ ? comparison_->lines : QList<BrokenLine*>();
}

// 0 stands both for no comparison and for one that needs no shift.
qint64 GraphicsDisplayer::comparisonShift() const { return comparison_ ? comparison_->shift : 0; }
