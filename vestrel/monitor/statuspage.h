// The live status page: the decoded status groups and a live chart of chosen values.
#pragma once

#include "monitor/alarmwatch.h"
#include "monitor/statusdecoder.h"
#include "monitor/statusrecords.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class LiveChart;
class QDial;
class QToolButton;
class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;
struct StatusForm;
namespace vestrel {
class Shell;
}

class StatusPage : public QObject {
    Q_OBJECT
public:
    // form holds page 4 of the window's stack ("debug"); the values go into its debugGB.
    StatusPage(vestrel::Shell& shell, StatusForm& form, QObject* parent = nullptr);

    void build(int modelType); // status part of the page builder (once per run)
    void applyTexts(); // status captions (last step of applyParameterTexts)
    void prepare(); // prepareStatusPage
    void debugSlot(short index, short tripletta1, short tripletta2, short tripletta3);
    // The polling thread begins a pass of `mode` (SerialThread::Mode): status polling
    // passes count the groups' age, any other pass means the status is not read.
    void passStarted(int mode);
    // The polling thread's request for group `group` got no answer: the group's values
    // are not current from now on (until it arrives again). The page hears this from
    // the shell's polling thread by itself; another thread may be connected here.
    void requestFailed(short group);

    // The status groups' fragments and arrivals, kept by debugSlot, read by the recorder.
    const vestrel::StatusRecords& records() const { return records_; }
    // One CSV fragment per status group.
    const QStringList& groupRecords() const { return records_.fragments(); }
    // Whether status group `group` (1..6) is current (see GroupFreshness). The page
    // shows the values of the other groups as unknown (grey, in a dashed frame,
    // described as "not current"), and a recording writes empty fields for them.
    bool isCurrent(int group) const { return records_.isCurrent(group); }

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
    void applyBoxStyle(QLineEdit* box);
    void showAlarm(); // the banner over the values, while an alarm is active
    void showFreshness(); // marks what is not current, and when that will change next
    void markStale(QWidget* widget, bool stale);
    QLabel* addCaption(int row, int column, std::function<QString()> caption);
    void addBox(int row, int column, vestrel::StatusBox role, int span = 1);
    void addLed(int row, int column, bool input);
    QDial* addDial(int row, int column, vestrel::StatusBox role, int minimum, int maximum);

    vestrel::Shell& shell_;
    StatusForm& form_;
    QWidget* group_ = nullptr; // debugGB
    QGridLayout* grid_ = nullptr;
    int builtModel_ = 0;
    QList<QLineEdit*> shared_; // the fifteen value boxes, in member order
    QHash<vestrel::StatusBox, QLineEdit*> boxes_;
    QList<QLabel*> inputLeds_, outputLeds_;
    QDial* potentiometerDial_ = nullptr;
    QDial* fuelCorrectionDial_ = nullptr;
    QList<std::pair<QLabel*, std::function<QString()>>> captions_;
    vestrel::StatusRecords records_;
    vestrel::AlarmWatch alarm_;
    // What each group last wrote on the page, so that its widgets can be greyed.
    QList<QList<QWidget*>> groupWidgets_;
    QHash<QWidget*, bool> stale_;
    QTimer freshnessTimer_; // the next moment a value stops being current by the clock
    LiveChart* chart_ = nullptr;
    QToolButton* pauseButton_ = nullptr;
    QHash<QLineEdit*, vestrel::StatusBox> roles_; // chartable boxes
    QHash<QLineEdit*, QString> boxStyles_;
};
