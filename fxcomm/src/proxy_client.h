// The library's side of the remote proxy: one TCP connection, shared by all slots.
#pragma once

#include "link_internal.h"
#include "proxy_protocol.h"

#include <vector>

namespace fxcomm {

// TCP port of the proxy: FXCOMM_PROXY_PORT when set to 1..65535, else 1996.
int proxyTcpPort();

// Sends every byte over a connected socket. MSG_NOSIGNAL: a peer that went away must
// not kill the calling process. false when the send fails or the peer has gone.
bool sendAll(int fd, const std::uint8_t* data, std::size_t size);

class ProxyLink final : public Transport {
public:
    ~ProxyLink() override;

    void setAddress(std::uint32_t address) { address_ = address; }
    bool connected() const { return fd_ >= 0; }
    int port() const { return port_; }

    // Connects (if needed) and asks the proxy to open `port`. 0, -3 for a failed or
    // refused open request (the connection is then closed), or the connect code
    // minus 10000.
    int open(int port, std::int32_t baud, const Timeouts& timeouts) override;
    // Sends the close request, takes any answer and closes the connection.
    void close() override;
    bool isOpen() const override { return fd_ >= 0 && port_ >= 0; }
    bool write(const std::uint8_t* data, int count) override;
    bool read(std::uint8_t* buffer, int count, std::uint32_t* received) override;

    // Closes and forgets the connection (no request, no message).
    void drop();

private:
    enum class Rx { Ok, SendFailed, RecvFailed, Short };
    int connect();
    // Sends one request and receives its complete answer, joined from as many
    // receives as it takes, within the answer wait. Any failure drops the connection.
    Rx exchange(proxy::Op op, const std::vector<std::uint8_t>& request, std::int64_t extraWaitMs);
    void discardPending();

    int fd_ = -1;
    int port_ = -1;
    std::uint32_t address_ = kNoProxy;
    Timeouts timeouts_;
    std::vector<std::uint8_t> answer_;
};

} // namespace fxcomm
