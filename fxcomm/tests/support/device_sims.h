// Simulated devices of the device families, answering on a pseudo-terminal from a
// thread of their own: TXR and RDTX5 devices, and a serial-to-CAN adapter with one
// CANopen node behind it.
#pragma once

#include "link_support.h"

#include <map>
#include <mutex>

namespace fxtest {

// Runs `respond` for every request the library writes to the peer (a request ends
// when the line has been quiet for a few milliseconds) and sends back what it returns.
class DeviceThread {
public:
    using Respond = std::function<Bytes(const Bytes& request)>;
    DeviceThread(PtyPeer& peer, Respond respond);
    ~DeviceThread();
    // Every request received, in order.
    std::vector<Bytes> requests() const;

private:
    PtyPeer& peer_;
    Respond respond_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<Bytes> requests_;
    std::thread thread_;
};

// A TXR frequency reader with eight channels.
struct TxrDevice {
    uint8_t address = 7;
    int16_t frequencies[8] = {1000, 2000, 3000, 4000, 5000, 6000, 7000, -1};
    Bytes junk; // bytes sent before every answer
    Bytes respond(const Bytes& request);
};

// An RDTX5 input/variable device; its words are little-endian on the wire.
struct Rdtx5Device {
    uint8_t address = 9;
    uint8_t configuration = 0x21;
    uint8_t inputs[2] = {0xA5, 0x3C};
    uint8_t bits[32] = {};
    std::map<uint8_t, uint16_t> words;
    Bytes junk;
    bool wrongSum = false;
    Bytes respond(const Bytes& request);
};

// A serial-to-CAN adapter with one CANopen node and its object dictionary.
struct CanAdapter {
    uint8_t node = 5;
    uint8_t configuration[4] = {1, 2, 3, 4};
    // (index << 8 | subindex) -> value bytes (size 1, 2 or 4; 3 answers 0x47)
    std::map<uint32_t, Bytes> objects;
    std::vector<Bytes> messages; // every CAN message sent through the adapter
    bool started = false;
    uint8_t answerNode = 0; // when set, SDO responses claim to come from this node
    Bytes respond(const Bytes& request);
};

} // namespace fxtest
