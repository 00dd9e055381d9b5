// Port slots, the active port and the exported port and link functions.
//
// Sixteen slots, each a local serial port or a port of the remote proxy. The active
// slot's fields are the ones every operation reads and changes; the slot array holds
// them directly, so the current copy and the slot never drift apart.
#include "fxcomm.h"
#include "link_internal.h"
#include "proxy_client.h"
#include "serial_port.h"

#include <array>

namespace fxcomm {

std::uint8_t requestBuffer[kBufferSize];
std::uint8_t answerBuffer[kBufferSize];
std::uint32_t answerLength = 0;

namespace {

struct Slot {
    SlotFields fields;
    SerialPort serial;
};

std::array<Slot, kPortCount> slots;
int active = 0;
ProxyLink proxyLink;
int proxyOwner = -1;          // slot whose open went through the proxy connection
bool notConnectedReport = true;
bool haveSerialTimeouts = false;
Timeouts serialTimeouts;      // of the last successful serial OpenComm

SlotFields& cur() { return slots[std::size_t(active)].fields; }

// The proxy connection is library-wide; mirror its state into the slot that owns it.
// A connection that ended (closed by the proxy, failed send or receive, no answer)
// leaves that slot not connected until the next OpenComm.
void syncProxyFlags() {
    if (proxyOwner < 0)
        return;
    SlotFields& f = slots[std::size_t(proxyOwner)].fields;
    f.proxyConnected = proxyLink.connected() ? 1 : 0;
    f.proxyPort = proxyLink.connected() ? proxyLink.port() : -1;
    if (!proxyLink.connected())
        proxyOwner = -1;
}

bool proxyLinkUp() {
    const SlotFields& f = cur();
    return f.proxyConnected && f.proxyPort != -1 && f.open && proxyLink.connected() &&
           proxyOwner == active;
}

// The first refused proxy read or write after a connect is reported, later ones not.
void refuseNotConnected(const char* text) {
    if (notConnectedReport)
        report(text);
    notConnectedReport = false;
}

bool validPort(std::int32_t port) { return port >= 0 && port < kPortCount; }

}  // namespace

int activePort() { return active; }
const SlotFields& current() { return cur(); }
bool portOpen() { return cur().open != 0; }
std::int16_t controllerType() { return cur().controllerType; }
bool proxyMode() { return cur().proxyAddress != kNoProxy; }
void setCanMode(bool on) { cur().canMode = on ? 1 : 0; }

void discardInput() {
    if (cur().proxyAddress == kNoProxy && cur().open)
        slots[std::size_t(active)].serial.discardInput();
}

bool readWithin(std::uint8_t* buffer, int count, int timeoutCount, std::uint32_t* received) {
    if (cur().proxyAddress != kNoProxy || !cur().open || !buffer || count <= 0) {
        std::uint32_t got = 0;
        const bool ok = ReadComm(buffer, count, &got) == 1;
        if (received)
            *received = got;
        return ok;
    }
    SerialPort& port = slots[std::size_t(active)].serial;
    return port.readWithPlan(buffer, count, received, planRead(port.timeouts(), timeoutCount));
}

bool lastSerialTimeouts(Timeouts* out) {
    if (haveSerialTimeouts && out)
        *out = serialTimeouts;
    return haveSerialTimeouts;
}

}  // namespace fxcomm

using namespace fxcomm;

