// Frames of the remote proxy protocol: pure functions over bytes, used by the
// library's proxy client and by the fxproxy server. Numbers are little-endian; the
// port byte is the low byte of the port number.
#pragma once

#include "link_internal.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fxcomm::proxy {

constexpr int kDefaultTcpPort = 1996;
constexpr int kMaxWrite = 16380; // data bytes of one write request
constexpr int kMaxRead = 16379; // data bytes of one read answer

enum Op : std::uint8_t { OpOpen = 0, OpWrite = 1, OpRead = 2, OpClose = 3 };

std::vector<std::uint8_t> openRequest(int port, std::uint32_t baud, const Timeouts& t);
std::vector<std::uint8_t> writeRequest(int port, const std::uint8_t* data, int count);
std::vector<std::uint8_t> readRequest(int port);
std::vector<std::uint8_t> closeRequest(int port);

// Length of the complete answer to `op` judged from the first `len` bytes received:
// the header first, then (read answers) the data count it announces. An announced
// count above kMaxRead ends the answer at its header.
std::size_t expectedAnswerLength(Op op, const std::uint8_t* got, std::size_t len);

enum class Check { Ok, TooShort, Wrong, Oversize, CountMismatch };

Check checkOpenAnswer(const std::uint8_t* a, std::size_t len, int port);
// *written gets the count the proxy reports.
Check checkWriteAnswer(const std::uint8_t* a, std::size_t len, int port, int sent);
// On Ok the data are a[5 .. 5 + *dataCount); *dataCount never exceeds len - 5.
Check checkReadAnswer(const std::uint8_t* a, std::size_t len, int port, std::uint16_t* dataCount);

// Server side: length of the complete request starting at got[0] (0 while the header
// is incomplete), or -1 when the bytes cannot start a valid request.
long expectedRequestLength(const std::uint8_t* got, std::size_t len);

std::vector<std::uint8_t> openAnswer(int port, bool ok);
std::vector<std::uint8_t> writeAnswer(int port, bool ok, std::uint16_t written);
std::vector<std::uint8_t> readAnswer(int port, bool ok, const std::uint8_t* data, std::uint16_t count);
std::vector<std::uint8_t> closeAnswer(int port);

} // namespace fxcomm::proxy
