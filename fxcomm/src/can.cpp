// Serial-to-CAN adapter: configuration, start and stop, standard CAN messages, and a
// CANopen client for expedited SDO transfers and NMT commands.
#include "device_frames.h"
#include "link_internal.h"

#include "fxcomm.h"

#include <algorithm>
#include <cstring>

using namespace fxcomm;
using namespace fxcomm::dev;

namespace {

// Drives the CAN adapter by building each frame in the shared requestBuffer, sending it with
// WriteComm and reading back a short acknowledgement or a message. The CANopen calls sit on top:
// NMT commands go out through WriteMsgCan, and SDO transfers pair one WriteMsgCan with one
// ReadMsgCan. Sending and receiving need an open port with CAN mode set, which OpenSerCan arranges
// when OpenComm returns 0. These later calls report 1 for success and 0 for failure.
bool canReady() { return portOpen() && current().canMode != 0; }

// Collects exactly `count` bytes into out, asking each time for what is still
// missing. A read that brings nothing (or fails) uses up one of three attempts.
bool collect(uint8_t *out, std::size_t count)
{
    std::size_t have = 0;
    // Arriving bytes do not reset this count, so three empty reads spread over one call also end
    // it.
    int empty = 0;
    while (have < count) {
        uint32_t got = 0;
        const int ok = ReadComm(out + have, int32_t(count - have), &got);
        if (!ok || got == 0) {
            if (++empty >= 3)
                return false;
            continue;
        }
        // Clamping keeps have from passing count, so the unsigned subtraction above cannot wrap.
        have += std::min<std::size_t>(got, count - have);
    }
    return true;
}

// Sends a frame once and checks its exact-length acknowledgement.
bool acknowledged(std::size_t frameLength, std::size_t answerLength)
{
    if (!WriteComm(requestBuffer, int32_t(frameLength)))
        return false;
    // Eight bytes bound answerLength; callers here ask for 2.
    uint8_t answer[8];
    // The expected command is taken from requestBuffer[0], so the frame must stay in the buffer
    // until its answer is checked.
    return collect(answer, answerLength) && checkAcknowledgement(answer, answerLength, requestBuffer[0]);
}

// Start and stop: up to three tries of one frame and one read of up to 255 bytes that
// must begin with the command and its checksum.
int startStop(uint8_t command)
{
    if (!canReady())
        return 0;
    for (int t = 0; t < 3; ++t) {
        const std::size_t n = buildSimple(requestBuffer, command);
        uint32_t got = 0;
        // A single read must bring both bytes, unlike collect, which joins pieces; bytes after the
        // first two are ignored. Starting, for example, needs 0x82 0x82.
        if (WriteComm(requestBuffer, int32_t(n)) && ReadComm(answerBuffer, kMaxReadPerCall, &got) && got >= 2
            && answerBuffer[0] == command && answerBuffer[1] == command)
            return 1;
    }
    return 0;
}

// NMT commands travel under identifier 0 and nodes do not confirm them, so 1 means only that the
// adapter acknowledged the frame. StartRemoteNode(5) sends the bytes 01 05.
int nmt(uint8_t specifier, uint8_t node)
{
    const uint8_t data[2] = {specifier, node};
    return WriteMsgCan(0, 2, data);
}

// Shared path of the four SDO calls: an upload reads from the node, a download sends *size bytes
// to it.
int sdo(uint8_t node, uint16_t index, uint8_t subindex, bool upload, uint8_t *size, uint8_t *data, int waitMs)
{
    if (!canReady() || !data || (upload && !size))
        return 0;
    uint8_t request[8];
    if (upload)
        sdoUpload(request, index, subindex);
    else
        sdoDownload(request, index, subindex, *size, data);
    // Requests go to 0x600 plus the node number, so node 5 is addressed as 0x605.
    if (!WriteMsgCan(int16_t(0x600 + node), 8, request))
        return 0;
    // The pause falls between the adapter's acknowledgement and the read, giving a slow node time
    // to respond.
    if (waitMs > 0)
        sleepMs(waitMs);
    int16_t id = 0;
    uint8_t length = 0;
    CanMessage response;
    if (!ReadMsgCan(&id, &length, response.data))
        return 0;
    response.id = uint16_t(id);
    response.length = length;
    return parseSdoResponse(response, node, index, subindex, upload, size, data);
}

} // namespace

FXCOMM_API int32_t OpenSerCan(int32_t port, int32_t baud, int16_t controllerType, int16_t t1, int16_t t2,
    int16_t t3)
{
    const int32_t result = OpenComm(port, baud, controllerType, t1, t2, t3);
    if (result == 0)
        setCanMode(true);
    return result;
}

