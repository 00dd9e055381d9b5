// The real fxproxy: who it serves, whom it turns away and when it gives a client up.
#include "fxcomm.h"
#include "link_support.h"
#include "net_support.h"
#include "proxy_protocol.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace proxy = fxcomm::proxy;
using fxtest::Bytes;

namespace {

// A raw client of the proxy protocol.
class Client {
public:
    Client(int port, std::uint32_t to = INADDR_LOOPBACK, std::uint32_t from = INADDR_ANY)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(from);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(std::uint16_t(port));
        sa.sin_addr.s_addr = htonl(to);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    }
    ~Client() { leave(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    void leave()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    bool connected() const { return connected_; }
    void send(const Bytes& b) { ::send(fd_, b.data(), b.size(), MSG_NOSIGNAL); }
    // Up to `count` bytes within waitMs; stops early when the proxy hangs up.
    Bytes receive(std::size_t count, int waitMs = 5000)
    {
        Bytes got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (got.size() < count && std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            std::uint8_t b[4096];
            const ssize_t n = ::recv(fd_, b, std::min(sizeof b, count - got.size()), 0);
            if (n <= 0) {
                hungUp_ = true;
                break;
            }
            got.insert(got.end(), b, b + n);
        }
        return got;
    }
    // True when the proxy closes the connection within waitMs.
    bool hungUpWithin(int waitMs)
    {
        receive(1u << 20, waitMs);
        return hungUp_;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool hungUp_ = false;
};

bool waitForLog(const fxtest::FxproxyProcess& server, const std::string& text, int waitMs)
{
    for (int i = 0; i < waitMs / 20; ++i) {
        if (server.log().find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Opens port 0 and sees one write and read through to the pty.
void exchange(Client& c, fxtest::PtyPeer& pty)
{
    c.send(proxy::openRequest(0, 19200, fxcomm::Timeouts{200, 0, 20}));
    ASSERT_EQ(c.receive(3), proxy::openAnswer(0, true));
    const Bytes hello = fxtest::bytes("READT1\r");
    c.send(proxy::writeRequest(0, hello.data(), int(hello.size())));
    ASSERT_EQ(c.receive(5), proxy::writeAnswer(0, true, std::uint16_t(hello.size())));
    EXPECT_EQ(pty.receive(hello.size()), hello);
    pty.send(fxtest::bytes("T1=021\r"));
    c.send(proxy::readRequest(0));
    const Bytes reply = fxtest::bytes("T1=021\r");
    EXPECT_EQ(c.receive(5 + reply.size()), proxy::readAnswer(0, true, reply.data(), 7));
}

// The largest time-outs a client can ask for: a read of 255 bytes may last
// 32767 + 255 x 32767 ms, more than two hours, on a line that stays silent.
const fxcomm::Timeouts kLongest{32767, 32767, 0};

// Opens port 0 with the largest time-outs and asks for a read.
void startLongRead(Client& c)
{
    c.send(proxy::openRequest(0, 19200, kLongest));
    ASSERT_EQ(c.receive(3), proxy::openAnswer(0, true));
    c.send(proxy::readRequest(0));
}

// An IPv4 address of this machine other than loopback, host order; 0 when none.
std::uint32_t otherLocalAddress()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return 0;
    std::uint32_t found = 0;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next)
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET) {
            const std::uint32_t a = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
            if ((a >> 24) != 127)
                found = a;
        }
    ::freeifaddrs(list);
    return found;
}

std::string dotted(std::uint32_t a)
{
    in_addr x{htonl(a)};
    char text[INET_ADDRSTRLEN];
    ::inet_ntop(AF_INET, &x, text, sizeof text);
    return text;
}

std::string sourceFile(const std::string& path)
{
    const char* dir = std::getenv("VESTREL_SOURCE_DIR");
    return std::string(dir ? dir : ".") + "/" + path;
}

// The settings of the service's defaults file, read as systemd reads an environment
// file: NAME=value lines, comments, quotes around a value dropped.
std::map<std::string, std::string> serviceDefaults()
{
    std::map<std::string, std::string> settings;
    std::ifstream in(sourceFile("packaging/fxproxy.default"));
    for (std::string line; std::getline(in, line);) {
        const std::size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || line[0] == ';' || eq == std::string::npos)
            continue;
        std::string value = line.substr(eq + 1);
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        settings[line.substr(0, eq)] = value;
    }
    return settings;
}

// The arguments the service unit starts fxproxy with. As systemd does, each ${NAME}
// is replaced by its setting and a word stays one argument whatever the value holds.
std::vector<std::string> serviceArguments(const std::map<std::string, std::string>& settings)
{
    std::ifstream in(sourceFile("packaging/fxproxy.service"));
    std::string line;
    while (std::getline(in, line) && line.rfind("ExecStart=", 0) != 0) {
    }
    std::istringstream words(line.substr(std::min<std::size_t>(line.size(), 10)));
    std::vector<std::string> args;
    for (std::string word; words >> word;) {
        for (std::size_t at; (at = word.find("${")) != std::string::npos;) {
            const std::size_t end = word.find('}', at);
            const auto setting = settings.find(word.substr(at + 2, end - at - 2));
            word.replace(at, end - at + 1, setting == settings.end() ? "" : setting->second);
        }
        args.push_back(word);
    }
    if (!args.empty()) // the program itself
        args.erase(args.begin());
    return args;
}

} // namespace

TEST(Fxproxy, DropsAnIdleClientAndServesTheNext)
{
    fxtest::PtyPeer pty;
    auto map = pty.mapAsPort(0);
    fxtest::FxproxyProcess server({"--idle-timeout", "2"});
    ASSERT_TRUE(server.ready()) << server.log();
    Client idle(server.port());
    ASSERT_TRUE(idle.connected());
    EXPECT_TRUE(idle.hungUpWithin(10000));
    EXPECT_TRUE(waitForLog(server, "for 2 s, closing the connection", 5000)) << server.log();
    Client next(server.port());
    exchange(next, pty);
    // A client that keeps asking is never idle, however long it stays: it asks four
    // times per time-out, so a late wake-up on a loaded machine still comes in time.
    for (int i = 0; i < 7; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        next.send(proxy::closeRequest(0));
        EXPECT_EQ(next.receive(3), proxy::closeAnswer(0)) << i;
    }
    EXPECT_EQ(server.stop(), 0);
}

TEST(Fxproxy, TurnsAwayClientsWhileServingOne)
{
    fxtest::PtyPeer pty;
    auto map = pty.mapAsPort(0);
    fxtest::FxproxyProcess server;
    ASSERT_TRUE(server.ready()) << server.log();
    Client first(server.port());
    first.send(proxy::openRequest(0, 19200, fxcomm::Timeouts{200, 0, 20}));
    ASSERT_EQ(first.receive(3), proxy::openAnswer(0, true));
    // The second is closed at once, even though it asks for something.
    Client second(server.port());
    ASSERT_TRUE(second.connected());
    second.send(proxy::openRequest(0, 19200, {}));
    EXPECT_TRUE(second.hungUpWithin(5000));
    EXPECT_TRUE(waitForLog(server, "busy serving 127.0.0.1", 5000)) << server.log();
    // The first goes on as before, its port still open.
    const Bytes data = fxtest::bytes("OK\r");
    first.send(proxy::writeRequest(0, data.data(), 3));
    EXPECT_EQ(first.receive(5), proxy::writeAnswer(0, true, 3));
    EXPECT_EQ(pty.receive(3), data);
    first.send(proxy::closeRequest(0));
    EXPECT_EQ(first.receive(3), proxy::closeAnswer(0));
    std::string log = server.log();
    EXPECT_EQ(log.find("closed COM1"), log.rfind("closed COM1"));
    // Once it has gone, the next client is served.
    first.leave();
    Client third(server.port());
    exchange(third, pty);
    EXPECT_EQ(server.stop(), 0);
}

TEST(Fxproxy, ALongReadEndsWithinTheIdleTimeOutAndOthersAreTurnedAwayMeanwhile)
{
    fxtest::PtyPeer silent;
    auto map = silent.mapAsPort(0);
    fxtest::FxproxyProcess server({"--idle-timeout", "2"});
    ASSERT_TRUE(server.ready()) << server.log();
    {
        Client first(server.port());
        ASSERT_NO_FATAL_FAILURE(startLongRead(first));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Client second(server.port());
        ASSERT_TRUE(second.connected());
        EXPECT_TRUE(second.hungUpWithin(5000));
        EXPECT_TRUE(waitForLog(server, "busy serving 127.0.0.1", 5000)) << server.log();
        // The read ends with what came (nothing) once the idle time-out has passed.
        ASSERT_EQ(first.receive(5, 30000), proxy::readAnswer(0, true, nullptr, 0)) << server.log();
        EXPECT_NE(server.log().find("longest time a request may take (2 s)"), std::string::npos)
            << server.log();
        // Requests sent together share that time: ten long reads in one piece are all
        // answered within it, not ten times over.
        Bytes ten;
        for (int i = 0; i < 10; ++i) {
            const Bytes r = proxy::readRequest(0);
            ten.insert(ten.end(), r.begin(), r.end());
        }
        first.send(ten);
        EXPECT_EQ(first.receive(50, 12000).size(), 50u) << server.log();
    }
    // The link library takes the answer of a cut read as a normal read that timed out.
    fxtest::ScopedEnv where("FXCOMM_PROXY_PORT", std::to_string(server.port()));
    fxtest::resetLink();
    SetActiveComm(0);
    SetRemoteIP(127, 0, 0, 1);
    ASSERT_EQ(OpenComm(0, 19200, 0, kLongest.t1, kLongest.t2, kLongest.t3), 0);
    std::uint8_t buffer[255];
    std::uint32_t got = 99;
    EXPECT_EQ(ReadComm(buffer, 255, &got), 1);
    EXPECT_EQ(got, 0u);
    // And the connection serves on.
    const Bytes hello = fxtest::bytes("READT1\r");
    EXPECT_EQ(WriteComm(hello.data(), std::int32_t(hello.size())), 1);
    EXPECT_EQ(silent.receive(hello.size()), hello);
    CloseComm();
    fxtest::resetLink();
    EXPECT_EQ(server.stop(), 0);
}

TEST(Fxproxy, StopsPromptlyInTheMiddleOfALongRead)
{
    fxtest::PtyPeer silent;
    auto map = silent.mapAsPort(0);
    // A request may take an hour here.
    fxtest::FxproxyProcess server({"--idle-timeout", "3600"});
    ASSERT_TRUE(server.ready()) << server.log();
    Client client(server.port());
    ASSERT_NO_FATAL_FAILURE(startLongRead(client));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Meant to end within a second; killed when it still runs after 20.
    EXPECT_EQ(server.stop(20000), 0) << server.log();
    // The client is told what came so far, then the proxy hangs up.
    EXPECT_EQ(client.receive(5, 2000), proxy::readAnswer(0, true, nullptr, 0));
    EXPECT_TRUE(client.hungUpWithin(2000));
}

TEST(Fxproxy, ServesOnlyTheAllowedAddresses)
{
    fxtest::PtyPeer pty;
    auto map = pty.mapAsPort(0);
    {
        // What --allow lists is served besides this machine's own clients, which are
        // always served.
        fxtest::FxproxyProcess server({"--allow", "10.0.0.0/8", "--allow", "192.168.7.1,192.168.7.9"});
        ASSERT_TRUE(server.ready()) << server.log();
        Client c(server.port());
        exchange(c, pty);
        EXPECT_EQ(server.log().find("refused"), std::string::npos) << server.log();
        EXPECT_EQ(server.stop(), 0);
    }
    const std::uint32_t lan = otherLocalAddress();
    if (lan == 0)
        GTEST_SKIP() << "this machine has no address but loopback";
    {
        // Listening everywhere still serves loopback only by default.
        fxtest::FxproxyProcess server({"--listen", "0.0.0.0"});
        ASSERT_TRUE(server.ready()) << server.log();
        Client outsider(server.port(), lan, lan);
        ASSERT_TRUE(outsider.connected());
        EXPECT_TRUE(outsider.hungUpWithin(5000));
        EXPECT_TRUE(waitForLog(server, "refused " + dotted(lan), 5000)) << server.log();
        Client local(server.port());
        exchange(local, pty);
        EXPECT_EQ(server.stop(), 0);
    }
    {
        // Another address allowed: this one is still refused, loopback still served.
        fxtest::FxproxyProcess server({"--listen", "0.0.0.0", "--allow", dotted(lan ^ 1) + "/32"});
        ASSERT_TRUE(server.ready()) << server.log();
        Client outsider(server.port(), lan, lan);
        ASSERT_TRUE(outsider.connected());
        EXPECT_TRUE(outsider.hungUpWithin(5000));
        EXPECT_TRUE(waitForLog(server, "refused " + dotted(lan), 5000)) << server.log();
        Client local(server.port());
        exchange(local, pty);
        EXPECT_EQ(server.stop(), 0);
    }
    {
        fxtest::FxproxyProcess server({"--listen", "0.0.0.0", "--allow", dotted(lan) + "/32"});
        ASSERT_TRUE(server.ready()) << server.log();
        Client allowed(server.port(), lan, lan);
        exchange(allowed, pty);
        EXPECT_EQ(server.stop(), 0);
    }
}

TEST(Fxproxy, Rfc2217LinesServeOnlyTheAllowedAddressesToo)
{
    fxtest::PtyPeer pty;
    const std::uint32_t lan = otherLocalAddress();
    if (lan == 0)
        GTEST_SKIP() << "this machine has no address but loopback";
    const Bytes opening{255, 253, 44}; // IAC DO COM-PORT-OPTION: the line's session begins
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "allowed" : "not allowed");
        const int line = fxtest::freeTcpPort();
        std::vector<std::string> args{"--listen", "0.0.0.0", "--rfc2217",
            std::to_string(line) + "=" + pty.path()};
        if (allowed)
            args.insert(args.end(), {"--allow", dotted(lan) + "/32"});
        fxtest::FxproxyProcess server(args);
        ASSERT_TRUE(server.ready()) << server.log();
        Client outsider(line, lan, lan);
        ASSERT_TRUE(outsider.connected());
        if (allowed) {
            EXPECT_EQ(outsider.receive(3), opening);
        } else {
            EXPECT_TRUE(outsider.hungUpWithin(5000));
            EXPECT_TRUE(waitForLog(server, "refused " + dotted(lan), 5000)) << server.log();
            Client local(line); // loopback: always served
            EXPECT_EQ(local.receive(3), opening);
        }
        EXPECT_EQ(server.stop(), 0);
    }
}

