// Connection to the board: the port list of the setup page, opening and closing the
// port, identification with "MODELLO\r" and the preparation of a board page.
#pragma once

#include <QString>
#include <functional>

class QComboBox;
class QWidget;
namespace vestrel { class Shell; }

class BoardConnection {
public:
    // window: the main window, whose labels (modelValue, versionValue, ... and their
    // *Debug twins) are found by object name. Also routes the link library's messages
    // to a box captioned "FxComm" on the GUI thread.
    BoardConnection(vestrel::Shell& shell, QWidget* window);

    bool connected() const { return connected_; }

    void probePorts(QComboBox* comComboBox); // rebuilds the setup page's port list
    int openBoardPort();                     // 0 = open; else the library's code (after the message)
    void closeBoardPort();                   // CloseComm holding portMutex; clears connected
    void identifyBoard(int& page);           // page becomes 0 on failure
    void enterBoardPage(int& page);          // page 2, 3 or 4; becomes 0 on failure

    // How messages reach the user: a critical box over `parent` titled `caption`, or
    // for the link library's messages (parent null) a plain box captioned "FxComm".
    // Replaceable so that tests see the messages instead of blocking on a box; always
    // called on the GUI thread. nullptr restores the boxes.
    using Reporter = std::function<void(QWidget* parent, const QString& caption, const QString& text)>;
    static void setReporter(Reporter reporter);
    static void report(QWidget* parent, const QString& caption, const QString& text);
    // The link library's message handler: shows the message on the GUI thread; a caller
    // on another thread goes on at once (it may hold portMutex, which the GUI thread
    // could be waiting for).
    static void showLinkMessage(const char* caption, const char* text);

private:
    void showIdentity(int modelType, const QString& version, const QString& revision);
    void applySmallScreenStyle();

    vestrel::Shell& shell_;
    QWidget* window_;
    bool connected_ = false;
};

// The port list's help for a technician: what device a port stands for, and for a USB
// adapter its maker and product from sysfs ("/dev/ttyUSB0: <maker> <product>").
QString describePortDevice(const QString& device);
// When `device` exists but this user may not open it: a sentence saying so and which
// group to join; empty otherwise.
QString portAccessProblem(const QString& device);
