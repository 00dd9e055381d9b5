/*
 * Builds each command in a fixed buffer from a literal stem, zero-padded digits and a closing CR,
 * and checks replies against the same digits. Encoders return an empty Command for a selector they
 * do not know. Decoders test the byte count before touching the reply, so a short reply is never
 * read past its end. The functions share only the constant input table, so they can be called from
 * several threads at once.
 */
#include "board/protocol.h"

#include <cstring>

namespace vestrel::protocol {

namespace {

Command text(const char* s)
{
    Command c;
    c.size = int(std::strlen(s));
    // The terminating NUL is not copied; size alone marks the end. There is no bounds check, so
    // the stem and what is appended must fit in maxReply bytes.
    std::memcpy(c.bytes, s, size_t(c.size));
    return c;
}

// Appends `width` digits of `value`.
void appendDigits(Command& c, int value, int width)
{
    putDigits(c.bytes + c.size, value, width);
    c.size += width;
}

void finish(Command& c) { c.bytes[c.size++] = '\r'; }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

} // namespace

void putDigits(char* out, int value, int width)
{
    // Negative values are written as zeros. Digits are filled from the right and higher ones are
    // dropped: 7 at width 3 gives "007", 1234 gives "234".
    unsigned v = value > 0 ? unsigned(value) : 0u;
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + v % 10);
        v /= 10;
    }
}

short fieldValue(const char* field, int count)
{
    int i = 0;
    while (i < count && isSpace(field[i]))
        ++i;
    bool negative = false;
    if (i < count && (field[i] == '+' || field[i] == '-'))
        negative = field[i++] == '-';
    int v = 0;
    // The limit on v stops the loop before a long run of digits could overflow int. "12x" gives
    // 12, " -5" gives -5, and a field without digits gives 0, not an error.
    while (i < count && field[i] >= '0' && field[i] <= '9' && v < 100000)
        v = v * 10 + (field[i++] - '0');
    return short(negative ? -v : v);
}

Command modeCommand(short code)
{
    switch (code) {
    case 0: return text("TESTOFF\r");
    case 1: return text("TESTON\r");
    case 2: return text("SAVEPAR\r");
    default: return {};
    }
}

Command loadCommand(short device, short state)
{
    switch (device) {
    // Any state other than 1 switches the load off.
    case 1: return text(state == 1 ? "RESISTENCEON\r" : "RESISTENCEOFF\r");
    case 3: return text(state == 1 ? "COCLEAON\r" : "COCLEAOFF\r");
    case 5:
        switch (state) {
        case 1: return text("LEDG\r");
        case 2: return text("LEDR\r");
        case 3: return text("LEDGR\r");
        default: return text("LEDOFF\r");
        }
    case 10: return text(state == 1 ? "OUTON\r" : "OUTOFF\r");
    default: return {};
    }
}

namespace {
// Command and reply prefix of each input index 1..9 (5 and 8 share one command).
struct InputRow {
    const char* command;
    const char* prefix; // reply starts with it, then `digits` characters, then CR
    int digits;
};
// Indexed by input - 1, so the order of the rows matters. Each prefix, its digits and the CR add
// up to 7 bytes, the one length decodeInput accepts.
constexpr InputRow inputRows[9] = {
    {"READT1\r", "T1=", 3},
    {"READT2\r", "T2=", 3},
    {"READT3\r", "T3=", 3},
    {"READPOT\r", "SET=", 2},
    {"READPR\r", "PR=", 3},
    {"READEN\r", "EN=", 3},
    {"READIN\r", "IN=", 3},
    {"READPR\r", "PR=", 3},
    {"READPCC\r", "SCC=", 2},
};
} // namespace

Command inputCommand(short input)
{
    if (input < 1 || input > 9)
        return {};
    return text(inputRows[input - 1].command);
}

Command modelCommand() { return text("MODELLO\r"); }

Command dataBankCommand(short bank)
{
    Command c = text("WRBANP0");
    // The bank digit is sent four times: bank 3 gives "WRBANP03333" and CR. Only the last digit of
    // a larger bank would be sent.
    for (int i = 0; i < 4; ++i)
        appendDigits(c, bank, 1);
    finish(c);
    return c;
}

Command statusCommand(short group)
{
    Command c = text("DEBUG");
    appendDigits(c, group, 2);
    finish(c);
    return c;
}

