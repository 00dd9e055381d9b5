// LED pictures shared by the test page and the status page.
#pragma once

class QLabel;

namespace vestrel {

// Gives the label one of four pictures: input style shows the digital-input pictures,
// output style the green LED or the dark LED. The state is also given in words ("on",
// "off") as the LED's tool tip and accessible name.
void showLed(QLabel* label, bool on, bool inputStyle);

// Shows whether the LED's value is current. One that is not is drawn greyed inside a
// dashed frame (a mark that needs no colour to be seen) and is described as "not
// current" to assistive technology.
void showLedCurrent(QLabel* label, bool current);

} // namespace vestrel
