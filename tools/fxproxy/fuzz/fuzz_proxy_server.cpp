// fxproxy's request handling on arbitrary client bytes. The first input byte chooses
// how the rest is cut into pieces; the same bytes are also given whole and one byte at
// a time. Every way of cutting must give the same answers and the same port calls, the
// answers must be whole answers of the protocol, and nothing may read out of bounds.
#include "server.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace proxy = fxcomm::proxy;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A port that opens some port numbers and not others, fails some writes, and reads
// back a length that depends on what was written (up to the full answer size).
class FakePort : public fxproxy::PortBackend {
public:
    std::string calls;

    bool open(int port, std::int32_t baud, const fxcomm::Timeouts& t) override
    {
        calls += "o" + std::to_string(port) + "," + std::to_string(baud) + "," + std::to_string(t.t1) + ","
                 + std::to_string(t.t2) + "," + std::to_string(t.t3) + ";";
        return (port + baud) % 3 != 0;
    }
    void close() override { calls += "c;"; }
    bool write(const std::uint8_t* data, int count) override
    {
        calls += "w" + std::to_string(count) + ";";
        last_ = count == 0 ? 0 : data[count - 1];
        lastCount_ = count;
        return count % 7 != 6;
    }
    bool read(std::uint8_t* data, std::uint32_t max, std::uint32_t* got, const fxcomm::Timeouts&) override
    {
        calls += "r;";
        const std::uint32_t n = last_ == 0xFF ? max : std::uint32_t(lastCount_) * 3 % (max + 1);
        for (std::uint32_t i = 0; i < n; ++i)
            data[i] = std::uint8_t(i ^ last_);
        *got = n;
        return last_ != 0xFE;
    }

private:
    std::uint8_t last_ = 0;
    int lastCount_ = 0;
};

struct Run {
    Bytes answers;
    bool ok = true;
    std::string calls;
};

template <typename NextPiece> Run feed(const std::uint8_t* data, std::size_t size, NextPiece nextPiece)
{
    FakePort port;
    Run run;
    {
        fxproxy::RequestServer server(port, nullptr);
        for (std::size_t at = 0; at < size && run.ok;) {
            const std::size_t n = std::min(size - at, nextPiece());
            run.ok = server.receive(data + at, n, run.answers);
            at += n;
        }
    }
    run.calls = port.calls;
    return run;
}

// The answers must be a run of whole answers, each with a request byte and its length.
void checkAnswers(const Bytes& a)
{
    std::size_t at = 0;
    while (at < a.size()) {
        std::size_t len = 0;
        switch (a[at]) {
        case proxy::OpOpen:
        case proxy::OpClose: len = 3; break;
        case proxy::OpWrite: len = 5; break;
        case proxy::OpRead: {
            if (a.size() - at < 5)
                std::abort();
            const std::size_t count = a[at + 3] | a[at + 4] << 8;
            if (count > std::size_t(proxy::kMaxRead))
                std::abort();
            len = 5 + count;
            break;
        }
        default: std::abort();
        }
        if (a.size() - at < len || a[at + 2] > 1)
            std::abort();
        at += len;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    std::uint32_t seed = data[0] * 2654435761u + 1;
    ++data;
    --size;
    const Run whole = feed(data, size, [&] { return size; });
    checkAnswers(whole.answers);
    const Run bytewise = feed(data, size, [] { return std::size_t(1); });
    const Run pieces = feed(data, size, [&] {
        seed = seed * 1103515245u + 12345u;
        const std::uint32_t r = seed >> 16;
        return std::size_t(r % 4 == 0 ? r % 40000 : r % 24 + 1);
    });
    for (const Run* other : {&bytewise, &pieces})
        if (other->answers != whole.answers || other->ok != whole.ok || other->calls != whole.calls)
            std::abort();
    return 0;
}
