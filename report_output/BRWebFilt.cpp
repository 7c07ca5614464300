/*
 * Writes a report as HTML through an ordered chain of page calls. Start opens the output and, for
 * one-document export, writes the head. In multi-page mode NewPage closes the previous page file
 * and opens the next; otherwise it moves a page offset down. TextOut emits one absolutely
 * positioned block per text, EndPage adds navigation links and closes each page file, and Finish
 * closes the last file, patches a held first page with its last-page link and commits every file.
 * All text passes through the escaping helpers and becomes Windows-1254 bytes.
 */
#include "report_output/BRWebFilt.h"

#include "report_output/BRWebFilt_p.h"

#include "report/BRDataSets.h"
#include "report/BRError.h"
#include "report/BRPrntr.h"
#include "report/BandRpt.h"

#include "platform/text/Cp1254.h"
#include "platform/text/Rounding.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

using platform::gdi::ColorRef;

namespace
{

const char kCrLf[] = "\r\n";

// Reference screen used when no printer object converts positions: 96 pixels per inch.
constexpr long double kScreenFactor = 96.0L / 254.0L;

} // namespace

namespace brhtml
{

// Converts one character at a time; a character outside the code page becomes a decimal reference,
// with a surrogate pair joined first, so U+4E2D gives "&#20013;" and U+1F600 gives one "&#128512;"
// rather than two references. The reserve fits the one-byte-per-character case.
QByteArray Bytes(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (platform::text::isCp1254(c)) {
            out += platform::text::toCp1254Char(c);
            continue;
        }
        // A character the code page cannot hold stays what it is as a character reference.
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text[i + 1]);
            ++i;
        }
        out += "&#" + QByteArray::number(static_cast<uint>(code)) + ';';
    }
    return out;
}

// The ampersand goes first so the entities added after it are not escaped again; spaces become
// non-breaking so runs of spaces keep their width instead of collapsing in the browser.
QString EscapeText(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    out.replace(QLatin1Char(' '), QLatin1String("&nbsp;"));
    return out;
}

// Percent-encodes a path for href or src but keeps "/" so folder separators survive: "my
// rep2.html" becomes "my%20rep2.html".
QString UrlPath(const QString &path)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}

// For values inside double quotes: quotes are escaped and spaces stay as they are; the ampersand
// again goes first.
QString EscapeAttribute(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return out;
}

} // namespace brhtml

// ---- settings and names

TBRHTMLSettings &BRHTMLSettings()
{
    // Built on first use and shared by every caller for the life of the process.
    static TBRHTMLSettings settings;
    return settings;
}

QString BRHTMLColorText(ColorRef color)
{
    // Read as signed, so a colour with the high bit set is negative and falls back to black.
    const auto value = static_cast<qint32>(color);
    if (value < 0)
        return QStringLiteral("#000000");
    // The colour as BBGGRR; its digit pairs are taken in the order 5-6, 3-4, 1-2.
    const QString digits = QString::asprintf("%06X", static_cast<unsigned>(value));
    // Example: 0x0000FF gives the digits "0000FF" and the result "#FF0000".
    return QLatin1Char('#') + digits.mid(4, 2) + digits.mid(2, 2) + digits.mid(0, 2);
}

QString BRHTMLPageFileName(const QString &fileName, int page)
{
    // With no slash lastIndexOf gives -1, so the folder is empty and the whole name is the file.
    // The first dot of the file part ends the base: "a.b.htm", 3 gives "a3.html".
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const QString folder = fileName.left(slash + 1);
    QString file = fileName.mid(slash + 1);
    const qsizetype dot = file.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        file.truncate(dot);
    return folder + file + QString::number(page) + QLatin1String(".html");
}

// ---- TBRGAbstractExportFilter

TBRGAbstractExportFilter::TBRGAbstractExportFilter(const QString &fileName)
    : TBRExportFilter(fileName)
{
}

TBRGAbstractExportFilter::~TBRGAbstractExportFilter() = default;

QString TBRGAbstractExportFilter::FilterName() const
{
    return QStringLiteral("BRAbstract");
}

