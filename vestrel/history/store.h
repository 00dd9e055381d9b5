// The laptop's store: one SQLite file (WAL, a busy timeout, so that the window and the
// command-line tool may have it open at once) holding every record of every stove. It
// is created on first use and migrated to the schema this program knows; records are
// only ever added.
#pragma once

#include "history/record.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vestrel::history {

// File system types (statfs f_type) of network file systems, on which an SQLite file
// shared by several laptops locks up and is damaged: NFS, SMB, CIFS, SMB2 and the like.
bool isNetworkFileSystem(qint64 type);
// The type of the file system holding `path` (an existing folder); -1 when unknown.
qint64 fileSystemType(const QString& path);

// The store's place in the program's folder.
QString storePath();

struct Author {
    QString technician;
    QString laptop; // the laptop's name (its host name by default)
};

struct OpenResult {
    QString error; // empty when the store opened, else the text to show
    bool networkRefused = false; // the folder is on a network file system
    QString setAside; // a damaged file was renamed to this name and a new store made
    QString notice; // what to tell the user of that
    bool readOnly = false; // the store's schema is newer than this program's
};

struct StoveSummary {
    QString serial;
    QString model;
    QString customer; // the latest one named
    int records = 0;
    QDateTime last; // the newest record's time
};

class Store {
public:
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens the store at path (creating folder and file when missing). fileSystemOf
    // replaces fileSystemType (tests). Nothing when it cannot be used: result says why.
    static std::unique_ptr<Store> open(const QString& path, const Author& author, OpenResult* result,
        const std::function<qint64(const QString&)>& fileSystemOf = {});

    const Author& author() const { return author_; }
    bool readOnly() const { return readOnly_; }
    // This store's own identity, made with it and carried by every record it makes.
    const QString& laptopId() const { return laptopId_; }
    QSqlDatabase& database() { return db_; }
    QString lastError() const { return error_; }

    enum class Added { New, AlreadyThere, Failed };
    // Adds a record made on this laptop: a random UUID when it has none, the author,
    // the laptop's clock and its next sequence number. A record whose UUID is there
    // already is left alone.
    Added add(Record& record);
    // Adds several in one transaction; counts what was new and what was there.
    struct Counts {
        int added = 0;
        int alreadyThere = 0;
    };
    bool add(QList<Record>& records, Counts* counts);
    // Records fetched from a team server, kept as they were made and noted as held by
    // it, in one transaction with a note of how far its records have been fetched
    // (see fetchedUpTo); records already there are left alone.
    struct Progress {
        QString server; // the server's identity
        qint64 arrival = 0;
    };
    bool addReceived(const QList<Record>& records, int* added, const Progress& progress);
    // How far a server's records have been fetched (0: nothing yet), and when the last
    // sync with any server went through (invalid: never).
    qint64 fetchedUpTo(const QString& server);
    QDateTime lastSync();
    // Notes records as held by a team server, in one transaction (a step of a sync with
    // it: the server of unshared()'s default and of lastSync()).
    bool markShared(const QString& server, const QList<QUuid>& uuids);
    // Up to `limit` records a server is not known to hold, files included, in the order
    // this laptop made them. Nothing with *ok false when they cannot be read.
    QList<Record> unsharedRecords(const QString& server, int limit, bool* ok);
    bool contains(const QUuid& uuid);
    // Puts records on a stove: an assignment record for each (see kind::assignment).
    bool assign(const QList<QUuid>& records, const QString& serial, const QString& model);

    // A stove's records (its own that no assignment moved elsewhere, and those assigned
    // to it), newest first (by when they happened, then by when and in which
    // order a laptop recorded them); files are left out (see record()). limit < 0: all.
    QList<Record> timeline(const QString& serial, const QString& model, int limit = -1, int offset = 0);
    int recordCount(const QString& serial, const QString& model);
    std::optional<Record> record(const QUuid& uuid);
    // The records on no stove (made while none was named, never assigned), newest first.
    QList<Record> unassigned(int limit = -1);
    // Stoves whose serial number starts with prefix (exact case), by serial.
    QList<StoveSummary> findSerial(const QString& prefix, int limit = 50);
    // Stoves whose serial number starts with, or whose customer or model contains, the
    // text (ignoring case for the latter two).
    QList<StoveSummary> search(const QString& text, int limit = 50);
    // The models recorded with a serial number (more than one: ask which is meant).
    QStringList modelsOf(const QString& serial);
    // A stove's newest parameter backup, if any.
    std::optional<Record> latestBackup(const QString& serial, const QString& model);
    // Records a server is not known to hold; by default the server of the last sync
    // (every record when there was none).
    int unshared(const QString& server = QString());

private:
    Store() = default;
    bool begin();
    bool commit();
    void rollback();
    Added insert(Record& record, qint64* sequence, QSqlQuery& exists, QSqlQuery& insert);

    QSqlDatabase db_;
    QString connection_;
    Author author_;
    bool readOnly_ = false;
    QString laptopId_;
    QString error_;
};

} // namespace vestrel::history
