/*
 * Gives the host name cut to 15 characters, and the user name cut to 20, taken from USER or else
 * from the effective user's account entry.
 */
#include "platform/sys/SystemNames.h"

#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace platform::sys {

QString computerName() { return QSysInfo::machineHostName().left(15); }

QString userName()
{
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty()) {
        if (const passwd *pw = getpwuid(geteuid()))
            name = QString::fromLocal8Bit(pw->pw_name);
    }
    return name.left(20);
}

}  // namespace platform::sys