void TBRGAbstractExportFilter::Start(int paperWidth, int paperHeight, const platform::gdi::Font &font)
{
    OpenStream(FileName());
    m_reportFont = font;
    m_currentFont = platform::gdi::Font {};
    m_paperWidth = paperWidth;
    m_paperHeight = paperHeight;
    // Points to 0.1 mm (254 per 72 points): a 12 pt font gives about 42.33.
    m_charWidth = font.size * 254.0L / 72.0L;
    m_lineHeight = m_charWidth;
    // A zero line height gives no lines instead of dividing by zero; a 2970 paper height with
    // 42.33 gives 70.
    m_lineCount
        = m_lineHeight > 0 ? static_cast<int>(platform::text::roundEven(m_paperHeight / m_lineHeight)) : 0;
    m_pageProcessed = false;
    TBRExportFilter::Start(paperWidth, paperHeight, font);
}

void TBRGAbstractExportFilter::NewPage()
{
    m_pageProcessed = false;
    m_currentFont = platform::gdi::Font {};
    TBRExportFilter::NewPage();
}

void TBRGAbstractExportFilter::EndPage()
{
    ProcessPage();
    TBRExportFilter::EndPage();
}

void TBRGAbstractExportFilter::Finish()
{
    m_reportFont.reset();
    m_currentFont.reset();
    // The stream is completed before the files are renamed, so a failed close throws before any
    // target is replaced.
    CloseStream();
    CommitFiles();
    TBRExportFilter::Finish();
}

void TBRGAbstractExportFilter::Discard()
{
    m_files.discard();
    // Dropped without closing, since the files it writes into were discarded just before.
    m_stream = nullptr;
    m_buffer.reset();
    m_reportFont.reset();
    m_currentFont.reset();
    TBRExportFilter::Discard();
}

QByteArray TBRGAbstractExportFilter::MemoryOutput() const
{
    // While memory output is open, its live bytes; after it closes, the copy CloseStream kept.
    return m_buffer ? m_buffer->data() : m_lastMemory;
}

void TBRGAbstractExportFilter::OpenStream(const QString &fileName)
{
    // The qualified call completes any previous output even when an override of CloseStream would
    // leave it open.
    TBRGAbstractExportFilter::CloseStream();
    QString error;
    QIODevice *file = m_files.open(fileName, &error);
    if (!file)
        throw EBRError(platform::sys::OutputFiles::cannotCreate(fileName, error));
    m_stream = file;
    m_streamName = fileName;
}

void TBRGAbstractExportFilter::OpenMemoryStream()
{
    TBRGAbstractExportFilter::CloseStream();
    m_buffer = std::make_unique<QBuffer>();
    m_buffer->open(QIODevice::WriteOnly);
    m_stream = m_buffer.get();
}

void TBRGAbstractExportFilter::CloseStream()
{
    if (!m_stream)
        return;
    // Cleared first, so after a throw below Write has no stream to use and a second close returns
    // at once.
    m_stream = nullptr;
    if (m_buffer) {
        // Kept so MemoryOutput still returns the bytes after the buffer is freed.
        m_lastMemory = m_buffer->data();
        m_buffer.reset();
        return;
    }
    // A file that cannot be completed is an export failure, not a silent loss.
    QString error;
    if (!m_files.close(&error))
        throw EBRError(platform::sys::OutputFiles::cannotWrite(m_streamName, error));
}

void TBRGAbstractExportFilter::WriteSideFile(const QString &fileName, const QByteArray &bytes)
{
    QString error;
    if (!m_files.add(fileName, bytes, &error))
        throw EBRError(platform::sys::OutputFiles::cannotWrite(fileName, error));
}

void TBRGAbstractExportFilter::CommitFiles()
{
    QString error;
    if (!m_files.commit(&error))
        throw EBRError(platform::sys::OutputFiles::cannotWrite(FileName(), error));
}

void TBRGAbstractExportFilter::ProcessPage()
{
    m_pageProcessed = true;
    WritePage();
}

void TBRGAbstractExportFilter::WritePage() { }