Command fanCommand(short kind, short value)
{
    if (kind == 2) {
        Command c = text("EFUMI");
        appendDigits(c, value, 3);
        finish(c);
        return c;
    }
    if (kind == 4) {
        // 100 needs its own command, since the two-digit field below would turn it into "00".
        if (value == 100)
            return text("VENT1ON\r");
        Command c = text("VVENT");
        appendDigits(c, value, 2);
        finish(c);
        return c;
    }
    return {};
}

Command outputCommand(short output, short value)
{
    Command c = text("OUT");
    appendDigits(c, output, 2);
    appendDigits(c, value, 3);
    finish(c);
    return c;
}

Command writeParameterCommand(short table, short index, short value)
{
    if (table != 0 && table != 1)
        return {};
    Command c = text(table == 0 ? "WRGENP" : "WRTECP");
    appendDigits(c, index, 2);
    appendDigits(c, value, 3);
    finish(c);
    return c;
}

Command readParameterCommand(short table, short index)
{
    if (table != 0 && table != 1)
        return {};
    Command c = text(table == 0 ? "READGENP" : "READTECP");
    appendDigits(c, index, 2);
    finish(c);
    return c;
}

bool isEcho(const Command& sent, const char* reply, int count)
{
    // The size test keeps an empty command from matching an empty reply.
    return sent.size > 0 && count == sent.size && std::memcmp(sent.bytes, reply, size_t(count)) == 0;
}

bool decodeInput(short input, const char* reply, int count, short* value)
{
    if (input < 1 || input > 9 || count != 7)
        return false;
    const InputRow& row = inputRows[input - 1];
    const int p = int(std::strlen(row.prefix));
    // Only prefix and CR are checked; the characters between go to fieldValue as they are, so
    // "T1=025" and CR gives 25.
    if (std::memcmp(reply, row.prefix, size_t(p)) != 0 || reply[6] != '\r')
        return false;
    *value = fieldValue(reply + p, row.digits);
    return true;
}

bool decodeModel(const char* reply, int count, char area[22])
{
    if (count != 23)
        return false;
    // Copies the first 22 of the 23 bytes and adds no NUL, so area must not be used as a C string.
    std::memcpy(area, reply, 22);
    return true;
}

bool checkDataBank(short bank, const char* reply, int count)
{
    char d;
    putDigits(&d, bank, 1);
    // For bank 3 the only accepted reply is "P03=333" and CR.
    const char expected[8] = {'P', '0', d, '=', d, d, d, '\r'};
    return count == 8 && std::memcmp(reply, expected, 8) == 0;
}

bool decodeStatus(short group, const char* reply, int count, short* first, short* second, short* third)
{
    char nn[2];
    putDigits(nn, group, 2);
    // Two group digits, three fields of three characters and the CR make 12 bytes: "02010020030"
    // and CR gives 10, 20 and 30 for group 2.
    if (count != 12 || reply[0] != nn[0] || reply[1] != nn[1] || reply[11] != '\r')
        return false;
    *first = fieldValue(reply + 2, 3);
    *second = fieldValue(reply + 5, 3);
    *third = fieldValue(reply + 8, 3);
    return true;
}

bool checkOutput(short output, short value, const char* reply, int count)
{
    char nn[2], vvv[3];
    putDigits(nn, output, 2);
    // Splitting the value shows which digits are compared: for output 3 and value 45 the reply may
    // start "O03=045" or "O03=145".
    putDigits(vvv, value, 3);
    // O nn = s v v ? : the state digit s is 0 or 1, byte 7 is not examined.
    return count == 8 && reply[0] == 'O' && reply[1] == nn[0] && reply[2] == nn[1] && reply[3] == '='
           && (reply[4] == '0' || reply[4] == '1') && reply[5] == vvv[1] && reply[6] == vvv[2];
}

bool decodeParameter(short index, const char* reply, int count, short* value)
{
    char nn[2];
    putDigits(nn, index, 2);
    // The index must match as it was sent, so a late reply for another parameter is refused.
    // "P07=123" and CR gives 123 for index 7.
    if (count != 8 || reply[0] != 'P' || reply[1] != nn[0] || reply[2] != nn[1] || reply[3] != '='
        || reply[7] != '\r')
        return false;
    *value = fieldValue(reply + 4, 3);
    return true;
}

} // namespace vestrel::protocol
