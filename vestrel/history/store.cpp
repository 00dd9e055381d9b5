/*
 * Opens and writes an SQLite file of records. Store::open() turns down network folders, checks and
 * migrates the file, and puts a damaged one aside before trying once more with a new one. Each
 * writing method runs between begin() and commit(), and rolls back on a failed statement, so a
 * batch goes in whole or not at all. Records made here pass through insert(), which stamps them
 * with author, identity and sequence number; fetched ones are bound as they came. The shared and
 * fetched tables, written in those same transactions, say what a server holds and how far its
 * records were read.
 */
#include "history/store.h"

#include "base/texts.h"
#include "history/rows.h"
#include "history/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QDeadlineTimer>
#include <QSysInfo>
#include <QThread>
#include <QVariant>

#include <atomic>
#include <sys/vfs.h>

namespace vestrel::history {

bool isNetworkFileSystem(qint64 type)
{
    // The cast keeps the low 32 bits, so a type that arrives sign-extended still meets its case.
    // An unknown type, -1, becomes 0xFFFFFFFF, matches nothing and counts as local.
    switch (quint32(type)) {
    case 0x6969: // NFS
    case 0x517B: // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x564C: // NCP
    case 0x01021997: // 9P (v9fs)
    case 0x65735546: // FUSE (sshfs and other remote mounts)
    case 0x73757245: // Coda
    case 0x5346414F: // AFS
    case 0x6B414653: // kAFS
    case 0x19830326: // FhGFS / BeeGFS
    case 0x47504653: // GPFS
    case 0x0BD00BD0: // Lustre
    case 0x013111A8: // IBRIX
        return true;
    default: return false;
    }
}

qint64 fileSystemType(const QString& path)
{
    struct statfs s;
    if (statfs(QFile::encodeName(path).constData(), &s) != 0)
        return -1;
    // Going through quint32 keeps a type with its top bit set positive: 0xFF534D42 held in a
    // signed 32-bit field would otherwise come out as -11317950. It also keeps real types apart
    // from the -1 of a failed call.
    return qint64(quint32(s.f_type));
}

QString storePath() { return QStringLiteral("history/history.sqlite"); }

namespace {

// Numbers the Qt connection names. Qt replaces a connection when another is added under the same
// name, so two stores open in one process must not share one.
std::atomic<int> connections{0};

// How long a store held by another process is waited for.
constexpr int busyMilliseconds = 10000;

// Judged by the message because migrate() hands back its error only as text.
bool busy(const QString& error) { return error.contains(QLatin1String("locked")); }

// SQLite's result codes of a file that is no database, or a damaged one.
bool damaged(const QSqlError& e)
{
    // Extended result codes keep the primary code in their low byte: 267 & 0xff is 11, so it
    // counts as damaged too. An empty code reads as 0 and does not.
    const int code = e.nativeErrorCode().toInt();
    return (code & 0xff) == 26 || (code & 0xff) == 11;
}

QString setAsideName(const QString& path)
{
    const QString base = path + QStringLiteral(".damaged-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString name = base;
    // A second file set aside within the same second gets the ending -2, the next -3, so an
    // earlier one is not overwritten.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + QStringLiteral("-%1").arg(n);
    return name;
}

// Opens the file and checks it is a readable database; false with damagedFile set when
// SQLite finds it is none or a damaged one.
bool openFile(QSqlDatabase& db, const QString& path, bool* damagedFile, QString* error)
{
    *damagedFile = false;
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyMilliseconds));
    if (!db.open()) {
        *error = db.lastError().text();
        *damagedFile = damaged(db.lastError());
        return false;
    }
    // SQLite may open a file without reading it, so a file that is no database can show itself
    // only at the first of these statements. quick_check has to stay last, because its rows are
    // the ones read from q after the loop.
    QSqlQuery q(db);
    for (const char* s : {"PRAGMA journal_mode = WAL", "PRAGMA quick_check"}) {
        if (!q.exec(QString::fromLatin1(s))) {
            *error = q.lastError().text();
            *damagedFile = damaged(q.lastError());
            db.close();
            return false;
        }
    }
    // quick_check answers with the single row "ok", or with rows that describe what is wrong; the
    // first of those becomes the error text.
    if (!q.next() || q.value(0).toString() != QLatin1String("ok")) {
        *error = q.value(0).toString();
        *damagedFile = true;
        db.close();
        return false;
    }
    return true;
}

} // namespace