void TBRGAbstractExportFilter::Write(const QByteArray &bytes)
{
    if (!m_stream)
        throw EBRError(QStringLiteral("Dışa aktarma dosyası açık değil."));
    // A short write throws; memory output passes no file name to the message.
    if (m_stream->write(bytes) != bytes.size()) {
        throw EBRError(platform::sys::OutputFiles::cannotWrite(m_buffer ? QString() : m_streamName,
                                                               m_stream->errorString()));
    }
}

// ---- TBRGHTMLDocumentFilter

TBRGHTMLDocumentFilter::TBRGHTMLDocumentFilter(const QString &fileName)
    : TBRGAbstractExportFilter(fileName)
    , m_measurer(96)
{
}

TBRGHTMLDocumentFilter::~TBRGHTMLDocumentFilter() = default;

QString TBRGHTMLDocumentFilter::Description() const
{
    return QStringLiteral("HTML document for web publishing");
}
QString TBRGHTMLDocumentFilter::FileExtension() const
{
    return QStringLiteral("HTM");
}
QString TBRGHTMLDocumentFilter::FilterName() const
{
    return QStringLiteral("HTML document");
}
bool TBRGHTMLDocumentFilter::FullPageHeight() const
{
    return !BRHTMLSettings().MultiPage;
}

void TBRGHTMLDocumentFilter::OpenStream(const QString &fileName)
{
    // An empty name writes into memory and marks it as not owned, so this class's CloseStream
    // leaves it open and its bytes stay readable until another memory stream replaces them.
    if (fileName.isEmpty()) {
        m_ownsFile = false;
        OpenMemoryStream();
        return;
    }
    m_ownsFile = true;
    TBRGAbstractExportFilter::OpenStream(fileName);
}

void TBRGHTMLDocumentFilter::CloseStream()
{
    // Memory output stays readable until the next output replaces it.
    if (m_ownsFile)
        TBRGAbstractExportFilter::CloseStream();
}

TBRDataSet *TBRGHTMLDocumentFilter::ReportDataSet() const
{
    // Only a TBandRep owner supplies a data set; any other owner, or none, gives null.
    if (const auto *report = dynamic_cast<const TBandRep *>(Owner()))
        return report->DataSet();
    return nullptr;
}

void TBRGHTMLDocumentFilter::writeHead(const QString &documentName)
{
    QString attributes
        = QLatin1String(" bgcolor=\"") + BRHTMLColorText(m_backgroundColor) + QLatin1String("\" ");
    // A blank background image or blank extra attributes add nothing to the body tag.
    if (!m_backgroundImage.trimmed().isEmpty())
        attributes += QLatin1String(" background=\"") + brhtml::EscapeAttribute(m_backgroundImage)
            + QLatin1Char('"');
    if (!m_bodyAttributes.trimmed().isEmpty())
        attributes += QLatin1Char(' ') + m_bodyAttributes;

    QString head;
    head += QLatin1String("<html>\r\n");
    head += QLatin1String("<head>\r\n");
    head += QLatin1String(
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1254\">\r\n");
    head += QLatin1String(" <title>") + brhtml::EscapeAttribute(documentName) + QLatin1String("</title>\r\n");
    head += QLatin1String("</head>\r\n");
    head += QLatin1String("<body ") + attributes + QLatin1String(">\r\n");
    Write(brhtml::Bytes(head));
}

void TBRGHTMLDocumentFilter::Start(int paperWidth, int paperHeight, const platform::gdi::Font &font)
{
    // In multi-page mode nothing opens here: each NewPage opens its own file and writes its own
    // head.
    if (BRHTMLSettings().MultiPage)
        return;
    TBRGAbstractExportFilter::Start(paperWidth, paperHeight, font);
    writeHead(QFileInfo(FileName()).fileName());
}

