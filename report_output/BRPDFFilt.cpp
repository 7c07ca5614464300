/*
 * Writes report pages as a PDF, to a file or into memory. TextOut, AddShapeItem and AddImage turn
 * output pixels into point-based items; addItem shifts these by the caller's offsets, and render
 * appends their operators to the open page's text or graphics content. Each closed page is spooled
 * as two objects, because the page tree written before them must first count every page. Finish
 * closes the last page, then writeDocument emits the catalog, outlines and page tree, copies the
 * spool, and adds font, info and procedure-set objects. It ends with a cross-reference table built
 * from the recorded offsets.
 */
#include "report_output/BRPDFFilt.h"

#include "platform/gdi/Fonts.h"
#include "platform/text/Format.h"
#include "platform/text/Rounding.h"
#include "report/BRError.h"
#include "report/BRPrntr.h"
#include "report/BandRpt.h"
#include "report_output/BRPDFFonts.h"
#include "report_output/LZW.h"

#include <QBuffer>

#include <algorithm>

namespace {

// 72 points per inch over 25.4 millimetres per inch, about 2.835 points per millimetre.
constexpr long double kMmToPoint = 72.0L / 25.4L;
// Output pixels per 0.1 mm of the 96-dpi reference screen (no printer object).
constexpr long double kReferenceFactor = 96.0L / 254.0L;

QByteArray number(long long n)
{
    return QByteArray::number(n);
}

// A page measure in points as the media box gives it: to the hundredth, so that the page is
// as high as the one the content's y is counted from (A4 is 841.89 points, not 841).
QByteArray mediaSize(long double points)
{
    return QByteArray::number(double(points), 'f', 2);
}

} // namespace

// ---- TBRPAbstractExportFilter

TBRPAbstractExportFilter::TBRPAbstractExportFilter(const QString &fileName)
    : TBRExportFilter(fileName)
{
}

TBRPAbstractExportFilter::~TBRPAbstractExportFilter() = default;

QString TBRPAbstractExportFilter::FilterName() const
{
    return QStringLiteral("BRAbstract");
}

void TBRPAbstractExportFilter::OpenOutput()
{
    // Opening a file drops any memory output, so only one output is active at a time.
    m_memory.reset();
    QString error;
    m_output = m_files.open(FileName(), &error);
    if (!m_output)
        throw EBRError(platform::sys::OutputFiles::cannotCreate(FileName(), error));
}

void TBRPAbstractExportFilter::CloseOutput()
{
    // A second close finds no output and returns. A memory output is only dropped, while a file
    // output is committed, and a failed commit becomes a write error.
    if (!m_output)
        return;
    m_output = nullptr;
    if (m_memory) {
        m_memory.reset();
        return;
    }
    QString error;
    if (!m_files.commit(&error))
        throw WriteError(error);
}

void TBRPAbstractExportFilter::Discard()
{
    m_files.discard();
    m_output = nullptr;
    m_memory.reset();
    TBRExportFilter::Discard();
}

void TBRPAbstractExportFilter::Write(const QByteArray &bytes)
{
    // Writes go to whichever output is active; with none, or on a short write, an EBRError is
    // thrown.
    if (!m_output)
        throw EBRError(QStringLiteral("\"%1\" dosyası açık değil.").arg(FileName()));
    if (m_output->write(bytes) != bytes.size())
        throw WriteError(m_output->errorString());
}

EBRError TBRPAbstractExportFilter::WriteError(const QString &reason) const
{
    return EBRError(platform::sys::OutputFiles::cannotWrite(FileName(), reason));
}

void TBRPAbstractExportFilter::SetMemoryOutput(std::unique_ptr<QIODevice> output)
{
    // Any pending file is discarded first, so the memory device becomes the only output, owned by
    // the filter from here on.
    m_files.discard();
    m_memory = std::move(output);
    m_output = m_memory.get();
}

// ---- TBRPDFDocumentFilter

TBRPDFDocumentFilter::TBRPDFDocumentFilter(const QString &fileName)
    : TBRPAbstractExportFilter(fileName)
    , m_fontLibrary(&platform::gdi::FontLibrary::system())
{
    // Only the creator gets a default; author, title and subject stay empty until set.
    SetDocumentInfo(QStringLiteral("BandReports"), QString(), QString(), QString());
}

TBRPDFDocumentFilter::~TBRPDFDocumentFilter() = default;

