// Pictures of the day-long recordings and of their findings, to look at.
#include <QApplication>
#include <QFile>
#include <QGraphicsScene>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QThread>
#include <QTreeView>

#include "base/texts.h"
#include "common/testsupport/fakeshell.h"
#include "daylong.h"
#include "graphs/brokenline.h"
#include "graphs/findingspanel.h"
#include "graphs/graphicsdisplayer.h"
#include "graphs/graphview.h"

namespace daylong {

// Pictures of the recordings at the default zoom, fully zoomed out and between, to
// look at; the week also zoomed in on one hour.
int saveShots(const QString& into)
{
    for (const Dataset& set : datasets) {
        vestrel::testing::FakeShell shell;
        GraphPage page(shell);
        page.setPrompts(&silent);
        GraphicsDisplayer* w = page.openRecording(set.path);
        QApplication::processEvents();
        const QString name = into + "/" + QString(set.name).replace(' ', '-').toLower();
        GraphView* view = w->view();
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum() / 2);
        QApplication::processEvents();
        w->grab().save(name + "-default.png");
        // The view exported as the Export menu does.
        w->exportView(name + "-export.svg");
        w->exportView(name + "-export.pdf");
        {
            // The drawing as its readers see it, to look at.
            QSvgRenderer drawing(name + "-export.svg");
            QImage back(w->view()->viewport()->size(), QImage::Format_RGB32);
            back.fill(Qt::gray);
            QPainter painter(&back);
            drawing.render(&painter);
            painter.end();
            back.save(name + "-export-svg.png");
        }
        // The cursor legend: one pin, then two.
        const QRectF seen = view->mapToScene(view->viewport()->rect()).boundingRect();
        w->pin(seen.left() + seen.width() * 0.3);
        w->setHover(seen.left() + seen.width() * 0.6);
        QApplication::processEvents();
        w->grab().save(name + "-cursor.png");
        w->pin(seen.left() + seen.width() * 0.7);
        QApplication::processEvents();
        w->grab().save(name + "-cursor-two-pins.png");
        w->clearPins();
        w->clearHover();
        view->scale(view->viewport()->width() / w->scene()->sceneRect().width(), 1);
        QApplication::processEvents();
        w->grab().save(name + "-zoomed-out.png");
        view->resetTransform();
        view->scale(set.lines > dayLines ? 0.005 : 0.05, 1);
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum() / 3);
        QApplication::processEvents();
        w->grab().save(name + "-zoom-between.png");
        page.closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return 0;
}

// Pictures of the findings to look at, on the display in use (under Xvfb: also the
// whole screen through `import`): the summary, the events list with an event chosen,
// the state band of a whole day, and a recording laid over another.
int saveFindingsShots(const QString& into)
{
    const auto screen = [&](const QString& name) {
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QThread::msleep(50);
        }
        if (QGuiApplication::platformName() == "xcb")
            QProcess::execute("import", {"-window", "root", into + "/" + name + "-screen.png"});
    };
    vestrel::testing::FakeShell shell;
    GraphPage page(shell);
    page.setPrompts(&silent);
    GraphicsDisplayer* w = page.openRecording(datasets[1].path);
    w->waitForFindings();
    w->move(0, 0);
    screen("findings-summary");
    w->grab().save(into + "/findings-summary.png");

    // The events, one chosen: the view moves there and the cursor is pinned on it.
    FindingsPanel* panel = w->findingsPanel();
    panel->form().tabs->setCurrentIndex(1);
    QTreeView* events = panel->form().events;
    events->setCurrentIndex(events->model()->index(6, 0));
    events->setFocus();
    screen("findings-event-chosen");
    w->grab().save(into + "/findings-event-chosen.png");

    // The whole day: the state band under the graphs, its legend below.
    w->clearPins();
    GraphView* view = w->view();
    view->scale(view->viewport()->width() / w->scene()->sceneRect().width(), 1);
    screen("findings-state-band");
    w->grab().save(into + "/findings-state-band.png");
    page.closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Before and after, aligned at the first ignitions; the cursor reads both.
    const QString before = folder->path() + "/evening-before.csv",
                  after = folder->path() + "/evening-after.csv";
    for (const auto& [path, bytes] :
        {std::make_pair(before,
             eveningRecording(QDateTime(QDate(2026, 12, 14), QTime(17, 0), Qt::UTC), 12, 5)),
            std::make_pair(after,
                eveningRecording(QDateTime(QDate(2026, 12, 21), QTime(18, 30), Qt::UTC), 7, 10))}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write(bytes);
    }
    GraphicsDisplayer* c = page.openRecording(before);
    c->waitForFindings();
    c->move(0, 0);
    c->compareWith(after, vestrel::graphs::AlignAt::FirstIgnitions);
    for (BrokenLine* line : c->series())
        if (line->name() != vestrel::text(122) && line->name() != vestrel::text(137))
            c->updateLists(line->listItem()); // smoke and water only
    c->view()->scale(0.25, 1);
    const double x = c->xOfTime(QDateTime(QDate(2026, 12, 14), QTime(17, 14), Qt::UTC));
    c->view()->centerOn(x, c->scene()->sceneRect().center().y());
    c->setHover(x);
    screen("findings-overlay");
    c->grab().save(into + "/findings-overlay.png");
    page.closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

} // namespace daylong
