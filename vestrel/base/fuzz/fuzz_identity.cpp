// Any 22 bytes as an identification: decoding never fails hard, and a valid one always
// has the shapes the labels expect.
#include "base/boardnames.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char area[22] = {};
    if (size > 0)
        std::memcpy(area, data, size < 22 ? size : 22);
    const vestrel::BoardIdentity id = vestrel::decodeIdentity(area);
    if (id.valid
        && (id.version.size() != 5 || id.modelName.size() > 10 || id.revision.count(QLatin1Char('/')) < 2
            || id.modelType != vestrel::modelTypeFromName(id.modelName)))
        std::abort();
    return 0;
}
