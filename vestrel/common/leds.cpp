#include "common/leds.h"

#include "base/texts.h"

#include <QLabel>
#include <QPixmap>

namespace vestrel {

void showLed(QLabel* label, bool on, bool inputStyle)
{
    if (!label)
        return;
    const char* picture =
        inputStyle ? (on ? ":/icons/Resources/digitalinput.png" : ":/icons/Resources/digitalinputoff.png")
                   : (on ? ":/icons/Resources/greenled.png" : ":/icons/Resources/ledoff.png");
    label->setPixmap(QPixmap(QString::fromLatin1(picture)));
    // Said in words too, not by the picture alone: the tool tip for the eye, the name
    // for a screen reader (which reads the row's caption before it).
    const QString state = text(on ? 1035 : 1036);
    label->setAccessibleName(state);
    label->setToolTip(state);
}

void showLedCurrent(QLabel* label, bool current)
{
    if (!label)
        return;
    label->setEnabled(current);
    label->setStyleSheet(
        current ? QStringLiteral("border:none;") : QStringLiteral("border: 1px dashed rgb(150, 150, 170);"));
    label->setAccessibleDescription(current ? QString() : text(820));
}

} // namespace vestrel
