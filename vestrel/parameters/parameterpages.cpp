#include "parameters/parameterpages.h"

#include "common/shell.h"

ParameterPages::ParameterPages(vestrel::Shell& shell, QWidget* parametersPage,
                               QObject* slotReceiver, QObject* parent)
    : QObject(parent), shell_(shell), page_(parametersPage), slotReceiver_(slotReceiver)
{
}

void ParameterPages::build(int) {}
void ParameterPages::applyTexts(int) {}
QList<QWidget*> ParameterPages::pages() const { return {}; }
void ParameterPages::memo() {}
void ParameterPages::viewParameter(QObject*) {}
void ParameterPages::setParameter(QObject*) {}
void ParameterPages::userInsertText(QObject*) {}
void ParameterPages::scrollPage(QObject*) {}
void ParameterPages::viewAll() {}
void ParameterPages::setAll() {}
void ParameterPages::saveToFile() {}
void ParameterPages::loadFromFile() {}
void ParameterPages::assignDataBank(QObject*) {}
void ParameterPages::parDef(QWidget*) {}
