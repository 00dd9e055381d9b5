// Small helpers of the history tests: a store in a temporary folder, files written whole.
#pragma once

#include "history/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace vestrel::history::testing {

// A failed check marks the running test as failed but returns only from this helper, so the caller
// carries on.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A file that cannot be opened reads as empty, the same as one without bytes.
inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline std::unique_ptr<Store> openStore(const QString& path,
    const QString& laptop = QStringLiteral("laptop-1"), OpenResult* result = nullptr)
{
    OpenResult r;
    auto store = Store::open(path, Author{QStringLiteral("Anna"), laptop}, &r);
    // Handed over even when no store came back, so the caller can read the reason.
    if (result)
        *result = r;
    return store;
}

} // namespace vestrel::history::testing