extern "C" {

FXCOMM_API int32_t OpenComm(int32_t port, int32_t baud, int16_t controllerType, int16_t t1,
                            int16_t t2, int16_t t3) {
    if (!validPort(port))
        return -1;
    const std::uint32_t address = cur().proxyAddress;
    const Timeouts timeouts{t1, t2, t3};
    if (address == kNoProxy) {
        active = port;
        Slot& slot = slots[std::size_t(port)];
        // Reopening an open port closes it first, so its handle never leaks and the
        // exclusive open does not refuse the port to ourselves.
        slot.serial.close();
        // A slot switched back to serial mode while its proxy connection is up closes
        // that connection here; otherwise nothing could close it any more.
        if (proxyOwner == port && proxyLink.connected()) {
            proxyLink.close();
            syncProxyFlags();
        }
        slot.fields.open = 0;
        slot.fields.canMode = 0;
        slot.fields.controllerType = controllerType;
        slot.fields.proxyAddress = kNoProxy;
        const int r = slot.serial.open(port, baud, timeouts);
        if (r != 0)
            return r;
        haveSerialTimeouts = true;
        serialTimeouts = timeouts;
        slot.fields.open = 1;
        return 0;
    }
    // Proxy mode. A connection that is up stays up and its slot stays open: refusing
    // here must neither orphan it nor leave that slot unable to close it.
    notConnectedReport = true;
    if (proxyLink.connected()) {
        report("Proxy already active");
        report("ProxyOpenComm OpenProxy() error");
        return -10006;
    }
    active = port;
    SlotFields& f = cur();
    f.proxyAddress = address;
    f.open = 0;
    f.canMode = 0;
    f.controllerType = controllerType;
    slots[std::size_t(port)].serial.close();
    proxyLink.setAddress(address);
    proxyOwner = port;
    const int r = proxyLink.open(port, baud, timeouts);
    if (!proxyLink.connected() && r != 0) {
        f.proxyConnected = 0;
        f.proxyPort = -1;
        proxyOwner = -1;
    } else {
        syncProxyFlags();
    }
    if (r != 0)
        return r;
    f.open = 1;
    return 0;
}

FXCOMM_API void CloseComm(void) {
    SlotFields& f = cur();
    if (f.proxyAddress != kNoProxy) {
        if (!proxyLinkUp())
            return;
        proxyLink.close();
        syncProxyFlags();
        f.open = 0;
        f.canMode = 0;
        return;
    }
    Slot& slot = slots[std::size_t(active)];
    if (!f.open)
        return;
    slot.serial.close();
    f.open = 0;
    f.canMode = 0;
}

FXCOMM_API int32_t ReadComm(uint8_t* buffer, int32_t count, uint32_t* received) {
    uint32_t got = 0;
    int32_t result = 0;
    if (cur().proxyAddress != kNoProxy) {
        if (!proxyLinkUp()) {
            refuseNotConnected("ProxyReadComm NOT CONNECTED");
        } else if (buffer && count > 0) {
            result = proxyLink.read(buffer, count, &got) ? 1 : 0;
            syncProxyFlags();
        }
    } else if (cur().open && buffer && count > 0) {
        result = slots[std::size_t(active)].serial.read(buffer, count, &got) ? 1 : 0;
    }
    if (received)
        *received = got;
    return result;
}

FXCOMM_API int32_t WriteComm(const uint8_t* data, int32_t count) {
    if (cur().proxyAddress != kNoProxy) {
        if (!proxyLinkUp()) {
            refuseNotConnected("ProxyWriteComm NOT CONNECTED");
            return 0;
        }
        if (!data || count <= 0)
            return 0;
        const bool ok = proxyLink.write(data, count);
        syncProxyFlags();
        return ok ? 1 : 0;
    }
    if (!cur().open || !data || count <= 0)
        return 0;
    return slots[std::size_t(active)].serial.write(data, count) ? 1 : 0;
}

FXCOMM_API int32_t ClearComm(void) {
    if (!cur().open)
        return 0;
    for (int i = 0; i < 3; ++i) {
        uint32_t got = 0;
        if (ReadComm(answerBuffer, kMaxReadPerCall, &got) == 1) {
            answerLength = got;
            if (got == 0)
                return 1;
        } else {
            answerLength = 0;
        }
    }
    return 0;
}

FXCOMM_API int32_t SetActiveComm(int32_t port) {
    if (validPort(port))
        active = port;
    return active;
}

FXCOMM_API int32_t SetCts(uint8_t on) {
    if (cur().proxyAddress != kNoProxy || !cur().open)
        return 0;
    return slots[std::size_t(active)].serial.setCtsFlowControl(on != 0) ? 1 : 0;
}

FXCOMM_API int32_t ReadCts(int16_t* cts) {
    if (cts)
        *cts = 0;
    bool asserted = false;
    if (!cts || cur().proxyAddress != kNoProxy || !cur().open ||
        !slots[std::size_t(active)].serial.readCts(&asserted))
        return 0;
    *cts = asserted ? 1 : 0;
    return 1;
}

FXCOMM_API uint32_t SetRemoteIP(int32_t a, int32_t b, int32_t c, int32_t d) {
    const uint32_t address = (uint32_t(a & 0xFF) << 24) | (uint32_t(b & 0xFF) << 16) |
                             (uint32_t(c & 0xFF) << 8) | uint32_t(d & 0xFF);
    cur().proxyAddress = address;
    return address;
}

}  // extern "C"
