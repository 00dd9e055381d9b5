#include "firmware/firmwareupdate.h"

#include "common/shell.h"

FirmwareUpdate::FirmwareUpdate(vestrel::Shell& shell, QWidget* boardConfigurationPage,
                               QObject* parent)
    : QObject(parent), shell_(shell), page_(boardConfigurationPage)
{
}

void FirmwareUpdate::updateFWSlot() {}