void TBRGHTMLDocumentFilter::NewPage()
{
    TBRGAbstractExportFilter::NewPage();
    m_skip = false;
    if (!BRHTMLSettings().MultiPage) {
        // A page never covers the one before it: it starts a paper's height further down,
        // or below the last thing written when the page ran longer than its paper.
        if (m_pagesStarted++ > 0)
            m_pageOffset = std::max(m_pageOffset + paperHeightPixels(), m_lowestEdge);
        return;
    }
    CloseStream();
    m_largestTop = 0;
    const QString pageFile = BRHTMLPageFileName(FileName(), m_pageNumber);
    const TBRHTMLSettings &settings = BRHTMLSettings();
    // Held only when the settings give no last page number and files are written; memory output
    // has no files to link.
    if (m_pageNumber == 1 && settings.PageLinks && settings.FirstLastLinks && settings.FinalPage <= 0
        && !FileName().isEmpty()) {
        // The first page links to the last, which is not known yet: it is kept in memory
        // until the export finishes.
        m_heldFirstPage = pageFile;
        m_lastLinkOffset = -1;
        OpenMemoryStream();
    } else {
        // Memory output has no page files, so each page replaces the one before it in memory.
        OpenStream(FileName().isEmpty() ? QString() : pageFile);
    }
    writeHead(QFileInfo(pageFile).fileName());
}

void TBRGHTMLDocumentFilter::EndPage()
{
    const TBRHTMLSettings &settings = BRHTMLSettings();
    // Single-document pages end without links. m_skip starts true and only NewPage clears it, so
    // an EndPage with no NewPage since the previous one writes nothing.
    if (!settings.MultiPage || m_skip) {
        m_skip = false;
        return;
    }
    QString links;
    if (settings.PageLinks) {
        // The links sit 30 pixels below the largest top written on the page.
        links = QStringLiteral("<div style=\"position:absolute;top:%1px;left:10mm;font-family:")
                    .arg(m_largestTop + 30)
            + brhtml::EscapeAttribute(settings.LinkFontName)
            + QStringLiteral(";font-size:%1pt;").arg(settings.LinkFontSize)
            + QLatin1String("text-decoration:none;text-align:left;\">");
        auto href = [&](int page) { return QLatin1String("<a href=\"") + pageHref(page); };
        QString first, previous, next, last;
        // Next is left out on the final page and previous on page 1; the first-page link appears
        // only on the final page, the last-page link only on page 1 and only when the final page
        // number is set.
        if (!m_finalPage)
            next = href(m_pageNumber + 1) + QLatin1String("\">Next page</a>");
        if (m_pageNumber > 1)
            previous = href(m_pageNumber - 1)
                + QLatin1String("\">Previous page</a>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;");
        if (settings.FirstLastLinks) {
            if (m_pageNumber == 1 && settings.FinalPage > 0)
                last = lastPageLink(settings.FinalPage);
            if (m_finalPage)
                first = href(1) + QLatin1String("\">First page</a>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;");
        }
        links += first + previous + next + last;
        // A held first page gets its last-page link here when the export finishes.
        if (!m_heldFirstPage.isEmpty() && m_pageNumber == 1)
            m_lastLinkOffset = Stream()->pos() + brhtml::Bytes(links).size();
        links += QLatin1String("<br><br></div>");
    }
    Write(brhtml::Bytes(links) + kCrLf + "</body>\r\n</html>\r\n");
    // After each page this holds the next page's number.
    ++m_pageNumber;
}

void TBRGHTMLDocumentFilter::Discard()
{
    m_heldFirstPage.clear();
    TBRGAbstractExportFilter::Discard();
}

void TBRGHTMLDocumentFilter::Finish()
{
    const TBRHTMLSettings &settings = BRHTMLSettings();
    // One document is closed once, here, after its last page.
    if (!settings.MultiPage)
        Write("</body>\r\n</html>\r\n");
    if (!m_heldFirstPage.isEmpty()) {
        // Now the last page is known: the first page gets its link and joins the files.
        TBRGAbstractExportFilter::CloseStream();
        QByteArray page = MemoryOutput();
        if (m_lastLinkOffset >= 0)
            page.insert(m_lastLinkOffset, brhtml::Bytes(lastPageLink(m_pageNumber - 1)));
        WriteSideFile(m_heldFirstPage, page);
        m_heldFirstPage.clear();
    }
    // With Concat the base Finish is skipped, so the stream stays open and nothing is committed
    // yet.
    if (!settings.Concat)
        TBRGAbstractExportFilter::Finish();
    // Leaves the last page's number; the counter advance lets TextOut tell which run is the one
    // numbered ConcatCount.
    --m_pageNumber;
    ++m_documentCounter;
}

