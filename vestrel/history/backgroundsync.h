// A sync with the team server on a thread of its own, so that the window, and the board's
// exchanges with it, never wait for the network: the thread opens its own connection to
// the laptop's store (an SQLite connection belongs to one thread), syncs, and tells what
// came of it on the thread that started it, with how many records are still not shared.
#pragma once

#include "history/sync.h"

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>

class QThread;

namespace vestrel::history {

struct SyncReport {
    SyncResult result;
    int unshared = -1; // records the server is not known to hold (-1: the store could not be read)
    QDateTime lastSync; // invalid: never
    QString storeError; // the store could not be opened
};

// Why a sync did not go through, in few words (libpq's reason spans lines and the driver
// adds its own words to a failed connection); unreachable set for a server out of reach.
QString syncFailure(const SyncResult& result, bool* unreachable);

class BackgroundSync : public QObject {
    Q_OBJECT
public:
    explicit BackgroundSync(QString storePath, QObject* parent = nullptr);
    ~BackgroundSync() override; // waits for a sync under way (libpq gives up connecting after 10 s)

    bool running() const { return thread_ != nullptr; }
    // Starts a sync with the server (a libpq connection string), the password asked
    // for this session (empty: none); false when one runs already.
    bool start(const QString& connectionString, const QString& password, const QString& technician);

signals:
    void finished(const vestrel::history::SyncReport& report);

private:
    QString path_;
    QThread* thread_ = nullptr;
    SyncReport report_; // written by the thread, read once it has ended
};

} // namespace vestrel::history

Q_DECLARE_METATYPE(vestrel::history::SyncReport)
