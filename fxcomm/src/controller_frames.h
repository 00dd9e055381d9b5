// Binary controller protocol: frames, answer search and the fixed tables of the
// controller families. Pure functions over bytes: no port, no clock, no state.
#ifndef FXCOMM_CONTROLLER_FRAMES_H
#define FXCOMM_CONTROLLER_FRAMES_H

#include <cstddef>
#include <cstdint>

namespace fxcomm::ctl {

// Every request and answer starts with an 11-byte header; a data block of n bytes
// follows it together with one checksum byte.
inline constexpr std::size_t kHeaderSize = 11;
// Largest chunk one read or write request moves.
inline constexpr int kMaxChunk = 127;
// Largest request or answer the shared buffers hold.
inline constexpr std::size_t kMaxFrame = 256;

enum Command : uint8_t {
    ReadMemory = 0,
    WriteMemory = 1,
    WriteFlash = 4,
    EraseSector = 5,
    ReadVersion = 9,
    ReadFunctionAddress = 10,
    StoreFileFlash = 11,
    StoreParameters = 12,
    RegisterFile = 13,
    PressKey = 17,
    LookupFunction = 19,
    AnnounceRead = 20,
    AnnounceWrite = 21,
    AnnounceKey = 22,
};

// Sum of n bytes modulo 256.
uint8_t sum8(const uint8_t *bytes, std::size_t n);

// Writes a request into out (room for kHeaderSize + n + 1 bytes) and returns its
// length: 11 without data, n + 12 with n data bytes. byte5 is the length or small
// argument of the header; argument goes big-endian into bytes 6 to 9.
std::size_t buildRequest(uint8_t *out, uint8_t address, uint8_t command, uint8_t byte5, uint32_t argument,
    const uint8_t *data = nullptr, std::size_t n = 0);

struct Answer {
    std::size_t offset = 0; // where the header starts in the received bytes
    uint8_t length = 0; // byte 5 of the answer: data length m
    const uint8_t *data = nullptr; // first data byte (answers with data only)
};

// Finds the answer to `command` in the received bytes. Only the first 0x55 0xAA
// whose 11-byte header fits in the bytes is looked at: its header checksum must
// match and it must echo the command. With withData the m data bytes and their
// checksum must also be present and match.
bool findAnswer(const uint8_t *bytes, std::size_t length, uint8_t command, bool withData, Answer *answer);

// What one try waits for: the answer to `command`, with or without a data block. Bytes
// 6 to 9 of an answer are the controller's to fill; only for a controller known to
// repeat its requests' argument there (checkArgument) must they hold `argument`.
struct Expectation {
    uint8_t command = 0;
    bool withData = false;
    bool checkArgument = false;
    uint32_t argument = 0;
};

// Where the received bytes stand for one try. Only the first 0x55 0xAA whose header
// fits is looked at, as in findAnswer:
// - Incomplete: no such header yet, or its data block has not all come;
// - Found: it is the awaited answer, complete and checked;
// - Stale: it is a complete, intact answer to another request (another command whose
//   answer layout is known, or, when the argument is checked, the same command with
//   another argument): an answer that came too late for an earlier try. `end` is where
//   it ends; the bytes up to there can go and the search starts again after them.
//   otherArgument tells the second case;
// - Wrong: a damaged header or data block, or a foreign frame of unknown layout.
// `at` is where the header starts.
struct Scan {
    enum Kind { Incomplete, Found, Stale, Wrong } kind = Incomplete;
    std::size_t at = 0;
    std::size_t end = 0;
    bool otherArgument = false;
};
Scan scanAnswer(const uint8_t *bytes, std::size_t length, const Expectation &expect);

// Whether the answer to `command` carries a data block; false with *known = false for a
// command this library never sends.
bool answerCarriesData(uint8_t command, bool *known);

// Answer parsers of the operations. Each takes any received bytes and succeeds only
// on a complete, checked answer whose data are what the operation needs.

// Memory read of `asked` bytes: 1..asked data bytes (no data, or more than asked,
// would stall or overrun the transfer).
bool parseReadAnswer(const uint8_t *bytes, std::size_t length, int asked, Answer *answer);
// Function address for `code`: at data bytes 0-3 for codes 80 and 4, else 4-7.
bool parseFunctionAddress(const uint8_t *bytes, std::size_t length, uint8_t code, uint32_t *address);
// Function address looked up by name: data bytes 0-3.
bool parseLookupAnswer(const uint8_t *bytes, std::size_t length, uint32_t *address);
// Version text: at most 79 characters and a terminating zero into text.
bool parseVersionAnswer(const uint8_t *bytes, std::size_t length, char text[80]);
// Acknowledgement (header only) echoing `command`.
bool parseAcknowledgement(const uint8_t *bytes, std::size_t length, uint8_t command);

// A 32-byte parameter descriptor record.
struct ParameterRecord {
    uint16_t text = 0; // text number, from 1
    uint32_t valueAddress = 0; // 0: no value
    uint16_t kind = 0; // 0 word, 1 long, 3 byte
    uint8_t attributeHigh = 0;
    uint8_t attributeLow = 0;
    uint32_t attribute1 = 0;
    uint32_t attribute2 = 0;
};
inline constexpr std::size_t kRecordSize = 32;
ParameterRecord parseParameterRecord(const uint8_t record[kRecordSize]);
// Value size of a record's kind, 0 for a kind the table may not hold (byte values
// exist only in the general table).
int parameterKindSize(uint16_t kind, bool axisTable);

// A signed big-endian value of 1, 2 or 4 bytes, sign-extended.
int32_t decodeValue(const uint8_t *bytes, int size);

// Big-endian helpers.
uint32_t getBE32(const uint8_t *p);
uint16_t getBE16(const uint8_t *p);
void putBE32(uint8_t *p, uint32_t v);
void putBE16(uint8_t *p, uint16_t v);

// The 12 name bytes of a program file descriptor: the file name after the last
// slash or backslash, cut at 12 characters; from the first dot or zero on, spaces.
void fileDescriptorName(const char *path, uint8_t name[12]);

// Function address table: 26 entries, each with the function code it is asked with.
inline constexpr int kFunctionEntries = 26;
uint8_t functionCode(int entry);
// True when a controller of the given type asks for this entry during identification.
bool entryQueried(int entry, int controllerType);
// For codes 80 and 4 the address is in data bytes 0-3, for the others in bytes 4-7.
int functionAddressOffset(uint8_t code);

// Physical output bit (0-based) of logical output k (0..127) for controller types 0-2.
int outputBit(int k);

// Key masks and codes; false for a key outside 0..24 or a type without keys (2).
bool keyCode(int key, int controllerType, uint32_t *mask, uint16_t *code);

// Packs one byte per input into bits: bit j of out[i] is set when in[8i + j] != 0.
void packBytesToBits(const uint8_t *in, std::size_t outBytes, uint8_t *out);

// Controller addresses as the record-keeping operations take them: a negative byte
// (128..255) is controller 1, 1..99 are themselves; 0 and 100..127 have no record.
// Returns the record address, or 0 when there is none.
int recordAddress(uint8_t address);

} // namespace fxcomm::ctl

#endif
