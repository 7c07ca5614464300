#pragma once
// Case rules. Text shown to users follows the Turkish rules (i <-> İ, ı <-> I); every other
// letter maps one to one, so the length never changes. Identifiers (field, function and
// environment names) fold case the ASCII way only.
#include <QChar>
#include <QString>
#include <QStringView>

namespace platform::text {

QChar turkishUpper(QChar c);
QChar turkishLower(QChar c);
QString turkishUpper(QStringView text);
QString turkishLower(QStringView text);

// ASCII case folding: only a-z / A-Z change.
QString asciiUpper(QStringView text);
QString asciiLower(QStringView text);
// Identifier comparison ignoring ASCII case; compareIdentifiers orders like strcmp on the
// upper-cased texts (<0, 0, >0).
bool sameIdentifier(QStringView a, QStringView b);
int compareIdentifiers(QStringView a, QStringView b);

}  // namespace platform::text
