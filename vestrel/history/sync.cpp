/*
 * Exchanges records between the laptop's store and a PostgreSQL server, in batches: first it sends
 * what the server lacks, then it fetches what has arrived there since the last sync.
 * syncWithServer() parses the connection string, connects, compares schema versions and reads the
 * server's identity, under which the store keeps its progress. A sent batch is marked as shared
 * only after the server has committed it, so an interruption leads to repeated work and not to a
 * lost record. Record uuids let the server ignore the repeats.
 */
#include "history/sync.h"

#include "history/rows.h"
#include "history/schema.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace vestrel::history {

// Splits the text into the parts the driver takes by name and an options string for the rest.
// "host=db port=5433 sslmode=require" gives that host and port and the options
// "sslmode=require;connect_timeout=10". On failure `error` is set, and the other fields may be
// only partly filled.
ServerAddress parseConnectionString(const QString& text)
{
    ServerAddress a;
    QStringList rest;
    // key=value or key='quoted value' (\' and \\ inside quotes), blanks between.
    static const QRegularExpression pair(
        QStringLiteral("\\s*([A-Za-z_]+)\\s*=\\s*('((?:[^'\\\\]|\\\\.)*)'|[^\\s']*)"));
    qsizetype at = 0;
    while (at < text.size() && !text.mid(at).trimmed().isEmpty()) {
        // Anchored at the current offset, so stray text between pairs is reported and not skipped.
        const QRegularExpressionMatch m = pair.match(text, at, QRegularExpression::NormalMatch,
            QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch()) {
            a.error = QStringLiteral("not a connection string: %1").arg(text.mid(at).trimmed());
            return a;
        }
        at = m.capturedEnd();
        const QString key = m.captured(1).toLower();
        // Group 3 is the inside of the quotes and is null for an unquoted value.
        QString value = m.captured(3).isNull() ? m.captured(2) : m.captured(3);
        value.replace(QLatin1String("\\'"), QLatin1String("'"))
            .replace(QLatin1String("\\\\"), QLatin1String("\\"));
        // Checked before any value is stored, and the error does not repeat the password. The key
        // is already in lower case, so "Password" is caught too.
        if (key == QLatin1String("password")) {
            a.error = QStringLiteral("the connection string holds a password: keep it in the password file "
                                     "(~/.pgpass) or give it when asked");
            return a;
        }
        if (key == QLatin1String("host"))
            a.host = value;
        else if (key == QLatin1String("dbname"))
            a.database = value;
        else if (key == QLatin1String("user"))
            a.user = value;
        else if (key == QLatin1String("port"))
            a.port = value.toInt();
        else if (value.contains(u' ') || value.contains(u';'))
            // The driver passes the options on blank-separated: a value with blanks in it
            // would be read as several.
            a.error = QStringLiteral("%1: a value with blanks cannot be passed on").arg(key);
        else
            rest << key + u'=' + value;
    }
    // Limits the wait for a server that does not answer, unless the string sets its own limit.
    if (!rest.join(u' ').contains(QLatin1String("connect_timeout=")))
        rest << QStringLiteral("connect_timeout=10");
    a.options = rest.join(u';');
    return a;
}

