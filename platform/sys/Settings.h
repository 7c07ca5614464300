#pragma once
// Secrets of the installation, read from the environment with the installation's values
// as defaults. They are never logged, shown or passed on a command line, and no child
// process inherits them.
#include <QString>
#include <QStringList>

namespace platform::sys {

QString databasePassword();      // KORVADEN_DB_PASSWORD: key of the embedded database file
QString serverPassword();        // KORVADEN_SERVER_PASSWORD: the database server's login
QString defaultAdminPassword();  // KORVADEN_ADMIN_PASSWORD: first password of "yonetici"
// True when the first password of "yonetici" is the published one (no setting gave
// another): only then may the program name it.
bool defaultAdminPasswordIsPublished();

// The names of the three variables above.
QStringList secretVariables();

// Moves the secrets out of the process environment into the program's memory, where the
// functions above read them: no child process (the backup client, the browser) inherits
// them, and each child gets only what it is handed. Call once at start, before any other
// thread or child process starts.
void takeSecretsFromEnvironment();

// The process's memory holds the database key: a crash must leave no core file with it,
// and no other process of the user may read the memory (no core dumps, not dumpable).
void disableCoreDumps();

}  // namespace platform::sys
