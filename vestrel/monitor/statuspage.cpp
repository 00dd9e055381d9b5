#include "monitor/statuspage.h"

#include "common/shell.h"

StatusPage::StatusPage(vestrel::Shell& shell, QWidget* debugPage, QObject* parent)
    : QObject(parent), shell_(shell), page_(debugPage)
{
}

void StatusPage::build(int) {}
void StatusPage::applyTexts() {}
void StatusPage::prepare() {}
void StatusPage::debugSlot(short, short, short, short) {}

Recorder::Recorder(vestrel::Shell& shell, QWidget* debugPage, const StatusPage& status,
                   QObject* parent)
    : QObject(parent), shell_(shell), page_(debugPage), status_(status)
{
}

void Recorder::toggleRec(bool) {}
void Recorder::pulse() {}
bool Recorder::handleTimer(int) { return false; }
void Recorder::resetRecordingWidgets() {}
void Recorder::stop() { recording_ = false; }
