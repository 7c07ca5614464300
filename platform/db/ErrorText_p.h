#pragma once
// What the user reads when the database fails: one table of Turkish messages, chosen by the
// error's code (SQLite's result code, the server's SQLSTATE, how a connection attempt
// ended), never by the database's words. Each message says what happened and what to do; the
// database's own text goes with it as the error's detail.
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QByteArray>

namespace platform::db {

// An error of the database file `file`: `code` is SQLite's extended result code,
// `systemError` the system's error number behind it (0 when none).
DbError fileError(int code, int systemError, const QString &text, const QString &file);

// How long a writer waits for another one on the file, and what it is told after.
constexpr int fileBusyTimeoutMs = 5000;
QString fileBusyMessage();

// A statement the server refused with `sqlstate`.
DbError serverError(const QByteArray &sqlstate, const QString &text);

// A connection to the server that could not be made: `sqlstate` is the server's own answer
// (empty when no server answered); `passwordMissing` when it asked for a password and none
// was set.
DbError serverConnectError(const QByteArray &sqlstate, bool passwordMissing, const QString &text,
                           const ConnectionParams &params);

// The link to the server that went while a statement was under way.
DbError serverLostError(const QString &text);

}  // namespace platform::db
