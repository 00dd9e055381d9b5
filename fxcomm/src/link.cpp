// Port slots, the active port and the exported port and link functions.
//
// Sixteen slots, each a local serial port or a port of the remote proxy. The active
// slot's fields are the ones every operation reads and changes; the slot array holds
// them directly, so the current copy and the slot never drift apart.
#include "fxcomm.h"
#include "link_internal.h"
#include "net_serial.h"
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
    NetSerial network; // a device rfc2217://... or socket://...
    bool networked = false; // chosen by the device at the last serial-mode open
    std::uint32_t opens = 0;
};

std::array<Slot, kPortCount> slots;
int active = 0;
ProxyLink proxyLink;
int proxyOwner = -1; // slot whose open went through the proxy connection
bool notConnectedReport = true;
bool haveSerialTimeouts = false;
Timeouts serialTimeouts; // of the last successful serial OpenComm

SlotFields& cur() { return slots[std::size_t(active)].fields; }

// The carrier of a slot with the given proxy address: the shared proxy connection
// when there is an address, otherwise the slot's own serial port, or its line of a
// network serial server when its device is one.
Transport& carrierFor(std::uint32_t address, Slot& slot)
{
    if (address != kNoProxy)
        return proxyLink;
    if (slot.networked)
        return slot.network;
    return slot.serial;
}

// The carrier in force for the active slot.
Transport& transport()
{
    Slot& slot = slots[std::size_t(active)];
    return carrierFor(slot.fields.proxyAddress, slot);
}

bool isShared(const Transport& carrier) { return &carrier == &proxyLink; }

// The proxy connection is library-wide; mirror its state into the slot that owns it.
// A connection that ended (closed by the proxy, failed send or receive, no answer)
// leaves that slot not connected until the next OpenComm. Exchanges over a serial
// port leave the connection as it was, so this changes nothing after them.
void syncProxyFlags()
{
    if (proxyOwner < 0)
        return;
    SlotFields& f = slots[std::size_t(proxyOwner)].fields;
    f.proxyConnected = proxyLink.connected() ? 1 : 0;
    f.proxyPort = proxyLink.connected() ? proxyLink.port() : -1;
    if (!proxyLink.connected())
        proxyOwner = -1;
}

bool proxyLinkUp()
{
    const SlotFields& f = cur();
    return f.proxyConnected && f.proxyPort != -1 && f.open && proxyLink.connected() && proxyOwner == active;
}

// Whether the active slot's carrier is open for it: a serial port while the slot is
// open, the proxy connection while it is up and owned by the slot.
bool carrierUp(const Transport& carrier) { return isShared(carrier) ? proxyLinkUp() : cur().open != 0; }

// As carrierUp before an exchange. The first refused proxy exchange after a connect
// is reported, later ones not; a closed serial port refuses silently.
bool linkReady(const Transport& carrier, const char* refusal)
{
    if (carrierUp(carrier))
        return true;
    if (isShared(carrier)) {
        if (notConnectedReport)
            report(refusal);
        notConnectedReport = false;
    }
    return false;
}

// The proxy connection serves one slot at a time. A slot about to open over it becomes
// its owner. A slot switched back to serial mode while its proxy connection is up
// closes that connection; otherwise nothing could close it any more.
void claimCarrier(int port, const Transport& carrier, std::uint32_t address)
{
    if (isShared(carrier)) {
        proxyLink.setAddress(address);
        proxyOwner = port;
    } else if (proxyOwner == port && proxyLink.connected()) {
        proxyLink.close();
        syncProxyFlags();
    }
}

// ReadComm with the wait of a read of timeoutCount bytes.
std::int32_t readActive(std::uint8_t* buffer, std::int32_t count, int timeoutCount, std::uint32_t* received)
{
    std::uint32_t got = 0;
    std::int32_t result = 0;
    Transport& carrier = transport();
    if (linkReady(carrier, "ProxyReadComm NOT CONNECTED") && buffer && count > 0) {
        result = carrier.readWithin(buffer, count, timeoutCount, &got) ? 1 : 0;
        syncProxyFlags();
    }
    if (received)
        *received = got;
    return result;
}

bool validPort(std::int32_t port) { return port >= 0 && port < kPortCount; }

} // namespace

int activePort() { return active; }
const SlotFields& current() { return cur(); }
bool portOpen() { return cur().open != 0; }
std::int16_t controllerType() { return cur().controllerType; }
bool proxyMode() { return cur().proxyAddress != kNoProxy; }
void setCanMode(bool on) { cur().canMode = on ? 1 : 0; }
std::uint32_t openCount() { return slots[std::size_t(active)].opens; }

