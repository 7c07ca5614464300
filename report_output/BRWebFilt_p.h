#pragma once
// Text helpers shared by the two halves of the HTML filter (texts and graphics).
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace brhtml
{

// Windows-1254 bytes of a text; a character the code page lacks becomes "&#N;".
QByteArray Bytes(QStringView text);
// Report text as element content: "&", "<", ">" escaped and blanks as "&nbsp;".
QString EscapeText(const QString &text);
// A relative or absolute file path as a URL path: every byte but unreserved characters and
// "/" percent-encoded (UTF-8), so that blanks, "#" and "%" in names keep the link whole.
QString UrlPath(const QString &path);
// Text inside a double-quoted attribute value.
QString EscapeAttribute(const QString &text);

} // namespace brhtml
