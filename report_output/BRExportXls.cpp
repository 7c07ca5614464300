// The spreadsheet filter: BIFF records written straight into the file (no container).
#include "report_output/BRExport.h"

#include "platform/text/Cp1254.h"
#include "platform/text/Format.h"
#include "report/BRError.h"
#include "report/BRExprEnv.h"
#include "report_output/BRPrgres.h"

#include <QApplication>
#include <QThread>
#include <QWidget>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>

namespace {

constexpr quint16 kBof = 0x0809;
constexpr quint16 kCodePage = 0x0042;
constexpr quint16 kDimensions = 0x0200;
constexpr quint16 kNumber = 0x0003;
constexpr quint16 kLabel = 0x0004;
constexpr quint16 kEof = 0x000A;
// What a worksheet of these records holds: readers refuse a row past 16,384 and drop the
// columns past 256.
constexpr int kMaxRows = 16384;
constexpr int kMaxColumns = 256;
constexpr int kMaxLabelLength = 255;

const QString &globRowName()
{
    static const QString name = QStringLiteral("___XLGlobRow");
    return name;
}

void appendWord(QByteArray &data, int value)
{
    const quint16 word = qToLittleEndian(quint16(value));
    data.append(reinterpret_cast<const char *>(&word), 2);
}

bool onGuiThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The engine's progress window, searched from the last top-level window to the first.
TBRProgressForm *progressForm()
{
    if (!onGuiThread() || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if (auto *form = dynamic_cast<TBRProgressForm *>(*it))
            return form;
    }
    return nullptr;
}

} // namespace

std::optional<QString> BRSheetNumberText(const QString &text, const platform::text::Regional &regional)
{
    QString t = text.trimmed();
    if (t.startsWith(QChar(0x2212))) // the typographic minus sign
        t[0] = u'-';
    const QChar thousands = regional.thousandSeparator;
    const QChar decimal = regional.decimalSeparator;
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    // The whole part: a lone zero, or digits not starting with zero whose separators (when
    // there are any) stand after the first one to three digits and then after every three.
    const qsizetype wholeStart = i;
    int group = 0; // digits since the start or the last separator
    bool separated = false;
    for (; i < t.size(); ++i) {
        if (t[i].isDigit() && t[i].unicode() < 0x80) {
            ++group;
            continue;
        }
        if (t[i] != thousands || thousands == decimal || group == 0 || (separated ? group != 3 : group > 3))
            break;
        separated = true;
        group = 0;
    }
    const qsizetype wholeLength = i - wholeStart;
    if (group == 0 || (separated && group != 3))
        return std::nullopt; // no digits, or a separator out of place
    if (t[wholeStart] == u'0' && wholeLength > 1)
        return std::nullopt; // leading zero: a code
    if (i < t.size() && t[i] == decimal) {
        const qsizetype fraction = ++i;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 0x80)
            ++i;
        if (i == fraction)
            return std::nullopt;
    }
    if (i != t.size())
        return std::nullopt;
    QString number = t;
    number.remove(thousands);
    const std::optional<double> value = platform::text::textToFloat(number, regional);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return number;
}

TBRXLSFilter::TBRXLSFilter(const QString &fileName)
    : TBRAbstractExportFilter(fileName)
{
    SetColumnTolerance(1.0);
}

QString TBRXLSFilter::Description() const { return QStringLiteral("Excel Dosya Biçimi"); }
QString TBRXLSFilter::FileExtension() const { return QStringLiteral("XLS"); }
QString TBRXLSFilter::FilterName() const { return QStringLiteral("Excel Çalışma Tablosu"); }
bool TBRXLSFilter::FullPageHeight() const { return true; }

void TBRXLSFilter::writeRecord(quint16 id, const QByteArray &data)
{
    QByteArray record;
    record.reserve(4 + data.size());
    appendWord(record, id);
    appendWord(record, int(data.size()));
    record.append(data);
    WriteBytes(record);
}

void TBRXLSFilter::OpenStream(const QString &fileName)
{
    TBRAbstractExportFilter::OpenStream(fileName);
    m_nextRow = 0;
    m_pageRows.clear();
    m_pageOffset = -1;

    QByteArray bof;
    appendWord(bof, 0);      // version
    appendWord(bof, 0x0010); // worksheet
    appendWord(bof, 0);
    writeRecord(kBof, bof);

    // The labels' code page, so that readers do not fall back to a Western one.
    QByteArray codePage;
    appendWord(codePage, 1254);
    writeRecord(kCodePage, codePage);

    // The counts are not known yet when the stream opens; readers take the cells as they come.
    QByteArray dimensions;
    appendWord(dimensions, 0);
    appendWord(dimensions, 0);
    appendWord(dimensions, 0);
    appendWord(dimensions, 0);
    appendWord(dimensions, 0);
    writeRecord(kDimensions, dimensions);

    if (TBREvEnvironment *env = ReportInfo().Functions) {
        if (TBREvElement *constant = env->GetConstant(globRowName()))
            TBREvEnvironment::SetIntegerConstant(constant, 0);
        else
            env->AddFunction(globRowName(), QStringLiteral("0"));
    }
}

