// Test support: small image files written record by record, in the order given, so that
// a test can lay out overlapping, descending or out-of-range records at will.
#pragma once

#include "firmware/backup.h"

#include <QFile>
#include <initializer_list>

namespace vestrel::testing {

struct ImageRecord {
    unsigned int address;
    int size;
};

// An image file (header, the records, end line) whose bytes follow their addresses.
inline QString writeImage(const QString& path, std::initializer_list<ImageRecord> records)
{
    QByteArray text = "S0030000FC\n";
    for (const ImageRecord& r : records) {
        QByteArray data(r.size, '\0');
        for (int i = 0; i < r.size; ++i)
            data[i] = char((r.address + unsigned(i)) * 13);
        const QByteArray one = vestrel::firmware::formatImage(r.address, data, r.size);
        text += one.mid(11, one.size() - 11 - 13); // the record line alone
    }
    text += "S804000000FB\n";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

} // namespace vestrel::testing