QString TBRPDFDocumentFilter::FilterName() const
{
    return QStringLiteral("PDF document");
}

QString TBRPDFDocumentFilter::Description() const
{
    return QStringLiteral("PDF document filter");
}

void TBRPDFDocumentFilter::SetDocumentInfo(const QString &creator, const QString &author, const QString &title,
                                           const QString &subject)
{
    m_creator = creator;
    m_author = author;
    m_title = title;
    m_subject = subject;
}

void TBRPDFDocumentFilter::SetOffsets(int horizontal, int vertical)
{
    m_horizontalOffset = horizontal;
    m_verticalOffset = vertical;
}

void TBRPDFDocumentFilter::SetFontLibrary(platform::gdi::FontLibrary *library)
{
    // A null library falls back to the system one, so m_fontLibrary is never null.
    m_fontLibrary = library ? library : &platform::gdi::FontLibrary::system();
}

void TBRPDFDocumentFilter::Start(int paperWidth, int paperHeight, const platform::gdi::Font &font)
{
    // Page sizes come from the report's page at every page start, not from these.
    TBRPAbstractExportFilter::Start(paperWidth, paperHeight, font);
    // With no file name the document is built in a buffer. m_memoryOutput keeps a plain pointer to
    // it so that Finish can read the bytes before the owned device is dropped.
    if (FileName().isEmpty()) {
        auto buffer = std::make_unique<QBuffer>();
        buffer->open(QIODevice::WriteOnly);
        m_memoryOutput = buffer.get();
        SetMemoryOutput(std::move(buffer));
    } else {
        OpenOutput();
    }
}

void TBRPDFDocumentFilter::NewPage()
{
    // The first NewPage adds no break, since the first page opens by itself on the first item.
    // Each later call queues a break that closes the current page and opens the next.
    if (m_firstPage) {
        m_firstPage = false;
        return;
    }
    TPDFItemRec item;
    item.ItemType = itPageBreak;
    addItem(item);
}

TBRPDFPageSetup TBRPDFDocumentFilter::currentPageSetup() const
{
    // An explicit setup wins, then the owning report's page, then the printer's paper, then a
    // default setup.
    if (m_pageSetup)
        return *m_pageSetup;
    if (auto *report = Owner()) {
        const TBRPage &page = report->Page();
        return {page.NativeValue(TBRPage::WidthIndex), page.NativeValue(TBRPage::LengthIndex)};
    }
    if (auto *printer = Printer())
        return {static_cast<long double>(printer->PaperWidthValue()),
                static_cast<long double>(printer->PaperLengthValue())};
    return {};
}

long double TBRPDFDocumentFilter::xFactor() const
{
    // Without a printer the 96-dpi reference applies: 96/254, about 0.378 pixels per 0.1 mm.
    return Printer() ? Printer()->XFactor() : kReferenceFactor;
}

long double TBRPDFDocumentFilter::yFactor() const
{
    return Printer() ? Printer()->YFactor() : kReferenceFactor;
}

int TBRPDFDocumentFilter::xPos(long double x) const
{
    // Example with no printer: an x of 100 (10 mm) gives 100 × 96/254 ≈ 37.8, which roundEven
    // makes 38 pixels.
    return Printer() ? Printer()->XSize(x) : int(platform::text::roundEven(x * kReferenceFactor));
}

int TBRPDFDocumentFilter::yPos(long double y) const
{
    return Printer() ? Printer()->YSize(y) : int(platform::text::roundEven(y * kReferenceFactor));
}

int TBRPDFDocumentFilter::xOffsetPixels() const
{
    return Printer() ? Printer()->XSize(Printer()->LeftOffset()) : 0;
}

int TBRPDFDocumentFilter::yOffsetPixels() const
{
    return Printer() ? Printer()->YSize(Printer()->TopOffset()) : 0;
}

