#include "graphs/graphicsdisplayer.h"

#include <QCloseEvent>
#include <QGraphicsScene>
#include <QLabel>
#include <QListWidget>
#include <QShowEvent>
#include <QStyle>

#include "graphs/axes.h"
#include "graphs/brokenline.h"
#include "graphs/geometry.h"
#include "graphs/graphview.h"
#include "graphs/recording.h"
#include "graphs/seriestable.h"
#include "shell/texts.h"

using namespace vestrel::graphs;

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
    for (BrokenLine* line : series_) {
        textCount += line->kind() == TextSeries;
        flatCount += line->isFlat();
    }
    int textPosition = 0, flatPosition = 0;
    for (BrokenLine* line : series_) {
        const double textLane = line->kind() == TextSeries
                                    ? laneFraction(textPosition++, textCount, 0.01)
                                    : laneFraction(0, textCount, 0.01);
        const double flatLane = line->isFlat() ? laneFraction(flatPosition++, flatCount, 1.0)
                                               : laneFraction(0, flatCount, 1.0);
        line->setLanes(textLane, flatLane);
        line->setPixelsPerInterval(pixelsPerInterval_);
        line->setInterval(interval_);
        scene_->addItem(line);
    }

    axes_ = new Axes(QStringLiteral("t"), interval_, start, largestCount_);
    axes_->setTickSpacing(pixelsPerInterval_);
    axes_->setPlacement(placement);
    scene_->addItem(axes_);

    view_ = new GraphView(scene_, this);
    view_->setTransformationAnchor(QGraphicsView::NoAnchor);
    addWidget(view_);
    setStretchFactor(0, 1);
    setStretchFactor(1, 5);

    const QString blackStyle =
        QStringLiteral("background-color: rgb(0, 0, 0);\ncolor: rgb(255, 255, 255);");
    viewedList_->setStyleSheet(blackStyle);
    unviewedList_->setStyleSheet(blackStyle);
    setStyleSheet(blackStyle);

    QPalette palette = this->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::black));
    palette.setBrush(QPalette::All, QPalette::Text, QBrush(Qt::white));
    scene_->setPalette(palette);

    connect(viewedList_, &QListWidget::itemActivated, this, &GraphicsDisplayer::updateLists);
    connect(unviewedList_, &QListWidget::itemActivated, this, &GraphicsDisplayer::updateLists);
}

GraphicsDisplayer::~GraphicsDisplayer()
{
    // Hidden series are out of the scene, so the scene does not delete them.
    for (BrokenLine* line : series_)
        if (!line->scene())
            delete line;
}

BrokenLine* GraphicsDisplayer::seriesOf(QListWidgetItem* item) const
{
    for (BrokenLine* line : series_)
        if (line->listItem() == item)
            return line;
    return nullptr;
}

void GraphicsDisplayer::updateLists(QListWidgetItem* item)
{
    if (!item)
        return;
    BrokenLine* line = seriesOf(item);
    QListWidget* from = item->listWidget();
    if (!line || (from != viewedList_ && from != unviewedList_))
        return;
    if (from == unviewedList_)
        scene_->addItem(line);
    else
        scene_->removeItem(line);
    view_->viewport()->repaint();
    QListWidget* to = from == viewedList_ ? unviewedList_ : viewedList_;
    from->takeItem(from->row(item));
    to->addItem(item);
}

void GraphicsDisplayer::showEvent(QShowEvent* event)
{
    viewedListLabel_->setText(vestrel::text(254));
    unviewedListLabel_->setText(vestrel::text(255));
    resize(920, 560);
    // The lists as wide as their longest name (up to a third of the window), so the
    // series can be told apart; the graph takes the rest.
    int names = 0;
    for (QListWidget* list : {viewedList_, unviewedList_})
        for (int i = 0; i < list->count(); ++i)
            names = qMax(names, list->fontMetrics().horizontalAdvance(list->item(i)->text()));
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, viewedList_);
    const int listWidth =
        qMin(names + 2 * viewedList_->frameWidth() + scrollBar + 12, width() / 3);
    setSizes({listWidth, width() - listWidth});
    event->accept();
}

void GraphicsDisplayer::closeEvent(QCloseEvent* event)
{
    event->accept();
}
