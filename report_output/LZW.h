#pragma once
// Encoders that prepare image bytes for a PDF content stream. LZWEncode compresses for the
// reader's /LZWDecode filter at its default parameters (9 to 12 bit codes, early code-width
// change, a clear code whenever the table is full); ASCII85Encode turns bytes into the
// printable text of /ASCII85Decode. Both work on whole byte arrays; nothing decodes here.
#include <QByteArray>

// Appends the LZW codes of source (clear code first, end-of-data code last) to destination.
void LZWEncode(const QByteArray &source, QByteArray &destination);

// Replaces destination with the ASCII85 text of source: groups of four bytes as five
// characters ("z" for four zero bytes), a CR LF once a line has passed 200 characters,
// and "~>" at the end (no "<~" at the start).
void ASCII85Encode(const QByteArray &source, QByteArray &destination);
