// fxproxy's RFC 2217 lines: the option's parsing, pyserial's client and the link
// library's own against the real fxproxy serving the simulated board or a
// pseudo-terminal, and the rules every line keeps (one client, idle time-out, stop).
#include "fxcomm.h"
#include "link_support.h"
#include "net_support.h"
#include "rfc2217_line.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

using fxtest::Bytes;
using fxtest::ScopedEnv;

namespace {

// A program run to its end (killed after waitMs), its standard output and error joined.
struct Finished {
    int status = -1;
    std::string output;
};

Finished runToEnd(const std::vector<std::string>& args, int waitMs = 60000)
{
    char outTemplate[] = "/tmp/fxproxy-test-out-XXXXXX";
    const int outFd = ::mkstemp(outTemplate);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDERR_FILENO);
    pid_t pid = -1;
    Finished result;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(outFd);
    std::ifstream in(outTemplate);
    std::stringstream ss;
    ss << in.rdbuf();
    result.output = ss.str();
    ::unlink(outTemplate);
    return result;
}

// fxproxy with one RFC 2217 line on a free port.
struct LineProxy {
    explicit LineProxy(const std::string& device, std::vector<std::string> extra = {})
        : tcpPort(fxtest::freeTcpPort()), program(
                                              "fxproxy",
                                              [&] {
        std::vector<std::string> a{"--listen", "127.0.0.1", "--port", "0", "--rfc2217",
            std::to_string(tcpPort) + "=" + device};
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
                                              }(),
                                              "LISTENING ")
    {
    }
    std::string url() const { return "rfc2217://127.0.0.1:" + std::to_string(tcpPort); }
    int tcpPort;
    fxtest::Program program;
};

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(std::uint16_t(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What a raw client receives until the proxy hangs up or waitMs passed.
std::string receiveText(int fd, int waitMs)
{
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        char buf[512];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        got.append(buf, std::size_t(n));
    }
    return got;
}

bool waitForLog(const fxtest::Program& p, const std::string& text, int waitMs)
{
    for (int i = 0; i < waitMs / 20; ++i) {
        if (p.log().find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

Bytes readAll(std::size_t count)
{
    Bytes all;
    for (int i = 0; i < 40 && all.size() < count; ++i) {
        Bytes buf(std::min<std::size_t>(255, count - all.size()));
        std::uint32_t got = 0;
        if (ReadComm(buf.data(), int(buf.size()), &got) != 1)
            break;
        all.insert(all.end(), buf.begin(), buf.begin() + got);
    }
    return all;
}

bool sent(const std::string& text)
{
    return WriteComm(reinterpret_cast<const std::uint8_t*>(text.data()), int(text.size())) == 1;
}

// What /proc says of a process's memory: "VmRSS" now, "VmHWM" its peak, in kB.
long memoryKb(int pid, const std::string& key)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::atol(line.c_str() + key.size() + 1);
    return -1;
}

// pyserial's own RFC 2217 client: every setting must be acknowledged or it raises.
constexpr const char* kPyserialClient = R"(
import sys, serial
s = serial.serial_for_url(sys.argv[1], baudrate=9600, timeout=2)
for baud in (9600, 19200, 115200):
    s.baudrate = baud
    assert s.baudrate == baud
s.baudrate = 9600
s.bytesize, s.parity, s.stopbits = serial.EIGHTBITS, serial.PARITY_NONE, serial.STOPBITS_ONE
s.reset_input_buffer()
s.reset_output_buffer()
s.write(b'MODELLO\r')
print('ID', s.read(23).decode('ascii', 'replace').strip())
s.close()
)";

TEST(FxproxyRfc2217, LineListsAndDevices)
{
    using fxproxy::LineSpec;
    EXPECT_EQ(fxproxy::parseLineList("2217=/dev/ttyUSB0"), (std::vector<LineSpec>{{2217, "/dev/ttyUSB0"}}));
    EXPECT_EQ(fxproxy::parseLineList("2217=COM1, 2218=/dev/ttyS1 0=COM2"),
        (std::vector<LineSpec>{{2217, "COM1"}, {2218, "/dev/ttyS1"}, {0, "COM2"}}));
    EXPECT_EQ(fxproxy::parseLineList(""), std::vector<LineSpec>{}); // the service's empty setting
    for (const char* bad : {"2217", "=COM1", "2217=", "x=COM1", "65536=COM1", "2217=COM1,junk"})
        EXPECT_EQ(fxproxy::parseLineList(bad), std::nullopt) << bad;
    ScopedEnv com3("FXCOMM_COM3", "/dev/pts/77");
    EXPECT_EQ(fxproxy::linePath("COM3"), "/dev/pts/77");
    EXPECT_EQ(fxproxy::linePath("com5"), "/dev/ttyUSB0");
    EXPECT_EQ(fxproxy::linePath("COM17"), "COM17");
    EXPECT_EQ(fxproxy::linePath("/dev/ttyACM0"), "/dev/ttyACM0");
}

TEST(FxproxyRfc2217, PyserialSetsTheLinePurgesAndIdentifiesTheBoard)
{
    const std::string python = fxtest::findExecutable({"/usr/bin/python3"});
    ASSERT_FALSE(python.empty()) << "Debian's python3 with python3-serial is needed";
    fxtest::Program board("stove-sim", {"--model", "SOLIS", "--fw-version", "03.44"}, "PTY ");
    ASSERT_TRUE(board.ready()) << board.log();
    LineProxy proxy(board.readyValue());
    ASSERT_TRUE(proxy.program.ready()) << proxy.program.log();
    const Finished client = runToEnd({python, "-c", kPyserialClient, proxy.url()});
    EXPECT_EQ(client.status, 0) << client.output << proxy.program.log();
    EXPECT_NE(client.output.find("ID SOLIS      03.44"), std::string::npos) << client.output;
    EXPECT_TRUE(waitForLog(proxy.program, "client disconnected", 3000)) << proxy.program.log();
    EXPECT_EQ(proxy.program.stop(), 0);
    EXPECT_EQ(board.stop(), 0);
}

class FxproxyLine : public ::testing::Test {
protected:
    void SetUp() override { fxtest::resetLink(); }
    void TearDown() override { fxtest::resetLink(); }
};

TEST_F(FxproxyLine, LibraryClientReachesTheBoardAndEveryByteValue)
{
    fxtest::Program board("stove-sim", {"--model", "UNDA"}, "PTY ");
    ASSERT_TRUE(board.ready()) << board.log();
    fxtest::PtyPeer pty;
    // Two lines of one proxy, given by COM name and by path.
    ScopedEnv com2("FXCOMM_COM2", board.readyValue());
    const int second = fxtest::freeTcpPort();
    LineProxy proxy("COM2", {"--rfc2217", std::to_string(second) + "=" + pty.path()});
    ASSERT_TRUE(proxy.program.ready()) << proxy.program.log();

    SetCommDevice(0, proxy.url().c_str());
    ASSERT_EQ(OpenComm(0, 19200, 0, 20, 2, 2), 0);
    EXPECT_EQ(ClearComm(), 1);
    ASSERT_TRUE(sent("MODELLO\r"));
    const Bytes id = readAll(23);
    EXPECT_EQ(std::string(id.begin(), id.end()).substr(0, 4), "UNDA");
    ASSERT_TRUE(sent("DEBUG02\r"));
    EXPECT_EQ(readAll(12).size(), 12u);
    CloseComm();

    const std::string url = "rfc2217://127.0.0.1:" + std::to_string(second);
    SetCommDevice(1, url.c_str());
    ASSERT_EQ(OpenComm(1, 115200, 0, 100, 2, 50), 0);
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[std::size_t(i)] = std::uint8_t(i);
    ASSERT_EQ(WriteComm(all.data(), 256), 1);
    EXPECT_EQ(pty.receive(256), all);
    pty.send(all);
    EXPECT_EQ(readAll(256), all);
    // Every setting is answered with the value in force, on a pseudo-terminal too.
    EXPECT_EQ(SetCts(1), 1);
    EXPECT_EQ(SetCts(0), 1);
    CloseComm();
    EXPECT_EQ(proxy.program.stop(), 0);
    EXPECT_EQ(board.stop(), 0);
}

TEST_F(FxproxyLine, OneClientPerLineIdleClientsDroppedAndStopAtOnce)
{
    fxtest::PtyPeer pty;
    LineProxy proxy(pty.path(), {"--idle-timeout", "1"});
    ASSERT_TRUE(proxy.program.ready()) << proxy.program.log();
    SetCommDevice(0, proxy.url().c_str());
    ASSERT_EQ(OpenComm(0, 9600, 0, 20, 2, 2), 0);
    // A second client is told and turned away; the first goes on.
    const int second = connectTo(proxy.tcpPort);
    ASSERT_GE(second, 0);
    EXPECT_NE(receiveText(second, 3000).find("is in use by 127.0.0.1:"), std::string::npos);
    ::close(second);
    EXPECT_TRUE(waitForLog(proxy.program, "busy serving", 3000)) << proxy.program.log();
    ASSERT_TRUE(sent("ok"));
    EXPECT_EQ(pty.receive(2), fxtest::bytes("ok"));
    // Silent for the idle time-out: dropped, and the library sees the line gone.
    EXPECT_TRUE(waitForLog(proxy.program, "for 1 s, closing the connection", 5000)) << proxy.program.log();
    Bytes buf(10);
    std::uint32_t got = 0;
    for (int i = 0; i < 50 && CommGone() == 0; ++i)
        ReadComm(buf.data(), 10, &got);
    EXPECT_EQ(CommGone(), 1);
    CloseComm();
    // Served again; SIGTERM ends the proxy cleanly while a client is served.
    ASSERT_EQ(OpenComm(0, 9600, 0, 20, 2, 2), 0);
    EXPECT_EQ(proxy.program.stop(5000), 0) << proxy.program.log();
    CloseComm();
}

// A client that sends options in a loop and then floods the line with data its device
// never takes, while the library uses another line of the same proxy: the other line is
// served all along, the answers stay in proportion to the requests, the proxy's memory
// stays bounded, and SIGTERM still ends it at once (the write to the full device is
// watched like every other wait).
TEST_F(FxproxyLine, AFloodingClientLeavesMemoryBoundedOtherLinesServedAndTheStopPrompt)
{
    fxtest::PtyPeer full, other; // nobody reads `full`
    const int second = fxtest::freeTcpPort();
    LineProxy proxy(full.path(), {"--rfc2217", std::to_string(second) + "=" + other.path()});
    ASSERT_TRUE(proxy.program.ready()) << proxy.program.log();
    const long before = memoryKb(proxy.program.pid(), "VmRSS");
    const int flood = connectTo(proxy.tcpPort);
    ASSERT_GE(flood, 0);
    std::atomic<std::size_t> answered{0};
    std::atomic<bool> done{false};
    std::thread drain([&] {
        std::uint8_t buf[4096];
        while (!done) {
            pollfd p{flood, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                const ssize_t n = ::recv(flood, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                answered += std::size_t(n);
            }
        }
    });
    // Bytes sent until the proxy takes nothing for a second.
    auto sendUntilStalled = [&](const Bytes& piece, std::size_t total) {
        std::size_t sent = 0;
        auto since = std::chrono::steady_clock::now();
        while (sent < total && std::chrono::steady_clock::now() - since < std::chrono::seconds(1)) {
            const ssize_t n = ::send(flood, piece.data(), piece.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                sent += std::size_t(n);
                since = std::chrono::steady_clock::now();
            } else {
                pollfd p{flood, POLLOUT, 0};
                ::poll(&p, 1, 50);
            }
        }
        return sent;
    };
    // Options asked for and taken back, and the baud rate set, over and over.
    const Bytes loop{255, 253, 0, 255, 254, 0, 255, 251, 44, 255, 252, 44, 255, 250, 44, 1, 0, 0, 75, 0, 255,
        240};
    Bytes options;
    for (int i = 0; i < 2048; ++i)
        options.insert(options.end(), loop.begin(), loop.end());
    const std::size_t asked = sendUntilStalled(options, 16 * options.size());
    EXPECT_EQ(asked, 16 * options.size());
    // Then data, 0xFF escaped among it, until the device's buffer and the socket are full.
    Bytes data(65536, 'x');
    for (std::size_t i = 0; i < data.size(); i += 64)
        data[i] = data[i + 1] = 255;
    // A proxy that kept what the device does not take would take all of it.
    const std::size_t flooded = sendUntilStalled(data, std::size_t(256) << 20);
    EXPECT_LT(flooded, std::size_t(32) << 20) << "bytes taken while the device takes none";

    // The other line is served meanwhile.
    const std::string url = "rfc2217://127.0.0.1:" + std::to_string(second);
    SetCommDevice(0, url.c_str());
    ASSERT_EQ(OpenComm(0, 19200, 0, 100, 2, 50), 0);
    ASSERT_TRUE(sent("DEBUG02\r"));
    EXPECT_EQ(other.receive(8), fxtest::bytes("DEBUG02\r"));
    other.send(fxtest::bytes("02045120030\r"));
    EXPECT_EQ(readAll(12), fxtest::bytes("02045120030\r"));
    CloseComm();

    EXPECT_GT(answered.load(), 0u);
    EXPECT_LE(answered.load(), asked + 4096) << "answers out of proportion to the requests";
    const long peak = memoryKb(proxy.program.pid(), "VmHWM");
    EXPECT_GT(before, 0);
    EXPECT_LT(peak - before, 64 * 1024) << "kB grown: " << peak - before; // sanitizers' quarantine too
    EXPECT_EQ(proxy.program.stop(3000), 0) << proxy.program.log();
    done = true;
    drain.join();
    ::close(flood);
}

} // namespace
