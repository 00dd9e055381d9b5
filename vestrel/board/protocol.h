// Composition of the board's ASCII commands and checking/decoding of their replies:
// pure functions over fixed-size byte buffers, no I/O and no allocation.
#pragma once

#include <QByteArray>

namespace vestrel::protocol {

inline constexpr int maxReply = 24; // every reply is read with one call of at most 24 bytes

// One command's bytes, always ending in CR. size 0 means the arguments select no
// command (a selector out of range): nothing may be sent.
struct Command {
    char bytes[maxReply] = {};
    int size = 0;
    QByteArray toByteArray() const { return QByteArray(bytes, size); }
};

// Writes exactly `width` digits of `value` to out (see formatDigits).
void putDigits(char* out, int value, int width);

// C atoi over exactly `count` characters: leading white space, optional sign, digits up
// to the first non-digit. Fields are at most 3 characters, so it cannot overflow.
short fieldValue(const char* field, int count);

Command modeCommand(short code); // 0 TESTOFF, 1 TESTON, 2 SAVEPAR
Command loadCommand(short device, short state); // devices 1, 3, 5, 10
Command inputCommand(short input); // inputs 1..9
Command modelCommand(); // MODELLO
Command dataBankCommand(short bank); // WRBANP0dddd
Command statusCommand(short group); // DEBUGnn
Command fanCommand(short kind, short value); // kind 2 EFUMIvvv, kind 4 VENT1ON / VVENTvv
Command outputCommand(short output, short value); // OUTnnvvv
Command writeParameterCommand(short table, short index, short value); // WRGENP/WRTECP nn vvv
Command readParameterCommand(short table, short index); // READGENP/READTECP nn

// Reply checks. Each takes the received bytes and their count, returns true only for a
// reply of the exact expected layout, and writes its outputs only then.
bool isEcho(const Command& sent, const char* reply, int count);
bool decodeInput(short input, const char* reply, int count, short* value);
bool decodeModel(const char* reply, int count, char area[22]);
bool checkDataBank(short bank, const char* reply, int count);
bool decodeStatus(short group, const char* reply, int count, short* first, short* second, short* third);
bool checkOutput(short output, short value, const char* reply, int count);
// Parameter replies "Pnn=vvv\r" for both reading and writing.
bool decodeParameter(short index, const char* reply, int count, short* value);

} // namespace vestrel::protocol
