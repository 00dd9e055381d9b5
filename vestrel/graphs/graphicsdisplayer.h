// A graph window: the recorded series over time in a zoomable, scrollable view, with
// two lists on the left for choosing which series are drawn. Double click (or Enter)
// on a series moves it to the other list and shows or hides it.
#pragma once

#include <QDateTime>
#include <QList>
#include <QSplitter>
#include <QTime>
#include <limits>
#include <memory>

#include "graphs/geometry.h"
#include "graphs/series.h"

class QGraphicsScene;
class QToolButton;
class QLabel;
class QListWidget;
class QListWidgetItem;
class Axes;
class BrokenLine;
class GraphView;
namespace vestrel {
class Prompts;
}

class GraphicsDisplayer : public QSplitter {
    Q_OBJECT
public:
    // series: at least one; the window takes them over (shown or hidden, they are
    // deleted with it).
    GraphicsDisplayer(const QList<BrokenLine*>& series, const QTime& interval);
    ~GraphicsDisplayer() override;

    QGraphicsScene* scene() const { return scene_; }
    GraphView* view() const { return view_; }
    Axes* axes() const { return axes_; }
    const QList<BrokenLine*>& series() const { return series_; }

    // Cursor readout. A vertical cursor follows the pointer and a legend shows the time
    // and the value of every shown series there; a click pins it, and with two pins the
    // legend shows the time between them and each value's difference. Left and right
    // move the last pin by one sample; a third click starts again.
    struct CursorValue {
        QString name;
        QColor colour;
        int kind;
        QString text; // as recorded ("" when nothing was)
        bool present;
    };
    struct Readout {
        qsizetype line = -1; // -1: nothing recorded at this place
        QDateTime time; // of the line
        QList<CursorValue> values;
    };
    Readout readout(double sceneX) const;
    Readout readoutOfLine(qsizetype line) const;
    double xOfTime(const QDateTime& time) const; // NaN outside the recording
    void setHover(double sceneX);
    void clearHover();
    void pin(double sceneX); // the line shown at that place
    void pinLine(qsizetype line);
    void clearPins();
    void stepPin(int lines); // moves the last pin by lines, whatever their times
    QList<double> pins() const; // places of the pinned lines
    QList<qsizetype> pinnedLines() const { return pinLines_; }
    // The legend's lines as shown now (empty when there is nothing to show).
    QStringList legendLines() const;

    // Export. The visible view as a picture, by the name's suffix: .png, .svg or .pdf;
    // the visible time as a recording (the header lines given, then the data lines of
    // the lines in view) that opens again. False, with *error for the user, when the
    // file cannot be written or there is nothing to write.
    enum ExportKind { PngPicture, SvgPicture, PdfDocument, CsvRecording };
    bool exportView(const QString& path, QString* error = nullptr);
    bool exportRecording(const QString& path, QString* error = nullptr);
    void setRecordingHeader(const QStringList& header) { header_ = header; }
    void setSourcePath(const QString& path) { sourcePath_ = path; }
    // Asks for a file name and exports (from the window's Export menu).
    void exportAs(ExportKind kind);
    // Where exportAs asks and reports: the real dialogs unless given (null brings them
    // back). Not owned.
    void setPrompts(vestrel::Prompts* prompts) { prompts_ = prompts; }

public slots:
    void updateLists(QListWidgetItem* item);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    BrokenLine* seriesOf(QListWidgetItem* item) const;
    void paintOverlay(QPainter* painter);
    void refreshOverlay();
    QString valueText(const CursorValue& v) const;

    std::shared_ptr<const vestrel::graphs::Timeline::Layout> placement_;
    double hoverX_ = std::numeric_limits<double>::quiet_NaN();
    QList<qsizetype> pinLines_; // pinned lines, first pin first
    QRect lastOverlay_; // viewport pixels drawn by the overlay last time
    QToolButton* exportButton_;
    QStringList header_;
    QString sourcePath_;
    vestrel::Prompts* prompts_ = nullptr;

    QTime interval_;
    int largestCount_ = 0;
    int pixelsPerInterval_ = vestrel::graphs::defaultPixelsPerInterval;
    QLabel* viewedListLabel_;
    QListWidget* viewedList_;
    QLabel* unviewedListLabel_;
    QListWidget* unviewedList_;
    QGraphicsScene* scene_;
    GraphView* view_;
    QList<BrokenLine*> series_;
    Axes* axes_;
};
