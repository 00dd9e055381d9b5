// The Details step: who and what the visit is for, taken from the page as it is typed.
#include "service/serviceflow.h"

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
}
