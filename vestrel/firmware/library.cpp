#include "firmware/library.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <utility>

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

// What a scan's thread hands over to the scanner's, under a plain lock: no event crosses
// the threads, so a thread checker sees every hand-over.
struct LibraryScanner::Scan {
    std::mutex lock;
    int listed = -1; // image files found, once known; taken: -1 again
    QList<LibraryEntry> entries;
    bool done = false; // every file described
    std::atomic<bool> cancel{false};
};

LibraryScanner::LibraryScanner(QObject* parent) : QObject(parent)
{
    // A tenth of a second: the list grows steadily, and the scanner's thread (the GUI's)
    // spends next to nothing on it.
    collect_.setInterval(100);
    connect(&collect_, &QTimer::timeout, this, &LibraryScanner::take);
}

LibraryScanner::~LibraryScanner() { stop(); }

bool LibraryScanner::scanning() const { return scan_ != nullptr; }

void LibraryScanner::stop()
{
    collect_.stop();
    if (scan_)
        scan_->cancel.store(true);
    if (worker_.joinable())
        worker_.join();
    scan_.reset(); // what it left is never taken
}

void LibraryScanner::take()
{
    if (!scan_)
        return;
    int files;
    QList<LibraryEntry> entries;
    bool done;
    {
        std::lock_guard<std::mutex> g(scan_->lock);
        files = std::exchange(scan_->listed, -1);
        entries.swap(scan_->entries);
        done = scan_->done;
    }
    if (files >= 0)
        emit listed(files);
    if (!entries.isEmpty())
        emit found(entries);
    if (done) {
        stop();
        emit finished();
    }
}

void LibraryScanner::scan(const QStringList& folders)
{
    stop();
    scan_ = std::make_shared<Scan>();
    worker_ = std::thread([folders, scan = scan_, describe = describe_] {
        const QStringList files = libraryFiles(folders);
        {
            std::lock_guard<std::mutex> g(scan->lock);
            scan->listed = int(files.size());
        }
        QList<LibraryEntry> batch;
        QElapsedTimer sinceSent;
        sinceSent.start();
        const auto send = [&] {
            std::lock_guard<std::mutex> g(scan->lock);
            scan->entries += batch;
            batch.clear();
            sinceSent.restart();
        };
        for (const QString& path : files) {
            if (scan->cancel.load())
                return;
            // What is described so far is handed over before a file that may take long
            // (a large one) once a tenth of a second has passed; otherwise every 64 files.
            if (!batch.isEmpty() && sinceSent.elapsed() >= 100)
                send();
            batch << describe(path);
            if (batch.size() >= 64)
                send();
        }
        std::lock_guard<std::mutex> g(scan->lock);
        scan->entries += batch;
        scan->done = true;
    });
    collect_.start();
}

} // namespace vestrel::firmware
