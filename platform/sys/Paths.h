#pragma once
// The program's root folder and the fixed files and folders below it. The root is
// $KORVADEN_HOME, or ~/KORVADEN when that is unset; the names below it never change.
#include <QString>

namespace platform::sys {

QString rootFolder();
QString dataFolder();          // DATA
QString databaseFile();        // DATA/KORVADEN.MDB, the embedded database
QString serverNameFile();      // DATA/SERVER.TXT, first line names the database server
QString backupFolder();        // YEDEK
QString helpFolder();          // YARDIM
QString backgroundPicture();   // arkaresim.jpg, optional

}  // namespace platform::sys
