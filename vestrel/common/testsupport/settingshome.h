// A fresh settings store and working folder for one test: the shared TempHome, and the
// store's path pointed at it (QSettings keeps the first configuration folder it saw).
#pragma once

#include "common/testsupport/simboard.h"
#include "base/settingskeys.h"

#include <QSettings>
#include <memory>

struct SettingsHome {
    SettingsHome()
    {
        vestrel::settings::setApplicationIdentity();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home->path() + "/config");
    }
    std::unique_ptr<vestrel::testing::TempHome> home = std::make_unique<vestrel::testing::TempHome>();
};