void TBRPDFDocumentFilter::startPage()
{
    // factor × 10 is pixels per millimetre; its inverse is millimetres per pixel, and times
    // 72/25.4 it gives points per pixel. At the reference 96 dpi that is 0.75 points per pixel.
    m_pixelToPointX = 1.0L / (xFactor() * 10) * kMmToPoint;
    m_pixelToPointY = 1.0L / (yFactor() * 10) * kMmToPoint;
    const TBRPDFPageSetup setup = currentPageSetup();
    m_page = Page();
    // Setup sizes are in tenths of a millimetre, so A4's 2100 by 2970 becomes 595.28 by 841.89
    // points.
    m_page.Width = static_cast<long double>(platform::text::roundEven(setup.Width)) * 0.1L * kMmToPoint;
    m_page.Height = static_cast<long double>(platform::text::roundEven(setup.Length)) * 0.1L * kMmToPoint;
    // The first page's size is kept for the page tree's media box.
    if (m_pageCount == 0) {
        m_firstPageWidth = m_page.Width;
        m_firstPageHeight = m_page.Height;
    }
    m_offsetX = m_horizontalOffset;
    m_offsetY = m_verticalOffset;
    // The count reaches one on the first page and fixes each page's object numbers in
    // writePageObjects.
    ++m_pageCount;
    m_pageOpen = true;
}

void TBRPDFDocumentFilter::endPage()
{
    // Calling this on a closed page does nothing, so Finish and a page break cannot write a page
    // twice.
    if (!m_pageOpen)
        return;
    m_pageOpen = false;
    // Closes the text block that writePageObjects opens with BT ahead of the text content.
    m_page.Text.Add(QByteArrayLiteral("ET"));
    writePageObjects();
}

QIODevice &TBRPDFDocumentFilter::pageSpool()
{
    if (m_pageSpool)
        return *m_pageSpool;
    if (FileName().isEmpty()) {
        auto buffer = std::make_unique<QBuffer>();
        buffer->open(QIODevice::ReadWrite);
        m_pageSpool = std::move(buffer);
    } else {
        QString error;
        m_pageSpool = platform::sys::OutputFiles::scratch(FileName(), &error);
        if (!m_pageSpool)
            throw EBRError(platform::sys::OutputFiles::cannotCreate(FileName(), error));
    }
    return *m_pageSpool;
}

void TBRPDFDocumentFilter::writePageObjects()
{
    // The page's two objects as they will stand in the document, less the place they will
    // stand at: the page tree before them counts the pages, which only Finish knows.
    const int object = 2 + 2 * m_pageCount;
    // Page k is object 2 + 2k and its content stream 3 + 2k, so page 1 gets objects 4 and 5,
    // matching the Kids entries 4 + 2i in writeDocument.
    QByteArray out;
    out.reserve(m_page.Text.Content.size() + m_page.Graphics.Content.size() + 256);
    const auto line = [&out](const QByteArray &text) {
        out += text;
        out += "\r\n";
    };
    QIODevice &spool = pageSpool();
    // Offsets count from the spool's start, and writeDocument adds the bytes written before the
    // spool. The two entries are pushed in object order, which the xref table relies on.
    m_pageObjectOffsets.push_back(m_spoolSize);
    line(number(object) + " 0 obj");
    line("<<\r\n/Type /Page\r\n/Parent 3 0 R");
    line("/Contents " + number(object + 1) + " 0 R");
    line("/MediaBox [0 0 " + mediaSize(m_page.Width) + ' ' + mediaSize(m_page.Height) + ']');
    line(">>\r\nendobj");
    m_pageObjectOffsets.push_back(m_spoolSize + out.size());
    line(number(object + 1) + " 0 obj");
    // The extra 4 bytes count the "BT" line with its CR LF, which sits between the graphics and
    // the text content inside the stream.
    line("<< /Length " + number(m_page.Text.Content.size() + m_page.Graphics.Content.size() + 4) + " >>");
    line(QByteArrayLiteral("stream"));
    // Graphics come before the text block, so text is painted over shapes and images.
    out += m_page.Graphics.Content;
    line(QByteArrayLiteral("BT"));
    out += m_page.Text.Content;
    line("endstream\r\nendobj");
    if (spool.write(out) != out.size())
        throw WriteError(spool.errorString());
    m_spoolSize += out.size();
    // Content is cleared once spooled, so a page's bytes stay in memory only while that page is
    // open.
    m_page.Text = {};
    m_page.Graphics = {};
}

void TBRPDFDocumentFilter::addItem(TPDFItemRec item)
{
    if (!m_pageOpen)
        startPage();
    // The engine's positions hold the page margins already; only the caller's offsets add.
    item.X += m_offsetX;
    item.Y += m_offsetY;
    render(item);
}

