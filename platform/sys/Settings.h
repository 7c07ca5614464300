#pragma once
// Secrets of the installation, read from the environment with the installation's values
// as defaults. They are never logged, shown or passed on a command line.
#include <QString>

namespace platform::sys {

QString databasePassword();      // KORVADEN_DB_PASSWORD: key of the embedded database file
QString serverPassword();        // KORVADEN_SERVER_PASSWORD: the database server's login
QString defaultAdminPassword();  // KORVADEN_ADMIN_PASSWORD: first password of "yonetici"
// True when the first password of "yonetici" is the published one (no setting gave
// another): only then may the program name it.
bool defaultAdminPasswordIsPublished();

}  // namespace platform::sys
