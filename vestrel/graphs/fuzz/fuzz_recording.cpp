// The recording reader on arbitrary text: the key reader, the timing reader and the
// data lines of every model, through a real file, plus the line tests on each line.
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "graphs/findings.h"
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
        // The placement never goes back, and its stretches cover every line in order.
        if (d.timeline) {
            const auto layout = d.timeline->layout(intervalSeconds(timing.interval), 53);
            for (size_t i = 1; i < layout->xs.size(); ++i)
                if (layout->xs[i] < layout->xs[i - 1])
                    std::abort();
            qsizetype next = 0;
            for (const auto& s : layout->stretches) {
                if (s.first != next || s.end <= s.first || s.interval < 1)
                    std::abort();
                next = s.end;
            }
            if (next != d.timeline->size())
                std::abort();
            // The findings take in every line, in order, and their parts cover them.
            QList<const Column*> columns;
            for (const Column& c : d.columns)
                columns << &c;
            const Findings f = findFindings(type, StateReader(), *d.timeline, *layout, columns,
                {Limit{0, 100}});
            if (f.lines != d.timeline->size())
                std::abort();
            qsizetype covered = 0;
            for (const PartFindings& p : f.parts) {
                if (p.firstLine != covered || p.endLine <= p.firstLine)
                    std::abort();
                covered = p.endLine;
            }
            for (size_t e = 1; e < f.events.size(); ++e)
                if (f.events[e].line < f.events[e - 1].line)
                    std::abort();
        }
    }

    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (QByteArrayView line : QByteArray(bytes.data(), bytes.size()).split('\n')) {
        const QDateTime t = parseTimeStamp(line.first(qMin<qsizetype>(19, line.size())));
        if (t.isValid() && !isDataLine(QByteArray(line.first(19).data(), 19) + ";"))
            std::abort(); // a readable stamp has the data-line shape
    }
    return 0;
}
