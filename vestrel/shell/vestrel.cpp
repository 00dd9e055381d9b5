#include "shell/vestrel.h"

#include "board/serialthread.h"

Vestrel::Vestrel(SerialThread& thread, QWidget* parent) : QMainWindow(parent), thread_(thread) {}
Vestrel::~Vestrel() = default;
bool Vestrel::isConnected() const { return false; }
int Vestrel::openBoardPort() { return -1; }
void Vestrel::closeBoardPort() {}
void Vestrel::applyParameterTexts(int) {}
void Vestrel::buildModelPages() {}
void Vestrel::prepareTestPage() {}
void Vestrel::prepareStatusPage() {}
