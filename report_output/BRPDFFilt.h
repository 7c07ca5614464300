#pragma once
// PDF export. TBRPDFDocumentFilter turns the pages a report generates into one PDF 1.3
// file: every text and graphic handed to it becomes a page item that is rendered at once
// into the page's content stream. A finished page's two objects wait in a scratch file
// beside the target (the page tree before them counts the pages), so memory does not grow
// with the pages; Finish writes the whole document (catalog, outlines, page tree, pages,
// fonts, information, cross-reference table) with CR LF line ends. Fonts are described as
// TrueType fonts measured from the installed fonts; the font files are not embedded. Text
// is written in each font's code page (Windows-1254 for ordinary fonts) with a glyph-name
// encoding, so Turkish letters show.
// Units: TextOut positions in 0.1 mm, AcceptGraphic positions in output pixels, items in
// points. TBRPDFFilter keeps the filter class registered in the export filter library while
// it exists.
#include "platform/sys/OutputFiles.h"
#include "report/BRError.h"
#include "report/BRExportIntf.h"
#include "report_output/BRPDFFonts.h"
#include "report_output/BRPDFPage.h"
#include "report_output/pdfconst.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QBuffer;
class QIODevice;
namespace platform::gdi {
class FontLibrary;
}

// The base of the stream-writing filters of this family: owns the output stream.
class TBRPAbstractExportFilter : public TBRExportFilter
{
public:
    explicit TBRPAbstractExportFilter(const QString &fileName);
    ~TBRPAbstractExportFilter() override;

    QString Description() const override { return {}; }
    QString FileExtension() const override { return {}; }
    QString FilterName() const override;
    // Drops the output written so far; the target stays as it was.
    void Discard() override;

protected:
    // Starts the output file beside its target (an existing target stays as it is until
    // CloseOutput); raises EBRError when it cannot be created.
    virtual void OpenOutput();
    // Completes the output and renames it over its target; raises EBRError when the bytes
    // could not be written or the target not replaced (which then stays as it was).
    virtual void CloseOutput();
    virtual void PageDone() { m_pageDone = true; }
    virtual void WritePage() { }

    // Appends bytes to the output; raises EBRError when they cannot be written.
    void Write(const QByteArray &bytes);
    // The error of a write to the output file that failed for reason.
    EBRError WriteError(const QString &reason) const;
    QIODevice *Output() const { return m_output; }
    // Writes into memory instead of a file from now on.
    void SetMemoryOutput(std::unique_ptr<QIODevice> output);
    bool PageDoneFlag() const { return m_pageDone; }

private:
    platform::sys::OutputFiles m_files;
    QIODevice *m_output = nullptr; // the open file of m_files, or m_memory
    std::unique_ptr<QIODevice> m_memory;
    bool m_pageDone = false;
};

// Page measures in 0.1 mm, as the report's page gives them. Margins play no part: the
// positions handed to the filter are measured from the paper's corner already.
struct TBRPDFPageSetup {
    long double Width = 2100;
    long double Length = 2970;
};

class TBRPDFDocumentFilter : public TBRPAbstractExportFilter
{
public:
    // An empty file name writes the document into memory (see Document()).
    explicit TBRPDFDocumentFilter(const QString &fileName);
    ~TBRPDFDocumentFilter() override;

    QString FilterName() const override;  // "PDF document"
    QString Description() const override; // "PDF document filter"
    QString FileExtension() const override { return QStringLiteral("PDF"); }
    bool FullPageHeight() const override { return false; }

    void Start(int paperWidth, int paperHeight, const platform::gdi::Font &font) override;
    void NewPage() override;
    void EndPage() override { }
    void Finish() override;
    void Discard() override;
    void TextOut(long double x, long double y, const platform::gdi::Font &font,
                 platform::gdi::ColorRef backgroundColor, TAlignment alignment, const QString &text) override;
    void AcceptGraphic(long double x, long double y, TBRPrintable *control) override;

    void SetDocumentInfo(const QString &creator, const QString &author, const QString &title,
                         const QString &subject);

    // Images: LZW and ASCII85 (on, the default) or ASCII85 only.
    bool Compression() const { return m_compression; }
    void SetCompression(bool on) { m_compression = on; }
    // Offsets in points added to every item (0 by default).
    void SetOffsets(int horizontal, int vertical);
    // Page measures to use instead of those of the owner report's page (or, without a report,
    // of the printer object's paper).
    void SetPageSetup(const TBRPDFPageSetup &setup) { m_pageSetup = setup; }
    // The clock of the creation date (the system clock by default).
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // The font table fonts are measured with (the process's table by default).
    void SetFontLibrary(platform::gdi::FontLibrary *library);

