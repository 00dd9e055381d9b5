// Modbus against an independent peer: a Modbus RTU server built on libmodbus on a
// pseudo-terminal. Registers written through the library are read back identically by
// the server and by the library, for 1, 60 and 125 registers (the last needs two
// write requests).
#include "fxcomm.h"
#include "link_support.h"

#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

// A libmodbus RTU server on its own pseudo-terminal, bridged to the library's.
class ModbusServer {
public:
    explicit ModbusServer(fxtest::PtyPeer& libraryEnd) : peer_(libraryEnd)
    {
        char name[128];
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
            return;
        termios t{};
        ::tcgetattr(slave_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave_, TCSANOW, &t);
        path_ = name;
        mapping_ = modbus_mapping_new(0, 0, 200, 0);
        ctx_ = modbus_new_rtu(path_.c_str(), 19200, 'N', 8, 1);
        modbus_set_slave(ctx_, 1);
        if (modbus_connect(ctx_) != 0)
            return;
        modbus_set_indication_timeout(ctx_, 0, 100000);
        bridge_ = std::thread([this] { bridge(); });
        server_ = std::thread([this] { serve(); });
        ok_ = true;
    }
    ~ModbusServer()
    {
        stop_ = true;
        if (server_.joinable())
            server_.join();
        if (bridge_.joinable())
            bridge_.join();
        if (ctx_) {
            modbus_close(ctx_);
            modbus_free(ctx_);
        }
        if (mapping_)
            modbus_mapping_free(mapping_);
        if (master_ >= 0)
            ::close(master_);
        if (slave_ >= 0)
            ::close(slave_);
    }
    bool ok() const { return ok_; }
    uint16_t reg(int i) const { return mapping_->tab_registers[i]; }
    void setReg(int i, uint16_t v) { mapping_->tab_registers[i] = v; }

private:
    void serve()
    {
        uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!stop_) {
            const int n = modbus_receive(ctx_, query);
            if (n > 0)
                modbus_reply(ctx_, query, n, mapping_);
        }
    }
    // Copies bytes both ways between the library's pty and the server's.
    void bridge()
    {
        pollfd fds[2] = {{peer_.fd(), POLLIN, 0}, {master_, POLLIN, 0}};
        uint8_t buf[512];
        while (!stop_) {
            if (::poll(fds, 2, 20) <= 0)
                continue;
            for (int i = 0; i < 2; ++i)
                if (fds[i].revents & POLLIN) {
                    const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                    if (n > 0 && ::write(fds[1 - i].fd, buf, size_t(n)) != n)
                        return;
                }
        }
    }

    fxtest::PtyPeer& peer_;
    int master_ = -1, slave_ = -1;
    std::string path_;
    modbus_t* ctx_ = nullptr;
    modbus_mapping_t* mapping_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread bridge_, server_;
    bool ok_ = false;
};

} // namespace

TEST(ModbusInterop, RegistersRoundTripThroughALibmodbusServer)
{
    fxtest::resetLink();
    fxtest::PtyPeer peer;
    auto port = peer.mapAsPort(0);
    ModbusServer server(peer);
    ASSERT_TRUE(server.ok());
    ASSERT_EQ(OpenComm(0, 19200, 0, 100, 1, 20), 0);

    for (int count : {1, 60, 125}) {
        SCOPED_TRACE(count);
        std::vector<int16_t> written(static_cast<size_t>(count), 0), back(static_cast<size_t>(count), 0);
        for (int i = 0; i < count; ++i)
            written[size_t(i)] = int16_t(i * 523 - 30000 + count);
        ASSERT_EQ(WriteWRegMBus(1, 10, uint16_t(count), written.data()), 1);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(server.reg(10 + i), uint16_t(written[size_t(i)])) << i;
        ASSERT_EQ(ReadWRegMBus(1, 10, uint16_t(count), back.data()), 1);
        EXPECT_EQ(back, written);
    }
    // Values the server holds come back as they are.
    server.setReg(0, 0xBEEF);
    int16_t v = 0;
    ASSERT_EQ(ReadWRegMBus(1, 0, 1, &v), 1);
    EXPECT_EQ(uint16_t(v), 0xBEEF);
    // Registers beyond the server's table: it answers with an exception, a failure here.
    int16_t many[20] = {};
    EXPECT_EQ(ReadWRegMBus(1, 190, 20, many), 0);
    CloseComm();
}
