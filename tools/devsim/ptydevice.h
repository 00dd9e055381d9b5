// A simulated device on the far end of a pseudo-terminal. One Device class per
// simulated device family; PtyPeer runs any of them in a thread of its own, so a test
// (or the devsim program) points a port at slavePath() and talks to it.
#ifndef DEVSIM_PTYDEVICE_H
#define DEVSIM_PTYDEVICE_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devsim {

using Bytes = std::vector<uint8_t>;

// A piece of output, sent after waiting delayMs.
struct Output {
    Bytes bytes;
    int delayMs = 0;
};

class Device {
public:
    virtual ~Device() = default;
    // Takes the bytes that arrived on the line and returns what to send back.
    virtual std::vector<Output> feed(const uint8_t *bytes, std::size_t n) = 0;
};

class PtyPeer {
public:
    // The device is shared with the caller and must outlive the peer; PtyPeer calls
    // it under its own lock (see lock()).
    explicit PtyPeer(Device &device);
    ~PtyPeer();
    PtyPeer(const PtyPeer &) = delete;
    PtyPeer &operator=(const PtyPeer &) = delete;

    bool start(); // opens the pseudo-terminal and starts serving
    void stop(); // ends serving and closes the pseudo-terminal
    const std::string &slavePath() const { return slavePath_; }

    // Every byte received so far, in order.
    Bytes received() const;
    void clearReceived();

    // Held while the device runs; take it to look at or change the device safely.
    std::mutex &lock() { return deviceMutex_; }

    // Sends bytes out of band (noise on the line).
    void inject(const Bytes &bytes);

private:
    void run();

    Device &device_;
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex receivedMutex_;
    std::mutex deviceMutex_;
    Bytes received_;
};

} // namespace devsim

#endif
