// The recording reader on arbitrary text: the key reader, the timing reader and the
// data lines of every model, through a real file, plus the line tests on each line.
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "graphs/recording.h"

using namespace vestrel::graphs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath("input.csv");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    const QString model = readFileKeyNoSemicolons(path, "MODEL");
    if (model.contains(';'))
        std::abort();
    readFileKey(path, "MODEL");

    const RecordingTiming timing = readRecordingTiming(path);
    if (timing.interval.isValid() && !timing.start.isValid())
        std::abort(); // an interval needs a start
    if (intervalSeconds(timing.interval) < 1)
        std::abort();

    for (int type = 1; type <= 3; ++type) {
        const RecordingData d = readRecordingData(path, type, 10000);
        // Every column gets one sample per data line.
        for (const auto& column : d.columns)
            if (column.size() != d.dataLines)
                std::abort();
    }

    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (QByteArrayView line : QByteArray(bytes.data(), bytes.size()).split('\n')) {
        const QDateTime t = parseTimeStamp(line.first(qMin<qsizetype>(19, line.size())));
        if (t.isValid() && !isDataLine(QByteArray(line.first(19).data(), 19) + ";"))
            std::abort(); // a readable stamp has the data-line shape
    }
    return 0;
}
