// Binary controller protocol: answer waits, the three-try rule, memory and flash
// transfers, controller identification and program file loading.
#include "controller_internal.h"
#include "link_internal.h"

#include "fxcomm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>

namespace fxcomm::ctl {

int eraseSettleSeconds = 5;
int storeLimitSeconds = 10;

namespace {

ControllerRecord records[kMaxControllers + 1];

// Whole seconds of a clock that never jumps (a changed wall clock must neither end a
// wait early nor stretch it).
int64_t wholeSeconds()
{
    return monotonicMs() / 1000;
}

// Waits until the whole-second clock has advanced by `seconds` from `from`.
void waitUntilSecond(int64_t from, int seconds)
{
    const int64_t endMs = (from + seconds) * 1000;
    sleepMs(endMs - monotonicMs());
}

bool send(std::size_t length)
{
    // A lost request shows as a missing answer: the write result is not needed.
    WriteComm(requestBuffer, int32_t(length));
    return true;
}

// Waits for an answer of `expected` bytes (0: any length) into the shared answer
// buffer. With a gap limit on the port one read collects it; when reads return at
// once the port is polled until the bytes are there or the line stays idle for T1 ms.
bool waitAnswer(std::size_t expected, uint8_t command, bool withData)
{
    answerLength = 0;
    Timeouts t;
    const bool polling = lastSerialTimeouts(&t) && t.t3 == -1;
    if (!polling) {
        uint32_t got = 0;
        if (!ReadComm(answerBuffer, kMaxReadPerCall, &got))
            return false;
        answerLength = std::min<uint32_t>(got, kMaxReadPerCall);
        return true;
    }
    const std::size_t want =
        (expected == 0 || expected > std::size_t(kMaxReadPerCall)) ? kMaxReadPerCall : expected;
    int64_t idleSince = monotonicMs();
    std::size_t have = 0;
    while (have < want) {
        uint32_t got = 0;
        if (!ReadComm(answerBuffer + have, int32_t(want - have), &got))
            return false;
        if (got > 0) {
            have += std::min<std::size_t>(got, want - have);
            answerLength = uint32_t(have);
            idleSince = monotonicMs();
            // An answer of unknown length is complete once it checks out.
            if (answerComplete(answerBuffer, have, command, withData))
                return true;
            continue;
        }
        if (monotonicMs() - idleSince >= t.t1)
            return false;
        sleepMs(1);
    }
    return true;
}

} // namespace

ControllerRecord &record(int controller)
{
    return records[std::clamp(controller, 0, kMaxControllers)];
}

ControllerRecord *configuredRecord(uint8_t address, uint8_t *wireAddress)
{
    const int a = recordAddress(address);
    if (a == 0 || !portOpen())
        return nullptr;
    ControllerRecord &r = records[a];
    if (!r.configured)
        return nullptr;
    if (wireAddress)
        *wireAddress = uint8_t(a);
    return &r;
}

bool exchange(std::size_t requestLength, uint8_t command, bool withData, std::size_t expected,
              const AnswerCheck &check)
{
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (!portOpen())
            return false;
        send(requestLength);
        if (!waitAnswer(expected, command, withData))
            continue;
        const bool ok = check ? check(answerBuffer, answerLength)
                              : findAnswer(answerBuffer, answerLength, command, withData, nullptr);
        if (ok)
            return true;
    }
    return false;
}

bool simpleExchange(uint8_t address, uint8_t command, uint8_t byte5, uint32_t argument)
{
    const std::size_t n = buildRequest(requestBuffer, address, command, byte5, argument);
    return exchange(n, command, false, kHeaderSize);
}

bool longExchange(uint8_t address, uint8_t command, uint8_t byte5, uint32_t argument,
                  int seconds)
{
    const std::size_t n = buildRequest(requestBuffer, address, command, byte5, argument);
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (!portOpen())
            return false;
        send(n);
        const int64_t start = wholeSeconds();
        std::size_t have = 0;
        answerLength = 0;
        while (wholeSeconds() < start + seconds) {
            if (have >= std::size_t(kMaxReadPerCall)) {
                // Only noise so far: keep the tail, where a header may be starting.
                std::memmove(answerBuffer, answerBuffer + have - (kHeaderSize - 1),
                             kHeaderSize - 1);
                have = kHeaderSize - 1;
            }
            uint32_t got = 0;
            if (!ReadComm(answerBuffer + have, int32_t(kMaxReadPerCall - have), &got))
                break;
            have += std::min<std::size_t>(got, kMaxReadPerCall - have);
            answerLength = uint32_t(have);
            if (findAnswer(answerBuffer, have, command, false, nullptr))
                return true;
            if (got == 0)
                sleepMs(10);   // reads may return at once: do not spin
        }
    }
    return false;
}

