// The main window: the stack of seven pages, navigation, settings, keyboard colours,
// the administrator panel. Each page's behaviour lives in its subsystem object; the
// slots here forward to them.
#pragma once

#include "common/shell.h"

#include <QMainWindow>
#include <memory>

class SerialThread;
class BoardConnection;
class ParameterPages;
class TestPage;
class StatusPage;
class Recorder;
class GraphPage;
class FirmwareUpdate;

class Vestrel : public QMainWindow, public vestrel::Shell {
    Q_OBJECT
public:
    explicit Vestrel(SerialThread& thread, QWidget* parent = nullptr);
    ~Vestrel() override;

    // Shell
    QWidget* mainWindow() override { return this; }
    SerialThread& pollingThread() override { return thread_; }
    bool isConnected() const override;
    int openBoardPort() override;
    void closeBoardPort() override;
    QColor editHighlightColour() const override { return highlight_; }
    void applyParameterTexts(int mode) override;
    bool pagesBuilt() const override { return pagesBuilt_; }
    void buildModelPages() override;
    void prepareTestPage() override;
    void prepareStatusPage() override;

private:
    SerialThread& thread_;
    QColor highlight_{237, 46, 41};
    bool pagesBuilt_ = false;
};
