#include "firmware/library.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace vestrel::firmware {

namespace {

std::array<quint32, 256> crcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

} // namespace

quint32 crc32(const char* data, qsizetype size, quint32 previous)
{
    static const std::array<quint32, 256> table = crcTable();
    quint32 c = previous ^ 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i)
        c = table[(c ^ uchar(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray dataInAddressOrder(const Image& image)
{
    QList<const DataRecord*> records;
    qsizetype bytes = 0;
    for (const DataRecord& r : image.records) {
        records << &r;
        bytes += r.data.size();
    }
    std::stable_sort(records.begin(), records.end(),
        [](const DataRecord* a, const DataRecord* b) { return a->address < b->address; });
    QByteArray data;
    data.reserve(bytes);
    for (const DataRecord* r : records)
        data += r->data;
    return data;
}

LibraryEntry describeImage(const QString& path)
{
    LibraryEntry entry;
    entry.path = path;
    const QFileInfo info(path);
    entry.size = info.size();
    entry.modified = info.lastModified();
    entry.info = readBackupInfo(path);
    // Only plain files: a name that leads to a device or a pipe is never read.
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        entry.problem = ImageProblem{ImageProblem::Unreadable, 0};
        return entry;
    }
    const CheckResult checked = checkImage(file);
    if (!checked.image) {
        entry.problem = checked.problem;
        return entry;
    }
    bool first = true;
    for (const DataRecord& r : checked.image->records) {
        if (r.data.isEmpty())
            continue;
        entry.dataBytes += r.data.size();
        const unsigned int end = r.address + unsigned(r.data.size());
        entry.range.start = first ? r.address : std::min(entry.range.start, r.address);
        entry.range.end = first ? end : std::max(entry.range.end, end);
        first = false;
    }
    entry.crc = crc32(dataInAddressOrder(*checked.image));
    return entry;
}

QStringList libraryFiles(const QStringList& folders)
{
    QStringList files;
    for (const QString& folder : folders) {
        QDir dir(folder);
        if (!QFileInfo(folder).isDir())
            continue;
        // Name filters ignore case unless told otherwise: "*.MOT" is listed too.
        const QStringList names = dir.entryList({QStringLiteral("*.mot")},
            QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
        for (const QString& name : names)
            files << dir.filePath(name);
    }
    return files;
}

QStringList libraryFolders() { return {QStringLiteral("fw"), backupFolder()}; }

LibraryScanner::LibraryScanner(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<LibraryEntry>();
    qRegisterMetaType<QList<LibraryEntry>>();
}

LibraryScanner::~LibraryScanner() { stop(); }

bool LibraryScanner::scanning() const { return thread_ && thread_->isRunning(); }

void LibraryScanner::stop()
{
    ++generation_; // whatever is still queued from the scan being stopped is dropped
    if (cancel_)
        cancel_->store(true);
    if (thread_) {
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
    }
}

void LibraryScanner::scan(const QStringList& folders)
{
    stop();
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    const int generation = generation_;
    // Findings travel as queued calls on this object: they run on its thread, and those
    // of an earlier scan are recognised by their generation and dropped.
    const auto deliver = [this, generation](auto emitIt) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, emitIt] {
            if (generation == generation_)
                emitIt();
            },
            Qt::QueuedConnection);
    };
    thread_ = QThread::create([folders, cancel = cancel_, deliver, describe = describe_, this] {
        const QStringList files = libraryFiles(folders);
        deliver([this, n = int(files.size())] { emit listed(n); });
        QList<LibraryEntry> batch;
        QElapsedTimer sinceSent;
        sinceSent.start();
        for (const QString& path : files) {
            if (cancel->load())
                return;
            // What is described so far goes out before a file that may take long (a large
            // one) once a tenth of a second has passed.
            if (!batch.isEmpty() && sinceSent.elapsed() >= 100) {
                deliver([this, batch] { emit found(batch); });
                batch.clear();
                sinceSent.restart();
            }
            batch << describe(path);
            // A batch every 64 files or tenth of a second: the list grows steadily without
            // a queued call per file.
            if (batch.size() >= 64 || sinceSent.elapsed() >= 100) {
                deliver([this, batch] { emit found(batch); });
                batch.clear();
                sinceSent.restart();
            }
        }
        if (!batch.isEmpty())
            deliver([this, batch] { emit found(batch); });
        deliver([this] { emit finished(); });
    });
    thread_->setObjectName(QStringLiteral("firmwareLibraryScan"));
    thread_->start(QThread::LowPriority);
}

} // namespace vestrel::firmware