    // Page content in the device pixels of the printer object, as AcceptGraphic builds it:
    // one shape item (its pen width in pixels, not scaled), and an image item of a bitmap
    // shown at the drawn size (nothing for a bitmap without pixels).
    void AddShapeItem(long double pixelX, long double pixelY, int pixelWidth, int pixelHeight,
                      TPDFShapeKind kind, const platform::gdi::Pen &pen, const platform::gdi::Brush &brush,
                      bool filled);
    void AddImage(long double pixelX, long double pixelY, const QImage &bitmap, int drawnWidth,
                  int drawnHeight);

    // The document written into memory (empty file name), after Finish.
    QByteArray Document() const { return m_memoryDocument; }
    int PageCount() const { return m_pageCount; }
    // The font list: one key per font used, in order of first use.
    const QStringList &FontKeys() const { return m_fontKeys; }

private:
    // The page being written. Finished pages wait in the page spool as the objects they
    // become; only their places in it are kept.
    struct Page {
        long double Width = 595;  // points
        long double Height = 840;
        TBRPDFLines Text;
        TBRPDFLines Graphics;
    };
    // A font as the items name it, with its entry of the font list and its code page's bytes.
    struct FontUse {
        QString Name; // as the item gives it
        bool Bold = false;
        bool Italic = false;
        quint8 Charset = 0;
        int Index = 0;
        const TBRPDFByteTable *Bytes = nullptr;
    };

    void startPage();
    void endPage();
    void addItem(TPDFItemRec item);
    void render(const TPDFItemRec &item);
    const FontUse &fontUse(const TPDFItemRec &item);
    TBRPDFPageSetup currentPageSetup() const;
    long double xFactor() const;
    long double yFactor() const;
    // A position in 0.1 mm as pixels from the paper's corner.
    int xPos(long double x) const;
    int yPos(long double y) const;
    // What the printer object's conversion takes off every position (its printable area's
    // offset), in pixels: the positions of AcceptGraphic get it back.
    int xOffsetPixels() const;
    int yOffsetPixels() const;
    // The spool of finished pages: a scratch file beside the target (memory for a document
    // written into memory), made at the first finished page.
    QIODevice &pageSpool();
    void writePageObjects();
    void writeDocument();
    void copyPageSpool();

    bool m_firstPage = true;
    bool m_pageOpen = false;
    int m_horizontalOffset = 0;
    int m_verticalOffset = 0;
    bool m_compression = true;
    TDictionary m_customWidths;
    TDictionary m_customEncodings;
    Page m_page;
    // The first page's measures, which the page tree gives as every page's.
    long double m_firstPageWidth = 595;
    long double m_firstPageHeight = 840;
    int m_pageCount = 0;
    std::unique_ptr<QIODevice> m_pageSpool;
    qint64 m_spoolSize = 0;
    QList<qint64> m_pageObjectOffsets; // in the spool, two a page
    QStringList m_fontKeys;
    std::vector<FontUse> m_fontUses;
    size_t m_lastFontUse = 0;
    QByteArray m_textBytes; // the text item being written, in its font's code page
    long double m_offsetX = 0;
    long double m_offsetY = 0;
    // Device pixel to point, set at every page start.
    long double m_pixelToPointX = 0;
    long double m_pixelToPointY = 0;
    QString m_subject;
    QString m_creator;
    QString m_title;
    QString m_author;
    std::optional<TBRPDFPageSetup> m_pageSetup;
    std::function<QDateTime()> m_clock;
    platform::gdi::FontLibrary *m_fontLibrary;
    QBuffer *m_memoryOutput = nullptr; // the output of a document written into memory
    QByteArray m_memoryDocument;
};

// Keeps the PDF document filter registered in the process's export filter library while
// it exists. CompressionOn is kept for stored layouts only: the document filter decides
// compression by its own switch.
class TBRPDFFilter
{
public:
    explicit TBRPDFFilter(TBRExportFilterLibrary &library = BRExportFilterLibrary());
    ~TBRPDFFilter();
    TBRPDFFilter(const TBRPDFFilter &) = delete;
    TBRPDFFilter &operator=(const TBRPDFFilter &) = delete;

    bool CompressionOn() const { return m_compressionOn; }
    void SetCompressionOn(bool value) { m_compressionOn = value; }

    static TBRExportFilterClass FilterClass();

private:
    TBRExportFilterLibrary &m_library;
    bool m_compressionOn = false;
};
