/*
 * Runs one sync at a time on a worker thread: start() resets the shared report and launches the
 * thread, whose lambda fills it, and the finished handler, back on this object's thread, drops the
 * thread and emits the report.
 */
#include "history/backgroundsync.h"

#include <QThread>

namespace vestrel::history {

QString syncFailure(const SyncResult& result, bool* unreachable)
{
    QString why = result.error;
    *unreachable = why.contains(QLatin1String("QPSQL: Unable to connect")) && !result.needsPassword;
    why.remove(QLatin1String("QPSQL: Unable to connect"));
    return why.simplified();
}

BackgroundSync::BackgroundSync(QString storePath, QObject* parent)
    : QObject(parent), path_(std::move(storePath))
{
    qRegisterMetaType<SyncReport>();
}

BackgroundSync::~BackgroundSync()
{
    // The lambda uses path_ and report_ through this, so the members must outlive it.
    if (thread_)
        thread_->wait();
}

bool BackgroundSync::start(const QString& connectionString, const QString& password,
    const QString& technician)
{
    if (thread_)
        return false;
    report_ = SyncReport();
    thread_ = QThread::create([this, connectionString, password, technician] {
        OpenResult opened;
        const std::unique_ptr<Store> store = Store::open(path_, Author{technician, QString()}, &opened);
        // The report then keeps its default result and an unshared of -1.
        if (!store) {
            report_.storeError = opened.error;
            return;
        }
        SyncOptions options;
        options.password = password;
        report_.result = syncWithServer(*store, connectionString, options);
        report_.unshared = store->unshared();
        report_.lastSync = store->lastSync();
    });
    // With this as context, thread_ is cleared on the object's own thread.
    connect(thread_, &QThread::finished, this, [this] {
        thread_->deleteLater();
        thread_ = nullptr;
        emit finished(report_);
    });
    thread_->start(QThread::LowPriority);
    return true;
}

} // namespace vestrel::history
