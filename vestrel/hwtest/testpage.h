// The hardware test page: the model's inputs and outputs, and the automatic test.
#pragma once

#include <QObject>

class QWidget;
namespace vestrel { class Shell; }

class TestPage : public QObject {
    Q_OBJECT
public:
    // testhwPage is page 2 of the window's stack ("testhw"); inputGroupBox,
    // outputGroupBox and automaticTestButton are found by object name. slotReceiver is
    // the main window, whose slots the output controls are connected to.
    TestPage(vestrel::Shell& shell, QWidget* testhwPage, QObject* slotReceiver,
             QObject* parent = nullptr);

    void build(int modelType); // test part of the page builder
    void applyTexts();         // test captions (last step of applyParameterTexts)
    void prepare();            // prepareTestPage: outputs off, "TESTON\r"
    void leave();              // leaveTestPage: outputs off, "TESTOFF\r"

    void testhwinputSlot(short input, short val);
    void anaOutpSolis(QObject* sender);
    void digOutpSolis(QObject* sender);
    void triLed(QObject* sender);
    void automaticTestHW();
    void anaOutpDisplay(QObject* sender);
    void digOutpDisplay(QObject* sender);

private:
    vestrel::Shell& shell_;
    QWidget* page_;
    QObject* slotReceiver_;
};
