// Network serial lines against a local port: the round trip of a board command (8 bytes
// out, 23 back) and the rate of 4 KiB blocks of 0xFF bytes (each doubled on the wire)
// echoed by a device on a pseudo-terminal, reached directly, through ser2net's RFC 2217
// accepter and through fxproxy --rfc2217, all on loopback.
//
//   build*/bin/fxcomm_bench_netline            (fxproxy beside it; ser2net installed)
// Routes: 0 direct, 1 ser2net, 2 ser2net with chardelay: false, 3 fxproxy --rfc2217.
#include "fxcomm.h"
#include "link_support.h"
#include "net_support.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// The device: a pseudo-terminal whose far end answers every 8 bytes with 23, or echoes.
class Device {
public:
    enum Mode { Answer, Echo };
    explicit Device(Mode mode) : mode_(mode)
    {
        ::fcntl(pty_.fd(), F_SETFL, ::fcntl(pty_.fd(), F_GETFL) | O_NONBLOCK);
        thread_ = std::thread([this] { run(); });
    }
    ~Device()
    {
        running_ = false;
        thread_.join();
    }
    const std::string& path() const { return pty_.path(); }

private:
    void put(const std::uint8_t* data, std::size_t n)
    {
        while (n > 0 && running_) {
            const ssize_t w = ::write(pty_.fd(), data, n);
            if (w > 0) {
                data += w;
                n -= std::size_t(w);
            } else {
                pollfd p{pty_.fd(), POLLOUT, 0};
                ::poll(&p, 1, 20);
            }
        }
    }
    void run()
    {
        std::vector<std::uint8_t> buf(8192);
        const std::vector<std::uint8_t> reply(23, 'R');
        std::size_t pending = 0;
        while (running_) {
            pollfd p{pty_.fd(), POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = ::read(pty_.fd(), buf.data(), buf.size());
            if (n <= 0)
                continue;
            if (mode_ == Echo) {
                put(buf.data(), std::size_t(n));
                continue;
            }
            for (pending += std::size_t(n); pending >= 8; pending -= 8)
                put(reply.data(), reply.size());
        }
    }
    fxtest::PtyPeer pty_;
    Mode mode_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

// ser2net as installed, and without its wait for more bytes before it sends (chardelay).
enum Route { Direct, Ser2net, Ser2netNoCharDelay, Fxproxy };

// Runs `body` with port 0 opened on the device through the route.
template <typename Body> void through(benchmark::State& state, Device& device, Body body)
{
    std::string where = device.path();
    std::unique_ptr<fxtest::Ser2net> ser2net;
    std::unique_ptr<fxtest::Program> proxy;
    if (state.range(0) == Ser2net || state.range(0) == Ser2netNoCharDelay) {
        ser2net = std::make_unique<fxtest::Ser2net>(device.path(),
            state.range(0) == Ser2net ? std::vector<std::string>{}
                                      : std::vector<std::string>{"chardelay: false"});
        if (!ser2net->ready()) {
            state.SkipWithError("ser2net did not start");
            return;
        }
        where = ser2net->url();
    } else if (state.range(0) == Fxproxy) {
        const int port = fxtest::freeTcpPort();
        proxy = std::make_unique<fxtest::Program>("fxproxy",
            std::vector<std::string>{"--port", "0", "--rfc2217", std::to_string(port) + "=" + device.path()},
            "LISTENING ");
        if (!proxy->ready()) {
            state.SkipWithError("fxproxy did not start");
            return;
        }
        where = "rfc2217://127.0.0.1:" + std::to_string(port);
    }
    SetCommDevice(0, where.c_str());
    if (OpenComm(0, 115200, 0, 200, 1, 50) != 0) {
        state.SkipWithError("open failed");
        return;
    }
    body();
    CloseComm();
    SetCommDevice(0, nullptr);
}

bool readFully(std::uint8_t* buf, std::size_t n)
{
    std::size_t got = 0;
    for (int tries = 0; got < n && tries < 100; ++tries) {
        std::uint32_t r = 0;
        if (ReadComm(buf + got, int(std::min<std::size_t>(255, n - got)), &r) != 1)
            return false;
        got += r;
    }
    return got == n;
}

void BM_CommandRoundTrip(benchmark::State& state)
{
    Device device(Device::Answer);
    through(state, device, [&] {
        const std::uint8_t command[8] = {'M', 'O', 'D', 'E', 'L', 'L', 'O', '\r'};
        std::uint8_t reply[23];
        for (auto _ : state)
            if (WriteComm(command, 8) != 1 || !readFully(reply, 23))
                state.SkipWithError("round trip failed");
    });
}
BENCHMARK(BM_CommandRoundTrip)
    ->ArgName("route")
    ->Arg(Direct)
    ->Arg(Ser2net)
    ->Arg(Ser2netNoCharDelay)
    ->Arg(Fxproxy)
    ->UseRealTime();

void BM_OnesEchoed(benchmark::State& state)
{
    Device device(Device::Echo);
    through(state, device, [&] {
        const std::vector<std::uint8_t> ones(4096, 0xFF);
        std::vector<std::uint8_t> back(4096);
        for (auto _ : state)
            if (WriteComm(ones.data(), int(ones.size())) != 1 || !readFully(back.data(), back.size())
                || back != ones)
                state.SkipWithError("echo failed");
        state.SetBytesProcessed(std::int64_t(state.iterations()) * 4096);
    });
}
BENCHMARK(BM_OnesEchoed)
    ->ArgName("route")
    ->Arg(Direct)
    ->Arg(Ser2net)
    ->Arg(Ser2netNoCharDelay)
    ->Arg(Fxproxy)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
