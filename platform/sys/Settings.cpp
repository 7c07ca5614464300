#include "platform/sys/Settings.h"

#include <QtGlobal>

namespace platform::sys {

namespace {

QString setting(const char *name, const QString &fallback)
{
    if (qEnvironmentVariableIsSet(name))
        return qEnvironmentVariable(name);
    return fallback;
}

}  // namespace

QString databasePassword()
{
    // Twenty Latin-1 characters, as the database file was always keyed.
    return setting("KORVADEN_DB_PASSWORD",
                   QStringLiteral(u"\u00DE\u00B5\u00B6\u00CA\u00D0\u00DD\u00D7\u00C6\u00D8\u00D5"
                                  u"\u00B9\u00C8\u00C7\u00DC\u00AB\u00D1\u00A4\u00D3\u00D2\u00AF"));
}

QString serverPassword() { return setting("KORVADEN_SERVER_PASSWORD", QStringLiteral("Lomav3851Tek")); }

namespace {
const QString publishedAdminPassword = QStringLiteral("735029");
}

QString defaultAdminPassword() { return setting("KORVADEN_ADMIN_PASSWORD", publishedAdminPassword); }

bool defaultAdminPasswordIsPublished() { return defaultAdminPassword() == publishedAdminPassword; }

}  // namespace platform::sys
