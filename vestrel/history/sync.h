// Sharing the laptop's store with the team's PostgreSQL server: send the records the
// server lacks, fetch those the laptop lacks, by UUID, in batches each in one
// transaction on either side. A sync cut anywhere (network gone, server killed) leaves
// both sides consistent, and the next sync completes it: a batch the server took but
// the laptop did not note is sent again and ignored there; a batch fetched is noted
// with how far the fetch got in the same transaction.
//
// The server numbers the records in the order they arrive (`arrival`); every sending
// transaction holds one advisory lock until it commits, so the numbers become visible
// in their order and a laptop fetching "everything after n" misses nothing.
#pragma once

#include "history/store.h"

#include <QString>
#include <functional>
#include <optional>

namespace vestrel::history {

// A connection string as libpq takes it ("host=... dbname=... user=... sslmode=...").
struct ServerAddress {
    QString host, database, user;
    int port = -1;
    QString options; // the rest (sslmode, sslrootcert, passfile, ...), ';'-separated
    QString error; // why the text is refused (a password in it: the settings never hold one)
};
ServerAddress parseConnectionString(const QString& text);

struct SyncOptions {
    int batch = 500;
    // Asked for the password when the server wants one and libpq's password file has
    // none; the answer is kept for the session by the caller. Empty: no password.
    QString password;
    // Tests: called before each batch's commit (sending true, fetching false); false
    // stops the sync there as if the line was cut.
    std::function<bool(bool sending, int batch)> beforeCommit;
};

struct SyncResult {
    QString error; // empty when the sync went through
    int sent = 0; // records the server took in this sync
    int fetched = 0; // records new to the laptop
    bool serverNewer = false; // the server's schema is newer: read, never written
    bool serverOlder = false; // the server's schema is older: read, never written, until
        // its administrator runs the setup script of this version
    bool needsPassword = false; // the server asked for a password it was not given or refused it
};

SyncResult syncWithServer(Store& store, const QString& connectionString, const SyncOptions& options = {});

} // namespace vestrel::history