bool readMemory(uint8_t address, uint32_t start, long count, uint8_t *buffer)
{
    if (count <= 0 || !buffer)
        return false;
    while (count > 0) {
        const int chunk = int(std::min<long>(count, kMaxChunk));
        const std::size_t n = buildRequest(requestBuffer, address, ReadMemory, uint8_t(chunk), start);
        Answer a;
        const auto check = [&](const uint8_t *b, std::size_t l) { return parseReadAnswer(b, l, chunk, &a); };
        if (!exchange(n, ReadMemory, true, std::size_t(chunk) + 12, check))
            return false;
        std::memcpy(buffer, a.data, a.length);
        buffer += a.length;
        start += a.length;
        count -= a.length;
    }
    return true;
}

bool writeMemory(uint8_t address, uint8_t command, uint32_t start, long count, const uint8_t *data)
{
    if (count <= 0 || !data)
        return false;
    while (count > 0) {
        const int chunk = int(std::min<long>(count, kMaxChunk));
        const std::size_t n =
            buildRequest(requestBuffer, address, command, uint8_t(chunk), start, data, std::size_t(chunk));
        if (!exchange(n, command, false, kHeaderSize))
            return false;
        data += chunk;
        start += uint32_t(chunk);
        count -= chunk;
    }
    return true;
}

namespace {

// Announced transfer: each chunk is announced (command 20 or 21) before it moves.
int announcedTransfer(uint8_t address, uint8_t announce, uint32_t start, long count,
                      uint8_t *readInto, const uint8_t *writeFrom)
{
    if (count <= 0 || !portOpen() || (!readInto && !writeFrom))
        return 0;
    while (count > 0) {
        const int chunk = int(std::min<long>(count, kMaxChunk));
        if (!simpleExchange(address, announce, uint8_t(chunk), start))
            return -1;
        const bool ok = readInto ? readMemory(address, start, chunk, readInto)
                                 : writeMemory(address, WriteMemory, start, chunk, writeFrom);
        if (!ok)
            return -2;
        if (readInto)
            readInto += chunk;
        else
            writeFrom += chunk;
        start += uint32_t(chunk);
        count -= chunk;
    }
    return 1;
}

int loadFile(uint8_t address, const char *path, bool ex, uint32_t ramAddress, bool flash)
{
    uint8_t wire = 0;
    ControllerRecord *r = configuredRecord(address, &wire);
    if (!r || !path)
        return 0;
    const uint32_t base = ex ? ramAddress : r->functions[14];

    // Only a regular file has a size to describe; its size must fit the descriptor.
    std::FILE *f = std::fopen(path, "rb");
    if (!f)
        return 0;
    struct stat st {};
    bool readOk = ::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0
               && uint64_t(st.st_size) <= 0xFFFFFFFFull;
    const long size = readOk ? long(st.st_size) : 0;
    std::vector<uint8_t> bytes;
    if (readOk) {
        try {
            bytes.resize(std::size_t(size));
        } catch (...) {
            readOk = false;
        }
    }
    if (readOk && size > 0)
        readOk = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    std::fclose(f);
    if (!readOk)
        return 0;

    uint8_t descriptor[16];
    fileDescriptorName(path, descriptor);
    putBE32(descriptor + 12, uint32_t(size));
    if (!writeMemory(wire, WriteMemory, base, 16, descriptor))
        return 0;
    if (size > 0 && !writeMemory(wire, WriteMemory, base + 16, size, bytes.data()))
        return 0;

    if (flash)
        return longExchange(wire, StoreFileFlash, 0, base, storeLimitSeconds) ? 1 : 0;

    uint8_t data[20];
    std::memcpy(data, descriptor, 12);
    putBE32(data + 12, base + 16);
    putBE32(data + 16, uint32_t(size));
    const std::size_t n = buildRequest(requestBuffer, wire, RegisterFile, 20, base, data, 20);
    return exchange(n, RegisterFile, false, kHeaderSize) ? 1 : 0;
}

} // namespace

} // namespace fxcomm::ctl

