#pragma once
// Names of this computer and of the logged-in user, cut to the lengths the program
// always kept (15 and 20 characters).
#include <QString>

namespace platform::sys {

QString computerName();
QString userName();

}  // namespace platform::sys
