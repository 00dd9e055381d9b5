// The firmware library: the image files kept in the firmware folder and its backup
// folder, each described by what the update would write (data bytes, address range,
// CRC-32 of the data) and, for a backup, the board it was taken from. Reading a folder
// of thousands of files (or of large ones) takes a while, so LibraryScanner reads on a
// thread of its own and hands its findings over in batches.
#pragma once

#include "firmware/backup.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace vestrel::firmware {

// CRC-32 as Ethernet and zip files use it (reflected polynomial 0xEDB88320, initial value
// and final XOR 0xFFFFFFFF): crc32("123456789") = 0xCBF43926. Continue a running value
// by passing the previous result.
quint32 crc32(const char* data, qsizetype size, quint32 previous = 0);
inline quint32 crc32(const QByteArray& data, quint32 previous = 0)
{
    return crc32(data.constData(), data.size(), previous);
}

struct LibraryEntry {
    QString path; // as found: "<folder>/<name>"
    qint64 size = 0; // of the file
    QDateTime modified;
    // The image as the update reads it; problem is set when it would refuse it.
    std::optional<ImageProblem> problem;
    qint64 dataBytes = 0;
    AddressRange range; // lowest data address to the end of the highest record
    quint32 crc = 0; // of the data bytes in address order
    std::optional<BackupInfo> info; // the description beside a backup
};

// Reads and describes one image file.
LibraryEntry describeImage(const QString& path);

// The data of an image in address order (records sorted by address, stable): what the
// library's CRC-32 is computed over.
QByteArray dataInAddressOrder(const Image& image);

// The image files ("*.mot", any case) directly in each folder, in folder order, each
// folder's files sorted by name ignoring case. A folder that is missing or not a folder gives none.
QStringList libraryFiles(const QStringList& folders);

// The firmware folder and its backup folder, relative to the working folder.
QStringList libraryFolders();

// Lists and describes the images of some folders on a thread of its own. Entries arrive
// through `found` in batches on the scanner's thread (it collects them a few times a
// second), then `finished`; a new scan or the scanner's end stops the one running, and
// nothing of a stopped scan arrives after it.
class LibraryScanner : public QObject {
    Q_OBJECT
public:
    explicit LibraryScanner(QObject* parent = nullptr);
    ~LibraryScanner() override;

    void scan(const QStringList& folders);
    void stop();
    // From scan() until `finished` has been sent.
    bool scanning() const;
    // What describes each file, on the scan's thread (describeImage unless told).
    void setDescriber(std::function<LibraryEntry(const QString&)> describe)
    {
        describe_ = std::move(describe);
    }

signals:
    void listed(int files); // the number of image files to describe
    void found(const QList<vestrel::firmware::LibraryEntry>& entries);
    void finished();

private:
    struct Scan;
    void take();

    std::thread worker_;
    QTimer collect_;
    std::function<LibraryEntry(const QString&)> describe_ = describeImage;
    std::shared_ptr<Scan> scan_;
};

} // namespace vestrel::firmware

Q_DECLARE_METATYPE(vestrel::firmware::LibraryEntry)