using namespace fxcomm;
using namespace fxcomm::ctl;

extern "C" {

FXCOMM_API int ReadBytes(unsigned char address, unsigned int start, short count,
                         unsigned char *buffer)
{
    if (count <= 0 || !buffer || !portOpen())
        return 0;
    return readMemory(address, start, count, buffer) ? 1 : 0;
}

FXCOMM_API int WriteBytes(unsigned char address, unsigned int start, short count,
                          const unsigned char *data)
{
    if (count <= 0 || !data || !portOpen())
        return 0;
    return writeMemory(address, WriteMemory, start, count, data) ? 1 : 0;
}

FXCOMM_API int WriteBytesFlash(unsigned char address, unsigned int start, short count,
                               const unsigned char *data)
{
    if (count <= 0 || !data || !portOpen())
        return 0;
    return writeMemory(address, WriteFlash, start, count, data) ? 1 : 0;
}

FXCOMM_API int DelOneSect(unsigned char address, unsigned char sector)
{
    if (!portOpen())
        return 0;
    const uint8_t data[2] = {0x00, sector};
    const std::size_t n = buildRequest(requestBuffer, address, EraseSector, 2, 0, data, 2);
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (!portOpen())
            return 0;
        WriteComm(requestBuffer, int32_t(n));
        // The erase takes up to five seconds; the controller answers when done.
        waitUntilSecond(wholeSeconds(), eraseSettleSeconds);
        if (waitAnswer(kHeaderSize, EraseSector, false)
            && findAnswer(answerBuffer, answerLength, EraseSector, false, nullptr))
            return 1;
    }
    return 0;
}

FXCOMM_API int ReadBytesEx(unsigned char address, unsigned int start, short count,
                           unsigned char *buffer)
{
    return announcedTransfer(address, AnnounceRead, start, count, buffer, nullptr);
}

FXCOMM_API int WriteBytesEx(unsigned char address, unsigned int start, short count,
                            const unsigned char *data)
{
    return announcedTransfer(address, AnnounceWrite, start, count, nullptr, data);
}

FXCOMM_API int ReadConf(unsigned char address)
{
    const int a = recordAddress(address);
    if (a == 0)
        return -7;
    if (!portOpen())
        return -6;
    ControllerRecord &r = record(a);
    const uint8_t wire = uint8_t(a);

    std::size_t n = buildRequest(requestBuffer, wire, ReadVersion, 0, 0);
    const auto version = [&](const uint8_t *b, std::size_t l) { return parseVersionAnswer(b, l, r.version); };
    if (!exchange(n, ReadVersion, true, 0, version))
        return -6;

    const int type = controllerType();
    for (int entry = 0; entry < kFunctionEntries; ++entry) {
        if (!entryQueried(entry, type))
            continue;
        const uint8_t code = functionCode(entry);
        n = buildRequest(requestBuffer, wire, ReadFunctionAddress, 0, code);
        const auto address = [&](const uint8_t *b, std::size_t l) {
            return parseFunctionAddress(b, l, code, &r.functions[entry]);
        };
        if (!exchange(n, ReadFunctionAddress, true, 0, address))
            return -6;
    }
    r.configured = 1;
    return 0;
}

FXCOMM_API void SetConf(void)
{
    for (int a = 1; a <= kMaxControllers; ++a)
        record(a).configured = 1;
}

FXCOMM_API int GetVerSW(unsigned char address, char *text)
{
    ControllerRecord *r = configuredRecord(address, nullptr);
    if (!r || !text)
        return 0;
    std::memcpy(text, r->version, std::strlen(r->version) + 1);
    return 1;
}

FXCOMM_API int LoadFileISORam(unsigned char address, const char *path)
{
    return loadFile(address, path, false, 0, false);
}

FXCOMM_API int LoadFileISORamEx(unsigned char address, const char *path, unsigned int ramAddress)
{
    return loadFile(address, path, true, ramAddress, false);
}

FXCOMM_API int LoadFileISOFlash(unsigned char address, const char *path)
{
    return loadFile(address, path, false, 0, true);
}

} // extern "C"
