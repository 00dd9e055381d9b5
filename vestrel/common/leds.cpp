/*
 * Builds a pixmap from the program's Qt resources on each call and puts it on the label, leaving a
 * null label alone.
 */
#include "common/leds.h"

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
}

} // namespace vestrel
