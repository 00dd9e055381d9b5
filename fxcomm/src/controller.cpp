// Binary controller protocol: answer waits, the three-try rule, memory and flash
// transfers, controller identification and program file loading. What may still
// answer a try given up is kept in late_answers.cpp.
#include "controller_internal.h"
#include "late_answers.h"
#include "link_internal.h"

#include "fxcomm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>

namespace fxcomm::ctl {

int eraseSettleSeconds = 5;
int eraseLateSeconds = 5;
int storeLimitSeconds = 10;

namespace {

ControllerRecord records[kMaxControllers + 1];

// Whole seconds of a clock that never jumps (a changed wall clock must neither end a
// wait early nor stretch it).
int64_t wholeSeconds() { return monotonicMs() / 1000; }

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

// What one wait heard besides the awaited answer.
struct WaitReport {
    bool otherArgument = false; // set aside an answer to the same command for another argument
    uint32_t argument = 0; // bytes 6 to 9 of the awaited answer, once found
};

// Waits for the answer `expect` describes, into the shared answer buffer; `expected`
// is its whole length when known (0: any length). An answer may come in pieces: a
// pause longer than the port's gap limit ends a read, but the wait goes on reading
// until the answer is complete or a read has waited its whole time-out without a
// byte (with a gap limit), or the line has stayed idle for T1 ms (when reads return
// at once). Complete answers to earlier requests that arrive meanwhile (a try given up
// too early, answered late) are set aside. True when the awaited answer is at the
// start of the buffer's first frame; answerLength holds what was kept.
bool waitAnswer(const Expectation &expect, std::size_t expected, WaitReport *report = nullptr)
{
    answerLength = 0;
    Timeouts t;
    const bool polling = lastSerialTimeouts(&t) && t.t3 == -1;
    std::size_t have = 0, taken = 0;
    int64_t idleSince = monotonicMs();
    while (taken < kMaxBytesPerWait) {
        const std::size_t room = std::size_t(kMaxReadPerCall) - have;
        if (room == 0)
            return false;
        // Ask for what is still missing, so a read ends as soon as the answer is in; with
        // a gap limit each read still waits as long as a read of 255 bytes would.
        const std::size_t want = (expected > have && expected - have < room) ? expected - have : room;
        uint32_t got = 0;
        const bool read = polling ? ReadComm(answerBuffer + have, int32_t(want), &got) == 1
                                  : readWithin(answerBuffer + have, int(want), kMaxReadPerCall, &got);
        if (!read)
            return false;
        if (got > 0) {
            const std::size_t n = std::min<std::size_t>(got, want);
            have += n;
            taken += n;
            idleSince = monotonicMs();
            for (;;) {
                const Scan scan = scanAnswer(answerBuffer, have, expect);
                answerLength = uint32_t(have);
                if (scan.kind == Scan::Found) {
                    if (report)
                        report->argument = getBE32(answerBuffer + scan.at + 6);
                    return true;
                }
                if (scan.kind == Scan::Wrong)
                    return false;
                if (scan.kind == Scan::Incomplete)
                    break;
                if (report && scan.otherArgument)
                    report->otherArgument = true;
                std::memmove(answerBuffer, answerBuffer + scan.end, have - scan.end);
                have -= scan.end;
            }
            answerLength = uint32_t(have);
            continue;
        }
        if (!polling)
            return false; // the read waited its whole time-out: nothing more is coming
        if (monotonicMs() - idleSince >= t.t1)
            return false;
        sleepMs(1);
    }
    return false;
}

// What the tries of an exchange heard.
struct ExchangeReport {
    // Bytes 6 to 9 of the answer taken.
    uint32_t argument = 0;
    // Failed tries that set aside an answer to the same command for another argument.
    int triesWithOtherArgument = 0;
};

// Sends the request and waits for the answer `expect` describes, up to three times.
// Every try first discards the input already waiting: it can only answer earlier tries.
bool exchangeFor(std::size_t requestLength, const Expectation &expect, std::size_t expected,
    const AnswerCheck &check, ExchangeReport *report)
{
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (!portOpen())
            return false;
        unanswered.beforeSending(requestLength);
        // What is already waiting answers an earlier try or request, never this one.
        discardInput();
        send(requestLength);
        WaitReport heard;
        const bool found = waitAnswer(expect, expected, &heard);
        if (found && (!check || check(answerBuffer, answerLength))) {
            if (report)
                report->argument = heard.argument;
            return true;
        }
        unanswered.note(requestLength);
        if (report && heard.otherArgument)
            ++report->triesWithOtherArgument;
    }
    return false;
}

// One chunk of a memory transfer: the request held in the request buffer, to `controller`
// with `command` at `start`.
bool memoryExchange(std::size_t requestLength, uint8_t controller, uint8_t command, uint32_t start,
    std::size_t expected, const AnswerCheck &check = {})
{
    const bool repeats = addressEcho.known(controller, command);
    const Expectation expect{command, command == ReadMemory, repeats, start};
    ExchangeReport report;
    const bool ok = exchangeFor(requestLength, expect, expected, check, &report);
    if (ok && !repeats && start != 0 && report.argument == start)
        addressEcho.learn(controller, command, true);
    else if (!ok && repeats && report.triesWithOtherArgument == kTries)
        addressEcho.learn(controller, command, false);
    return ok;
}

// Drops whatever arrives during the next `ms` milliseconds.
void drainFor(int64_t ms)
{
    if (!proxyMode()) {
        // A local port keeps what arrives meanwhile: dropping it at the end is enough,
        // and never waits on a read whose time-outs set no limit.
        sleepMs(ms);
        discardInput();
        answerLength = 0;
        return;
    }
    const int64_t end = monotonicMs() + ms;
    while (portOpen() && monotonicMs() < end) {
        uint32_t got = 0;
        if (ReadComm(answerBuffer, kMaxReadPerCall, &got) != 1)
            break;
        if (got == 0)
            sleepMs(std::min<int64_t>(10, end - monotonicMs())); // reads may return at once
    }
    answerLength = 0;
}

} // namespace

