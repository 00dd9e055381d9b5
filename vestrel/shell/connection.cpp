#include "shell/connection.h"

#include "common/shell.h"

BoardConnection::BoardConnection(vestrel::Shell& shell, QWidget* window)
    : shell_(shell), window_(window)
{
}

void BoardConnection::probePorts(QComboBox*) {}
int BoardConnection::openBoardPort() { return -1; }
void BoardConnection::closeBoardPort() { connected_ = false; }
void BoardConnection::identifyBoard(int& page) { page = 0; }
void BoardConnection::enterBoardPage(int& page) { identifyBoard(page); }
