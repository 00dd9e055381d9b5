/*
 * Builds the graph window and answers the user in it: lists of shown and hidden series, a scene
 * with the lines, axes and state band, an overlay with cursor, pins and legend, and the exports. A
 * pointer place in the scene becomes a recorded line through placement_, the line becomes a
 * Readout, and the Readout becomes the legend's text. The overlay's state is hoverX_ and
 * pinLines_; after a change refreshOverlay() marks the parts to redraw, and paintOverlay() draws
 * them and remembers what it covered. The first painting also lets the findings panel be built.
 */
#include "graphs/graphicsdisplayer.h"

#include "base/qttranslation.h"
#include "common/looks.h"

#include <QCloseEvent>
#include <QGraphicsScene>
#include <QLabel>
#include <QFileInfo>
#include <QMenu>
#include <QPdfWriter>
#include <QSaveFile>
#include <QScrollBar>
#include <QSvgGenerator>
#include <QToolButton>
#include <QPainter>
#include <cmath>
#include <limits>
#include <QListWidget>
#include <QShowEvent>
#include <QStyle>

#include "graphs/axes.h"
#include "graphs/brokenline.h"
#include "graphs/findingspanel.h"
#include "graphs/findingstext.h"
#include "graphs/follower.h"
#include "graphs/stateband.h"
#include "graphs/geometry.h"
#include "graphs/graphview.h"
#include "graphs/recording.h"
#include "graphs/seriestable.h"
#include "base/texts.h"
#include "common/prompts.h"

using namespace vestrel::graphs;

