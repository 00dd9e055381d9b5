// Typed access families: bytes, words and longs of controller memory and of the
// named areas found through the function address table, digital and analog I/O,
// parameter descriptor tables with their texts, and key presses.
#include "controller_internal.h"
#include "link_internal.h"

#include "fxcomm.h"

#include <cstring>

using namespace fxcomm;
using namespace fxcomm::ctl;

namespace {

// Entries of the function address table used here.
enum Entry : int {
    // Not an index into the table: locate tests for it and uses the offset alone as the address.
    // The other values index ControllerRecord::functions directly, so changing a number redirects
    // its accessors to another area.
    Raw = -1,
    StatusWord = 0,
    DigitalInputs = 1,
    DigitalOutputs = 2,
    VarBytes = 3,
    VarWords = 4,
    VarLongs = 5,
    AnalogInputs = 6,
    AnalogOutputs = 7,
    AxisBytes = 8,
    AxisWords = 9,
    AxisLongs = 10,
    Persistent = 11,
    AxisParameters = 12,
    GeneralParameters = 13,
    FileArea = 14,
    SysBytes = 15,
    SysWords = 16,
    SysLongs = 17,
    PidEnabled = 18,
    AxisTable = 19,
    GeneralTable = 20,
    TextTable = 21,
    // Not an area that values are read from directly: valueAddress subtracts this address to turn
    // an axis parameter's address into an offset.
    AxisValueBase = 24,
    CncStatus = 25,
};

// The destination of one memory access: the address byte used on the line, the absolute memory
// address and the controller's record. locate fills it in. The record is only pointed to, never
// owned or freed here, and callers use it to look up further function addresses.
struct Target {
    uint8_t wire = 0;
    uint32_t at = 0;
    const ControllerRecord *record = nullptr;
};

// The common prologue, then the memory address: the entry's function address plus
// the offset, or the offset itself for raw memory.
bool locate(uint8_t address, int entry, uint32_t offset, Target *t)
{
    // configuredRecord supplies both the record and the wire address. Without a record there are
    // no function addresses to add to, so the call ends here, before anything is sent by this
    // function.
    const ControllerRecord *r = configuredRecord(address, &t->wire);
    if (!r)
        return false;
    t->record = r;
    // Raw must be tested before the table is indexed, because -1 would read in front of the array.
    // For example, entry VarWords with offset 10 gives functions[4] + 10, while Raw with offset 10
    // gives address 10.
    t->at = (entry == Raw ? 0u : r->functions[entry]) + offset;
    return true;
}

// Reads size bytes and decodes them into a 32-bit value. size must be 1, 2 or 4, since the buffer
// holds four bytes. *value is left as it was when the read fails.
bool readSized(const Target &t, int size, int32_t *value)
{
    uint8_t b[4];
    if (!readMemory(t.wire, t.at, size, b))
        return false;
    *value = decodeValue(b, size);
    return true;
}

// Encodes the low size bytes of value, high byte first, and writes them. A value that does not fit
// is cut: 300 with size 1 goes out as 44, and -2 with size 2 goes out as FF FE. Any size other
// than 1 or 2 is encoded as a long.
bool writeSized(const Target &t, int size, int32_t value)
{
    uint8_t b[4];
    switch (size) {
    case 1: b[0] = uint8_t(value); break;
    case 2: putBE16(b, uint16_t(value)); break;
    default: putBE32(b, uint32_t(value)); break;
    }
    return writeMemory(t.wire, WriteMemory, t.at, size, b);
}

// A value of T's size at offset of an entry. A boolean byte reads as 0 or 1 and
// writes as 0x00 or 0xFF.
template <typename T>
int readValue(uint8_t address, int entry, uint32_t offset, T *value, bool boolean = false)
{
    Target t;
    int32_t v = 0;
    // The checks run left to right: a null pointer ends the call before any access, and the read
    // starts only once locate has filled in t. T alone decides how many bytes are read, so the
    // pointer type in an exported function is what selects byte, word or long.
    if (!value || !locate(address, entry, offset, &t) || !readSized(t, int(sizeof(T)), &v))
        return 0;
    *value = boolean ? T(v != 0) : T(v);
    return 1;
}

// The counterpart of readValue. With boolean set, every nonzero input is sent as 0xFF, so a caller
// that writes 1 sends 255 and readValue turns that back into 1.
template <typename T>
int writeValue(uint8_t address, int entry, uint32_t offset, const T *value, bool boolean = false)
{
    Target t;
    if (!value || !locate(address, entry, offset, &t))
        return 0;
    const int32_t v = boolean ? (*value ? 0xFF : 0x00) : int32_t(*value);
    return writeSized(t, int(sizeof(T)), v) ? 1 : 0;
}

// Announced raw access: the announcement (command 20 or 21) first, then the value.
int announced(uint8_t address, uint32_t memory, int size, bool write, int32_t *value)
{
    Target t;
    if (!value || !locate(address, Raw, memory, &t))
        return 0;
    // The announcement carries the same size and address as the transfer that follows. If it
    // fails, the value is not transferred at all, and -1 tells the caller so.
    if (!simpleExchange(t.wire, write ? AnnounceWrite : AnnounceRead, uint8_t(size), memory))
        return -1;
    const bool ok = write ? writeSized(t, size, *value) : readSized(t, size, value);
    // -2 means the announcement went through but the transfer after it failed. This differs from
    // 0, which is returned before anything is announced.
    return ok ? 1 : -2;
}

// Announced raw access of a value of T's size.
template <typename T> int readAnnounced(uint8_t address, uint32_t memory, T *value)
{
    int32_t x = 0;
    // announced works on 32-bit values, so the result goes through x and is narrowed to T only on
    // success. On 0, -1 or -2 the caller's variable keeps its old content.
    const int r = value ? announced(address, memory, int(sizeof(T)), false, &x) : 0;
    if (r == 1)
        *value = T(x);
    return r;
}

// Copies the value into a local because announced takes one non-const pointer for both directions.
// A null pointer gives 0 without an announcement.
template <typename T> int writeAnnounced(uint8_t address, uint32_t memory, const T *value)
{
    int32_t x = value ? int32_t(*value) : 0;
    return value ? announced(address, memory, int(sizeof(T)), true, &x) : 0;
}

// ---- Digital I/O -------------------------------------------------------------------

int readInputs(uint8_t address, unsigned char *bits, int n)
{
    Target t;
    if (!bits || !locate(address, DigitalInputs, 0, &t))
        return 0;
    // On types other than 0 the inputs arrive already packed, eight to a byte, so the n bytes go
    // straight into the caller's buffer without reordering.
    if (controllerType() != 0)
        return readMemory(t.wire, t.at, n, bits) ? 1 : 0;
    // One byte per input on type 0.
    uint8_t raw[128];
    // n counts packed bytes, so 8 * n inputs are fetched. The exported functions pass 8 or 16, and
    // 16 gives 128 bytes, exactly the size of raw. A larger n needs a larger buffer.
    if (!readMemory(t.wire, t.at, 8 * n, raw))
        return 0;
    packBytesToBits(raw, std::size_t(n), bits);
    return 1;
}

// Maps the caller's output number k to its bit position in the controller's image. Type 3 uses the
// same order; the other types go through outputBit. Reading and writing must share this mapping,
// or an output would be read back under a different number.
int physicalOutput(int type, int k) { return type == 3 ? k : outputBit(k); }

// Fills n bytes with output states in the caller's numbering. Type 0 delivers one byte per output,
// which is packed in order; the other types deliver a bit image that is reordered through
// physicalOutput.
int readOutputs(uint8_t address, unsigned char *bits, int n)
{
    Target t;
    if (!bits || !locate(address, DigitalOutputs, 0, &t))
        return 0;
    const int type = controllerType();
    if (type == 0) {
        uint8_t raw[128];
        if (!readMemory(t.wire, t.at, 8 * n, raw))
            return 0;
        packBytesToBits(raw, std::size_t(n), bits);
        return 1;
    }
    uint8_t image[16];
    // The image goes into a local buffer because its bits may be in a different order from the
    // caller's. It holds 16 bytes, the largest n the exported functions pass. A failed read leaves
    // bits untouched.
    if (!readMemory(t.wire, t.at, n, image))
        return 0;
    for (int k = 0; k < 8 * n; ++k) {
        // k is the caller's bit and p the controller's. If k = 10 maps to p = 13, the test looks
        // at bit 5 of image[1] and the result goes into bit 2 of bits[1].
        const int p = physicalOutput(type, k);
        const uint8_t mask = uint8_t(1u << (k % 8));
        // Each of the 8 * n bits is either set or cleared, so the caller need not zero the buffer
        // first.
        if (image[p / 8] & (1u << (p % 8)))
            bits[k / 8] |= mask;
        else
            bits[k / 8] &= uint8_t(~mask);
    }
    return 1;
}

// Writes the complete n-byte image, not just changes: every output whose bit is 0 in bits is sent
// as 0. To change one output and keep the rest, a caller has to start from the current states.
int writeOutputs(uint8_t address, const unsigned char *bits, int n)
{
    Target t;
    if (!bits || !locate(address, DigitalOutputs, 0, &t))
        return 0;
    const int type = controllerType();
    // The zero start matters, because the loop only sets bits and never clears one.
    uint8_t image[16] = {};
    for (int k = 0; k < 8 * n; ++k) {
        if (bits[k / 8] & (1u << (k % 8))) {
            const int p = physicalOutput(type, k);
            image[p / 8] |= uint8_t(1u << (p % 8));
        }
    }
    return writeMemory(t.wire, WriteMemory, t.at, n, image) ? 1 : 0;
}

// ---- Parameter tables --------------------------------------------------------------

constexpr int kTextSize = 80;
constexpr int kAxisArea = 320;
// Indexes are 16-bit signed: a table never has more records than that.
constexpr int kMaxRecords = 32767;

// Reads record number index of a table. Only the wire address and the record pointer of t are
// used, not t.at, so a target located as Raw will do. index must not be negative, as it is
// converted to unsigned for the address. *r changes only on success.
bool readRecord(const Target &t, int table, int index, ParameterRecord *r)
{
    uint8_t b[kRecordSize];
    const uint32_t at = t.record->functions[table] + uint32_t(kRecordSize) * uint32_t(index);
    if (!readMemory(t.wire, at, kRecordSize, b))
        return false;
    *r = parseParameterRecord(b);
    return true;
}

// Counts records by reading them one after another until one begins with a zero long; that end
// mark is not counted. With nonzero first longs in records 0 and 1 and zero in record 2, the
// result is 2. The cost is one memory read per record, plus one for the end mark.
int countRecords(uint8_t address, int table)
{
    Target t;
    if (!locate(address, table, 0, &t))
        return 0;
    for (int i = 0; i <= kMaxRecords; ++i) {
        uint8_t head[kRecordSize];
        // A failed read gives 0, not the count so far, so the result 0 does not distinguish an
        // empty table from a failed read.
        if (!readMemory(t.wire, t.at + uint32_t(kRecordSize) * uint32_t(i), kRecordSize, head))
            return 0;
        if (getBE32(head) == 0)
            return i;
    }
    // No end mark was found within the index range, so no count is reported. The limit also keeps
    // the loop from running forever on such a table.
    return 0;
}

// Where a parameter's value lives: general values at their address, axis values in
// the axis's 320-byte slice of the axis parameter area.
uint32_t valueAddress(const ControllerRecord &r, const ParameterRecord &p, int axis)
{
    // A negative axis means a general parameter throughout this code. Its record already holds the
    // final address.
    if (axis < 0)
        return p.valueAddress;
    // The address in an axis record is relative to the AxisValueBase entry, and the difference is
    // the offset within one slice. With base 0x1000, record address 0x1010 and axis 2, the value
    // lies at 2 * 320 + 16 = 656 bytes into the axis parameter area.
    return r.functions[AxisParameters] + uint32_t(kAxisArea) * uint32_t(axis)
           + (p.valueAddress - r.functions[AxisValueBase]);
}

// Where getParameter puts its results. Each pointer may be null, and that item is then skipped.
// GetParGen and GetParAx fill the struct by position, so the order of the fields must match their
// lists. text needs room for kTextSize bytes.
struct ParameterOut {
    char *text;
    int *value;
    short *kind;
    int *attribute1;
    int *attribute2;
    short *attributeHigh;
    short *attributeLow;
};

// Where the value of parameter `index` lives (of axis `axis`, or a general parameter
// when axis < 0): its record, the target of its value and the value's size.
struct ParameterAt {
    // Located as Raw with offset 0, so it carries the wire address and the record but no useful
    // memory address of its own.
    Target table;
    ParameterRecord record;
    Target value;
    int size = 0;
};

// 1 with *at filled in, -1 for a parameter without a value, 0 when it cannot be read.
int findParameter(uint8_t address, int index, int axis, ParameterAt *at)
{
    const bool isAxis = axis >= 0;
    // The negative index is turned away here because readRecord would convert it to a huge
    // unsigned offset.
    if (index < 0 || !locate(address, Raw, 0, &at->table))
        return 0;
    if (!readRecord(at->table, isAxis ? AxisTable : GeneralTable, index, &at->record))
        return 0;
    // Tested before the kind, so a record without a value address gives -1 whatever its kind says.
    if (at->record.valueAddress == 0)
        return -1;
    // The size depends on the kind and also on whether the parameter belongs to an axis. A size of
    // 0 means there is nothing that can be transferred, and the call stops before readSized or
    // writeSized could be handed that size.
    at->size = parameterKindSize(at->record.kind, isAxis);
    if (at->size == 0)
        return 0;
    // Copies the wire address and record, then replaces only the memory address.
    at->value = at->table;
    at->value.at = valueAddress(*at->table.record, at->record, axis);
    return 1;
}

// Reads one parameter in stages: its record, its value, then its text if wanted. The numeric
// outputs are stored only after all these reads have succeeded, so a failed call leaves them
// unchanged. The result codes of findParameter are passed on.
int getParameter(uint8_t address, int index, int axis, const ParameterOut &out)
{
    ParameterAt at;
    if (const int found = findParameter(address, index, axis, &at); found != 1)
        return found;
    const Target &t = at.table;
    const ParameterRecord &p = at.record;
    int32_t value = 0;
    // The value is read even if the caller did not ask for it, so a failure here fails the call in
    // any case.
    if (!readSized(at.value, at.size, &value))
        return 0;
    // The text takes three more reads, which a caller avoids by passing a null text pointer.
    if (out.text) {
        // Text number t (from 1) -> pointer P1 in the text table -> long P2 at P1 + 4
        // -> the 80 text bytes at P2.
        if (p.text == 0)
            return 0;
        // Text numbers start at 1, hence the subtraction: text 3 uses the pointer 8 bytes into the
        // table. Number 0 has to be rejected beforehand, as it would wrap to an address in front
        // of the table.
        Target pointer = t;
        pointer.at = t.record->functions[TextTable] + 4u * (uint32_t(p.text) - 1);
        int32_t p1 = 0, p2 = 0;
        if (!readSized(pointer, 4, &p1))
            return 0;
        pointer.at = uint32_t(p1) + 4;
        if (!readSized(pointer, 4, &p2))
            return 0;
        // The bytes go directly into the caller's buffer, always 80 of them, and no terminating
        // zero is added after them.
        if (!readMemory(t.wire, uint32_t(p2), kTextSize, reinterpret_cast<uint8_t *>(out.text)))
            return 0;
    }
    if (out.value)
        *out.value = value;
    if (out.kind)
        *out.kind = short(p.kind);
    if (out.attribute1)
        *out.attribute1 = int32_t(p.attribute1);
    if (out.attribute2)
        *out.attribute2 = int32_t(p.attribute2);
    if (out.attributeHigh)
        *out.attributeHigh = p.attributeHigh;
    if (out.attributeLow)
        *out.attributeLow = p.attributeLow;
    return 1;
}

// Reads the parameter's record before every write, because the address and size of the value come
// from it. The value is cut to that size by writeSized. A result of -1 means the parameter has no
// value to set.
int setParameter(uint8_t address, int index, int axis, const int *value)
{
    if (!value)
        return 0;
    ParameterAt at;
    if (const int found = findParameter(address, index, axis, &at); found != 1)
        return found;
    return writeSized(at.value, at.size, *value) ? 1 : 0;
}

// ---- Keys --------------------------------------------------------------------------

int pressKey(uint8_t address, short key, bool announce)
{
    Target t;
    uint32_t mask = 0;
    uint16_t code = 0;
    // The mask and code for a key depend on the controller type. A key that keyCode does not
    // accept ends the call before anything is sent.
    if (!keyCode(key, controllerType(), &mask, &code) || !locate(address, Raw, 0, &t))
        return 0;
    // The size announced, 6, must equal the length of the data block built below.
    if (announce && !simpleExchange(t.wire, AnnounceKey, 6, uint32_t(key)))
        return -1;
    // Four bytes of mask followed by two bytes of code, both high byte first.
    uint8_t data[6];
    putBE32(data, mask);
    putBE16(data + 4, code);
    // exchange is given only the length, so the request must stay in the shared requestBuffer, and
    // nothing else may build a request between these two calls.
    const std::size_t n = buildRequest(requestBuffer, t.wire, PressKey, 6, uint32_t(key), data, 6);
    if (exchange(n, PressKey, false, kHeaderSize))
        return 1;
    // After an announcement the failure is reported as -2, so that it can be told from a refused
    // announcement (-1). Without one, a plain 0 is enough.
    return announce ? -2 : 0;
}

} // namespace

