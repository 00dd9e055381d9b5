// Port and model names, and the decoding of the board's identification text: pure
// functions, no widgets, no I/O.
#pragma once

#include <QString>

namespace vestrel {

// "COM1".."COM16" for port numbers 0..15.
QString portName(int number);
// The inverse on exactly the sixteen names (case-sensitive); -1 for anything else.
int portNumberFromName(const QString& name);

// The serial device that port `number` (0..15) stands for when no FXCOMM_COM<n> variable
// overrides it: COM1-4 /dev/ttyS0-3, COM5-12 /dev/ttyUSB0-7, COM13-16 /dev/ttyACM0-3 (the
// link library's table). Empty outside 0..15.
QString defaultPortDevice(int number);
// The device in effect: FXCOMM_COM<number+1> when set, else defaultPortDevice(number).
QString portDevice(int number);

// 1 for "SOLIS" or "DEFAULT", 2 for "UNDA", 3 for "VENTO-DUCT" or "VENTO - DUCTED"
// (whole text, any case); 0 for anything else.
int modelTypeFromName(const QString& name);
// 1 "SOLIS", 2 "UNDA", 3 "VENTO -\nDUCT." (twoLines) or "VENTO - DUCTED"; else "unknown".
QString modelTypeName(int type, bool twoLines);

// The identification a board sends in reply to "MODELLO\r".
struct BoardIdentity {
    bool valid = false; // at least 21 characters before the first zero byte
    QString modelName; // characters 0-9 without surrounding white space
    int modelType = 0; // modelTypeFromName(modelName)
    QString version; // characters 11-15, a leading "0" shown as a blank
    QString revision; // "aa/bb/cc" from characters 16-17, 18-19, 20-21
};
// Decodes the first 22 reply bytes, taken as Latin-1 up to the first zero byte.
BoardIdentity decodeIdentity(const char area[22]);

} // namespace vestrel

namespace vestrel {

// The board configuration the administrator panel selects: the stored choice, unless a
// board has been identified (identifiedModel a ModelType) that it does not fit. A SOLIS
// is "Solis"; an UNDA or VENTO-DUCT keeps a stored "Display 2x16 Unda/Vento" or "Touch
// Screen Unda/Vento" and otherwise gets none (the display cannot be told from the
// board), so the user picks one.
QString preselectedConfiguration(const QString& stored, int identifiedModel);

} // namespace vestrel
