#pragma once
// Helpers of the PDF tests: run the PDF tools we did not write on our output.
#include "platform/sys/Process.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace pdftest {

inline platform::sys::ProcessResult run(const QString &program, const QStringList &arguments)
{
    return platform::sys::runProcess(program, arguments, {}, 60000);
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A one-page PDF whose object 4 is a stream with the given filter list and raw data.
inline QByteArray pdfWithStream(const QByteArray &filters, const QByteArray &data)
{
    QByteArray out = "%PDF-1.3\n";
    QList<qsizetype> offsets;
    auto obj = [&](const QByteArray &body) {
        offsets.append(out.size());
        out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    obj("<< /Type /Catalog /Pages 2 0 R >>");
    obj("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    obj("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << >> >> >>");
    obj("<< /Length " + QByteArray::number(data.size()) + " /Filter [" + filters + "] >>\nstream\n" + data
        + "\nendstream");
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// A word as pdftotext -bbox places it, in points from the page's top left corner.
struct Word {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    QString text;
};

// The words of each page of a PDF, as Poppler reads them; nothing when pdftotext fails.
inline QList<QList<Word>> words(const QString &path)
{
    const platform::sys::ProcessResult result
        = run(QStringLiteral("pdftotext"),
              {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    QList<QList<Word>> pages;
    if (result.exitCode != 0)
        return pages;
    static const QRegularExpression word(QStringLiteral(
        "xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    const QStringList parts = QString::fromUtf8(result.standardOutput).split(QStringLiteral("<page "));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QList<Word> page;
        for (auto it = word.globalMatch(parts[i]); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            QString text = m.captured(5);
            text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
            text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
            text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
            text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            page.append({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                         m.captured(4).toDouble(), text});
        }
        pages.append(page);
    }
    return pages;
}

} // namespace pdftest