QString TBRGHTMLDocumentFilter::pageHref(int page) const
{
    // Example: "out/my rep.htm", 3 gives "my%20rep3.html".
    return brhtml::EscapeAttribute(brhtml::UrlPath(BRHTMLPageFileName(QFileInfo(FileName()).fileName(), page)));
}

QString TBRGHTMLDocumentFilter::lastPageLink(int page) const
{
    return QLatin1String("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<a href=\"") + pageHref(page)
        + QLatin1String("\">Last page</a>");
}

// Without a printer object a position of 254 (one inch in 0.1 mm) becomes 96 pixels.
int TBRGHTMLDocumentFilter::xPixels(long double x) const
{
    if (Printer())
        return Printer()->XPos(x);
    return static_cast<int>(platform::text::roundEven(x * kScreenFactor));
}

int TBRGHTMLDocumentFilter::paperHeightPixels() const
{
    if (Printer())
        return Printer()->YSize(m_paperHeight);
    return static_cast<int>(platform::text::roundEven(m_paperHeight * kScreenFactor));
}

int TBRGHTMLDocumentFilter::yPixels(long double y) const
{
    if (Printer())
        return Printer()->YPos(y);
    return static_cast<int>(platform::text::roundEven(y * kScreenFactor));
}

void TBRGHTMLDocumentFilter::TextOut(long double x, long double y, const platform::gdi::Font &font, ColorRef,
    TAlignment alignment, const QString &text)
{
    if (TBRDataSet *dataSet = ReportDataSet())
        m_finalPage = dataSet->Eof() && m_documentCounter == BRHTMLSettings().ConcatCount;

    int left = xPixels(x);
    const int top = yPixels(y) + m_pageOffset;
    m_lowestEdge = std::max(m_lowestEdge, top + m_measurer.textHeight(font));
    // Left-justified text needs no width. Example: right-justified at 400 px with width 120 gives
    // left 280; centred gives 340.
    const int width = alignment == taLeftJustify ? 0 : m_measurer.textWidth(font, text);
    if (alignment == taRightJustify)
        left -= width;
    else if (alignment == taCenter)
        left -= width / 2;
    if (top > m_largestTop)
        m_largestTop = top;

    QString block
        = QStringLiteral("<div style=\"position:absolute;top:%1px;left:%2px;font-family:").arg(top).arg(left)
        + brhtml::EscapeAttribute(font.name.trimmed()) + QStringLiteral(";font-size:%1pt;").arg(font.size);
    if (font.italic)
        block += QLatin1String("font-style:italic;");
    if (font.bold)
        block += QLatin1String("font-weight:bold;");
    // Colour 0 leaves the browser's default text colour.
    if (font.color != 0)
        block += QLatin1String("color:") + BRHTMLColorText(font.color) + QLatin1Char(';');
    // A right-aligned or centred text ends (or centres) where the page has it, however wide
    // the browser lays it out: its block is as wide as the page's text, and the text keeps
    // to its end or middle, running out on the other side if it is wider.
    if (alignment == taRightJustify || alignment == taCenter)
        block += QStringLiteral("width:%1px;display:flex;white-space:nowrap;justify-content:%2;")
                     .arg(width)
                     .arg(alignment == taRightJustify ? QLatin1String("flex-end") : QLatin1String("center"));
    block += QLatin1String("\">");
    // The text is escaped, then converted to code-page bytes, between the opening and closing
    // tags.
    Write(brhtml::Bytes(block) + kCrLf + brhtml::Bytes(brhtml::EscapeText(text)) + kCrLf + "</DIV>\r\n");
}

// ---- TBRHTMLFilter

TBRExportFilterClass BRHTMLFilterClass()
{
    // The registry entry is made for this class under its class name.
    return BRExportFilterClassOf<TBRGHTMLDocumentFilter>(QStringLiteral("TBRGHTMLDocumentFilter"));
}

TBRHTMLFilter::TBRHTMLFilter()
{
    // Listed while this object exists and removed again by the destructor.
    BRExportFilterLibrary().AddFilter(BRHTMLFilterClass());
}

TBRHTMLFilter::~TBRHTMLFilter()
{
    BRExportFilterLibrary().RemoveFilter(BRHTMLFilterClass());
}
