// Language file reader on arbitrary bytes: never crashes, and every text it accepts is
// one line (no LF inside; a CR on its own is text).
#include "base/languagefile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto texts = vestrel::parseLanguageFile(bytes);
    if (!texts)
        return 0;
    for (const QString& t : *texts)
        if (t.contains(QLatin1Char('\n')) || t.contains(QChar(0)))
            std::abort();
    if (texts->size() > bytes.size() + 1)
        std::abort();
    return 0;
}
