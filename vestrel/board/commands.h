// The board's ASCII command channel: every operation makes exactly one exchange on the
// link and returns 1 on success, 0 on failure. Operations never retry, never lock and
// never show anything: callers hold portMutex for one call and retry on their schedule
// (board/schedules.h).
#pragma once

#include <QByteArray>

namespace vestrel {

// Exactly `width` decimal digits, right-aligned, padded with '0'. Values <= 0 give all
// zeros; a value with more digits keeps only its lowest `width` digits.
QByteArray formatDigits(int value, int width);

int sendModeCommand(short code, int pause); // 0 TESTOFF, 1 TESTON, 2 SAVEPAR
int switchLoad(short device, short state, int pause); // devices 1, 3, 5, 10
int readInput(short input, short* value, int pause); // inputs 1..9
int readModel(char area[22], int pause); // "MODELLO\r"
int writeDataBank(short bank, int pause); // "WRBANP0dddd\r"
int readStatusPage(short group, short* first, short* second, short* third, int pause);
int driveFan(short kind, short value, int pause); // kind 2 extractor, 4 room fan
int switchOutput(short output, short value, int pause); // "OUTnnvvv\r"
int writeParameter(short table, short index, short value, int pause); // 0 general, 1 technical
int readParameter(short table, short index, short* value, int pause);

} // namespace vestrel
