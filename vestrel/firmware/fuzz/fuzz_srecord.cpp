// Any bytes as an image file: the checker either refuses them or returns records whose
// lengths and addresses are what their lines said.
#include "firmware/srecord.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const auto result = vestrel::firmware::checkImage(buffer);
    if (result.image) {
        for (const auto& record : result.image->records) {
            if (record.address > 0xFFFFFF || record.data.size() > 251)
                std::abort();
            (void)vestrel::firmware::readBackLength(record.address, int(record.data.size()), 0x13FFF);
        }
    } else if (!result.problem) {
        std::abort();
    }
    return 0;
}