FXCOMM_API int32_t StartCan(int16_t identifierA, const int16_t *two, int16_t identifierB, const int16_t *four)
{
    if (!canReady() || !two || !four)
        return 0;
    const uint16_t pair[2] = {uint16_t(identifierA), uint16_t(identifierB)};
    // Both identifier sets must be acknowledged, in this order, before the start command goes out;
    // a failure at either leaves it unsent.
    if (!acknowledged(buildSetIdentifiers(requestBuffer, 0x87, pair, 2), 2))
        return 0;
    const uint16_t six[6] = {uint16_t(two[0]), uint16_t(two[1]), uint16_t(four[0]), uint16_t(four[1]),
        uint16_t(four[2]), uint16_t(four[3])};
    if (!acknowledged(buildSetIdentifiers(requestBuffer, 0x86, six, 6), 2))
        return 0;
    return startStop(0x82);
}

FXCOMM_API int32_t StopCan(void) { return startStop(0x83); }

FXCOMM_API int32_t ReadConfCan(uint8_t *configuration)
{
    if (!canReady() || !configuration)
        return 0;
    const std::size_t n = buildSimple(requestBuffer, 0x84);
    if (!WriteComm(requestBuffer, int32_t(n)))
        return 0;
    uint8_t answer[6];
    if (!collect(answer, 6) || !checkAcknowledgement(answer, 6, 0x84))
        return 0;
    // The four configuration bytes sit between the command and the last byte; the caller's buffer
    // is untouched on failure.
    std::memcpy(configuration, answer + 1, 4);
    return 1;
}

FXCOMM_API int32_t SetConfCan(const uint8_t *configuration)
{
    if (!canReady() || !configuration)
        return 0;
    return acknowledged(buildSetConfiguration(requestBuffer, configuration), 2) ? 1 : 0;
}

FXCOMM_API int32_t WriteMsgCan(int16_t identifier, uint8_t length, const uint8_t *data)
{
    if (!canReady() || length > 8 || (length > 0 && !data))
        return 0;
    // The mask keeps 11 bits, so identifier 0x805 is sent as 0x005.
    const std::size_t n = buildSendMessage(requestBuffer, uint16_t(identifier) & 0x7FF, length, data);
    return acknowledged(n, 2) ? 1 : 0;
}

FXCOMM_API int32_t ReadMsgCan(int16_t *identifier, uint8_t *length, uint8_t *data)
{
    if (!canReady() || !identifier || !length || !data)
        return 0;
    // Room for the longest message: 1 start byte, 3 header bytes, 8 data bytes and 1 closing byte.
    uint8_t message[13];
    // A different first byte is consumed and ends the call, so the next call starts at the byte
    // after it.
    if (!collect(message, 1) || message[0] != 0x81)
        return 0;
    // The length is checked before it sizes the next read, which keeps that read inside message.
    if (!collect(message + 1, 3) || message[3] > 8)
        return 0;
    const uint8_t n = message[3];
    // With n = 2 this reads 3 more bytes, and the parser gets 7 in total.
    if (!collect(message + 4, std::size_t(n) + 1))
        return 0;
    CanMessage parsed;
    if (!parseMessage(message, 5 + std::size_t(n), &parsed))
        return 0;
    *identifier = int16_t(parsed.id);
    *length = parsed.length;
    std::memcpy(data, parsed.data, parsed.length);
    return 1;
}

FXCOMM_API int32_t WriteSDO(uint8_t node, uint16_t index, uint8_t subindex, uint8_t size, uint8_t *data)
{
    // size is this function's own copy, so its address can be passed without affecting the caller.
    return sdo(node, index, subindex, false, &size, data, 0);
}

FXCOMM_API int32_t WriteSDO_Wait(uint8_t node, uint16_t index, uint8_t subindex, uint8_t size, uint8_t *data,
    int32_t waitMs)
{
    return sdo(node, index, subindex, false, &size, data, waitMs);
}

FXCOMM_API int32_t ReadSDO(uint8_t node, uint16_t index, uint8_t subindex, uint8_t *size, uint8_t *data)
{
    return sdo(node, index, subindex, true, size, data, 0);
}

FXCOMM_API int32_t ReadSDO_Wait(uint8_t node, uint16_t index, uint8_t subindex, uint8_t *size, uint8_t *data,
    int32_t waitMs)
{
    return sdo(node, index, subindex, true, size, data, waitMs);
}

FXCOMM_API int32_t StartRemoteNode(uint8_t node) { return nmt(0x01, node); }
FXCOMM_API int32_t StopRemoteNode(uint8_t node) { return nmt(0x02, node); }
FXCOMM_API int32_t EnterPreOperational(uint8_t node) { return nmt(0x80, node); }
FXCOMM_API int32_t ResetNode(uint8_t node) { return nmt(0x81, node); }
FXCOMM_API int32_t ResetCommunication(uint8_t node) { return nmt(0x82, node); }
