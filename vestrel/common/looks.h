// The window's looks: the text size (100, 125, 150 or 200 %) and the dark look or the
// light high-contrast one for bright rooms. Both are applied at once to every window
// of the program, and kept in the settings ("textSize", "look").
//
// The pages are written for the dark look at 100 %; the other looks are derived from
// their style sheets as they are set: each colour is mapped (dark grounds become light,
// light texts become dark in their own hue) and each point size is scaled. Widgets with
// a font of their own get it scaled; the others follow the application's font.
#pragma once

#include <QColor>
#include <QString>
#include <QVariant>

namespace vestrel {

enum class Look { Dark, Light };

inline constexpr int textPercents[] = {100, 125, 150, 200};

// The text size a stored value asks for: one of textPercents. A number between two of
// them gives the nearer (the smaller when halfway), one outside them the nearest end;
// anything not a number gives 100.
int textPercentFrom(const QVariant& stored);
// "light" gives the light look; anything else the dark one.
Look lookFrom(const QString& stored);
QString lookName(Look look);

// `c` as the look shows it. The dark look shows the colours as they are. The light one
// turns a dark colour (a ground) into its light counterpart and a light one (a text,
// a value, a frame) into a dark one of the same hue, dark enough to be read on white.
QColor lookColour(const QColor& c, Look look);
// `c` drawn as a line or a mark over the look's ground (a graph's series): the dark look
// shows it as it is; the light one keeps a dark colour as it is and maps a light one by
// lookColour, so that it is never pale on white (a dark ink must not become a ground).
QColor lookInk(const QColor& c, Look look);
// The contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);
// `sheet` in the look and text size: every rgb()/rgba()/#rrggbb colour and colour name
// mapped by lookColour, every point size scaled by percent.
QString lookSheet(const QString& sheet, Look look, int percent);

// The look and text size in use (the stored ones once applyLooks has run).
Look currentLook();
int currentTextPercent();

// Applies the look and text size to every widget there is and to every one made or
// restyled from now on. Call once the application exists.
void applyLooks(Look look, int percent);
// Reads "look" and "textSize" from the settings and applies them.
void applyStoredLooks();

} // namespace vestrel