void discardInput()
{
    if (cur().open)
        transport().discardInput();
}

bool readWithin(std::uint8_t* buffer, int count, int timeoutCount, std::uint32_t* received)
{
    return readActive(buffer, count, timeoutCount, received) == 1;
}

bool lastSerialTimeouts(Timeouts* out)
{
    if (haveSerialTimeouts && out)
        *out = serialTimeouts;
    return haveSerialTimeouts;
}

} // namespace fxcomm

using namespace fxcomm;

extern "C" {

FXCOMM_API int32_t OpenComm(int32_t port, int32_t baud, int16_t controllerType, int16_t t1, int16_t t2,
    int16_t t3)
{
    if (!validPort(port))
        return -1;
    // The address set on the active slot passes to the slot being opened and decides
    // its carrier.
    const std::uint32_t address = cur().proxyAddress;
    const Timeouts timeouts{t1, t2, t3};
    Slot& slot = slots[std::size_t(port)];
    if (address == kNoProxy) {
        // The device in force now decides; an open line closes first, whatever it was.
        slot.serial.close();
        slot.network.close();
        slot.networked = isNetDevice(serialDevicePath(port));
    }
    Transport& carrier = carrierFor(address, slot);
    const bool shared = isShared(carrier);
    if (shared) {
        notConnectedReport = true;
        // A connection that is up stays up and its slot stays open: the proxy link
        // refuses (and reports) a second open before anything here changes, so the
        // refusal neither orphans it nor leaves that slot unable to close it.
        if (proxyLink.connected())
            return carrier.open(port, baud, timeouts);
    }
    active = port;
    // Reopening an open port closes it first, so its handle never leaks and the
    // exclusive open does not refuse the port to ourselves.
    slot.serial.close();
    slot.network.close();
    claimCarrier(port, carrier, address);
    slot.fields.open = 0;
    slot.fields.canMode = 0;
    slot.fields.controllerType = controllerType;
    slot.fields.proxyAddress = address;
    const int r = carrier.open(port, baud, timeouts);
    syncProxyFlags();
    if (r != 0)
        return r;
    if (!shared) {
        haveSerialTimeouts = true;
        serialTimeouts = timeouts;
    }
    slot.fields.open = 1;
    ++slot.opens;
    return 0;
}

FXCOMM_API void CloseComm(void)
{
    Transport& carrier = transport();
    if (!carrierUp(carrier))
        return;
    carrier.close();
    syncProxyFlags();
    cur().open = 0;
    cur().canMode = 0;
}

FXCOMM_API int32_t ReadComm(uint8_t* buffer, int32_t count, uint32_t* received)
{
    return readActive(buffer, count, count, received);
}

FXCOMM_API int32_t WriteComm(const uint8_t* data, int32_t count)
{
    Transport& carrier = transport();
    if (!linkReady(carrier, "ProxyWriteComm NOT CONNECTED") || !data || count <= 0)
        return 0;
    const bool ok = carrier.write(data, count);
    syncProxyFlags();
    return ok ? 1 : 0;
}

FXCOMM_API int32_t ClearComm(void)
{
    if (!cur().open)
        return 0;
    transport().beginClear();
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

FXCOMM_API int32_t SetActiveComm(int32_t port)
{
    if (validPort(port))
        active = port;
    return active;
}

FXCOMM_API int32_t SetCts(uint8_t on)
{
    if (!cur().open)
        return 0;
    return transport().setCtsFlowControl(on != 0) ? 1 : 0;
}

FXCOMM_API int32_t ReadCts(int16_t* cts)
{
    if (cts)
        *cts = 0;
    bool asserted = false;
    if (!cts || !cur().open || !transport().readCts(&asserted))
        return 0;
    *cts = asserted ? 1 : 0;
    return 1;
}

FXCOMM_API int32_t CommGone(void)
{
    if (!cur().open)
        return 0;
    return transport().gone() ? 1 : 0;
}

FXCOMM_API int32_t SetCommDevice(int32_t port, const char* path)
{
    return setSerialDevicePath(port, path ? std::string(path) : std::string()) ? 1 : 0;
}

FXCOMM_API uint32_t SetRemoteIP(int32_t a, int32_t b, int32_t c, int32_t d)
{
    const uint32_t address = (uint32_t(a & 0xFF) << 24) | (uint32_t(b & 0xFF) << 16)
                             | (uint32_t(c & 0xFF) << 8) | uint32_t(d & 0xFF);
    cur().proxyAddress = address;
    return address;
}

} // extern "C"
