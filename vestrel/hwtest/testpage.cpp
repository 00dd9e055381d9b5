#include "hwtest/testpage.h"

#include "common/shell.h"

TestPage::TestPage(vestrel::Shell& shell, QWidget* testhwPage, QObject* slotReceiver,
                   QObject* parent)
    : QObject(parent), shell_(shell), page_(testhwPage), slotReceiver_(slotReceiver)
{
}

void TestPage::build(int) {}
void TestPage::applyTexts() {}
void TestPage::prepare() {}
void TestPage::leave() {}
void TestPage::testhwinputSlot(short, short) {}
void TestPage::anaOutpSolis(QObject*) {}
void TestPage::digOutpSolis(QObject*) {}
void TestPage::triLed(QObject*) {}
void TestPage::automaticTestHW() {}
void TestPage::anaOutpDisplay(QObject*) {}
void TestPage::digOutpDisplay(QObject*) {}
