// Connection to the board: the port list of the setup page, opening and closing the
// port, identification with "MODELLO\r" and the preparation of a board page.
#pragma once

class QComboBox;
class QWidget;
namespace vestrel { class Shell; }

class BoardConnection {
public:
    // window: the main window, whose labels (modelValue, versionValue, ... and their
    // *Debug twins) are found by object name.
    BoardConnection(vestrel::Shell& shell, QWidget* window);

    bool connected() const { return connected_; }

    void probePorts(QComboBox* comComboBox); // rebuilds the setup page's port list
    int openBoardPort();                     // 0 = open; else the library's code (after the message)
    void closeBoardPort();                   // CloseComm holding portMutex; clears connected
    void identifyBoard(int& page);           // page becomes 0 on failure
    void enterBoardPage(int& page);          // page 2, 3 or 4; becomes 0 on failure

private:
    vestrel::Shell& shell_;
    QWidget* window_;
    bool connected_ = false;
};