void TBRXLSFilter::CloseStream()
{
    if (FileOpen())
        writeRecord(kEof, QByteArray());
    TBRAbstractExportFilter::CloseStream();
}

void TBRXLSFilter::WriteCell(int kind, int row, int column, const QString &text)
{
    if (kind != kBRXLSNumberCell && kind != kBRXLSLabelCell)
        return;
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
        raiseBeyondSheet(row, column);
    QByteArray data;
    appendWord(data, row);
    appendWord(data, column);
    data.append(3, '\0'); // cell attributes
    if (kind == kBRXLSNumberCell) {
        const double value = platform::text::strToFloat(text, m_regional);
        quint64 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        bits = qToLittleEndian(bits);
        data.append(reinterpret_cast<const char *>(&bits), sizeof bits);
        writeRecord(kNumber, data);
    } else {
        const QByteArray bytes = platform::text::toCp1254(text).left(kMaxLabelLength);
        data.append(char(quint8(bytes.size())));
        data.append(bytes);
        writeRecord(kLabel, data);
    }
}

void TBRXLSFilter::raiseBeyondSheet(int row, int column)
{
    throw EBRError(QStringLiteral("Çalışma sayfası en çok %1 satır ve %2 sütun alır: %3. satır, %4. sütun "
                                  "yazılamaz.")
                       .arg(kMaxRows)
                       .arg(kMaxColumns)
                       .arg(row + 1)
                       .arg(column + 1));
}

int TBRXLSFilter::pageRowOffset()
{
    int rowOffset = m_nextRow;
    if (TBREvEnvironment *env = ReportInfo().Functions) {
        try {
            const TBREvResult value = env->GetValue(globRowName());
            if (value.kind == TBREvKind::Integer)
                rowOffset = value.intValue;
            else if (value.kind == TBREvKind::Float)
                rowOffset = int(value.floatValue);
        } catch (const std::exception &) {
            // An environment that cannot answer leaves the page at the filter's own next row.
        }
    }
    return rowOffset;
}

void TBRXLSFilter::TextOut(long double x, long double y, const platform::gdi::Font &font,
                           platform::gdi::ColorRef color, TAlignment alignment, const QString &text)
{
    // Rows are the texts' distinct rounded tops, as the grid numbers them at the page's end.
    m_pageRows.insert(static_cast<long long>(std::nearbyint(y)));
    if (m_pageOffset < 0)
        m_pageOffset = pageRowOffset();
    const qint64 lastRow = qint64(m_pageOffset) + m_pageRows.size() - 1;
    if (lastRow >= kMaxRows)
        raiseBeyondSheet(int(std::min<qint64>(lastRow, INT_MAX)), 0);
    TBRAbstractExportFilter::TextOut(x, y, font, color, alignment, text);
}

void TBRXLSFilter::NewPage()
{
    m_pageRows.clear();
    m_pageOffset = -1;
    TBRAbstractExportFilter::NewPage();
}

void TBRXLSFilter::WritePage()
{
    int rowOffset = pageRowOffset();
    m_pageRows.clear();
    m_pageOffset = -1;
    // A page wider than the sheet is refused before any of its cells is written.
    if (ColumnCount() > kMaxColumns) {
        for (int r = 0; r < LineCount(); ++r) {
            for (const TTextEntry *cell : RowCells(r + 1)) {
                if (int(cell->X) > kMaxColumns)
                    raiseBeyondSheet(rowOffset + r, kMaxColumns);
            }
        }
    }
    TBREvEnvironment *env = ReportInfo().Functions;
    const bool hasGlobalRow = rowOffset > 0;
    TBRPrinter *printer = Printer();

    if (!hasGlobalRow && LineCount() > 0) {
        if (TBRProgressForm *form = progressForm())
            form->setWindowTitle(QStringLiteral("Writing XLS file..."));
    }

    int shownProgress = -1;
    for (int r = 0; r < LineCount(); ++r) {
        if (printer && !hasGlobalRow && r * 100 / LineCount() != shownProgress) {
            shownProgress = r * 100 / LineCount();
            printer->SetProgress(shownProgress);
            if (onGuiThread())
                QCoreApplication::processEvents();
        }
        for (const TTextEntry *cell : RowCells(r + 1)) {
            if (cell->Text.isEmpty())
                continue;
            const int c = int(cell->X) - 1;
            if (const std::optional<QString> number = BRSheetNumberText(cell->Text, m_regional))
                WriteCell(kBRXLSNumberCell, rowOffset, c, *number);
            else
                WriteCell(kBRXLSLabelCell, rowOffset, c, cell->Text);
        }
        ++rowOffset;
    }

    m_nextRow = rowOffset;
    if (env) {
        if (TBREvElement *constant = env->GetConstant(globRowName()))
            TBREvEnvironment::SetIntegerConstant(constant, rowOffset);
    }
}
