/*
 * Every path is built from one root, KORVADEN_HOME when it is set and non-empty, else KORVADEN in
 * the home folder, with fixed names appended after a slash.
 */
#include "platform/sys/Paths.h"

#include <QDir>

namespace platform::sys {

QString rootFolder()
{
    const QString home = qEnvironmentVariable("KORVADEN_HOME");
    // cleanPath drops a trailing slash, so /srv/k/ yields /srv/k/DATA and never a doubled
    // separator.
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    return QDir::homePath() + QStringLiteral("/KORVADEN");
}

QString dataFolder() { return rootFolder() + QStringLiteral("/DATA"); }
QString databaseFile() { return dataFolder() + QStringLiteral("/KORVADEN.MDB"); }
QString serverNameFile() { return dataFolder() + QStringLiteral("/SERVER.TXT"); }
QString backupFolder() { return rootFolder() + QStringLiteral("/YEDEK"); }
QString helpFolder() { return rootFolder() + QStringLiteral("/YARDIM"); }
QString backgroundPicture() { return rootFolder() + QStringLiteral("/arkaresim.jpg"); }

}  // namespace platform::sys
