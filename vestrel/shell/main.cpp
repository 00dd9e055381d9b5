// Vestrel: service and test tool for the controller board of a pellet stove.
#include "board/serialthread.h"
#include "common/fonts.h"
#include "shell/languagefile.h"
#include "shell/settingskeys.h"
#include "shell/texts.h"
#include "shell/vestrel.h"

#include <QApplication>

#include <memory>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    vestrel::settings::setApplicationIdentity();
    vestrel::useMetricCompatibleArial();

    // The texts of the stored language; the built-in English texts when its file is
    // missing or unreadable (not reported).
    const QString language = vestrel::settings::readText(
        vestrel::settings::language, QString::fromLatin1(vestrel::settings::defaultLanguage));
    if (!vestrel::loadLanguageFile(vestrel::languageFilePath(language)))
        vestrel::textTable = vestrel::defaultTexts();

    // The polling thread is created idle; the window starts it when a board page opens.
    auto thread = std::make_unique<SerialThread>();
    auto window = std::make_unique<Vestrel>(*thread);
    window->show();
    const int code = app.exec();
    window.reset();
    thread.reset();
    return code;
}
