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

// Up to kTries tries of the request already in the request buffer; `accept` checks
// the answer in the answer buffer. 1 on the first accepted answer, else 0 (also when
// the port is closed meanwhile).
template <typename Accept> int tryExchange(std::size_t requestLength, std::size_t minimum, Accept accept)
{
    for (int t = 0; t < kTries; ++t) {
        if (!portOpen())
            return 0;
        if (sendAndRead(requestLength, minimum) && accept())
            return 1;
    }
    return 0;
}

} // namespace fxcomm::dev

#endif