// Takes over the series: those in the scene are deleted by it, the hidden ones by the destructor.
// Their order is kept for good in series_, where the index is the column number used for limits,
// column roles and comparisons.
GraphicsDisplayer::GraphicsDisplayer(const QList<BrokenLine*>& series, const QTime& interval)
    : QSplitter(Qt::Horizontal, nullptr), interval_(interval), series_(series)
{
    setObjectName(QStringLiteral("GraphicsDisplayer"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* lists = new QSplitter(Qt::Vertical);
    viewedListLabel_ = new QLabel;
    viewedListLabel_->setObjectName(QStringLiteral("viewedListLabel"));
    viewedList_ = new QListWidget;
    viewedList_->setObjectName(QStringLiteral("viewedList"));
    unviewedListLabel_ = new QLabel;
    unviewedListLabel_->setObjectName(QStringLiteral("unviewedListLabel"));
    unviewedList_ = new QListWidget;
    unviewedList_->setObjectName(QStringLiteral("unviewedList"));
    lists->addWidget(viewedListLabel_);
    lists->addWidget(viewedList_);
    lists->addWidget(unviewedListLabel_);
    lists->addWidget(unviewedList_);
    lists->setStretchFactor(0, 0);
    lists->setStretchFactor(1, 4);
    lists->setStretchFactor(2, 0);
    lists->setStretchFactor(3, 4);

    // Export: the view as a picture or document, the visible time as a recording.
    exportButton_ = new QToolButton;
    exportButton_->setObjectName(QStringLiteral("exportButton"));
    exportButton_->setPopupMode(QToolButton::InstantPopup);
    exportButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // As wide as the lists: a tool button's fixed width would cap the whole panel's.
    exportButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* exportMenu = new QMenu(exportButton_);
    // The kind is kept as the action's data because the texts are set in showEvent(), which picks
    // them by that number, counting from text 367.
    for (int kind : {PngPicture, SvgPicture, PdfDocument, CsvRecording}) {
        QAction* a = exportMenu->addAction(QString());
        a->setData(kind);
        connect(a, &QAction::triggered, this, [this, kind] { exportAs(ExportKind(kind)); });
    }
    exportButton_->setMenu(exportMenu);
    lists->addWidget(exportButton_);
    lists->setStretchFactor(4, 0);
    // Back to the whole recording after zooming in (also Home in the graphs).
    auto* whole = new QToolButton;
    whole->setObjectName(QStringLiteral("wholeRecordingButton"));
    whole->setText(vestrel::text(1129));
    whole->setToolTip(vestrel::text(1130));
    whole->setToolButtonStyle(Qt::ToolButtonTextOnly);
    whole->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(whole, &QToolButton::clicked, this, [this] { view_->showWhole(); });
    lists->addWidget(whole);
    lists->setStretchFactor(5, 0);

    // Series start out shown. The item's text, with the unit for numeric series, is also the name
    // the findings use. The largest count has to be complete before the axes are made from it
    // below.
    for (BrokenLine* line : series_) {
        largestCount_ = qMax(largestCount_, int(line->sampleCount()));
        const QString text = line->kind() == NumericSeries && !line->unit().isEmpty()
                                 ? QStringLiteral("%0 %1").arg(line->name(), line->unit())
                                 : line->name();
        auto* item = new QListWidgetItem(text, viewedList_);
        item->setForeground(line->colour());
        line->setListItem(item);
    }
    addWidget(lists);

    // Every series of a file shares one time line; series made apart (each with its
    // own) are placed by the longest one.
    std::shared_ptr<const Timeline> timeline;
    for (BrokenLine* line : series_)
        if (line->timeline() && (!timeline || line->timeline()->size() > timeline->size()))
            timeline = line->timeline();
    const std::shared_ptr<const Timeline::Layout> placement =
        timeline ? timeline->layout(intervalSeconds(interval_), pixelsPerInterval_) : nullptr;
    placement_ = placement;

    // A recording with no data line still gets a scene one interval wide, so the
    // window opens and works.
    const double width = placement ? qMax(placement->width, pixelsPerInterval_) : pixelsPerInterval_;
    scene_ = new QGraphicsScene(0, 0, width, height(), this);
    scene_->setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    scene_->setObjectName(QStringLiteral("graphScene"));

    // The axis starts at the earliest time stamp of any series.
    QDateTime start;
    for (BrokenLine* line : series_) {
        const QDateTime t = line->timeline() ? line->timeline()->earliest() : QDateTime();
        if (t.isValid() && (!start.isValid() || t < start))
            start = t;
    }

    // Lanes keep several text series, or several flat lines, from lying on top of
    // each other: they are spread evenly over the height, in list order.
    int textCount = 0, flatCount = 0;
    // Counted in a pass of its own, as a lane's place depends on how many there are in all. Series
    // that need no lane are given the first one.
    for (BrokenLine* line : series_) {
        textCount += line->kind() == TextSeries;
        flatCount += line->isFlat();
    }
    int textPosition = 0, flatPosition = 0;
    for (BrokenLine* line : series_) {
        const double textLane = line->kind() == TextSeries ? laneFraction(textPosition++, textCount, 0.01)
                                                           : laneFraction(0, textCount, 0.01);
        const double flatLane = line->isFlat() ? laneFraction(flatPosition++, flatCount, 1.0)
                                               : laneFraction(0, flatCount, 1.0);
        line->setLanes(textLane, flatLane);
        line->setPixelsPerInterval(pixelsPerInterval_);
        line->setInterval(interval_);
        scene_->addItem(line);
    }

    axes_ = new Axes(interval_, start, largestCount_);
    axes_->setTickSpacing(pixelsPerInterval_);
    axes_->setPlacement(placement);
    scene_->addItem(axes_);

    band_ = new StateBand;
    scene_->addItem(band_);

    view_ = new GraphView(scene_, this);
    // The view does not move by itself when its scale changes; the scroll position is left to the
    // code that zooms.
    view_->setTransformationAnchor(QGraphicsView::NoAnchor);
    view_->setToolTip(vestrel::text(365));
    view_->setOverlay([this](QPainter* painter) { paintOverlay(painter); });
    connect(view_, &GraphView::pointerMoved, this, [this](QPointF at) { setHover(at.x()); });
    connect(view_, &GraphView::pointerLeft, this, &GraphicsDisplayer::clearHover);
    connect(view_, &GraphView::clicked, this, [this](QPointF at) { pin(at.x()); });
    connect(view_, &GraphView::stepped, this, &GraphicsDisplayer::stepPin);
    addWidget(view_);
    setStretchFactor(0, 1);
    setStretchFactor(1, 5);
    followTimer_.setInterval(followMilliseconds);
    connect(&followTimer_, &QTimer::timeout, this, &GraphicsDisplayer::followNow);
    // Looks every 2 milliseconds, but runs only while a worker does: startFindings() starts it and
    // findingsWorked() stops it. The acquiring load pairs with the worker's release, so the join
    // that follows hardly has to wait.
    findingsPoll_.setInterval(2);
    connect(&findingsPoll_, &QTimer::timeout, this, [this] {
        if (findingsJob_ && findingsJob_->done.load(std::memory_order_acquire))
            findingsWorked();
    });

    const QString blackStyle = QStringLiteral("background-color: rgb(0, 0, 0);\ncolor: rgb(255, 255, 255);");
    viewedList_->setStyleSheet(blackStyle);
    unviewedList_->setStyleSheet(blackStyle);
    setStyleSheet(blackStyle);

    applyLookColours();

    connect(viewedList_, &QListWidget::itemActivated, this, &GraphicsDisplayer::updateLists);
    connect(unviewedList_, &QListWidget::itemActivated, this, &GraphicsDisplayer::updateLists);
}

void GraphicsDisplayer::applyLookColours()
{
    QPalette palette = this->palette();
    // Drawn for the dark look; the light one maps the colours.
    palette.setBrush(QPalette::All, QPalette::Window,
        QBrush(vestrel::lookColour(Qt::black, vestrel::currentLook())));
    palette.setBrush(QPalette::All, QPalette::Text,
        QBrush(vestrel::lookColour(Qt::white, vestrel::currentLook())));
    scene_->setPalette(palette);
    for (BrokenLine* line : series_)
        if (line->listItem())
            line->listItem()->setForeground(line->colour());
    scene_->update();
}

void GraphicsDisplayer::changeEvent(QEvent* event)
{
    QSplitter::changeEvent(event);
    // A style change can arrive while the window is still being built, before there is a scene to
    // colour.
    if (event->type() == QEvent::StyleChange && scene_)
        applyLookColours();
}

// The join stands first because the worker holds pointers to the series' columns. A comparison may
// lack a line for some column, hence the test for null there.
GraphicsDisplayer::~GraphicsDisplayer()
{
    // The findings' worker reads the series: it finishes before they go.
    if (findingsWorker_.joinable())
        findingsWorker_.join();
    // Hidden series are out of the scene, so the scene does not delete them.
    for (BrokenLine* line : series_)
        if (!line->scene())
            delete line;
    for (BrokenLine* line : comparisonSeries())
        if (line && !line->scene())
            delete line;
}

// Found by the item itself and not by its text or row: names may be alike, and rows change as
// items move between the lists.
BrokenLine* GraphicsDisplayer::seriesOf(QListWidgetItem* item) const
{
    for (BrokenLine* line : series_)
        if (line->listItem() == item)
            return line;
    return nullptr;
}

// Shows or hides the series of the activated item by moving it in or out of the scene, and the
// item into the other list. A series out of the scene belongs to this window again. Its place in
// series_ stays, so column numbers hold.
void GraphicsDisplayer::updateLists(QListWidgetItem* item)
{
    if (!item)
        return;
    BrokenLine* line = seriesOf(item);
    QListWidget* from = item->listWidget();
    if (!line || (from != viewedList_ && from != unviewedList_))
        return;
    // The recording laid over this one shows and hides with it.
    BrokenLine* over = comparison_ ? comparison_->lines.value(int(series_.indexOf(line))) : nullptr;
    if (from == unviewedList_) {
        scene_->addItem(line);
        if (over)
            scene_->addItem(over);
    } else {
        scene_->removeItem(line);
        if (over)
            scene_->removeItem(over);
    }
    view_->viewport()->repaint();
    QListWidget* to = from == viewedList_ ? unviewedList_ : viewedList_;
    // An item belongs to one list at a time, so it is taken out before it is added. It goes to the
    // end of the other list, whatever its column.
    from->takeItem(from->row(item));
    to->addItem(item);
}

// Texts are set at each showing, in the language then in use. The resize comes before the widths
// are shared out, as they are worked out from width().
void GraphicsDisplayer::showEvent(QShowEvent* event)
{
    viewedListLabel_->setText(vestrel::text(254));
    unviewedListLabel_->setText(vestrel::text(255));
    if (panel_)
        panel_->retranslate();
    exportButton_->setText(vestrel::text(366));
    for (QAction* a : exportButton_->menu()->actions())
        a->setText(vestrel::text(367 + a->data().toInt()));
    resize(920, 560);
    // The lists as wide as their longest name (up to a third of the window), so the
    // series can be told apart; the graph takes the rest.
    int names = 0;
    for (QListWidget* list : {viewedList_, unviewedList_})
        for (int i = 0; i < list->count(); ++i)
            names = qMax(names, list->fontMetrics().horizontalAdvance(list->item(i)->text()));
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, viewedList_);
    const int listWidth = qMin(names + 2 * viewedList_->frameWidth() + scrollBar + 12, width() / 3);
    // The findings, when there are any, take what the graphs can spare.
    QWidget* findings = panel_ ? static_cast<QWidget*>(panel_) : panelPlace_;
    // isVisibleTo() asks about the panel itself, whether or not the window is on the screen yet.
    // At 920 wide the lists get at most 306 and the panel 340, the smaller of 340 and 368, which
    // leaves the graphs at least 274.
    const int panelWidth = findings && findings->isVisibleTo(this) ? qMin(340, width() * 2 / 5) : 0;
    setSizes({listWidth, width() - listWidth - panelWidth, panelWidth});
    event->accept();
}

void GraphicsDisplayer::closeEvent(QCloseEvent* event) { event->accept(); }

GraphicsDisplayer::Readout GraphicsDisplayer::readout(double sceneX) const
{
    return readoutAt(placement_ ? placement_->lineAt(sceneX) : -1, sceneX);
}

// For pins, which are kept as line numbers. Going through the place instead would always find the
// same one of several lines recorded in the same second.
GraphicsDisplayer::Readout GraphicsDisplayer::readoutOfLine(qsizetype line) const
{
    const bool inside = placement_ && line >= 0 && line < qsizetype(placement_->xs.size());
    return readoutAt(line, inside ? placement_->xs[size_t(line)] : 0);
}

// Reads the shown series at one line. A line outside the placement gives a Readout whose line is
// negative, which legendLines() tests for. With a comparison, otherValues gets one entry for each
// entry of values, so the two can be read side by side; the other recording's line is found by
// place, as its line numbers are its own.
GraphicsDisplayer::Readout GraphicsDisplayer::readoutAt(qsizetype line, double sceneX) const
{
    Readout r;
    if (!placement_ || line < 0 || line >= qsizetype(placement_->xs.size()))
        return r;
    r.line = line;
    const int stateColumn = modelType_ ? columnRoles(modelType_).state : -1;
    // The other recording's line at the same place.
    const Comparison* c = comparison_.get();
    if (c && c->placement)
        r.otherLine = c->placement->lineAt(sceneX);
    if (r.otherLine >= 0)
        r.otherTime = c->data.timeline->time(r.otherLine);
    for (int k = 0; k < series_.size(); ++k) {
        BrokenLine* series = series_[k];
        if (!series->scene())
            continue; // hidden
        const Column& column = series->column();
        const QString text = r.line < column.size() ? column.text(r.line) : QString();
        r.values << CursorValue{series->name(), series->colour(), series->kind(), text, !text.isEmpty(),
            k == stateColumn};
        // The first shown series that has this line gives the time; with all of them hidden the
        // time stays invalid and is written as "?".
        if (!r.time.isValid() && column.timeline() && r.line < column.timeline()->size())
            r.time = column.timeline()->time(r.line);
        if (k == stateColumn)
            r.state = states_.read(text);
        if (c) {
            const BrokenLine* over = c->lines.value(k);
            const QString theirs = over && r.otherLine >= 0 && r.otherLine < over->column().size()
                                       ? over->column().text(r.otherLine)
                                       : QString();
            // Kind -1: the other recording has no such series.
            r.otherValues << CursorValue{series->name(), series->colour(), over ? series->kind() : -1, theirs,
                !theirs.isEmpty()};
        }
    }
    return r;
}

// Not a number means no such place, as it does in hoverX_.
double GraphicsDisplayer::xOfTime(const QDateTime& time) const
{
    if (!placement_ || !time.isValid())
        return std::numeric_limits<double>::quiet_NaN();
    return placement_->xOfTime(time.toSecsSinceEpoch());
}

void GraphicsDisplayer::setHover(double sceneX)
{
    hoverX_ = sceneX;
    refreshOverlay();
}

void GraphicsDisplayer::clearHover()
{
    hoverX_ = std::numeric_limits<double>::quiet_NaN();
    refreshOverlay();
}

void GraphicsDisplayer::pin(double sceneX)
{
    if (!placement_)
        return;
    pinLine(placement_->lineAt(sceneX));
}

void GraphicsDisplayer::pinLine(qsizetype line)
{
    if (!placement_ || line < 0 || line >= qsizetype(placement_->xs.size()))
        return; // nothing recorded there
    if (pinLines_.size() >= 2)
        pinLines_.clear();
    pinLines_ << line;
    refreshOverlay();
}

// Worked out from the placement each time, so pins stay on their lines when these are laid out
// anew. The lines need no check here: pinLine() and stepPin() let in valid ones, added data only
// makes the placement longer, and a restart clears the pins.
QList<double> GraphicsDisplayer::pins() const
{
    QList<double> xs;
    for (qsizetype line : pinLines_)
        xs << placement_->xs[size_t(line)];
    return xs;
}

void GraphicsDisplayer::clearPins()
{
    pinLines_.clear();
    refreshOverlay();
}

void GraphicsDisplayer::stepPin(int samples)
{
    // By line, not by place: lines recorded in the same second share their place, and
    // each of them can be reached.
    if (pinLines_.isEmpty() || !placement_ || placement_->xs.empty())
        return;
    const qsizetype next = qBound<qsizetype>(0, pinLines_.back() + samples,
        qsizetype(placement_->xs.size()) - 1);
    pinLines_.back() = next;
    // Keep the pin in sight.
    view_->ensureVisible(QRectF(placement_->xs[size_t(next)], view_->mapToScene(0, 0).y(), 1, 1), 40, 0);
    refreshOverlay();
}

QString GraphicsDisplayer::valueText(const CursorValue& v) const
{
    if (!v.present)
        return QStringLiteral("-");
    // As a truth value, an empty text, "0" and "false" in any case are off; other texts are on.
    if (v.kind == OnOffSeries)
        return QVariant(v.text).toBool() ? vestrel::text(362) : vestrel::text(363);
    return vestrel::displayDecimals(v.text); // recorded with a point, shown as the language writes it
}

namespace {

QString timeText(const QDateTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : QStringLiteral("?");
}

// "12.50" has 2 and "12" has 0. It looks for a point because values are recorded with one,
// whatever the language shows.
int decimalsOf(const QString& text)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : int(text.size() - dot - 1);
}

} // namespace

