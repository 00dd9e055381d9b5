// A local serial port behind the transport interface (platform code in serial_posix.cpp).
#pragma once

#include "link_internal.h"

#include <functional>
#include <string>

namespace fxcomm {

// Device of port n (0..15): the one given with SetCommDevice, else FXCOMM_COM<n+1> when
// set, else the default table (COM1-4 /dev/ttyS0-3, COM5-12 /dev/ttyUSB0-7, COM13-16
// /dev/ttyACM0-3).
std::string serialDevicePath(int port);
// Gives port n a device of the caller's choice; an empty path takes it back. False for
// a port number outside 0..15.
bool setSerialDevicePath(int port, const std::string& path);

// True for the five speeds a port accepts.
bool supportedSpeed(std::int32_t baud);

class SerialPort final : public Transport {
public:
    SerialPort() = default;
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // 0, or -2 speed, -3 open (missing, busy, not a port), -4 settings, -5 time-outs.
    int open(int port, std::int32_t baud, const Timeouts& timeouts) override;
    void close() override;
    bool isOpen() const override { return fd_ >= 0; }
    bool write(const std::uint8_t* data, int count) override;
    // A caller that must not wait without limit passes keepWaiting: it is asked before
    // every wait and at least every kWaitSliceMs while one lasts, and the write or read
    // ends as soon as it answers false (a write then fails, a read returns what came).
    using KeepWaiting = std::function<bool()>;
    static constexpr int kWaitSliceMs = 50;
    bool write(const std::uint8_t* data, int count, const KeepWaiting& keepWaiting);
    bool read(std::uint8_t* buffer, int count, std::uint32_t* received) override;
    bool readWithin(std::uint8_t* buffer, int count, int timeoutCount, std::uint32_t* received) override;
    // As read, under a plan of the caller's own instead of the port's time-outs.
    bool readWithPlan(std::uint8_t* buffer, int count, std::uint32_t* received, const ReadPlan& plan,
        const KeepWaiting& keepWaiting = {});

    void discardInput() override;
    bool setCtsFlowControl(bool on) override;
    bool readCts(bool* asserted) override;
    bool gone() const override { return fd_ >= 0 && gone_; }
    const Timeouts& timeouts() const { return timeouts_; }

private:
    // Notes a failed system call: hang-up, I/O error, no such device or address mean
    // the device has gone away.
    void noteFailure(int error);

    int fd_ = -1;
    bool gone_ = false;
    Timeouts timeouts_;
};

} // namespace fxcomm