Store::~Store()
{
    // Qt wants no QSqlDatabase handle left on a connection when it is removed, so the member is
    // emptied first. Copies taken from database() must be gone by then as well.
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connection_);
}

std::unique_ptr<Store> Store::open(const QString& path, const Author& author, OpenResult* result,
    const std::function<qint64(const QString&)>& fileSystemOf)
{
    *result = OpenResult();
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder)) {
        result->error = QStringLiteral("%1: cannot be made").arg(folder);
        return nullptr;
    }
    // Asked only after mkpath(), since statfs() needs a folder that exists.
    const qint64 type = fileSystemOf ? fileSystemOf(folder) : fileSystemType(folder);
    if (isNetworkFileSystem(type)) {
        result->networkRefused = true;
        result->error = text(890).arg(QDir::toNativeSeparators(folder));
        return nullptr;
    }
    // The constructor is private, which rules out std::make_unique here.
    std::unique_ptr<Store> s(new Store);
    s->author_ = author;
    if (s->author_.laptop.isEmpty())
        s->author_.laptop = QSysInfo::machineHostName();
    s->connection_ = QStringLiteral("vestrel-history-%1").arg(++connections);
    s->db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), s->connection_);
    bool damagedFile = false;
    QString error;
    // While another process makes the file, turns it to WAL or migrates it, SQLite may
    // answer "locked" at once, without waiting: the opening is tried again meanwhile.
    auto openAndMigrate = [&] {
        // Each call gets its own ten seconds. The deadline is looked at only between attempts, and
        // an attempt may itself wait for the busy timeout, so the whole can take longer.
        QDeadlineTimer deadline(busyMilliseconds);
        for (;;) {
            const bool ok = openFile(s->db_, info.absoluteFilePath(), &damagedFile, &error)
                            && migrate(s->db_, &s->readOnly_, &error);
            // Only a "locked" answer is worth another try; damage and other errors end the loop at
            // once.
            if (ok || damagedFile || !busy(error) || deadline.hasExpired())
                return ok;
            // A new database name or new connect options take effect only on a closed connection,
            // and openFile() sets both again.
            s->db_.close();
            QThread::msleep(20);
        }
    };
    bool ok = openAndMigrate();
    if (!ok && !damagedFile && schemaVersion(s->db_) < 0 && s->db_.isOpen())
        damagedFile = damaged(s->db_.lastError());
    if (!ok && damagedFile) {
        // Kept under another name (nothing is thrown away); a new store is made, which an
        // import of the folders fills again.
        s->db_.close();
        const QString aside = setAsideName(info.absoluteFilePath());
        if (!QFile::rename(info.absoluteFilePath(), aside)) {
            result->error = QStringLiteral("%1: %2").arg(path, error);
            return nullptr;
        }
        // SQLite finds these two by the database's name. The -wal file may hold changes not yet in
        // the damaged file, and must not be left lying beside the new store. Either may be
        // missing, so the results are not looked at.
        for (const char* end : {"-wal", "-shm"})
            QFile::rename(info.absoluteFilePath() + QLatin1String(end), aside + QLatin1String(end));
        result->setAside = aside;
        result->notice = text(891).arg(QDir::toNativeSeparators(aside));
        // Tried once only: should the new file fail too, the error is returned, with setAside
        // still naming the old file.
        ok = openAndMigrate();
    }
    if (!ok) {
        result->error = QStringLiteral("%1: %2").arg(path, error);
        return nullptr;
    }
    result->readOnly = s->readOnly_;
    QSqlQuery id(s->db_);
    if (id.exec(QStringLiteral("SELECT id FROM laptop_identity")) && id.next())
        s->laptopId_ = id.value(0).toString();
    return s;
}

// IMMEDIATE takes the write lock at the start. insert() can then read the highest sequence number
// and count on from it without another process adding records in between.
bool Store::begin()
{
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        error_ = q.lastError().text();
        return false;
    }
    return true;
}

// A COMMIT that fails can leave the transaction open, and the next BEGIN would then fail, so it is
// rolled back. The error text is taken before that.
bool Store::commit()
{
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("COMMIT"))) {
        error_ = q.lastError().text();
        rollback();
        return false;
    }
    return true;
}

void Store::rollback() { QSqlQuery(db_).exec(QStringLiteral("ROLLBACK")); }

