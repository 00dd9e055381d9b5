// The CSV recorder of the status page: asks for a file, then appends one line of the
// status groups at every interval, with the recording controls of the page showing it.
#pragma once

#include "monitor/statusrecords.h"

#include <QObject>
#include <QTimer>

#include <memory>

class StatusPage;
struct StatusForm;
namespace vestrel {
class Shell;
class Prompts;
} // namespace vestrel

class Recorder : public QObject {
    Q_OBJECT
public:
    // The recording controls are the form's (registrationToolButton, recCounterTimeEdit,
    // gapSecondsTimeEdit, ...); the lines are the status page's group records.
    Recorder(vestrel::Shell& shell, StatusForm& form, const StatusPage& status, QObject* parent = nullptr);
    ~Recorder() override;

    void toggleRec(bool b);
    // Starts a recording into path (appended to when it exists) with a line every
    // intervalSeconds, as a recording started with the button does once its file is
    // chosen. False when one runs already, or when the file could not be written (the
    // failure is reported and the recording runs all the same, as with the button).
    bool startTo(const QString& path, int intervalSeconds);
    void pulse();
    void resetRecordingWidgets();
    bool isRecording() const { return recording_; }
    void stop(); // stops both recording timers, clears recording

    // Appends one data line to the recording file.
    void writeRecordLine();

    // Where the file is asked for and a file that cannot be written is reported: the
    // real dialogs unless replaced (null brings them back). Not owned.
    void setPrompts(vestrel::Prompts* prompts);
    QString recordFilePath() const { return lines_.path(); }

private:
    void reportFailure();
    void showState(bool running); // the recording controls as running or idle
    void refreshCounter();
    void intervalElapsed();

    vestrel::Shell& shell_;
    StatusForm& form_;
    const StatusPage& status_;
    bool recording_ = false;
    bool reporting_ = false; // a failure report is on screen
    vestrel::RecordingLines lines_;
    QTimer clockTimer_, intervalTimer_, pulseTimer_, ledTimer_;
    std::unique_ptr<vestrel::Prompts> dialogs_;
    vestrel::Prompts* prompts_;
};
