// Any model type, group number and values: decoding never crashes, and every accepted
// group gives a fragment with the model's field count.
#include "monitor/recordformat.h"
#include "monitor/statusdecoder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QStringList records(6);
    int model = 1;
    // Each record of 9 bytes: model, group (signed 16), three values (signed 16).
    while (size >= 9) {
        short group, v[3];
        model = int(int8_t(data[0]));
        std::memcpy(&group, data + 1, 2);
        std::memcpy(v, data + 3, 6);
        const auto u = vestrel::decodeStatusGroup(model, group, v[0], v[1], v[2], data[0] & 1);
        if (u.accepted) {
            if (u.fragment.count(u';') != vestrel::statusGroupFieldCount(model, group))
                std::abort();
            records[group - 1] = u.fragment;
        }
        vestrel::stoveStateName(v[1]);
        vestrel::alarmName(v[0]);
        data += 9;
        size -= 9;
    }
    const QString line = vestrel::recordDataLine(model, QStringLiteral("T"), records);
    if (!line.isEmpty() && line.count(u';') != vestrel::recordTitles(model).size())
        std::abort();
    return 0;
}