// A failed query also answers false, without setting lastError().
bool Store::contains(const QUuid& uuid)
{
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT 1 FROM records WHERE uuid = ?"));
    q.addBindValue(uuid.toString(QUuid::WithoutBraces));
    return q.exec() && q.next();
}

// Fills in r and stores it, inside the transaction add() has begun and with the two statements
// add() prepared. *sequence is -1 until the first new record needs it, then holds the last number
// given. With 41 as the highest stored, two new records get 42 and 43; one already there returns
// earlier and uses up no number.
Store::Added Store::insert(Record& r, qint64* sequence, QSqlQuery& exists, QSqlQuery& insert)
{
    if (r.uuid.isNull()) {
        r.uuid = QUuid::createUuid();
    } else {
        exists.addBindValue(r.uuid.toString(QUuid::WithoutBraces));
        if (!exists.exec()) {
            error_ = exists.lastError().text();
            return Added::Failed;
        }
        const bool there = exists.next();
        // Frees the statement for the next record's UUID.
        exists.finish();
        if (there)
            return Added::AlreadyThere;
    }
    if (*sequence < 0) {
        QSqlQuery q(db_);
        // Records made before the store had an identity count on by the laptop's name.
        q.prepare(QStringLiteral("SELECT coalesce(max(sequence), 0) FROM records"
                                 " WHERE laptop_id = ? OR (laptop_id = '' AND laptop = ?)"));
        q.addBindValue(laptopId_);
        q.addBindValue(author_.laptop);
        if (!q.exec() || !q.next()) {
            error_ = q.lastError().text();
            return Added::Failed;
        }
        *sequence = q.value(0).toLongLong();
    }
    // A record found in a folder keeps the technician it names (a visit's report).
    if (r.technician.isEmpty())
        r.technician = author_.technician;
    // Unlike the technician, these are overwritten whatever the record brought, as they say where
    // and when it entered this store.
    r.laptop = author_.laptop;
    r.laptopId = laptopId_;
    r.recorded = QDateTime::currentDateTimeUtc();
    r.sequence = ++*sequence;
    if (!r.happened.isValid())
        r.happened = r.recorded;
    bindRecord(insert, r);
    if (!insert.exec()) {
        error_ = insert.lastError().text();
        return Added::Failed;
    }
    return Added::New;
}

// The assigned records themselves are not changed: each new record points at one through corrects,
// and the reading side lets the newest assignment win. Assigning again therefore just adds
// another.
bool Store::assign(const QList<QUuid>& uuids, const QString& serial, const QString& model)
{
    QList<Record> assignments;
    for (const QUuid& u : uuids) {
        Record a;
        a.kind = QString::fromLatin1(kind::assignment);
        a.serial = serial;
        a.model = model;
        a.corrects = u;
        a.summary = QStringLiteral("assigned %1").arg(u.toString(QUuid::WithoutBraces));
        assignments << a;
    }
    Counts counts;
    return add(assignments, &counts);
}

Store::Added Store::add(Record& record)
{
    QList<Record> one{record};
    Counts counts;
    if (!add(one, &counts))
        return Added::Failed;
    // Hands the caller the UUID, times and sequence number filled in on the copy.
    record = one.first();
    return counts.added ? Added::New : Added::AlreadyThere;
}

// After a failure the list may keep values already filled in. Adding it again keeps those UUIDs
// and takes fresh sequence numbers.
bool Store::add(QList<Record>& records, Counts* counts)
{
    *counts = Counts();
    if (readOnly_) {
        error_ = QStringLiteral("the store was made by a newer program; it is only read");
        return false;
    }
    if (!begin())
        return false;
    qint64 sequence = -1;
    QSqlQuery exists(db_), insertion(db_);
    exists.prepare(QStringLiteral("SELECT 1 FROM records WHERE uuid = ?"));
    insertion.prepare(
        QStringLiteral("INSERT INTO records (%1) VALUES (%2)").arg(recordColumns(), recordPlaces()));
    for (Record& r : records) {
        switch (insert(r, &sequence, exists, insertion)) {
        case Added::New: ++counts->added; break;
        case Added::AlreadyThere: ++counts->alreadyThere; break;
        case Added::Failed:
            rollback();
            *counts = Counts();
            return false;
        }
    }
    if (!commit()) {
        *counts = Counts();
        return false;
    }
    return true;
}

