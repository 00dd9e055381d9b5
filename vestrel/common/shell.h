// What a page subsystem may ask of the main window. The window (class Vestrel)
// implements it; the subsystems receive it at construction, so none of them depends on
// the window class itself.
#pragma once

#include <QColor>
#include <QString>

class QWidget;
class SerialThread;

namespace vestrel {

class Shell {
public:
    // The pages of the window's stack, in order.
    enum Page : int {
        Home = 0,
        Setup,
        TestHw,
        Parameters,
        Debug,
        Authentication,
        BoardConfiguration,
        Service,
        Stoves
    };

    virtual ~Shell() = default;

    // The main window: parent of message boxes and progress windows.
    virtual QWidget* mainWindow() = 0;
    virtual SerialThread& pollingThread() = 0;

    // The board port (connection and identification): open with the stored settings
    // (0 = open, else the link library's code, after the "Error opening serial" box);
    // close holding portMutex. Both keep the window's `connected` flag.
    virtual bool isConnected() const = 0;
    virtual int openBoardPort() = 0;
    virtual void closeBoardPort() = 0;

    // Background given to a parameter field the user has edited (keys F1..F10).
    virtual QColor editHighlightColour() const = 0;

    // Captions of the parameter, test and status pages; mode 0 after the build, 1 on a
    // refresh (language change, parameter file loaded, extractor mode written).
    virtual void applyParameterTexts(int mode) = 0;

    // The model-dependent pages (parameters, test, status), built once per run.
    virtual bool pagesBuilt() const = 0;
    virtual void buildModelPages() = 0;
    virtual void prepareTestPage() = 0;
    virtual void prepareStatusPage() = 0;

    // Shows a page of the stack.
    virtual void showPage(Page page) = 0;
    // The identified board's firmware version and revision as the test page shows them
    // (empty before the first identification).
    virtual QString firmwareVersion() const = 0;
    virtual QString firmwareRevision() const = 0;
};

} // namespace vestrel