extern "C" {

// ---- Raw memory ----------------------------------------------------------------------

FXCOMM_API int ReadMB(unsigned char a, unsigned int m, unsigned char *v) { return readValue(a, Raw, m, v); }
// m is a byte address for all sizes and is not multiplied by the size of the value.
FXCOMM_API int ReadMW(unsigned char a, unsigned int m, short *v) { return readValue(a, Raw, m, v); }
FXCOMM_API int ReadML(unsigned char a, unsigned int m, int *v) { return readValue(a, Raw, m, v); }
FXCOMM_API int WriteMB(unsigned char a, unsigned int m, const unsigned char *v)
{
    return writeValue(a, Raw, m, v);
}
FXCOMM_API int WriteMW(unsigned char a, unsigned int m, const short *v) { return writeValue(a, Raw, m, v); }
FXCOMM_API int WriteML(unsigned char a, unsigned int m, const int *v) { return writeValue(a, Raw, m, v); }

// Unlike the plain forms, which return only 1 or 0, the announced forms can also return -1 or -2,
// so a caller must compare with 1 and not just test for nonzero.
FXCOMM_API int ReadMBEx(unsigned char a, unsigned int m, unsigned char *v) { return readAnnounced(a, m, v); }
FXCOMM_API int ReadMWEx(unsigned char a, unsigned int m, short *v) { return readAnnounced(a, m, v); }
FXCOMM_API int ReadMLEx(unsigned char a, unsigned int m, int *v) { return readAnnounced(a, m, v); }
FXCOMM_API int WriteMBEx(unsigned char a, unsigned int m, const unsigned char *v)
{
    return writeAnnounced(a, m, v);
}
FXCOMM_API int WriteMWEx(unsigned char a, unsigned int m, const short *v) { return writeAnnounced(a, m, v); }
FXCOMM_API int WriteMLEx(unsigned char a, unsigned int m, const int *v) { return writeAnnounced(a, m, v); }

// ---- Named areas -----------------------------------------------------------------------

FXCOMM_API int ReadStatus(unsigned char a, short *v) { return readValue(a, StatusWord, 0, v); }
FXCOMM_API int WriteStatus(unsigned char a, const short *v) { return writeValue(a, StatusWord, 0, v); }
FXCOMM_API int ReadStatusCNC(unsigned char a, unsigned char *v) { return readValue(a, CncStatus, 0, v); }
FXCOMM_API int WriteStatusCNC(unsigned char a, const unsigned char *v)
{
    return writeValue(a, CncStatus, 0, v);
}
FXCOMM_API int ReadPidEnabled(unsigned char a, unsigned char *v) { return readValue(a, PidEnabled, 0, v); }
FXCOMM_API int WritePidEnabled(unsigned char a, const unsigned char *v)
{
    return writeValue(a, PidEnabled, 0, v);
}

FXCOMM_API int ReadVB(unsigned char a, unsigned char i, unsigned char *v)
{
    return readValue(a, VarBytes, i, v, true);
}
FXCOMM_API int WriteVB(unsigned char a, unsigned char i, const unsigned char *v)
{
    return writeValue(a, VarBytes, i, v, true);
}
FXCOMM_API int ReadVW(unsigned char a, unsigned char i, short *v)
{
    // i is an element number, not a byte offset: word 5 lies at offset 10. The long versions
    // multiply by 4 in the same way.
    return readValue(a, VarWords, 2u * i, v);
}
FXCOMM_API int WriteVW(unsigned char a, unsigned char i, const short *v)
{
    return writeValue(a, VarWords, 2u * i, v);
}
FXCOMM_API int ReadVL(unsigned char a, unsigned char i, int *v) { return readValue(a, VarLongs, 4u * i, v); }
FXCOMM_API int WriteVL(unsigned char a, unsigned char i, const int *v)
{
    return writeValue(a, VarLongs, 4u * i, v);
}

// The Ex forms take a 16-bit element number. As with ReadVB, bytes here are booleans, while words
// and longs pass through as numbers.
FXCOMM_API int ReadVBAXEx(unsigned char a, unsigned short i, unsigned char *v)
{
    return readValue(a, AxisBytes, i, v, true);
}
FXCOMM_API int WriteVBAXEx(unsigned char a, unsigned short i, const unsigned char *v)
{
    return writeValue(a, AxisBytes, i, v, true);
}
FXCOMM_API int ReadVWAXEx(unsigned char a, unsigned short i, short *v)
{
    return readValue(a, AxisWords, 2u * i, v);
}
FXCOMM_API int WriteVWAXEx(unsigned char a, unsigned short i, const short *v)
{
    return writeValue(a, AxisWords, 2u * i, v);
}
FXCOMM_API int ReadVLAXEx(unsigned char a, unsigned short i, int *v)
{
    return readValue(a, AxisLongs, 4u * i, v);
}
FXCOMM_API int WriteVLAXEx(unsigned char a, unsigned short i, const int *v)
{
    return writeValue(a, AxisLongs, 4u * i, v);
}

// The forms with an 8-bit index forward to the Ex forms and so reach only elements 0 to 255.
FXCOMM_API int ReadVBAX(unsigned char a, unsigned char i, unsigned char *v) { return ReadVBAXEx(a, i, v); }
FXCOMM_API int WriteVBAX(unsigned char a, unsigned char i, const unsigned char *v)
{
    return WriteVBAXEx(a, i, v);
}
FXCOMM_API int ReadVWAX(unsigned char a, unsigned char i, short *v) { return ReadVWAXEx(a, i, v); }
FXCOMM_API int WriteVWAX(unsigned char a, unsigned char i, const short *v) { return WriteVWAXEx(a, i, v); }
FXCOMM_API int ReadVLAX(unsigned char a, unsigned char i, int *v) { return ReadVLAXEx(a, i, v); }
FXCOMM_API int WriteVLAX(unsigned char a, unsigned char i, const int *v) { return WriteVLAXEx(a, i, v); }

// o is a byte offset for every size, in contrast to the indexed variables: the second word is at o
// = 2, not 1.
FXCOMM_API int ReadMBPers(unsigned char a, unsigned int o, unsigned char *v)
{
    return readValue(a, Persistent, o, v);
}
FXCOMM_API int ReadMWPers(unsigned char a, unsigned int o, short *v)
{
    return readValue(a, Persistent, o, v);
}
FXCOMM_API int ReadMLPers(unsigned char a, unsigned int o, int *v) { return readValue(a, Persistent, o, v); }
FXCOMM_API int WriteMBPers(unsigned char a, unsigned int o, const unsigned char *v)
{
    return writeValue(a, Persistent, o, v);
}
FXCOMM_API int WriteMWPers(unsigned char a, unsigned int o, const short *v)
{
    return writeValue(a, Persistent, o, v);
}
FXCOMM_API int WriteMLPers(unsigned char a, unsigned int o, const int *v)
{
    return writeValue(a, Persistent, o, v);
}

// The parameter areas are also addressed by byte offset. These calls skip the descriptor tables,
// so the caller chooses the size and no record is checked.
FXCOMM_API int ReadMWParGen(unsigned char a, unsigned int o, short *v)
{
    return readValue(a, GeneralParameters, o, v);
}
FXCOMM_API int ReadMLParGen(unsigned char a, unsigned int o, int *v)
{
    return readValue(a, GeneralParameters, o, v);
}
FXCOMM_API int WriteMWParGen(unsigned char a, unsigned int o, const short *v)
{
    return writeValue(a, GeneralParameters, o, v);
}
FXCOMM_API int WriteMLParGen(unsigned char a, unsigned int o, const int *v)
{
    return writeValue(a, GeneralParameters, o, v);
}
// The offset counts from the start of the whole axis area, so a caller adds the axis's slice
// itself: offset 8 of axis 1 is 320 + 8 = 328.
FXCOMM_API int ReadMWParAx(unsigned char a, unsigned int o, short *v)
{
    return readValue(a, AxisParameters, o, v);
}
FXCOMM_API int ReadMLParAx(unsigned char a, unsigned int o, int *v)
{
    return readValue(a, AxisParameters, o, v);
}
FXCOMM_API int WriteMWParAx(unsigned char a, unsigned int o, const short *v)
{
    return writeValue(a, AxisParameters, o, v);
}
FXCOMM_API int WriteMLParAx(unsigned char a, unsigned int o, const int *v)
{
    return writeValue(a, AxisParameters, o, v);
}

// Bytes here keep their numeric value; they are not treated as booleans as in ReadVB.
FXCOMM_API int ReadSysB(unsigned char a, unsigned char i, unsigned char *v)
{
    return readValue(a, SysBytes, i, v);
}
FXCOMM_API int ReadSysW(unsigned char a, unsigned char i, short *v)
{
    return readValue(a, SysWords, 2u * i, v);
}
FXCOMM_API int ReadSysL(unsigned char a, unsigned char i, int *v)
{
    return readValue(a, SysLongs, 4u * i, v);
}
FXCOMM_API int WriteSysB(unsigned char a, unsigned char i, const unsigned char *v)
{
    return writeValue(a, SysBytes, i, v);
}
FXCOMM_API int WriteSysW(unsigned char a, unsigned char i, const short *v)
{
    return writeValue(a, SysWords, 2u * i, v);
}
FXCOMM_API int WriteSysL(unsigned char a, unsigned char i, const int *v)
{
    return writeValue(a, SysLongs, 4u * i, v);
}

// ---- Digital and analog I/O ------------------------------------------------------------

FXCOMM_API int ReadDigInp(unsigned char a, unsigned char *bits) { return readInputs(a, bits, 8); }
// The Ex forms transfer 16 bytes, or 128 points, and the plain forms 8 bytes, or 64 points. The
// caller's buffer must have that size.
FXCOMM_API int ReadDigInpEx(unsigned char a, unsigned char *bits) { return readInputs(a, bits, 16); }
FXCOMM_API int ReadDigOut(unsigned char a, unsigned char *bits) { return readOutputs(a, bits, 8); }
FXCOMM_API int ReadDigOutEx(unsigned char a, unsigned char *bits) { return readOutputs(a, bits, 16); }
FXCOMM_API int WriteDigOut(unsigned char a, const unsigned char *bits) { return writeOutputs(a, bits, 8); }
FXCOMM_API int WriteDigOutEx(unsigned char a, const unsigned char *bits) { return writeOutputs(a, bits, 16); }

FXCOMM_API int ReadAnInp(unsigned char a, unsigned char i, short *v)
{
    // The highest channel number, not the count: type 3 accepts 0 to 63, the other types 0 and 1.
    // A higher number returns 0 without a read.
    const int last = controllerType() == 3 ? 63 : 1;
    if (i > last)
        return 0;
    return readValue(a, AnalogInputs, 2u * i, v);
}

FXCOMM_API int ReadAnOut(unsigned char a, unsigned char i, short *v)
{
    // Output channels run from 0 to 7 regardless of controller type.
    return i <= 7 ? readValue(a, AnalogOutputs, 2u * i, v) : 0;
}

FXCOMM_API int WriteAnOut(unsigned char a, unsigned char i, const short *v)
{
    return i <= 7 ? writeValue(a, AnalogOutputs, 2u * i, v) : 0;
}

// ---- Parameters, function addresses, keys ------------------------------------------------

FXCOMM_API int GetNumParGen(unsigned char a) { return countRecords(a, GeneralTable); }
FXCOMM_API int GetNumParAx(unsigned char a) { return countRecords(a, AxisTable); }

FXCOMM_API int GetParGen(unsigned char a, short index, char *text, int *value, short *kind, int *attribute1,
    int *attribute2, short *attributeHigh, short *attributeLow)
{
    // Axis -1 selects the general table and the unshifted value address.
    return getParameter(a, index, -1,
        {text, value, kind, attribute1, attribute2, attributeHigh, attributeLow});
}

FXCOMM_API int GetParAx(unsigned char a, short index, short axis, char *text, int *value, short *kind,
    int *attribute1, int *attribute2, short *attributeHigh, short *attributeLow)
{
    // A negative axis must be stopped here, because getParameter would take it for a request for a
    // general parameter and return the wrong one.
    if (axis < 0)
        return 0;
    return getParameter(a, index, axis,
        {text, value, kind, attribute1, attribute2, attributeHigh, attributeLow});
}

FXCOMM_API int SetParGen(unsigned char a, short index, const int *value)
{
    return setParameter(a, index, -1, value);
}

FXCOMM_API int SetParAx(unsigned char a, short index, short axis, const int *value)
{
    // The same guard as in GetParAx; without it a bad axis number would overwrite a general
    // parameter.
    return axis < 0 ? 0 : setParameter(a, index, axis, value);
}

FXCOMM_API int MemoPar(unsigned char a)
{
    Target t;
    if (!locate(a, FileArea, 0, &t))
        return 0;
    // Sends the address of the file area with the store command and waits under its own limit,
    // storeLimitSeconds, instead of using the ordinary exchange.
    return longExchange(t.wire, StoreParameters, 0, t.at, storeLimitSeconds) ? 1 : 0;
}

// Asks the controller for a function address by name. It needs an open port but no configured
// record, so it does not use locate, and the address a goes into the request as given.
FXCOMM_API int GetAddrFun(unsigned char a, const char *name, int *functionAddress)
{
    if (!name || !functionAddress || !portOpen())
        return 0;
    // The name and its zero travel as the data block: it must fit the request buffer.
    const std::size_t length = std::strlen(name);
    if (length + 1 + kHeaderSize + 1 > kMaxFrame)
        return 0;
    const std::size_t n = buildRequest(requestBuffer, a, LookupFunction, uint8_t(length + 1), 0,
        reinterpret_cast<const uint8_t *>(name), length + 1);
    // The answer is parsed into a local, and *functionAddress is set only after the exchange has
    // succeeded.
    uint32_t found = 0;
    const auto check = [&](const uint8_t *b, std::size_t l) { return parseLookupAnswer(b, l, &found); };
    if (!exchange(n, LookupFunction, true, 16, check))
        return 0;
    *functionAddress = int32_t(found);
    return 1;
}

FXCOMM_API int WriteKey(unsigned char a, short key) { return pressKey(a, key, false); }
// Returns 1, 0, -1 or -2, where WriteKey returns only 1 or 0.
FXCOMM_API int WriteKeyEx(unsigned char a, short key) { return pressKey(a, key, true); }

} // extern "C"
