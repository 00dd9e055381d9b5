// The live status page (decoded status groups) and the CSV recorder.
#pragma once

#include "monitor/statusdecoder.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class LiveChart;
class QDial;
class QToolButton;
class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;
namespace vestrel { class Shell; }

class StatusPage : public QObject {
    Q_OBJECT
public:
    // debugPage is page 4 of the window's stack ("debug"); debugGB is found by name.
    StatusPage(vestrel::Shell& shell, QWidget* debugPage, QObject* parent = nullptr);

    void build(int modelType); // status part of the page builder (once per run)
    void applyTexts();         // status captions (last step of applyParameterTexts)
    void prepare();            // prepareStatusPage
    void debugSlot(short index, short tripletta1, short tripletta2, short tripletta3);

    // One CSV fragment per status group, written by debugSlot, read by the recorder.
    const QStringList& groupRecords() const { return groupRecords_; }
    // How many times status group `group` (1..6) has arrived since the program started:
    // a fragment is fresh when this has moved since the reader last looked.
    quint64 groupArrivals(int group) const { return arrivals_.value(group - 1); }

    // The model type the page was built for (0 before the build).
    int builtModel() const { return builtModel_; }
    // The value box in a role, or null when the built layout has no such box.
    QLineEdit* box(vestrel::StatusBox role) const { return boxes_.value(role); }
    QLabel* inputLed(int i) const { return inputLeds_.value(i); }
    QLabel* outputLed(int i) const { return outputLeds_.value(i); }
    QDial* potentiometerDial() const { return potentiometerDial_; }
    QDial* fuelCorrectionDial() const { return fuelCorrectionDial_; }

    // The live chart under the values: clicking a value box adds or removes its
    // series; the choice is kept per model in the settings.
    LiveChart* liveChart() const { return chart_; }
    QToolButton* chartPauseButton() const { return pauseButton_; }
    void toggleCharted(vestrel::StatusBox role);
    static QString chartSettingsKey(int modelType);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildChart();
    void showCharted(vestrel::StatusBox role);
    QLabel* addCaption(int row, int column, std::function<QString()> caption);
    void addBox(int row, int column, vestrel::StatusBox role, int span = 1);
    void addLed(int row, int column, bool input);
    QDial* addDial(int row, int column, vestrel::StatusBox role, int minimum, int maximum);

    vestrel::Shell& shell_;
    QWidget* page_;
    QWidget* group_ = nullptr; // debugGB
    QGridLayout* grid_ = nullptr;
    int builtModel_ = 0;
    QList<QLineEdit*> shared_;  // the fifteen value boxes, in member order
    QHash<vestrel::StatusBox, QLineEdit*> boxes_;
    QList<QLabel*> inputLeds_, outputLeds_;
    QDial* potentiometerDial_ = nullptr;
    QDial* fuelCorrectionDial_ = nullptr;
    QList<std::pair<QLabel*, std::function<QString()>>> captions_;
    QStringList groupRecords_;
    QList<quint64> arrivals_;
    LiveChart* chart_ = nullptr;
    QToolButton* pauseButton_ = nullptr;
    QHash<QLineEdit*, vestrel::StatusBox> roles_; // chartable boxes
    QHash<QLineEdit*, QString> boxStyles_;
};

// How the recorder asks for a file and reports a file it cannot write. The default
// shows a save dialog and a critical message box; tests replace it.
class RecordingDialogs {
public:
    virtual ~RecordingDialogs() = default;
    // "" when the user gave no name.
    virtual QString saveFileName(QWidget* parent, const QString& caption,
                                 const QString& proposed, const QString& filter) = 0;
    // Modal: returns once the user has closed the report.
    virtual void showFailure(const QString& title, const QString& text) = 0;
};

class Recorder : public QObject {
    Q_OBJECT
public:
    // The recording controls of page 4 (registrationToolButton, recCounterTimeEdit,
    // gapSecondsTimeEdit, ...) are found by object name.
    Recorder(vestrel::Shell& shell, QWidget* debugPage, const StatusPage& status,
             QObject* parent = nullptr);
    ~Recorder() override;

    void toggleRec(bool b);
    void pulse();
    bool handleTimer(int timerId);  // the window's timerEvent forwards here
    void resetRecordingWidgets();
    bool isRecording() const { return recording_; }
    void stop();                    // stops both recording timers, clears recording

    // Appends one data line to the recording file.
    void writeRecordLine();

    void setDialogs(std::unique_ptr<RecordingDialogs> dialogs);
    QString recordFilePath() const { return recordFilePath_; }

private:
    void reportFailure();
    void showState(bool running); // the recording controls as running or idle
    void refreshCounter();
    void intervalElapsed();
    void noteArrivals();

    vestrel::Shell& shell_;
    QWidget* page_;
    const StatusPage& status_;
    bool recording_ = false;
    bool reporting_ = false; // a failure report is on screen
    QString recordFilePath_;
    QDateTime recordStart_;
    QElapsedTimer recordElapsed_;
    QTimer clockTimer_, intervalTimer_, pulseTimer_, ledTimer_;
    std::unique_ptr<RecordingDialogs> dialogs_;
    QList<quint64> arrivalsAtLastLine_; // the status groups' arrivals when the last line was written
};
