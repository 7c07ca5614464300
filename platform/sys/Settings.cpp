/*
 * Serves the installation's three secret variables. At start, takeSecretsFromEnvironment can copy
 * them into a process-wide hash and remove them from the environment. Each getter then looks in
 * that hash first, then in the environment, then falls back to a built-in value. The hash is a
 * plain static with no lock and is filled only by that one call, so the call must come before
 * other threads read a secret.
 */
#include "platform/sys/Settings.h"

#include <QHash>
#include <QtGlobal>

#include <sys/prctl.h>
#include <sys/resource.h>

namespace platform::sys {

namespace {

const char *const secretNames[] = {"KORVADEN_DB_PASSWORD", "KORVADEN_SERVER_PASSWORD", "KORVADEN_ADMIN_PASSWORD"};

// The secrets taken from the environment at start (see takeSecretsFromEnvironment).
QHash<QString, QString> &takenSecrets()
{
    static QHash<QString, QString> taken;
    return taken;
}

// A variable that is set but empty still wins over the fallback, because the test is whether it is
// set, not whether it holds text.
QString setting(const char *name, const QString &fallback)
{
    const QString key = QString::fromLatin1(name);
    const auto taken = takenSecrets().constFind(key);
    if (taken != takenSecrets().cend())
        return *taken;
    if (qEnvironmentVariableIsSet(name))
        return qEnvironmentVariable(name);
    return fallback;
}

}  // namespace

QStringList secretVariables()
{
    QStringList names;
    for (const char *name : secretNames)
        names.append(QString::fromLatin1(name));
    return names;
}

void takeSecretsFromEnvironment()
{
    for (const char *name : secretNames) {
        if (!qEnvironmentVariableIsSet(name))
            continue;
        takenSecrets().insert(QString::fromLatin1(name), qEnvironmentVariable(name));
        qunsetenv(name);
    }
}

void disableCoreDumps()
{
    // Zero for both the soft and the hard limit, so the process cannot raise its core size again
    // later.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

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