ControllerRecord &record(int controller) { return records[std::clamp(controller, 0, kMaxControllers)]; }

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
    return exchangeFor(requestLength, Expectation{command, withData, false, 0}, expected, check, nullptr);
}

bool simpleExchange(uint8_t address, uint8_t command, uint8_t byte5, uint32_t argument)
{
    const std::size_t n = buildRequest(requestBuffer, address, command, byte5, argument);
    return exchange(n, command, false, kHeaderSize);
}

bool longExchange(uint8_t address, uint8_t command, uint8_t byte5, uint32_t argument, int seconds)
{
    const std::size_t n = buildRequest(requestBuffer, address, command, byte5, argument);
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (!portOpen())
            return false;
        unanswered.beforeSending(n);
        discardInput();
        send(n);
        const int64_t start = wholeSeconds();
        std::size_t have = 0;
        answerLength = 0;
        while (wholeSeconds() < start + seconds) {
            if (have >= std::size_t(kMaxReadPerCall)) {
                // Only noise so far: keep the tail, where a header may be starting.
                std::memmove(answerBuffer, answerBuffer + have - (kHeaderSize - 1), kHeaderSize - 1);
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
                sleepMs(10); // reads may return at once: do not spin
        }
        unanswered.note(n);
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
        if (!memoryExchange(n, address, ReadMemory, start, std::size_t(chunk) + 12, check))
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
        const std::size_t n = buildRequest(requestBuffer, address, command, uint8_t(chunk), start, data,
            std::size_t(chunk));
        if (!memoryExchange(n, address, command, start, kHeaderSize))
            return false;
        data += chunk;
        start += uint32_t(chunk);
        count -= chunk;
    }
    return true;
}

namespace {

// Announced transfer: each chunk is announced (command 20 or 21) before it moves.
int announcedTransfer(uint8_t address, uint8_t announce, uint32_t start, long count, uint8_t *readInto,
    const uint8_t *writeFrom)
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

FXCOMM_API int ReadBytes(unsigned char address, unsigned int start, short count, unsigned char *buffer)
{
    if (count <= 0 || !buffer || !portOpen())
        return 0;
    return readMemory(address, start, count, buffer) ? 1 : 0;
}

FXCOMM_API int WriteBytes(unsigned char address, unsigned int start, short count, const unsigned char *data)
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
    int sent = 0;
    bool acknowledged = false;
    for (int attempt = 0; attempt < kTries && !acknowledged; ++attempt) {
        if (!portOpen())
            return 0;
        unanswered.beforeSending(n);
        discardInput();
        WriteComm(requestBuffer, int32_t(n));
        ++sent;
        // The erase takes up to five seconds; the controller answers when done.
        waitUntilSecond(wholeSeconds(), eraseSettleSeconds);
        acknowledged = waitAnswer(Expectation{EraseSector, false, false, 0}, kHeaderSize);
        if (!acknowledged)
            unanswered.missed();
    }
    // A request that was not acknowledged in its wait may still be: its erase took
    // longer. The acknowledgement names no sector, so the next erase would take it for
    // its own: it is drained here, whether or not a later try was acknowledged.
    if (sent > 1 || !acknowledged) {
        drainFor(int64_t(eraseLateSeconds) * 1000);
        unanswered.drained();
    }
    return acknowledged ? 1 : 0;
}

FXCOMM_API uint32_t CommUnansweredTries(void) { return unanswered.missedCount(); }

FXCOMM_API int ReadBytesEx(unsigned char address, unsigned int start, short count, unsigned char *buffer)
{
    return announcedTransfer(address, AnnounceRead, start, count, buffer, nullptr);
}

FXCOMM_API int WriteBytesEx(unsigned char address, unsigned int start, short count, const unsigned char *data)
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
