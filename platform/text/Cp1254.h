#pragma once
// The system code page: Windows-1254 (Turkish). Text is Unicode inside the program and
// becomes Windows-1254 bytes only at file edges and where a rule counts single-byte
// characters. Our own table; characters the code page cannot hold become '?', one per character.
#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringView>

namespace platform::text {

// Unicode to Windows-1254 bytes, one byte per character ('?' for an unmappable one; a
// character beyond the 16-bit range, stored as a surrogate pair, is one '?' too).
QByteArray toCp1254(QStringView text);
// Windows-1254 bytes to Unicode; every byte maps to one character (the seven bytes the code
// page leaves undefined map to the C1 control of the same value).
QString fromCp1254(QByteArrayView bytes);

// One character each way; toCp1254Char answers '?' for an unmappable character.
char toCp1254Char(QChar c);
QChar fromCp1254Char(unsigned char byte);
bool isCp1254(QChar c);

// The text as the code page holds it: every unmappable character replaced by one '?'.
QString toCp1254Text(QStringView text);

// Whether a character of two UTF-16 units (a surrogate pair) starts at text[i].
bool startsSurrogatePair(QStringView text, qsizetype i);

}  // namespace platform::text
