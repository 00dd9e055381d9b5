// Waiting for a serial device to come back without polling for it: the kernel's
// inotify tells when something changes where the device's name lives (the device node
// or its link appears, goes or changes its permissions). The folder watched is the
// nearest one that exists (a USB adapter's /dev/serial/by-id goes away with the last
// adapter), and for a link whose target is missing, the target's folder too. No Qt.
#pragma once

#include <string>
#include <vector>

namespace vestrel {

// A wake-up that other threads can give to a waiting thread (an eventfd).
class Wakeup {
public:
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;
    void wake(); // any thread; the next or current wait returns
    void clear();
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

class DeviceWatch {
public:
    explicit DeviceWatch(std::string path);
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    enum Result { Changed, Woken, TimedOut };
    // Waits until something changes near the device, `wakeup` is given (it is cleared
    // then), or ms milliseconds pass (ms < 0: no limit). The watches follow the path:
    // after a change they are set again where they now belong.
    Result wait(Wakeup& wakeup, int ms);

    // Whether the path leads to a character device now (following links). A network
    // line (rfc2217://, socket://) is always present and never watched.
    bool present() const;
    const std::string& path() const { return path_; }
    // The folders watched at the moment (for tests).
    std::vector<std::string> watched() const;

private:
    void arm();
    void disarm();

    std::string path_;
    int fd_ = -1;
    std::vector<std::pair<int, std::string>> watches_;
};

} // namespace vestrel
