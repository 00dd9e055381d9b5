// The hardware test page: the model's inputs and outputs, and the automatic test.
#pragma once

#include "hwtest/outputlimits.h"
#include "hwtest/testform.h"
#include "hwtest/testplan.h"

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTimer>
#include <array>
#include <functional>

class QDial;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QWidget;
namespace vestrel {
class Shell;
}

class TestPage : public QObject {
    Q_OBJECT
public:
    // form holds page 2 of the window's stack ("testhw") with its input and output
    // groups and the automatic test button. slotReceiver is the main window, whose slots
    // the output controls are connected to.
    TestPage(vestrel::Shell& shell, TestForm& form, QObject* slotReceiver, QObject* parent = nullptr);

    void build(int modelType); // test part of the page builder
    void applyTexts(); // test captions (last step of applyParameterTexts)
    void prepare(); // prepareTestPage: outputs to rest and off, "TESTON\r"
    // leaveTestPage: outputs off, "TESTOFF\r". Ends first what could still switch an
    // output: the automatic test stops at its next value and a spin box being edited
    // sends its value now. From then until the next prepare() the controls send nothing.
    void leave();
    // Another board answers where the page's board was: the page is left without a
    // command to it (the automatic test stops at its next value); until the next
    // prepare() the controls send nothing.
    void abandon();

    void testhwinputSlot(short input, short val);
    void anaOutpSolis(QObject* sender);
    void digOutpSolis(QObject* sender);
    void triLed(QObject* sender);
    void automaticTestHW();
    void anaOutpDisplay(QObject* sender);
    void digOutpDisplay(QObject* sender);
    // Every output off at once (the page's button and Esc): the controls to rest without
    // their own commands, then the model's all-off command; the automatic test stops.
    void allOff();
    // Switches off every output whose on-time limit is reached, as its own control
    // would (run by the page's clock; public for the tests).
    void checkLimits();

    // The widgets, for the window's tests and the automatic test.
    QLineEdit* readingBox(int row) const { return boxes_.value(row); }
    QLabel* inputLed(int i) const { return leds_[i]; }
    QDial* dial(int row) const { return dials_.value(row); }
    QPushButton* button(vestrel::hwtest::Control c) const { return buttons_.value(c); }
    QSlider* slider(vestrel::hwtest::Control c) const { return sliders_.value(c); }
    QSpinBox* spinBox(vestrel::hwtest::Control c) const { return spins_.value(c); }
    QPushButton* ledButton(int i) const { return ledButtons_[i]; }
    QLabel* timeLeftLabel(vestrel::hwtest::Control c) const { return leftLabels_.value(c); }
    const vestrel::hwtest::OutputTimers& timers() const { return timers_; }

private:
    void digitalOutput(QObject* sender, const char* slotName);
    void analogOutput(QObject* sender);
    void setControl(vestrel::hwtest::Control c, short value);
    bool sendLed(short state);
    // The control was asked for `value` at `asked` (before its command, which may wait
    // for the port): its on-time starts, goes on or ends.
    void outputSet(vestrel::hwtest::Control c, int value, qint64 asked);
    void switchOffAtLimit(vestrel::hwtest::Control c);
    void showTimes();
    void showTestMode(bool on);
    QLabel* caption(QWidget* parent, std::function<QString()> text);

    vestrel::Shell& shell_;
    TestForm& form_;
    QObject* slotReceiver_;
    int model_ = 0;
    bool left_ = false; // leave() ran: no output command until prepare()
    bool automaticRunning_ = false;
    bool automaticStop_ = false; // the automatic test ends at its next value
    bool lastConfirmed_ = true; // the board confirmed the last output command
    QMap<int, QLineEdit*> boxes_;
    QMap<int, QDial*> dials_;
    std::array<QLabel*, 5> leds_{};
    QMap<vestrel::hwtest::Control, QPushButton*> buttons_;
    QMap<vestrel::hwtest::Control, QSlider*> sliders_;
    QMap<vestrel::hwtest::Control, QSpinBox*> spins_;
    std::array<QPushButton*, 3> ledButtons_{};
    QList<std::pair<QLabel*, std::function<QString()>>> captions_;
    vestrel::hwtest::OutputTimers timers_;
    QElapsedTimer clock_;
    QTimer tick_; // runs while an output is on
    QMap<vestrel::hwtest::Control, QLabel*> leftLabels_;
};
