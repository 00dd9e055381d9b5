// The Telnet parser and both COM port sessions from arbitrary bytes, cut into reads of
// every size: no read or write out of bounds, no payload beyond the limit, no data byte
// that the input did not carry, answers of either side in proportion to what the peer
// sent (a peer sending options in a loop gets no more than one answer each, the line
// settings once), and escaped data always parsed back unchanged.
//
// Input: one byte of read size (1..64) and the binary flag, then the stream.
#include "rfc2217.h"
#include "telnet.h"

#include <cstdint>
#include <vector>

using namespace fxcomm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t chunk = 1 + (data[0] & 63);
    const bool binary = data[0] & 64;
    const std::uint8_t* stream = data + 1;
    const std::size_t n = size - 1;

    telnet::Parser parser;
    parser.setBinaryIn(binary);
    rfc2217::ClientSession client;
    rfc2217::ServerSession server;
    client.start({});
    server.start();
    telnet::Bytes out;
    std::size_t clientSent = 0, serverSent = 0;
    for (std::size_t i = 0; i < n; i += chunk) {
        std::vector<telnet::Event> events;
        parser.feed(stream + i, std::min(chunk, n - i), out, events);
        for (const telnet::Event& e : events) {
            if (e.payload.size() > telnet::kMaxSubnegotiation)
                __builtin_trap();
            clientSent += client.receive(e).size();
            rfc2217::ServerAction action;
            serverSent += server.receive(e, &action).size();
        }
    }
    if (out.size() > n)
        __builtin_trap();
    // Each option request is at least as long as its answer; the client's settings
    // (five frames, 0xFF doubled in the values) go out once.
    if (clientSent > n + 64 || serverSent > n)
        __builtin_trap();

    telnet::Bytes wire;
    telnet::escapeData(stream, n, binary, wire);
    telnet::Parser back;
    back.setBinaryIn(binary);
    telnet::Bytes again;
    std::vector<telnet::Event> events;
    back.feed(wire.data(), wire.size(), again, events);
    if (again != telnet::Bytes(stream, stream + n) || !events.empty())
        __builtin_trap();
    return 0;
}
