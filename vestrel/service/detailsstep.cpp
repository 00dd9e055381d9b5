// The Details step: who and what the visit is for, taken from the page as it is typed.
#include "service/serviceflow.h"

#include <QLabel>
#include <QLineEdit>

using namespace vestrel;
using namespace vestrel::service;

void ServiceFlow::takeDetails()
{
    if (filling_)
        return;
    visit_.customer = form_.customerEdit->text();
    visit_.serial = form_.serialEdit->text();
    visit_.technician = form_.technicianEdit->text();
    visit_.reason = form_.reasonEdit->text();
    showStoveHistory();
}

void ServiceFlow::showStoveHistory()
{
    const QString line =
        host_.stoveNamed ? host_.stoveNamed(visit_.serial, visit_.customer, visit_.technician) : QString();
    form_.stoveHistoryLabel->setText(line);
    form_.stoveHistoryLabel->setVisible(!line.isEmpty());
}
