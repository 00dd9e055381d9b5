// Port and link layer figures: bytes per second through WriteComm/ReadComm over a
// pseudo-terminal and through fxproxy on loopback, and how far a read on a quiet line
// overshoots its time-out (goal: median under 2 ms).
//
//   build*/bin/fxcomm_bench_link            (fxproxy must sit beside it)
#include "fxcomm.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// Handed to posix_spawn below, so fxproxy inherits the FXCOMM_ variables set in this process.
extern char** environ;

namespace {

// A raw pseudo-terminal mapped to port `port`, with an optional device thread.
class Pty {
public:
    // Publishes the slave's name in FXCOMM_COM<port + 1> (port 0 gives FXCOMM_COM1), so a Pty must
    // exist before OpenComm is called for its port. The object keeps its own slave descriptor
    // open, so the line does not hang up when the library closes its end.
    explicit Pty(int port)
    {
        char name[128];
        openpty(&master_, &slave_, name, nullptr, nullptr);
        termios tio{};
        tcgetattr(slave_, &tio);
        // Without raw mode the terminal layer would echo input, hold it back until a line ends and
        // translate some control characters.
        cfmakeraw(&tio);
        tcsetattr(slave_, TCSANOW, &tio);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        env_ = "FXCOMM_COM" + std::to_string(port + 1);
        setenv(env_.c_str(), name, 1);
    }
    ~Pty()
    {
        // The device thread must have ended before the descriptors it polls are closed.
        stop();
        unsetenv(env_.c_str());
        close(master_);
        close(slave_);
    }
    // The device swallows everything, sends without pause, or echoes.
    void drain()
    {
        run([this] { pump(false, false); });
    }
    void flood()
    {
        run([this] { pump(false, true); });
    }
    void echo()
    {
        run([this] { pump(true, false); });
    }
    // Returns within about 20 ms, the poll time-out after which the device thread looks at the
    // flag again. A second call does nothing more, as the thread is no longer joinable.
    void stop()
    {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
    }

private:
    template <class F> void run(F f)
    {
        // Set before the thread starts, or pump could see false and end at once. One device runs
        // at a time: assigning to a std::thread that is still joinable terminates the program, so
        // stop() must come before a change of device.
        running_ = true;
        thread_ = std::thread(f);
    }
    // Writes everything unless stopped; the master end never blocks, so stopping
    // works even when nobody reads the line any more.
    void writeAll(const std::uint8_t* data, std::size_t n)
    {
        while (n > 0 && running_) {
            pollfd p{master_, POLLOUT, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            ssize_t w = write(master_, data, n);
            // A write may take part of the block, and the loop then goes on with the rest; a
            // failed one changes nothing and is tried again after the next poll.
            if (w > 0) {
                data += w;
                n -= std::size_t(w);
            }
        }
    }
    // With flood set, nothing is read and echo has no effect. With both false, the bytes are read
    // and dropped, which keeps the line from filling up.
    void pump(bool echo, bool flood)
    {
        std::vector<std::uint8_t> buf(4096, 0x5A);
        while (running_) {
            if (flood) {
                writeAll(buf.data(), buf.size());
                continue;
            }
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            ssize_t n = read(master_, buf.data(), buf.size());
            if (echo && n > 0)
                writeAll(buf.data(), std::size_t(n));
        }
    }
    int master_ = -1, slave_ = -1;
    std::string env_;
    std::thread thread_;
    std::atomic<bool> running_{false};
};

// Opens port 0 for a benchmark, or marks it skipped.
bool openPort0(benchmark::State& state)
{
    // Reads end after 50 ms at most, or 5 ms after the last byte once one has come.
    if (OpenComm(0, 115200, 0, 50, 0, 5) == 0)
        return true;
    state.SkipWithError("open failed");
    return false;
}

void BM_PtyWrite(benchmark::State& state)
{
    // Declared first so that it outlives CloseComm and is also cleaned up on the early return.
    Pty pty(0);
    pty.drain();
    if (!openPort0(state))
        return;
    std::vector<std::uint8_t> block(std::size_t(state.range(0)), 0xA5);
    for (auto _ : state)
        if (!WriteComm(block.data(), int(block.size())))
            state.SkipWithError("write failed");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
    CloseComm();
}
// Rates use wall-clock time, because the CPU time of this thread leaves out its waits for the
// device.
BENCHMARK(BM_PtyWrite)->Arg(64)->Arg(4096)->UseRealTime();

void BM_PtyRead(benchmark::State& state)
{
    Pty pty(0);
    pty.flood();
    if (!openPort0(state))
        return;
    std::uint8_t buf[255];
    std::int64_t total = 0;
    for (auto _ : state) {
        std::uint32_t got = 0;
        ReadComm(buf, 255, &got);
        // A read may bring fewer than 255 bytes, so the rate counts what really came.
        total += got;
    }
    state.SetBytesProcessed(total);
    CloseComm();
}
BENCHMARK(BM_PtyRead)->UseRealTime();

// fxproxy beside this program, on a free loopback port.
class Fxproxy {
public:
    // Starts the proxy and learns its port from the first line it prints. port_ stays 0 when a
    // step fails, which is what callers test for.
    Fxproxy()
    {
        char self[4096] = {};
        // readlink adds no terminating zero; the zeroed buffer and the byte held back supply it.
        if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
            return;
        std::string program = self;
        program = program.substr(0, program.rfind('/')) + "/fxproxy";
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> args{program, "--port", "0"};
        std::vector<char*> argv;
        // argv points into the strings of args, so args must stay unchanged until the spawn is
        // done.
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        // With the parent's copy of the write end closed, a proxy that exits early gives end of
        // file at once instead of a 5 s wait.
        close(out[1]);
        char line[64] = {};
        std::size_t len = 0;
        // Reads one byte at a time up to the newline, waiting at most 5 s for each and keeping the
        // last byte of the buffer zero.
        while (pid_ > 0 && len < sizeof line - 1) {
            pollfd p{out[0], POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0 || read(out[0], line + len, 1) != 1)
                break;
            if (line[len++] == '\n')
                break;
        }
        close(out[0]);
        // rfind from position 0 is a prefix test. The prefix is 10 characters long, so "LISTENING
        // 40123" gives 40123.
        if (std::string(line).rfind("LISTENING ", 0) == 0)
            port_ = std::atoi(line + 10);
    }
    ~Fxproxy()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            // Reaps the child, so no zombie is left and the proxy has ended before the benchmark
            // goes on.
            waitpid(pid_, nullptr, 0);
        }
    }
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

void BM_ProxyEcho(benchmark::State& state)
{
    // Built before the proxy, so FXCOMM_COM2 is already in the environment fxproxy inherits;
    // destroyed after it, in reverse order.
    Pty pty(1);
    pty.echo();
    Fxproxy proxy;
    if (proxy.port() <= 0) {
        state.SkipWithError("fxproxy did not start");
        return;
    }
    setenv("FXCOMM_PROXY_PORT", std::to_string(proxy.port()).c_str(), 1);
    // SetRemoteIP acts on the active slot, so slot 1 has to be selected first.
    SetActiveComm(1);
    SetRemoteIP(127, 0, 0, 1);
    // Reads through the proxy return at once with what has come.
    if (OpenComm(1, 115200, 0, 0, 0, -1) != 0) {
        state.SkipWithError("proxy open failed");
        return;
    }
    const int n = int(state.range(0));
    std::vector<std::uint8_t> block(std::size_t(n), 0x3C), back(16384);
    for (auto _ : state) {
        WriteComm(block.data(), n);
        int got = 0;
        // With these time-outs a read may return no bytes or part of the echo, so this polls until
        // the whole block is back; a failed read ends the wait.
        while (got < n) {
            std::uint32_t r = 0;
            if (!ReadComm(back.data(), 16379, &r))
                break;
            got += int(r);
        }
    }
    // Each byte is counted twice, out and back: a block of 64 adds 128.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * n * 2);
    CloseComm();
    // The proxy address lives in the library for the whole process, so the slot is put back to
    // serial mode for whatever runs next.
    SetRemoteIP(255, 255, 255, 255);
    unsetenv("FXCOMM_PROXY_PORT");
}
BENCHMARK(BM_ProxyEcho)->Arg(64)->Arg(4096)->UseRealTime();

// Quiet line, fixed time-out of range(0) ms: the time a read takes beyond it.
void BM_ReadTimeoutOvershoot(benchmark::State& state)
{
    Pty pty(0);
    const int timeout = int(state.range(0));
    // Only the fixed part t1 is set, and no device thread is started, so each read has to wait out
    // its full time-out.
    if (OpenComm(0, 9600, 0, std::int16_t(timeout), 0, 0) != 0) {
        state.SkipWithError("open failed");
        return;
    }
    std::vector<double> overshoot;
    std::uint8_t buf[16];
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::uint32_t got = 0;
        ReadComm(buf, 10, &got);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // A read of 21.5 ms under a 20 ms time-out gives 1.5; a negative value means it returned
        // early, which the minimum below would show.
        overshoot.push_back(ms - timeout);
    }
    std::sort(overshoot.begin(), overshoot.end());
    // With 40 samples this is index 20, the upper of the two middle values.
    state.counters["median_overshoot_ms"] = overshoot[overshoot.size() / 2];
    state.counters["max_overshoot_ms"] = overshoot.back();
    state.counters["min_overshoot_ms"] = overshoot.front();
    CloseComm();
}
// The fixed count keeps the sample from being empty and bounds the run: 40 reads of 100 ms take
// about 4 s.
BENCHMARK(BM_ReadTimeoutOvershoot)->Arg(5)->Arg(20)->Arg(100)->Iterations(40)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
