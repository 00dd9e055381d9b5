// The one exchange the device families share (see device_link.h).
#include "device_link.h"

#include "fxcomm.h"

namespace fxcomm::dev {

bool sendAndRead(std::size_t requestLength, std::size_t minimum)
{
    answerLength = 0;
    if (!WriteComm(requestBuffer, int32_t(requestLength)))
        return false;
    uint32_t received = 0;
    if (!ReadComm(answerBuffer, kMaxReadPerCall, &received))
        return false;
    answerLength = received;
    return received >= minimum;
}

} // namespace fxcomm::dev