// Goes round insert(), which would replace the laptop, its identity and the sequence number with
// this laptop's own. Of three records with one already stored, *added becomes 2, yet all three are
// noted as shared.
bool Store::addReceived(const QList<Record>& records, int* added, const Progress& progress)
{
    *added = 0;
    if (!begin())
        return false;
    QSqlQuery q(db_), s(db_);
    q.prepare(QStringLiteral("INSERT OR IGNORE INTO records (%1) VALUES (%2)")
                  .arg(recordColumns(), recordPlaces()));
    s.prepare(QStringLiteral("INSERT OR IGNORE INTO shared (server, uuid) VALUES (?, ?)"));
    for (const Record& r : records) {
        bindRecord(q, r);
        s.addBindValue(progress.server);
        s.addBindValue(r.uuid.toString(QUuid::WithoutBraces));
        if (!q.exec() || !s.exec()) {
            error_ = q.lastError().isValid() ? q.lastError().text() : s.lastError().text();
            rollback();
            *added = 0;
            return false;
        }
        *added += q.numRowsAffected() > 0 ? 1 : 0;
    }
    // Written in the same transaction as the records, so the noted arrival cannot get ahead of
    // what is stored. An empty batch writes this row too.
    QSqlQuery p(db_);
    p.prepare(QStringLiteral("INSERT INTO fetched (server, arrival, synced) VALUES (?, ?, ?)"));
    p.addBindValue(progress.server);
    p.addBindValue(progress.arrival);
    p.addBindValue(storedTime(QDateTime::currentDateTimeUtc()));
    if (!p.exec()) {
        error_ = p.lastError().text();
        rollback();
        *added = 0;
        return false;
    }
    return commit();
}

// Rows are added to fetched, not updated, hence the maximum. A failed query also gives 0.
qint64 Store::fetchedUpTo(const QString& server)
{
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT coalesce(max(arrival), 0) FROM fetched WHERE server = ?"));
    q.addBindValue(server);
    return q.exec() && q.next() ? q.value(0).toLongLong() : 0;
}

QDateTime Store::lastSync()
{
    QSqlQuery q(db_);
    return q.exec(QStringLiteral("SELECT max(synced) FROM fetched")) && q.next()
               ? fromStoredTime(q.value(0).toString())
               : QDateTime();
}

bool Store::markShared(const QString& server, const QList<QUuid>& uuids)
{
    if (!begin())
        return false;
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("INSERT OR IGNORE INTO shared (server, uuid) VALUES (?, ?)"));
    for (const QUuid& u : uuids) {
        q.addBindValue(server);
        q.addBindValue(u.toString(QUuid::WithoutBraces));
        if (!q.exec()) {
            error_ = q.lastError().text();
            rollback();
            return false;
        }
    }
    // A step of a sync with this server, fetching nothing.
    QSqlQuery p(db_);
    // An aggregate without GROUP BY gives one row even when nothing matches. The arrival is thus
    // carried on, 120 staying 120, or starts at 0, and fetchedUpTo() does not move while
    // lastSync() does.
    p.prepare(QStringLiteral("INSERT INTO fetched (server, arrival, synced)"
                             " SELECT ?, coalesce(max(arrival), 0), ? FROM fetched WHERE server = ?"));
    p.addBindValue(server);
    p.addBindValue(storedTime(QDateTime::currentDateTimeUtc()));
    p.addBindValue(server);
    if (!p.exec()) {
        error_ = p.lastError().text();
        rollback();
        return false;
    }
    return commit();
}

// There is no offset: once a batch is passed to markShared(), the next call starts after it.
QList<Record> Store::unsharedRecords(const QString& server, int limit, bool* ok)
{
    *ok = false;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(
        QStringLiteral("SELECT %1 FROM records WHERE uuid NOT IN (SELECT uuid FROM shared WHERE server = ?)"
                       " ORDER BY laptop_id, laptop, sequence LIMIT ?")
            .arg(recordColumns()));
    q.addBindValue(server);
    q.addBindValue(limit);
    QList<Record> out;
    if (!q.exec()) {
        error_ = q.lastError().text();
        return out;
    }
    while (q.next())
        out << recordFromRow(q);
    *ok = !q.lastError().isValid();
    // next() returns false at the end and on an error alike, so a list cut short is dropped, not
    // passed off as complete.
    return *ok ? out : QList<Record>();
}

} // namespace vestrel::history
