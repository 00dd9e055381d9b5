// The guided service visit on its page: the steps one after the other, each running the
// procedure of the page it stands for (identification and the safety net's backup, the
// status groups, the automatic test, the comparison and the parameters page, the
// recorder), a draft saved after every change, and the report at the end.
//
// serviceflow.cpp moves between the steps (the list, Back, Skip, Next, leaving the page);
// each step's procedure and its part of the page are in a file of its own:
// detailsstep.cpp, boardstep.cpp, statusstep.cpp, hardwarestep.cpp, parametersstep.cpp,
// runcheckstep.cpp and finishstep.cpp.
#pragma once

#include "board/linkstate.h"
#include "service/serviceform.h"
#include "service/visit.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <functional>

class QComboBox;

namespace vestrel {
class Prompts;
class Shell;
} // namespace vestrel

// What the visit asks of the window: the procedures that live there.
struct ServiceHost {
    // Asks the board who it is (opening the port; building the board's pages the first
    // time). False after the window has said what went wrong.
    std::function<bool()> identify;
    // The parameters page, and its comparison with a file (the dialog it opens, or null).
    std::function<void()> openParametersPage;
    std::function<QObject*()> compareWithFile;
    // The recorder: status polling and a recording into `path` one line every
    // intervalSeconds; false when it could not start.
    std::function<bool(const QString& path, int intervalSeconds)> startRecording;
    std::function<void()> stopRecording;
    // Opens a file or folder in the desktop's program for it.
    std::function<bool(const QUrl&)> openUrl;
    // The stoves' history: the stove the visit's details name (as typed), answered with
    // a line of what is known of it (empty: nothing to say); the report once written.
    std::function<QString(const QString& serial, const QString& customer, const QString& technician)>
        stoveNamed;
    std::function<void(const QString& jsonPath, const QString& pdfPath)> reportMade;
};

class ServiceFlow : public QObject {
    Q_OBJECT
public:
    ServiceFlow(vestrel::Shell& shell, ServiceForm& form, ServiceHost host,
        std::function<vestrel::Prompts*()> prompts, QObject* parent = nullptr);
    ~ServiceFlow() override;

    // SERVICE on the home page: the visit under way, a draft to continue (asked), or a
    // new visit.
    void open();
    // Leaving the page, or closing the window during a run check: ends the test mode and
    // a run check (asked first, as leaving a recording on the status page is; false when
    // the technician stays). The visit itself stays, in memory and in its draft.
    bool leave();
    // The window closes (a run check under way was ended by leave() when it was asked):
    // ends the test mode and what is left of a run check, and saves the draft.
    void closing();

    // The steps.
    void showStep(int step);
    void next();
    void back();
    void skip();

    // What the steps do.
    void identifyAndBackUp();
    void readStatus();
    void runAutomaticTest();
    void compareWithFile();
    void openParametersPage();
    void startRunCheck();
    void stopRunCheck();
    void makeReport();
    void openReport();
    void openReportsFolder();
    void newVisit();

    // A reading from the polling thread while a run check records (for its live chart).
    void statusRead(short group, short first, short second, short third);
    // The texts of the page in the language in use.
    void applyTexts();

    const vestrel::service::Visit& visit() const { return visit_; }
    bool active() const { return active_; }
    bool inTestMode() const { return testMode_; }
    bool runningCheck() const { return runTimer_.isActive(); }
    QComboBox* verdictBox(int output) const { return verdicts_.value(output); }
    // A run check given in seconds rather than minutes (short checks).
    void setRunSeconds(int seconds);

private:
    void begin(const vestrel::service::Visit& visit);
    void changed(); // the visit changed: the draft is saved, the page follows
    void saveDraftNow();
    void refreshList();
    void refreshStep();
    void refreshBoard();
    void refreshStatus();
    void refreshHardware();
    void refreshWrites();
    // The pinned rows of the model read from the board into the step's key sheet.
    void readKeySheet();
    void refreshFinish();
    void takeDetails();
    void showStoveHistory(); // what the history knows of the serial number typed
    void message(const QString& text);
    void endTestMode();
    void finishRunCheck(bool stopped);
    bool checkBoard(); // the board on the line is the visit's (asked again)
    // The visit's board is known and answers; otherwise step s says why.
    bool boardAnswers(vestrel::service::Step s);
    // After a step's procedure: the draft saved, the page and the step's problem shown.
    void showOutcome(vestrel::service::Step s);
    vestrel::Prompts& prompts() const;

    vestrel::Shell& shell_;
    ServiceForm& form_;
    ServiceHost host_;
    std::function<vestrel::Prompts*()> prompts_;
    vestrel::service::Visit visit_;
    bool active_ = false; // a visit is open (not finished)
    bool busy_ = false; // a step's procedure runs
    bool testMode_ = false;
    bool draftFailing_ = false;
    bool filling_ = false; // the page is being filled from the visit
    QTimer saveTimer_; // typing is saved a moment after it stops
    QTimer runTimer_; // the run check's length
    QTimer runTicker_;
    vestrel::LinkState::Snapshot linkAtRunStart_; // the link as the run check began
    QList<QComboBox*> verdicts_;
    QString runTimeText(qint64 seconds) const;
};
