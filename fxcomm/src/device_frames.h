// Device families on the same port as the controllers: Modbus RTU holding registers,
// the TXR frequency readers, the RDTX5 input/variable devices, and the serial-to-CAN
// adapter with CANopen on top. Pure functions over bytes: no port, no clock, no state.
#ifndef FXCOMM_DEVICE_FRAMES_H
#define FXCOMM_DEVICE_FRAMES_H

#include <cstddef>
#include <cstdint>

namespace fxcomm::dev {

// ---- Modbus RTU -----------------------------------------------------------------

// CRC-16/MODBUS (initial 0xFFFF, reflected polynomial 0xA001), table driven; it goes
// on the wire low byte first.
uint16_t crc16(const uint8_t *bytes, std::size_t n);

inline constexpr int kModbusMaxRead = 125; // registers per function 3 request
inline constexpr int kModbusMaxWrite = 123; // registers per function 16 request

// Function 3 request: 8 bytes.
std::size_t buildReadRegisters(uint8_t *out, uint8_t address, uint16_t first, uint16_t count);
// Function 16 request: 2 * count + 9 bytes (count at most kModbusMaxWrite, else 0).
std::size_t buildWriteRegisters(uint8_t *out, uint8_t address, uint16_t first, uint16_t count,
    const int16_t *values);
// Finds the answer to a function 3 request for `count` registers: the first position
// holding the address (any with address 0) and 0x03 whose 2 * count + 5 bytes are
// present with a matching CRC. Copies at most count values (big-endian on the wire).
bool parseReadAnswer(const uint8_t *bytes, std::size_t n, uint8_t address, uint16_t count, int16_t *values);
// Finds the 8-byte answer to a function 16 request the same way.
bool parseWriteAnswer(const uint8_t *bytes, std::size_t n, uint8_t address);

// ---- TXR and RDTX5 ------------------------------------------------------------------

// Sum modulo 256.
uint8_t sum8(const uint8_t *bytes, std::size_t n);
// First position of `marker` in the bytes, or -1.
long findByte(const uint8_t *bytes, std::size_t n, uint8_t marker);

// The address byte of an answer matches: equal, or anything when asked with 0.
inline bool addressMatches(uint8_t got, uint8_t asked, bool wildcard = true)
{
    return got == asked || (wildcard && asked == 0);
}

// TXR answers: '?' then address and `values` big-endian 16-bit values (ReadFreqTXR
// and ReadFreqTXR2; the first refuses the wildcard).
bool parseTxrFrequencies(const uint8_t *bytes, std::size_t n, uint8_t address, bool wildcard, int count,
    int16_t *values);
// TXR3: '?', address, two bytes, eight values at offsets 4..18, sum of the 20 bytes.
bool parseTxr3Frequencies(const uint8_t *bytes, std::size_t n, uint8_t address, int16_t *values);
// TXR2 'N' / 'S' answers: the letter and one byte that must equal `expect` (any when
// `wildcard`); *value gets that byte.
bool parseTxrLetter(const uint8_t *bytes, std::size_t n, uint8_t letter, uint8_t expect, bool wildcard,
    uint8_t *value);

// RDTX5 request: '?', address, payload, sum. Returns its length.
std::size_t buildRdtx5(uint8_t *out, uint8_t address, const uint8_t *payload, std::size_t n);

// The shape of one RDTX5 answer: total length, the offsets that carry the address
// (compared with `address`, any when it is 0), and an optional marker byte.
struct Rdtx5Answer {
    std::size_t length;
    int addressAt[2]; // -1 where unused
    int markerAt; // -1 when the answer has no marker
    uint8_t marker;
};
// Checks the answer at the first '?' of the bytes; *at gets its position.
bool parseRdtx5(const uint8_t *bytes, std::size_t n, const Rdtx5Answer &shape, uint8_t address,
    std::size_t *at);

// ---- Serial-to-CAN adapter and CANopen ---------------------------------------------

// XOR of all bytes.
uint8_t xor8(const uint8_t *bytes, std::size_t n);
// 11-bit identifier as the two adapter bytes, and back.
void encodeId(uint16_t id, uint8_t *two);
uint16_t decodeId(const uint8_t *two);
// Adapter command frames; each returns its length.
std::size_t buildSendMessage(uint8_t *out, uint16_t id, uint8_t length, const uint8_t *data);
std::size_t buildSimple(uint8_t *out, uint8_t command); // 0x82, 0x83, 0x84
std::size_t buildSetConfiguration(uint8_t *out, const uint8_t conf[3]);
std::size_t buildSetIdentifiers(uint8_t *out, uint8_t command, const uint16_t *ids, int count);
// An exact-length acknowledgement: first byte the command, last byte the XOR of the rest.
bool checkAcknowledgement(const uint8_t *bytes, std::size_t n, uint8_t command);

// A received adapter message (0x81): identifier, length 0..8, data, XOR checksum.
struct CanMessage {
    uint16_t id = 0;
    uint8_t length = 0;
    uint8_t data[8] = {};
};
bool parseMessage(const uint8_t *bytes, std::size_t n, CanMessage *message);

// CANopen expedited SDO requests (8 data bytes).
void sdoDownload(uint8_t out[8], uint16_t index, uint8_t subindex, uint8_t size, const uint8_t *data);
void sdoUpload(uint8_t out[8], uint16_t index, uint8_t subindex);
// The response of node to a download (upload when `upload`): 1 accepted, -1 abort
// (abort code copied to data), 0 anything else. For an upload *size gets 1, 2 or 4
// and data the response's bytes 4..7.
int parseSdoResponse(const CanMessage &response, uint8_t node, uint16_t index, uint8_t subindex, bool upload,
    uint8_t *size, uint8_t *data);

} // namespace fxcomm::dev

#endif
