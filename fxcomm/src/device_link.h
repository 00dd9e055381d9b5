// The one exchange the device families share: the request in the shared request
// buffer goes out with WriteComm, the answer comes back with one ReadComm of up to
// 255 bytes into the shared answer buffer.
#ifndef FXCOMM_DEVICE_LINK_H
#define FXCOMM_DEVICE_LINK_H

#include "link_internal.h"

#include <cstddef>

namespace fxcomm::dev {

inline constexpr int kTries = 3;

// One try: true when the request went out and at least `minimum` bytes came back.
bool sendAndRead(std::size_t requestLength, std::size_t minimum);

} // namespace fxcomm::dev

#endif
