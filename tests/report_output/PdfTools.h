#pragma once
// Helpers of the PDF tests: run the PDF tools we did not write on our output.
#include "platform/sys/Process.h"

#include <QByteArray>
#include <QFile>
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

} // namespace pdftest