const TBRPDFDocumentFilter::FontUse &TBRPDFDocumentFilter::fontUse(const TPDFItemRec &item)
{
    const auto same = [&item](const FontUse &use) {
        return use.Bold == item.Bold && use.Italic == item.Italic && use.Charset == item.Charset
            && use.Name == item.FontName;
    };
    // Consecutive text items often share a font, so the last match is tried before a full search.
    if (m_lastFontUse < m_fontUses.size() && same(m_fontUses[m_lastFontUse]))
        return m_fontUses[m_lastFontUse];
    const auto found = std::find_if(m_fontUses.begin(), m_fontUses.end(), same);
    // When nothing matches, this is the old size, which becomes the index of the use pushed below.
    m_lastFontUse = size_t(found - m_fontUses.begin());
    if (found != m_fontUses.end())
        return *found;

    TBRPDFFontKey key;
    // Keys use the trimmed name, so names that differ only in outer spaces share one key and one
    // font index. The index is the key's position in m_fontKeys.
    key.WindowsName = item.FontName.trimmed();
    key.Bold = item.Bold;
    key.Italic = item.Italic;
    key.Charset = item.Charset;
    const QString text = key.Key();
    qsizetype index = m_fontKeys.indexOf(text);
    if (index < 0) {
        m_fontKeys.append(text);
        index = m_fontKeys.size() - 1;
    }
    m_fontUses.push_back({item.FontName, item.Bold, item.Italic, item.Charset, int(index),
                          &BRPDFByteTable(BRPDFTextCodePage(item.Charset))});
    return m_fontUses.back();
}

void TBRPDFDocumentFilter::render(const TPDFItemRec &item)
{
    // Geometry comes from the open page's height, so each item is placed against the page it lands
    // on.
    const TBRPDFPageGeometry geometry{m_page.Height};
    switch (item.ItemType) {
    case itText: {
        const FontUse &font = fontUse(item);
        // The byte buffer is a member reused by every text item and is emptied before each
        // encoding.
        m_textBytes.resize(0);
        BRPDFAppendText(m_textBytes, item.Text, *font.Bytes);
        BRPDFRenderText(item, m_textBytes, font.Index, geometry, m_page.Text);
        break;
    }
    case itPageBreak:
        // A queued break closes the current page and opens the next with fresh scales and size.
        endPage();
        startPage();
        break;
    case itShape:
        BRPDFRenderShape(item, geometry, m_page.Graphics);
        break;
    case itImage:
        BRPDFRenderImage(item, geometry, m_page.Graphics);
        break;
    default:
        // Any other item type stops the export with an error.
        throw EBRError(QStringLiteral("Internal error: IT_INVALID"));
    }
}

void TBRPDFDocumentFilter::TextOut(long double x, long double y, const platform::gdi::Font &font,
                                   platform::gdi::ColorRef, TAlignment alignment, const QString &given)
{
    // The page is opened before any conversion, because startPage sets the pixel-to-point scales
    // used below.
    if (!m_pageOpen)
        startPage();
    // Measured as drawn: a character the font's code page lacks is one "?".
    const QString replaced = BRPDFDrawnText(given, BRPDFByteTable(BRPDFTextCodePage(font.charset)));
    // An empty answer from BRPDFDrawnText means the given text is used unchanged.
    const QString &text = replaced.isEmpty() ? given : replaced;
    int pixelX = xPos(x);
    const int pixelY = yPos(y);
    // The text as the stored page plays it: its cell, em and advances at the page's
    // resolution (Round(dpi / 254 * 254)).
    const int dpi = std::max(1, int(platform::text::roundEven(xFactor() * 254)));
    const platform::gdi::FontMetrics metrics = m_fontLibrary->metrics(font, dpi);
    const QList<int> advances = m_fontLibrary->advances(font, text, dpi);
    qint64 width = 0;
    for (int advance : advances)
        width += advance;
    // Right alignment moves the start left by the whole width and centring by half of it: a
    // 120-pixel text centred at x 300 starts at 240.
    if (alignment == taRightJustify)
        pixelX -= int(width);
    else if (alignment == taCenter)
        pixelX -= int(width / 2);

    TPDFItemRec item;
    item.ItemType = itText;
    item.X = pixelX * m_pixelToPointX;
    // Y moves down by the font's ascent to the baseline. The font size is the em, which is the
    // cell height less its internal leading.
    item.Y = (pixelY + metrics.ascent) * m_pixelToPointY; // the baseline
    item.FontSize = (metrics.height - metrics.internalLeading) * m_pixelToPointY;
    // The document's widths are the font's own; the page's advances are whole pixels. The
    // spacing makes up the difference, so that the last character starts where the page
    // starts it.
    if (advances.size() > 1) {
        const QList<int> glyphs = m_fontLibrary->advanceWidths(font, text, 1000);
        long double played = 0, drawn = 0;
        for (qsizetype i = 0; i + 1 < advances.size() && i < glyphs.size(); ++i) {
            played += advances.at(i) * m_pixelToPointX;
            drawn += glyphs.at(i) * item.FontSize / 1000;
        }
        // The spacing spreads the difference between page advances and font widths over the n − 1
        // gaps. For three characters whose first two play 15 points on the page but have 12 points
        // of glyph width, it is (15 − 12) / 2 = 1.5 points per gap; a single character gets no
        // spacing.
        item.CharSpacing = (played - drawn) / (advances.size() - 1);
    }
    item.FontName = font.name;
    item.Charset = font.charset;
    item.Bold = font.bold;
    item.Italic = font.italic;
    item.BrushColor = TPDFRGB::fromColorRef(font.color);
    item.Text = text;
    addItem(item);
}