namespace {

// Gives every connection its own name, since addDatabase() replaces an existing connection of the
// same name. It is atomic so that two threads cannot draw the same number.
std::atomic<int> connections{0};

// The advisory lock every sending transaction holds ("vestrel" in ASCII).
constexpr qint64 sendingLock = 0x76657374726c;

// Keeps a named database connection registered for as long as the object lives. Queries on it must
// be gone before it is destroyed.
class Connection {
public:
    explicit Connection(const ServerAddress& a, const QString& password)
        : name_(QStringLiteral("vestrel-history-server-%1").arg(++connections))
    {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
        db_.setHostName(a.host);
        db_.setDatabaseName(a.database);
        db_.setUserName(a.user);
        // A port that is not a number was turned into 0 by toInt() and leaves the driver's default
        // in place.
        if (a.port > 0)
            db_.setPort(a.port);
        if (!password.isEmpty())
            db_.setPassword(password);
        db_.setConnectOptions(a.options);
    }
    ~Connection()
    {
        db_.close();
        // The handle has to be let go first: removeDatabase() expects that no QSqlDatabase still
        // refers to the connection.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    QSqlDatabase& db() { return db_; }

private:
    QString name_;
    QSqlDatabase db_;
};

bool exec(QSqlQuery& q, const QString& sql, QString* error)
{
    if (q.exec(sql))
        return true;
    *error = q.lastError().text();
    return false;
}

} // namespace

// An empty `error` in the result means the sync ran to its end. After a failure, `sent` and
// `fetched` still count the batches completed before it, and a later call carries on from there.
SyncResult syncWithServer(Store& store, const QString& connectionString, const SyncOptions& options)
{
    SyncResult result;
    const ServerAddress address = parseConnectionString(connectionString);
    if (!address.error.isEmpty()) {
        result.error = address.error;
        return result;
    }
    if (store.readOnly()) {
        result.error = QStringLiteral("the store was made by a newer program; it is only read");
        return result;
    }
    Connection c(address, options.password);
    if (!c.db().open()) {
        result.error = c.db().lastError().text();
        // Tells a missing or refused password from other failures by the server's wording, so that
        // the caller can react to it.
        result.needsPassword = result.error.contains(QLatin1String("no password supplied"))
                               || result.error.contains(QLatin1String("password authentication failed"));
        return result;
    }
    const int version = schemaVersion(c.db(), &result.error);
    if (version < 0)
        return result;
    if (version == 0) {
        result.error = QStringLiteral(
            "the server holds no history: its administrator runs the setup script first");
        return result;
    }
    result.serverNewer = version > knownSchemaVersion();
    result.serverOlder = version < knownSchemaVersion();
    // Sending needs equal schema versions. With a server one version behind or ahead, the first
    // loop is skipped and only fetching takes place.
    const bool send = !result.serverNewer && !result.serverOlder;
    // The server's identity, made by its setup script: what the laptop notes as held and
    // fetched is noted for this server only.
    QString server;
    {
        QSqlQuery id(c.db());
        if (!id.exec(QStringLiteral("SELECT id FROM server_identity")) || !id.next()) {
            result.error = id.lastError().isValid()
                               ? id.lastError().text()
                               : QStringLiteral("the server has no identity: run the setup script");
            return result;
        }
        server = id.value(0).toString();
    }
    // A batch of 0 would make LIMIT return no rows, which the fetching loop would take for the
    // end.
    const int batch = qMax(1, options.batch);

    // What the server lacks.
    for (int n = 0; send; ++n) {
        bool read = false;
        // Each round asks again, and markShared() below is what shrinks the answer. With 250
        // records and a batch of 100, the rounds bring 100, 100, 50 and then none, which ends the
        // loop.
        const QList<Record> records = store.unsharedRecords(server, batch, &read);
        if (!read) {
            result.error = store.lastError();
            return result;
        }
        if (records.isEmpty())
            break;
        QSqlQuery q(c.db());
        if (!c.db().transaction()) {
            result.error = c.db().lastError().text();
            return result;
        }
        // The lock lasts until commit or rollback, so senders take turns. If they overlapped, a
        // higher arrival number could become visible before a lower one, and a laptop that noted
        // the higher would never fetch the other.
        bool ok = exec(q, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(sendingLock), &result.error)
                  && q.prepare(
                      QStringLiteral("INSERT INTO records (%1) VALUES (%2) ON CONFLICT (uuid) DO NOTHING")
                          .arg(recordColumns(), recordPlaces()));
        int taken = 0;
        QList<QUuid> uuids;
        for (const Record& r : records) {
            if (!ok)
                break;
            bindRecord(q, r);
            ok = q.exec();
            if (!ok)
                result.error = q.lastError().text();
            // A record the server already has affects no row, so it is not counted but is still
            // marked as shared. If 3 of 50 were there already, `sent` grows by 47 and 50 uuids are
            // marked.
            taken += q.numRowsAffected() > 0 ? 1 : 0;
            uuids << r.uuid;
        }
        // The hook gets the direction (true for sending) and the batch number from 0; returning
        // false rolls this batch back.
        if (ok && options.beforeCommit && !options.beforeCommit(true, n)) {
            ok = false;
            result.error = QStringLiteral("stopped");
        }
        if (ok && !c.db().commit()) {
            ok = false;
            result.error = c.db().lastError().text();
        }
        if (!ok) {
            c.db().rollback();
            return result;
        }
        result.sent += taken;
        // Cut here, the batch is sent again next time and ignored by the server.
        if (!store.markShared(server, uuids)) {
            result.error = store.lastError();
            return result;
        }
    }

    // What the laptop lacks.
    for (int n = 0;; ++n) {
        const qint64 from = store.fetchedUpTo(server);
        QSqlQuery q(c.db());
        q.setForwardOnly(true);
        // A server older than the laptops' own identities has none to give.
        QString columns = recordColumns();
        // The alias keeps the number and order of the columns, which recordFromRow() reads by
        // position.
        if (version < 2)
            columns.replace(QLatin1String("laptop_id"), QLatin1String("'' AS laptop_id"));
        q.prepare(QStringLiteral("SELECT arrival, %1 FROM records WHERE arrival > ? ORDER BY arrival LIMIT ?")
                      .arg(columns));
        q.addBindValue(from);
        q.addBindValue(batch);
        if (!q.exec()) {
            result.error = q.lastError().text();
            return result;
        }
        QList<Record> records;
        qint64 upTo = from;
        while (q.next()) {
            // Rows come in arrival order, so the last one holds the highest number. From 40 with a
            // batch of 3, arrivals 41, 44 and 45 set this to 45, and the next round asks for those
            // above it; gaps do no harm.
            upTo = q.value(0).toLongLong();
            records << recordFromRow(q, 1);
        }
        // next() returns false on an error as well as at the end, so a broken read must be told
        // apart before the rows are used.
        if (q.lastError().isValid()) {
            result.error = q.lastError().text();
            return result;
        }
        if (records.isEmpty()) {
            // Noted once per sync, so the last sync's time is known also when nothing came.
            int none = 0;
            store.addReceived({}, &none, Store::Progress{server, from});
            break;
        }
        // Stopping here leaves both the records and the progress of this batch unstored, so the
        // next sync fetches it again.
        if (options.beforeCommit && !options.beforeCommit(false, n)) {
            result.error = QStringLiteral("stopped");
            return result;
        }
        int added = 0;
        if (!store.addReceived(records, &added, Store::Progress{server, upTo})) {
            result.error = store.lastError();
            return result;
        }
        // The query does not leave out records this laptop has sent itself, so the store's own
        // count is added and not the size of the batch.
        result.fetched += added;
    }
    return result;
}

} // namespace vestrel::history
