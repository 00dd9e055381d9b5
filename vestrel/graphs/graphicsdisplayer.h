// A graph window: the recorded series over time in a zoomable, scrollable view, with
// two lists on the left for choosing which series are drawn. Double click (or Enter)
// on a series moves it to the other list and shows or hides it.
#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSplitter>
#include <QTime>
#include <QTimer>
#include <atomic>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

#include "graphs/findings.h"
#include "graphs/findingstext.h"
#include "graphs/geometry.h"
#include "graphs/overlay.h"
#include "graphs/recording.h"
#include "graphs/series.h"
#include "graphs/stovestates.h"

class QGraphicsScene;
class QToolButton;
class QLabel;
class QListWidget;
class QListWidgetItem;
class Axes;
class BrokenLine;
class FindingsPanel;
class GraphView;
class StateBand;
class StateLegend;
namespace vestrel::graphs {
class RecordingFollower;
}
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
        bool stateColumn = false; // the stove state, named in the legend
    };
    struct Readout {
        qsizetype line = -1; // -1: nothing recorded at this place
        QDateTime time; // of the line
        QList<CursorValue> values;
        int state = vestrel::graphs::NoState; // the stove state of the line
        // With another recording laid over: its line at the same place (-1: none),
        // its time and its values, one per value above (kind -1 where it has no such
        // series).
        qsizetype otherLine = -1;
        QDateTime otherTime;
        QList<CursorValue> otherValues;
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

    // The recording behind the series (set by the graph page): its file, model, time
    // line and how its states are read. It gives the window its findings, the state
    // band, the limits kept for the model, following the file and comparing.
    //
    // The graphs do not wait for the findings: they are worked out on a thread of their
    // own while the window opens, and shown (the findings panel, the state band and its
    // legend, the notes) once the graphs have been painted. Until then the panel's
    // place beside the graphs is kept empty and findingsPanel() is null.
    void setRecording(const QString& path, int modelType, std::shared_ptr<vestrel::graphs::Timeline> timeline,
        vestrel::graphs::StateReader states);
    // True while the findings of the recording are still being worked out or wait for
    // the first paint to be shown.
    bool findingsPending() const;
    // Shows the findings now, waiting for them if they are still being worked out.
    void waitForFindings();
    FindingsPanel* findingsPanel() const { return panel_; }
    StateBand* stateBand() const { return band_; }
    StateLegend* stateLegend() const { return legend_; }
    const vestrel::graphs::Findings& findings() const;
    // Moves the view to a line and pins the cursor on it (an event chosen in the list).
    void showLine(qsizetype line);

    // A limit on a numeric column (index among the series), kept for the model; none
    // removes it.
    void setLimit(int column, std::optional<double> value);
    QList<vestrel::graphs::Limit> limits() const { return limits_; }

    // The summary as text in the clipboard; the summary or the events as CSV. The save
    // functions return false with *error for the user when the file cannot be written.
    void copySummary();
    bool saveSummary(const QString& path, QString* error = nullptr);
    bool saveEvents(const QString& path, QString* error = nullptr);

    // Following the file: every half second what was added is shown, the view staying
    // at the end unless scrolled away; a file replaced or shortened is read again from
    // its start, a file that is gone is said. followNow() looks at once.
    void setFollowing(bool on);
    bool isFollowing() const { return followTimer_.isActive(); }
    void followNow();
    static constexpr int followMilliseconds = 500;

    // Another recording laid over this one, in the same colours, dashed, aligned as
    // asked. False with *error when it cannot be read.
    bool compareWith(const QString& path, vestrel::graphs::AlignAt at, QString* error = nullptr);
    void align(vestrel::graphs::AlignAt at);
    void removeComparison();
    bool isComparing() const { return comparison_ != nullptr; }
    QList<BrokenLine*> comparisonSeries() const;
    qint64 comparisonShift() const;
    // What the window says about what it could not read or what happened to the file.
    QString note() const;
    // Where exportAs asks and reports: the real dialogs unless given (null brings them
    // back). Not owned.
    void setPrompts(vestrel::Prompts* prompts) { prompts_ = prompts; }

public slots:
    void updateLists(QListWidgetItem* item);

signals:
    // The findings were worked out and shown beside the graphs.
    void findingsShown();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // A change of look redraws the graphs in it.
    void changeEvent(QEvent* event) override;

private:
    // The ground, the texts and the series' list colours in the look in use.
    void applyLookColours();

    // Another recording laid over this one.
    struct Comparison {
        QString path;
        int modelType = 0;
        vestrel::graphs::RecordingData data;
        std::shared_ptr<const vestrel::graphs::Timeline::Layout> ownPlacement; // on its own axis
        std::shared_ptr<const vestrel::graphs::Timeline::Layout> placement; // on this window's axis
        vestrel::graphs::Findings findings;
        vestrel::graphs::AlignAt at = vestrel::graphs::AlignAt::Starts;
        qint64 shift = 0;
        QList<BrokenLine*> lines; // over series_[k], nullptr where the other has no such series
        QStringList missing; // series of this window the other lacks
    };

    // The findings worked out off the GUI thread: what the worker reads (left alone by
    // the window until it is done) and the builder it fills.
    struct FindingsJob {
        std::unique_ptr<vestrel::graphs::FindingsBuilder> builder;
        std::shared_ptr<const vestrel::graphs::Timeline> timeline;
        std::shared_ptr<const vestrel::graphs::Timeline::Layout> placement;
        QList<const vestrel::graphs::Column*> columns;
        std::atomic<bool> done{false}; // set by the worker last
    };

    BrokenLine* seriesOf(QListWidgetItem* item) const;
    void buildFindingsPanel();
    void connectFindingsPanel();
    void startFindings();
    void findingsWorked(); // takes the worker's findings, waiting for it if need be
    void findingsReady(); // to be shown once the graphs are painted
    void showWorkedFindings();
    void placementChanged(); // the time line grew or was read again: lay everything out
    void updateFindings(); // works them out again and shows them
    void showFindings();
    void updateStateBand();
    QList<const vestrel::graphs::Column*> columns() const;
    vestrel::graphs::FindingsNames findingsNames() const;
    void saveFindingsAs(bool events);
    void apply(vestrel::graphs::RecordingData data, bool restarted);
    void placeComparison();
    void setNote(int kind, const QString& text); // notes by kind, shown together
    Readout readoutAt(qsizetype line, double sceneX) const;
    QString valueWithState(const CursorValue& v, const Readout& r) const;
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

    // The recording and what it says.
    int modelType_ = 0;
    std::shared_ptr<vestrel::graphs::Timeline> timeline_;
    vestrel::graphs::StateReader states_;
    std::unique_ptr<vestrel::graphs::FindingsBuilder> findings_;
    QList<vestrel::graphs::Limit> limits_;
    FindingsPanel* panel_ = nullptr; // made with the first findings shown
    QWidget* panelPlace_ = nullptr; // keeps the panel's place until then
    StateBand* band_;
    StateLegend* legend_ = nullptr;
    std::thread findingsWorker_;
    std::unique_ptr<FindingsJob> findingsJob_;
    QTimer findingsPoll_; // looks whether the worker is done: no event crosses the threads
    bool findingsDue_ = false; // worked out, to be shown after the first paint
    bool painted_ = false;
    std::unique_ptr<vestrel::graphs::RecordingFollower> follower_;
    QTimer followTimer_;
    std::unique_ptr<Comparison> comparison_;
    QMap<int, QString> notes_;

    QTime interval_;
    int largestCount_ = 0;
    int pixelsPerInterval_ = vestrel::graphs::defaultPixelsPerInterval;
    QLabel* viewedListLabel_;
    QListWidget* viewedList_;
    QLabel* unviewedListLabel_;
    QListWidget* unviewedList_;
    QGraphicsScene* scene_ = nullptr;
    GraphView* view_;
    QList<BrokenLine*> series_;
    Axes* axes_;
};
