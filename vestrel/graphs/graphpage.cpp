#include "graphs/graphpage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLocale>

#include "common/shell.h"
#include "graphs/brokenline.h"
#include "graphs/graphicsdisplayer.h"
#include "graphs/recording.h"
#include "graphs/seriestable.h"
#include "base/texts.h"

using namespace vestrel::graphs;

namespace {

const QString applicationName = QStringLiteral("Vestrel");

// Wait cursor for the life of the object.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

GraphPage::GraphPage(vestrel::Shell& shell, QObject* parent)
    : QObject(parent), shell_(shell), sampleLimit_(maxSamples)
{
    report_ = [this](QMessageBox::Icon icon, const QString& title, const QString& text) {
        QMessageBox box(icon, title, text, QMessageBox::Ok, shell_.mainWindow());
        box.exec();
    };
}

void GraphPage::showGraphicsSlot()
{
    QString path;
    {
        WaitCursor wait;
        path = QFileDialog::getOpenFileName(
            shell_.mainWindow(), vestrel::text(89),
            QStringLiteral("log") + QDir::separator() + QStringLiteral("debug.csv"),
            QStringLiteral("%1 (*.csv)").arg(vestrel::text(90)));
    }
    if (path.isEmpty())
        return;
    openRecording(path);
}

GraphicsDisplayer* GraphPage::openRecording(const QString& path)
{
    WaitCursor wait;
    bool opened = false;
    const QString model = readFileKeyNoSemicolons(path, QStringLiteral("MODEL"), &opened);
    if (!opened)
        report_(QMessageBox::Information, applicationName,
                QStringLiteral("Cannot open file %1 for reading parameter %2")
                    .arg(path, QStringLiteral("MODEL")));
    const int modelType = recordedModelType(model.trimmed());
    // A file naming no model we know is not a recording of ours: say so rather than
    // doing nothing.
    if (model.isEmpty() || modelType == 0) {
        report_(QMessageBox::Critical, vestrel::text(49), vestrel::text(158) + applicationName);
        return nullptr;
    }

    RecordingData data = readRecordingData(path, modelType, sampleLimit_);
    if (!data.opened) {
        report_(QMessageBox::Critical, vestrel::text(49),
                QStringLiteral("%0 %1").arg(vestrel::text(27), path));
        return nullptr;
    }

    const QList<SeriesSpec> table = seriesTable(modelType);
    QList<BrokenLine*> series;
    for (int k = 0; k < table.size(); ++k) {
        const SeriesSpec& s = table[k];
        series << new BrokenLine(s.name,
                                 k < data.columns.size() ? std::move(data.columns[k])
                                                         : Column(s.kind, data.timeline),
                                 s.colour, s.unit, s.kind);
    }
    data.columns.clear();
    if (series.isEmpty())
        return nullptr;

    const RecordingTiming timing = readRecordingTiming(path);
    if (!timing.opened)
        report_(QMessageBox::Warning, applicationName,
                QStringLiteral("Cannot open file %0 for reading").arg(path));

    auto* window = new GraphicsDisplayer(series, timing.interval);
    window->setRecordingHeader(data.header);
    window->setSourcePath(path);
    window->setWindowTitle(QStringLiteral("%0 - %1").arg(
        path, QLocale::system().toString(timing.start, QStringLiteral("dddd dd/MM/yyyy h:mm"))));
    window->show();
    windows_.removeAll(nullptr);
    windows_ << window;
    if (data.truncated)
        report_(QMessageBox::Warning, vestrel::text(49),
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
    for (GraphicsDisplayer* w : windows())
        w->close();
}
