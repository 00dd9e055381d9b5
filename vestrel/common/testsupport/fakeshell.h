// Test support: a stand-in for the main window as the page subsystems see it. The
// port functions open and close port 0 (pointed at a simulated board by SimBoard) with
// the given read time-outs as the program does (board/port.h: holding portMutex, the
// link's state following), and keep the connected flag.
#pragma once

#include "board/port.h"
#include "board/serialthread.h"
#include "common/shell.h"
#include "base/programstate.h"

namespace vestrel::testing {

class FakeShell : public vestrel::Shell {
public:
    bool connected = false;
    int opens = 0;
    int baud = 19200;
    int t1 = 20, t2 = 1, t3 = 1;

    QWidget* mainWindow() override { return nullptr; }
    // Never started: procedures that idle it and give its mode back can be watched.
    SerialThread thread;
    SerialThread& pollingThread() override { return thread; }
    bool isConnected() const override { return connected; }
    int openBoardPort() override
    {
        ++opens;
        vestrel::PortSettings port;
        port.baud = baud;
        port.t1 = short(t1);
        port.t2 = short(t2);
        port.t3 = short(t3);
        const int r = vestrel::openPort(port);
        connected = r == 0;
        return r;
    }
    void closeBoardPort() override
    {
        vestrel::closePort();
        connected = false;
    }
    QColor editHighlightColour() const override { return {237, 46, 41}; }
    void applyParameterTexts(int) override {}
    bool pagesBuilt() const override { return true; }
    void buildModelPages() override {}
    void prepareTestPage() override {}
    void showPage(Page page) override { shownPage = page; }
    QString firmwareVersion() const override { return version; }
    QString firmwareRevision() const override { return revision; }
    Page shownPage = Home;
    QString version, revision; // what the test page would show
    void prepareStatusPage() override {}
};

} // namespace vestrel::testing