// Two pins give the change from the first to the second, one pin gives its values whatever the
// pointer does, and with no pin the pointer decides. Row 0 is the time and row k the shown series
// k - 1, which paintOverlay() relies on for the colours. An empty list means no legend.
QStringList GraphicsDisplayer::legendLines() const
{
    QStringList lines;
    if (pinLines_.size() == 2) {
        const Readout a = readoutOfLine(pinLines_[0]), b = readoutOfLine(pinLines_[1]);
        if (a.line < 0 || b.line < 0)
            return lines;
        QString dt = QStringLiteral("?");
        if (a.time.isValid() && b.time.isValid()) {
            // The sign is written apart, as dividing a negative number would put a minus into each
            // part. 3725 seconds back gives -1:02:05, and hours run on past a day: 90000 seconds
            // give +25:00:00.
            const qint64 s = a.time.secsTo(b.time);
            const qint64 m = qAbs(s);
            dt = QStringLiteral("%1%2:%3:%4")
                     .arg(s < 0 ? QStringLiteral("-") : QStringLiteral("+"))
                     .arg(m / 3600)
                     .arg(m / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(m % 60, 2, 10, QLatin1Char('0'));
        }
        lines << QStringLiteral("%1: %2 \u2192 %3   \u0394t %4")
                     .arg(vestrel::text(361), timeText(a.time), timeText(b.time), dt);
        for (qsizetype k = 0; k < a.values.size() && k < b.values.size(); ++k) {
            const CursorValue& va = a.values[k];
            const CursorValue& vb = b.values[k];
            QString line = QStringLiteral("%1: %2 \u2192 %3").arg(va.name, valueText(va), valueText(vb));
            // Written with as many decimals as the finer of the two values, so the subtraction
            // shows no digits that were not recorded: from 1.5 to 2.25 is +0.75. Just the plus is
            // added here; a minus comes with the number.
            if (va.kind == NumericSeries && va.present && vb.present) {
                const double d = numberOf(vb.text) - numberOf(va.text);
                const int decimals = qMax(decimalsOf(va.text), decimalsOf(vb.text));
                line += QStringLiteral("   \u0394 %1%2")
                            .arg(d >= 0 ? QStringLiteral("+") : QString(),
                                vestrel::displayNumber(d, decimals));
            }
            lines << line;
        }
        return lines;
    }
    if (pinLines_.isEmpty() && std::isnan(hoverX_))
        return lines;
    const Readout r = pinLines_.size() == 1 ? readoutOfLine(pinLines_[0]) : readout(hoverX_);
    if (r.line < 0) {
        lines << vestrel::text(364);
        return lines;
    }
    QString time = QStringLiteral("%1: %2").arg(vestrel::text(361), timeText(r.time));
    if (comparison_)
        time += QStringLiteral("   |   %1: %2")
                    .arg(vestrel::text(765), r.otherLine >= 0 ? timeText(r.otherTime) : QStringLiteral("-"));
    lines << time;
    for (qsizetype k = 0; k < r.values.size(); ++k) {
        const CursorValue& v = r.values[k];
        QString line = QStringLiteral("%1: %2").arg(v.name, valueWithState(v, r));
        // The other recording's value at the same place, and how far this one is from it.
        if (k < r.otherValues.size() && r.otherValues[k].kind >= 0) {
            // A series the other recording lacks adds nothing to the row, while one without a
            // value there adds "-". The difference is this recording less the other: 5.0 here and
            // 4.2 there give +0.8.
            const CursorValue& o = r.otherValues[k];
            line += QStringLiteral("   |   %1").arg(valueText(o));
            if (v.kind == NumericSeries && v.present && o.present) {
                const double d = numberOf(v.text) - numberOf(o.text);
                line += QStringLiteral("   \u0394 %1%2")
                            .arg(d >= 0 ? QStringLiteral("+") : QString(),
                                vestrel::displayNumber(d, qMax(decimalsOf(v.text), decimalsOf(o.text))));
            }
        }
        lines << line;
    }
    return lines;
}

QString GraphicsDisplayer::valueWithState(const CursorValue& v, const Readout& r) const
{
    // The state by its name in the language in use, when the recording wrote it
    // otherwise (in another language, or as a code).
    const QString shown = valueText(v);
    if (!v.stateColumn || r.state == NoState)
        return shown;
    // Compared with the recorded text, so a state already written by this name is not shown twice;
    // a state recorded as 3 and named Run would read 3 [Run].
    const QString name = stateText(r.state);
    return name == v.text ? shown : QStringLiteral("%1 [%2]").arg(shown, name);
}

// To be called after a change to the hover, the pins or the data under them; painting itself
// starts from the region marked here.
void GraphicsDisplayer::refreshOverlay()
{
    // Only the strips of the cursor lines and the legend are drawn again, before and
    // after: the graphs under them repaint just those parts.
    view_->setStepping(!pinLines_.isEmpty());
    // Begins with what the last painting covered, or the old cursor lines would stay on the
    // screen.
    QRegion region(lastOverlay_);
    QWidget* port = view_->viewport();
    const int h = port->height();
    for (double x : pins())
        region += QRect(int(view_->mapFromScene(QPointF(x, 0)).x()) - 2, 0, 5, h);
    if (!std::isnan(hoverX_))
        region += QRect(int(view_->mapFromScene(QPointF(hoverX_, 0)).x()) - 2, 0, 5, h);
    // The legend: as large as it may get.
    const QStringList lines = legendLines();
    const QFontMetrics fm(port->font());
    int width = 0;
    for (const QString& l : lines)
        width = qMax(width, fm.horizontalAdvance(l));
    // The size is worked out as in paintOverlay(): 28 pixels before the text and 12 after it. Both
    // corners are marked, as the box changes sides with the cursor.
    const QRect legend(0, 0, qMin(width + 40, port->width()), int(lines.size()) * fm.height() + 12);
    region += legend;
    region += legend.translated(port->width() - legend.width(), 0);
    port->update(region);
}

void GraphicsDisplayer::paintOverlay(QPainter* painter)
{
    if (!painted_) {
        // The graphs are on the screen: the findings may follow.
        painted_ = true;
        // Queued and not called directly, because building the panel changes the window's layout,
        // which must not happen in the middle of a painting.
        QMetaObject::invokeMethod(this, &GraphicsDisplayer::showWorkedFindings, Qt::QueuedConnection);
    }
    QWidget* port = view_->viewport();
    const int h = port->height();
    QRect drawn;
    painter->setRenderHint(QPainter::Antialiasing, false);
    // Places are turned into viewport pixels before drawing, so the lines stay one pixel wide at
    // any zoom. The strip noted is two pixels wider on either side.
    const auto lineAt = [&](double sceneX, const QPen& pen, const QString& tag) {
        const int x = view_->mapFromScene(QPointF(sceneX, 0)).x();
        painter->setPen(pen);
        painter->drawLine(x, 0, x, h);
        if (!tag.isEmpty())
            painter->drawText(x + 3, h - 40, tag);
        drawn |= QRect(x - 2, 0, 5, h);
    };
    // Drawn for the dark look; the light one maps the colours.
    const auto ink = [](const QColor& c) { return vestrel::lookColour(c, vestrel::currentLook()); };
    if (!std::isnan(hoverX_))
        lineAt(hoverX_, QPen(ink(QColor(255, 255, 255, 160)), 1, Qt::DashLine), QString());
    const QList<double> pinXs = pins();
    for (int k = 0; k < pinXs.size(); ++k)
        lineAt(pinXs[k], QPen(vestrel::lookInk(QColor(255, 230, 0), vestrel::currentLook()), 1),
            k == 0 ? QStringLiteral("A") : QStringLiteral("B"));

    const QStringList lines = legendLines();
    if (!lines.isEmpty()) {
        const QFontMetrics fm(port->font());
        int width = 0;
        for (const QString& l : lines)
            width = qMax(width, fm.horizontalAdvance(l));
        QRect box(0, 0, qMin(width + 40, port->width()), int(lines.size()) * fm.height() + 12);
        // Away from the cursor: top left, or top right when the cursor is on the left.
        const double cursor = pinXs.isEmpty() ? hoverX_ : pinXs.back();
        // In a viewport 800 wide a cursor at 300 is in the left half, so the box goes to the
        // right; at 500 it goes to the left.
        const int cursorX = std::isnan(cursor) ? 0 : view_->mapFromScene(QPointF(cursor, 0)).x();
        box.moveTopLeft(QPoint(cursorX < port->width() / 2 ? port->width() - box.width() - 4 : 4, 4));
        painter->setPen(QPen(ink(QColor(128, 128, 128)), 1));
        painter->setBrush(ink(QColor(0, 0, 0, 210)));
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        // Needed for the colours alone. With two pins the first will do, since both readouts hold
        // the same shown series in the same order. Where nothing was recorded there are no values,
        // and the single row gets no swatch.
        const Readout r = pinLines_.isEmpty() ? readout(hoverX_) : readoutOfLine(pinLines_[0]);
        int y = box.top() + 6 + fm.ascent();
        for (int k = 0; k < lines.size(); ++k) {
            // Each series' row with a swatch of its colour.
            if (k > 0 && k - 1 < r.values.size())
                painter->fillRect(box.left() + 8, y - fm.ascent() + 3, 14, fm.ascent() - 4,
                    r.values[k - 1].colour);
            painter->setPen(ink(Qt::white));
            painter->drawText(box.left() + 28, y, lines[k]);
            y += fm.height();
        }
        drawn |= box.adjusted(-1, -1, 1, 1);
    }
    // refreshOverlay() starts from this to wipe what is drawn now.
    lastOverlay_ = drawn;
}

namespace {

// True when a file can be created (or replaced) at path; the test leaves nothing behind.
bool writable(const QString& path)
{
    // An existing file is asked about and not opened, so its contents stay as they are; a folder
    // of that name is refused. For a new name a file is created and removed again.
    const QFileInfo info(path);
    if (info.exists())
        return info.isFile() && info.isWritable();
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}

} // namespace

// The suffix of the path chooses the format: svg, pdf, and a PNG picture for all others. The path
// is tried before the overlay's state is touched, so that early return has nothing to put back.
bool GraphicsDisplayer::exportView(const QString& path, QString* error)
{
    const auto fail = [&] {
        if (error)
            *error = vestrel::text(371).arg(path);
        return false;
    };
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (!writable(path))
        return fail();
    // The view as on screen, without the cursor.
    const double hover = hoverX_;
    const QList<qsizetype> pins = pinLines_;
    // Without hover and pins the overlay has neither lines nor legend to draw. From here to where
    // both are put back there must be no return, or the user's pins would be lost.
    hoverX_ = std::numeric_limits<double>::quiet_NaN();
    pinLines_.clear();
    QWidget* port = view_->viewport();
    const QRect area = port->rect();
    bool ok = false;
    if (suffix == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(area.size());
        svg.setResolution(port->logicalDpiX()); // texts as large as on screen
        svg.setViewBox(QRect(QPoint(0, 0), area.size()));
        svg.setTitle(windowTitle());
        QPainter painter;
        ok = painter.begin(&svg);
        if (ok) {
            painter.fillRect(QRect(QPoint(0, 0), area.size()), Qt::black);
            view_->render(&painter, QRectF(QPointF(0, 0), area.size()), area);
            ok = painter.end();
        }
    } else if (suffix == QLatin1String("pdf")) {
        QPdfWriter pdf(path);
        const int dpi = port->logicalDpiX();
        pdf.setResolution(dpi);
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        // Pixels become points, 72 to the inch: 960 pixels at 96 dpi make 720 points. At the
        // resolution set above, the page is then about 960 units wide again.
        pdf.setPageSize(QPageSize(QSizeF(area.size()) * 72.0 / dpi, QPageSize::Point));
        pdf.setTitle(windowTitle());
        QPainter painter;
        ok = painter.begin(&pdf);
        if (ok) {
            const QRectF page(QPointF(0, 0), QSizeF(pdf.width(), pdf.height()));
            painter.fillRect(page, Qt::black);
            view_->render(&painter, page, area);
            ok = painter.end();
        }
    } else {
        QImage image(area.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        view_->render(&painter, QRectF(image.rect()), area);
        // The painter has to be done with the image before it is saved.
        painter.end();
        ok = image.save(path, "PNG");
    }
    hoverX_ = hover;
    pinLines_ = pins;
    return ok ? true : fail();
}

// Writes the part of the recording in view, with the hidden series too, as the columns have to
// match the header. With no line in view it fails with a message of its own and creates no file.
bool GraphicsDisplayer::exportRecording(const QString& path, QString* error)
{
    if (!placement_ || placement_->xs.empty()) {
        if (error)
            *error = vestrel::text(372);
        return false;
    }
    // The lines whose place is in view.
    const QRectF seen = view_->mapToScene(view_->viewport()->rect()).boundingRect();
    const std::vector<int>& xs = placement_->xs;
    // The places are in ascending order, as both searches need. With places 0, 10, 10, 20 and a
    // view from 10 to 15, first is 1 and end is 3: both lines at 10 are written and end itself is
    // not.
    const qsizetype first = std::lower_bound(xs.begin(), xs.end(), seen.left()) - xs.begin();
    const qsizetype end = std::upper_bound(xs.begin(), xs.end(), seen.right()) - xs.begin();
    if (first >= end) {
        if (error)
            *error = vestrel::text(372);
        return false;
    }
    QList<const Column*> columns;
    std::shared_ptr<const Timeline> timeline;
    for (BrokenLine* line : series_) {
        columns << &line->column();
        if (!timeline || (line->timeline() && line->timeline()->size() > timeline->size()))
            timeline = line->timeline();
    }
    // The recording's own header is preferred; without one a model line with no name and a row of
    // titles, the time's before those of the series, take its place.
    QStringList header = header_;
    if (header.isEmpty()) {
        QStringList titles{vestrel::text(33)};
        for (BrokenLine* line : series_)
            titles << line->name();
        header << QStringLiteral("MODEL=") << titles.join(QLatin1Char(';'));
    }
    QSaveFile file(path);
    if (!timeline || !file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = vestrel::text(371).arg(path);
        return false;
    }
    // A failed write is remembered by the file and makes commit() fail, so it is reported below
    // and an earlier file at path stays whole.
    file.write(recordingText(header, *timeline, columns, first, end));
    if (!file.commit()) {
        if (error)
            *error = vestrel::text(371).arg(path);
        return false;
    }
    return true;
}

// For log/run.csv and a picture the proposed name is log/run-view.png. The added "-view" keeps an
// exported recording, which is a csv as well, from being proposed over its source.
void GraphicsDisplayer::exportAs(ExportKind kind)
{
    // Indexed by ExportKind, so the order has to follow the enum.
    static const char* const suffixes[] = {"png", "svg", "pdf", "csv"};
    const QString suffix = QLatin1String(suffixes[kind]);
    const QFileInfo source(sourcePath_);
    const QString proposal =
        (sourcePath_.isEmpty()
                ? QStringLiteral("log/graph")
                : source.path() + QLatin1Char('/') + source.completeBaseName() + QStringLiteral("-view"))
        + QLatin1Char('.') + suffix;
    static vestrel::DialogPrompts dialogs;
    vestrel::Prompts& prompts = prompts_ ? *prompts_ : dialogs;
    const QString path = prompts.saveFileName(this, vestrel::text(366), proposal,
        QStringLiteral("%1 (*.%2)").arg(vestrel::text(367 + kind), suffix));
    if (path.isEmpty())
        return;
    QString error;
    // For pictures and documents the kind ends here: exportView() goes by the suffix of the path
    // chosen, so a name ending in .svg gives an SVG even from the PNG entry.
    const bool ok = kind == CsvRecording ? exportRecording(path, &error) : exportView(path, &error);
    if (!ok)
        prompts.report(this, vestrel::Prompts::Critical, vestrel::text(366), error);
}