TEST(FxproxyService, ServesThisMachineAsShippedAndTheNetworkItsDefaultsAllow)
{
    fxtest::PtyPeer pty;
    auto map = pty.mapAsPort(0);
    auto settings = serviceDefaults();
    ASSERT_EQ(settings.count("FXPROXY_ALLOW"), 1u) << "the defaults file has no allow list";
    settings["FXPROXY_PORT"] = "0"; // 1996 may be in use here
    {
        fxtest::Program shipped("fxproxy", serviceArguments(settings), "LISTENING ");
        ASSERT_TRUE(shipped.ready()) << shipped.log();
        Client local(std::atoi(shipped.readyValue().c_str()));
        exchange(local, pty);
        local.leave();
        EXPECT_EQ(shipped.stop(), 0);
    }
    {
        // An RFC 2217 line as the defaults file describes one.
        ASSERT_EQ(settings.count("FXPROXY_RFC2217"), 1u) << "the defaults file has no RFC 2217 lines";
        auto lines = settings;
        const int tcpPort = fxtest::freeTcpPort();
        lines["FXPROXY_RFC2217"] = std::to_string(tcpPort) + "=COM1";
        fxtest::Program withLine("fxproxy", serviceArguments(lines), "LISTENING ");
        ASSERT_TRUE(withLine.ready()) << withLine.log();
        const std::string url = "rfc2217://127.0.0.1:" + std::to_string(tcpPort);
        SetCommDevice(5, url.c_str());
        ASSERT_EQ(OpenComm(5, 9600, 0, 20, 2, 2), 0);
        EXPECT_EQ(WriteComm(reinterpret_cast<const std::uint8_t*>("ok"), 2), 1);
        EXPECT_EQ(pty.receive(2), fxtest::bytes("ok"));
        CloseComm();
        SetCommDevice(5, nullptr);
        EXPECT_EQ(withLine.stop(), 0);
    }
    const std::uint32_t lan = otherLocalAddress();
    if (lan == 0)
        GTEST_SKIP() << "this machine has no address but loopback";
    settings["FXPROXY_LISTEN"] = "0.0.0.0";
    settings["FXPROXY_ALLOW"] = "10.99.0.0/16 " + dotted(lan) + "/32";
    fxtest::Program opened("fxproxy", serviceArguments(settings), "LISTENING ");
    ASSERT_TRUE(opened.ready()) << opened.log();
    const int port = std::atoi(opened.readyValue().c_str());
    {
        Client remote(port, lan, lan);
        exchange(remote, pty);
    }
    Client local(port);
    exchange(local, pty);
    local.leave();
    EXPECT_EQ(opened.stop(), 0);
}

TEST(Fxproxy, RefusesBadOptionValues)
{
    const char* bin = std::getenv("VESTREL_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    for (const char* args : {"--allow 10.0.0", "--allow 10.0.0.0/40", "--allow 10.0.0.0/8,10.1",
             "--idle-timeout 0", "--idle-timeout x", "--port 70000", "--allow"}) {
        const std::string command = std::string(bin) + "/fxproxy " + args + " 2>/dev/null";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << args;
    }
}
