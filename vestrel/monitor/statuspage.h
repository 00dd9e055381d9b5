// The live status page (decoded status groups) and the CSV recorder.
#pragma once

#include <QObject>
#include <QStringList>

class QWidget;
namespace vestrel { class Shell; }

class StatusPage : public QObject {
    Q_OBJECT
public:
    // debugPage is page 4 of the window's stack ("debug"); debugGB is found by name.
    StatusPage(vestrel::Shell& shell, QWidget* debugPage, QObject* parent = nullptr);

    void build(int modelType); // status part of the page builder
    void applyTexts();         // status captions (last step of applyParameterTexts)
    void prepare();            // prepareStatusPage
    void debugSlot(short index, short tripletta1, short tripletta2, short tripletta3);

    // One CSV fragment per status group, written by debugSlot, read by the recorder.
    const QStringList& groupRecords() const { return groupRecords_; }

private:
    vestrel::Shell& shell_;
    QWidget* page_;
    QStringList groupRecords_;
};

class Recorder : public QObject {
    Q_OBJECT
public:
    // The recording controls of page 4 (registrationToolButton, recCounterTimeEdit,
    // gapSecondsTimeEdit, ...) are found by object name.
    Recorder(vestrel::Shell& shell, QWidget* debugPage, const StatusPage& status,
             QObject* parent = nullptr);

    void toggleRec(bool b);
    void pulse();
    bool handleTimer(int timerId);  // the window's timerEvent forwards here
    void resetRecordingWidgets();
    bool isRecording() const { return recording_; }
    void stop();                    // stops both recording timers, clears recording

private:
    vestrel::Shell& shell_;
    QWidget* page_;
    const StatusPage& status_;
    bool recording_ = false;
};
