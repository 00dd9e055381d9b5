// LED pictures shared by the test page and the status page.
#pragma once

class QLabel;

namespace vestrel {

// Gives the label one of four pictures: input style shows the digital-input pictures,
// output style the green LED or the dark LED.
void showLed(QLabel* label, bool on, bool inputStyle);

} // namespace vestrel