void TBRPDFDocumentFilter::AddShapeItem(long double pixelX, long double pixelY, int pixelWidth, int pixelHeight,
                                        TPDFShapeKind kind, const platform::gdi::Pen &pen,
                                        const platform::gdi::Brush &brush, bool filled)
{
    if (!m_pageOpen)
        startPage();
    TPDFItemRec item;
    item.ItemType = itShape;
    item.ShapeKind = kind;
    item.Filled = filled;
    item.X = pixelX * m_pixelToPointX;
    item.Y = pixelY * m_pixelToPointY;
    // At the page's own scale: the line as wide as the page draws it.
    item.Width = pixelWidth * m_pixelToPointX;
    item.Height = pixelHeight * m_pixelToPointY;
    // The pen width is scaled by the horizontal factor only.
    item.PenWidth = pen.width * m_pixelToPointX;
    item.PenColor = TPDFRGB::fromColorRef(pen.color);
    item.BrushColor = TPDFRGB::fromColorRef(brush.color);
    addItem(item);
}

void TBRPDFDocumentFilter::AddImage(long double pixelX, long double pixelY, const QImage &bitmap, int drawnWidth,
                                    int drawnHeight)
{
    // An empty bitmap adds nothing and does not open a page.
    if (bitmap.width() < 1 || bitmap.height() < 1)
        return;
    if (!m_pageOpen)
        startPage();
    const QImage rgb = bitmap.convertToFormat(QImage::Format_RGB888);
    QByteArray pixels;
    pixels.reserve(qsizetype(rgb.width()) * rgb.height() * 3);
    // Rows are copied one at a time, width × 3 bytes each, because a QImage scan line may be
    // padded past its pixels.
    for (int row = 0; row < rgb.height(); ++row)
        pixels.append(reinterpret_cast<const char *>(rgb.constScanLine(row)), qsizetype(rgb.width()) * 3);

    TPDFItemRec item;
    item.ItemType = itImage;
    // With compression the pixels are LZW-packed, then ASCII85-encoded. The filter list names
    // ASCII85 first because a reader undoes the filters in the order listed.
    if (m_compression) {
        QByteArray packed;
        LZWEncode(pixels, packed);
        ASCII85Encode(packed, item.ImageData);
        item.ImageFilters = QByteArrayLiteral("/ASCII85Decode /LZWDecode");
    } else {
        ASCII85Encode(pixels, item.ImageData);
        item.ImageFilters = QByteArrayLiteral("/ASCII85Decode");
    }
    item.X = pixelX * m_pixelToPointX;
    // The item's y is the image's bottom edge: its top plus the drawn height.
    item.Y = (pixelY + drawnHeight) * m_pixelToPointY;
    item.Width = rgb.width() * m_pixelToPointX;
    item.Height = rgb.height() * m_pixelToPointY;
    // Scale maps bitmap pixels onto the drawn size, so a 200-pixel-wide bitmap drawn 100 pixels
    // wide gets ScaleX 0.5.
    item.ScaleX = static_cast<long double>(drawnWidth) / rgb.width();
    item.ScaleY = static_cast<long double>(drawnHeight) / rgb.height();
    item.ImageWidth = rgb.width();
    item.ImageHeight = rgb.height();
    addItem(item);
}

