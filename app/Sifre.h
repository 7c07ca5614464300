#pragma once
// User passwords: stored as salted yescrypt hashes, checked in C++ and never put into SQL.
// A row that still holds a clear password (older data) is accepted once and must then be
// rehashed by the caller.
#include <QString>

enum class TSifreKontrol { Yanlis, Dogru, DogruAmaAcik };

// A fresh yescrypt hash of `sifre` with a new random salt. Throws std::runtime_error when
// the hashing library fails.
QString SifreOzeti(const QString &sifre);

// Checks `sifre` against the stored `kayit` (a hash, or an old clear password).
TSifreKontrol SifreKontrol(const QString &sifre, const QString &kayit);

// True when `kayit` is a hash this program writes.
bool SifreOzetiMi(const QString &kayit);

// Hashes `sifre` at the cost of a check against a stored hash and throws the result away:
// a login for a name that has no hash takes as long as one for a name that has.
void SifreKontrolSuresi(const QString &sifre);
