// Connection to the board: the port list of the setup page, opening and closing the
// port, identification with "MODELLO\r", the preparation of a board page, and what the
// board pages do when the link comes back by itself.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <Qt>
#include <QStringList>
#include <functional>
#include <vector>

class QComboBox;
class QGroupBox;
class QWidget;
namespace vestrel {
class Prompts;
class Shell;
struct IdentificationLabels;
} // namespace vestrel

class BoardConnection {
public:
    // The window's widgets the connection writes to.
    struct View {
        QWidget* window = nullptr; // parent of the messages and of the progress window
        // Where the identified model, version and revision are shown (the test and the
        // status page).
        std::vector<const vestrel::IdentificationLabels*> identity;
        // Given the small font on small screens once the board's pages are built: the
        // fixed groups, and the first PARPAGES groups of the parameter sub-pages.
        std::vector<QWidget*> smallScreen;
        std::function<QList<QGroupBox*>()> parameterPages;
    };

    // The messages go to `prompts`; the link library's messages, from any thread, go to
    // the prompts of the connection made last, on the GUI thread, without icon.
    BoardConnection(vestrel::Shell& shell, View view, vestrel::Prompts& prompts);
    ~BoardConnection();
    void setPrompts(vestrel::Prompts& prompts);

    // What the board pages are doing, for the link's news.
    struct Pages {
        std::function<int()> current; // the page shown (a Shell::Page)
        std::function<bool()> navigating; // a navigation is under way
        std::function<void()> abandonTest; // the test page, left without a word to the board
        std::function<void()> endRecording; // a recording under way, ended
    };
    // From now on the board pages follow the link (its news come from the polling
    // thread, queued): the board back after its device went away goes on where it was
    // (the test page back in test mode with every output off); another board is left
    // alone and the window goes home saying so; the board answering again after a
    // silence long enough for a restart takes test mode again on the test page.
    void followLink(Pages pages);

    bool connected() const { return connected_; }

    // Stops the polling, closes the port and rebuilds the setup page's port list;
    // returns one sentence for each present port this user may not open.
    QStringList probePorts(QComboBox* comComboBox);
    // Rebuilds the port list only (the port is closed): COM1..COM16 as present, each USB
    // adapter by its own name ("this adapter: <name>", item data deviceRole); while the
    // chosen port is missing none is selected and the box says "<port> (not present)"; last the
    // network serial server (item data networkRole). Returns the notes: ports
    // this user may not open, and what may get in the way of the chosen one.
    QStringList listPorts(QComboBox* comComboBox);
    static constexpr int portRole = Qt::UserRole; // the item's port number
    static constexpr int deviceRole = Qt::UserRole + 1; // its chosen device, or empty
    // true for the last entry, the network serial server (its device rfc2217://host:port,
    // empty before one was given; its port slot networkSlot)
    static constexpr int networkRole = Qt::UserRole + 2;
    static constexpr int networkSlot = 4;
    static constexpr char byIdFolder[] = "/dev/serial/by-id";
    int openBoardPort(); // 0 = open; else the library's code (after the message)
    void closeBoardPort(); // CloseComm holding portMutex; clears connected
    void identifyBoard(int& page); // page becomes Shell::Home on failure
    // page is Shell::TestHw, Parameters or Debug; becomes Shell::Home on failure.
    void enterBoardPage(int& page);

    // The link library's message handler: shows the message on the GUI thread; a caller
    // on another thread goes on at once (it may hold portMutex, which the GUI thread
    // could be waiting for).
    static void showLinkMessage(const char* caption, const char* text);

    // On a screen narrower than the pages were drawn for, the board pages in a smaller
    // font, and the window fitted to them; nothing on a large screen.
    void applySmallScreenStyle();

private:
    void showIdentity(int modelType, const QString& version, const QString& revision);
    void report(const QString& text);
    void resumeAfterReconnection();
    void leaveAnotherBoard();
    void answeringAgain(qint64 silentMs);

    vestrel::Shell& shell_;
    View view_;
    vestrel::Prompts* prompts_;
    bool connected_ = false;
    Pages pages_;
    QObject linkNews_; // the receiver of the link's news, disconnected with the connection
};

// The port list's help for a technician: what device a port stands for, and for a USB
// adapter its maker and product from sysfs ("/dev/ttyUSB0: <maker> <product>").
QString describePortDevice(const QString& device);