void TBRPDFDocumentFilter::Discard()
{
    // The buffer behind m_memoryOutput is owned by the base and freed by its Discard, so the plain
    // pointer is cleared first, and the spool goes too.
    m_memoryOutput = nullptr;
    m_pageSpool.reset();
    m_pageOpen = false;
    TBRPAbstractExportFilter::Discard();
}

void TBRPDFDocumentFilter::Finish()
{
    // A document without items still gets one page, since startPage runs before endPage.
    if (!m_pageOpen)
        startPage();
    endPage();
    writeDocument();
    if (m_memoryOutput) {
        // The bytes are copied before CloseOutput drops the buffer that m_memoryOutput points to.
        m_memoryDocument = m_memoryOutput->data();
        m_memoryOutput = nullptr;
    }
    CloseOutput();
    m_pageSpool.reset();
    TBRPAbstractExportFilter::Finish();
}

void TBRPDFDocumentFilter::writeDocument()
{
    const int pages = m_pageCount;
    const int fonts = int(m_fontKeys.size());
    // Objects 1 to 3 are the catalog, outlines and page tree, then come two per page from 4, two
    // per font, then info and the procedure set. With 2 pages and 1 font, the font takes 8 and 9,
    // info is 10 and ProcSet 11.
    const int firstFontObject = 2 * pages + 4;
    const int infoObject = firstFontObject + 2 * fonts;
    const int procSetObject = infoObject + 1;

    // The document is written in three parts: the catalog and page tree, the pages as they
    // wait in the spool, and the rest. written counts the bytes of the parts before out.
    QByteArray out;
    qint64 written = 0;
    QList<qint64> offsets;
    // flush writes out the buffer and adds its size to written, so written + out.size() is always
    // the absolute offset of the next byte.
    const auto flush = [&] {
        Write(out);
        written += out.size();
        out.clear();
    };
    auto line = [&out](const QByteArray &text) {
        out += text;
        out += "\r\n";
    };
    // Objects must be opened in ascending number, because offsets fill the xref table by position.
    auto object = [&](int objectNumber) {
        offsets.append(written + out.size());
        line(number(objectNumber) + " 0 obj");
    };
    auto lines = [&](const QList<QByteArray> &texts) {
        for (const QByteArray &text : texts)
            line(text);
    };
    // Document information is PDF text: ASCII as it is, anything else as UTF-16BE with its
    // byte-order mark, which every reader shows right whatever its code page.
    auto infoText = [](const QString &text) -> QByteArray {
        // For example, "é" (U+00E9) becomes <FEFF00E9>, with each UTF-16 code unit written high
        // byte first.
        const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii)
            return '(' + BRPDFEscapeText(text.toLatin1()) + ')';
        QByteArray utf16 = QByteArrayLiteral("\xFE\xFF");
        for (const QChar c : text) {
            utf16 += char(c.unicode() >> 8);
            utf16 += char(c.unicode() & 0xFF);
        }
        return '<' + utf16.toHex().toUpper() + '>';
    };

    line(QByteArrayLiteral("%PDF-1.3"));
    line(QByteArrayLiteral("%\xC5\xAD\x6F\x81"));

    object(1);
    lines({"<<", "/Type /Catalog", "/Pages 3 0 R", "/Outlines 2 0 R",
           "/ViewerPreferences << /HideToolbar false /FitWindow true >>", ">>", "endobj"});
    object(2);
    lines({"<<", "/Type /Outlines", "/Count 0", ">>", "endobj"});

    object(3);
    lines({"<<", "/Type /Pages"});
    line("/Count " + number(pages));
    QByteArray kids = "/Kids [";
    for (int i = 0; i < pages; ++i)
        kids += number(4 + 2 * i) + " 0 R ";
    // With no pages the list stays empty; otherwise the trailing space is removed.
    if (kids.endsWith(' '))
        kids.chop(1);
    line(kids + "]");
    line("/MediaBox [0 0 " + mediaSize(m_firstPageWidth) + ' ' + mediaSize(m_firstPageHeight) + ']');
    line(QByteArrayLiteral("/Resources << "));
    line(QByteArrayLiteral("/Font << "));
    // "%-2.2d" writes at least two digits, so font 3 becomes /F03 and refers to object
    // firstFontObject + 6.
    for (int k = 0; k < fonts; ++k)
        line(QString::asprintf("  /F%-2.2d %d 0 R ", k, firstFontObject + 2 * k).toLatin1());
    line(QByteArrayLiteral("  >>"));
    line("/ProcSet " + number(procSetObject) + " 0 R");
    lines({">>", ">>", "endobj"});
    flush();

    copyPageSpool();
    // Page offsets were counted within the spool, so each is shifted by the bytes written before
    // it.
    for (qint64 offset : std::as_const(m_pageObjectOffsets))
        offsets.append(written + offset);
    written += m_spoolSize;

    for (int k = 0; k < fonts; ++k) {
        // Each key is read back as tab-separated fields: the name, the style letters B and I, and
        // the charset number.
        const QStringList fields = m_fontKeys.at(k).split(u'\t');
        TBRPDFFontKey key;
        key.WindowsName = fields.value(0);
        key.Bold = fields.value(1).contains(u'B');
        key.Italic = fields.value(1).contains(u'I');
        key.Charset = quint8(fields.value(2).toInt());
        const int fontObject = firstFontObject + 2 * k;
        const TBRPDFFontObjects objects = BRPDFFontObjects(key, k, fontObject + 1, *m_fontLibrary);
        object(fontObject);
        lines(objects.Font);
        line(QByteArrayLiteral("endobj"));
        object(fontObject + 1);
        lines(objects.Descriptor);
        line(QByteArrayLiteral("endobj"));
    }

    // A clock, when set, replaces the current time in the creation date.
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    const QString date = platform::text::dateToStr(now.date()) + u' ' + platform::text::timeToStr(now.time());
    object(infoObject);
    line(QByteArrayLiteral("<<"));
    line("/CreationDate " + infoText(date));
    line(QByteArrayLiteral("/Producer (BandReports PDF Export)"));
    // The subject gets a trailing space, so an empty subject is written as ( ).
    line("/Subject " + infoText(m_subject + u' '));
    line("/Creator " + infoText(m_creator));
    line("/Title " + infoText(m_title));
    line("/Author " + infoText(m_author));
    lines({">>", "endobj"});

    object(procSetObject);
    lines({"[/PDF /Text]", "endobj"});

    // The absolute offset where the table starts is what startxref reports.
    const qint64 xref = written + out.size();
    const int objects = int(offsets.size());
    line(QByteArrayLiteral("xref"));
    // The count includes the free entry 0 ahead of the objects.
    line("0 " + number(objects + 1));
    line(QByteArrayLiteral("0000000000 65535 f"));
    for (qint64 offset : std::as_const(offsets))
        line(QByteArray::number(offset).rightJustified(10, '0') + " 00000 n");
    lines({"trailer", "<<"});
    line("/Size " + number(objects + 1));
    line(QByteArrayLiteral("/Root 1 0 R"));
    // The info object is the next to last, just before the procedure set.
    line("/Info " + number(objects - 1) + " 0 R");
    lines({">>", "startxref"});
    line(number(xref));
    line(QByteArrayLiteral("%%EOF"));
    flush();
}

void TBRPDFDocumentFilter::copyPageSpool()
{
    QIODevice &spool = pageSpool();
    // The spool is rewound and replayed in 1 MiB chunks; an empty read before m_spoolSize bytes
    // are copied is a write error.
    if (!spool.seek(0))
        throw WriteError(spool.errorString());
    constexpr qint64 kChunk = 1 << 20;
    for (qint64 left = m_spoolSize; left > 0;) {
        const QByteArray chunk = spool.read(std::min(left, kChunk));
        if (chunk.isEmpty())
            throw WriteError(spool.errorString());
        Write(chunk);
        left -= chunk.size();
    }
}

// ---- TBRPDFFilter

TBRExportFilterClass TBRPDFFilter::FilterClass()
{
    return BRExportFilterClassOf<TBRPDFDocumentFilter>(QStringLiteral("TBRPDFDocumentFilter"));
}

TBRPDFFilter::TBRPDFFilter(TBRExportFilterLibrary &library)
    : m_library(library)
{
    // The filter class is registered for this object's lifetime and removed in the destructor, so
    // the library must outlive it.
    m_library.AddFilter(FilterClass());
}

TBRPDFFilter::~TBRPDFFilter()
{
    m_library.RemoveFilter(FilterClass());
}
