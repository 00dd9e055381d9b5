#include "graphs/graphpage.h"

#include "common/shell.h"

GraphPage::GraphPage(vestrel::Shell& shell, QObject* parent) : QObject(parent), shell_(shell) {}

void GraphPage::showGraphicsSlot() {}
void GraphPage::closeAll() {}
