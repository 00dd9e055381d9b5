// Any bytes as an image file: the checker either refuses them or returns records whose
// lengths and addresses are what their lines said; the checks before an erase and the
// library's description hold for whatever it returns, and a backup of the image's data
// reads back as the same data.
#include "firmware/backup.h"
#include "firmware/library.h"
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
        using namespace vestrel::firmware;
        const BoardConfiguration touch = *boardConfiguration(QStringLiteral("Touch Screen Unda/Vento"));
        const ImageReview review = reviewImage(*result.image, touch);
        if (review.beyondLimit > result.image->records.size()
            || (review.overlap && review.overlap->firstLine >= review.overlap->secondLine))
            std::abort();
        const QByteArray ordered = dataInAddressOrder(*result.image);
        QByteArray text = formatImage(0x4000, ordered, 32);
        QBuffer again(&text);
        again.open(QIODevice::ReadOnly);
        const auto back = checkImage(again);
        if (!ordered.isEmpty() && (!back.image || dataInAddressOrder(*back.image) != ordered))
            std::abort();
    } else if (!result.problem) {
        std::abort();
    }
    return 0;
}
