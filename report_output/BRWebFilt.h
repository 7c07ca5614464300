#pragma once
// HTML export. TBRGHTMLDocumentFilter writes a report as HTML in which every text is an
// absolutely positioned block at its pixel position, so the page looks like the printed one:
// one document for the whole report, or one file per page with navigation links. Rules,
// shapes and pictures become positioned blocks and ".jpg" files. Every file of an export is
// written beside its target, and all replace their targets together when the export
// finishes. Output bytes are Windows-1254, declared as such in each document's head.
// Positions are output pixels.
// The settings are shared by every filter of the process and published through
// TBRHTMLFilter, which also keeps the filter class registered while it exists.
#include "report/BRExportIntf.h"

#include "platform/gdi/Fonts.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/sys/OutputFiles.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class QIODevice;
class QBuffer;
class QImage;
class TBRDataSet;

// The settings every HTML filter reads (GUI thread only; see BRHTMLSettings).
struct TBRHTMLSettings {
    QString PictureDir; // folder of the picture files; empty: beside the document
    bool MultiPage = false; // one HTML file per page
    bool PageLinks = false; // navigation links at the foot of each page file
    bool FirstLastLinks = false; // also first-page and last-page links
    int FinalPage = 0; // number of the last page, for the last-page link
    bool Concat = false; // keep the output open after Finish
    int ConcatCount = 1; // number of the document run that counts as the last one
    int LinkFontSize = 12; // points
    QString LinkFontName = QStringLiteral("Arial");
};

// The process-wide settings, with their start values until changed.
TBRHTMLSettings &BRHTMLSettings();

// "#RRGGBB" of a colour; "#000000" for a system colour (high bit set).
QString BRHTMLColorText(platform::gdi::ColorRef color);
// The file of page n of a multi-page export: the folder and the file name up to its first
// "." followed by n and ".html" ("out/rep.htm", 2 -> "out/rep2.html").
QString BRHTMLPageFileName(const QString &fileName, int page);

// A filter writing a byte stream: a file, or memory when the file name is empty. Keeps the
// report font and the character grid that text filters lay out on (0.1 mm).
class TBRGAbstractExportFilter : public TBRExportFilter
{
public:
    explicit TBRGAbstractExportFilter(const QString &fileName);
    ~TBRGAbstractExportFilter() override;

    QString FilterName() const override;
    void Start(int paperWidth, int paperHeight, const platform::gdi::Font &font) override;
    void NewPage() override;
    void EndPage() override;
    void Finish() override;
    // Drops every file written so far; the targets stay as they were.
    void Discard() override;

    // The bytes written into memory (empty file name) so far.
    QByteArray MemoryOutput() const;

protected:
    // Starts a file of the export (written beside its target; see CommitFiles); raises
    // EBRError when it cannot be created.
    virtual void OpenStream(const QString &fileName);
    // Completes the open file or memory output; raises EBRError when its bytes could not
    // be written.
    virtual void CloseStream();
    virtual void ProcessPage();
    virtual void WritePage();
    // Appends bytes unchanged; raises EBRError when they cannot be written.
    void Write(const QByteArray &bytes);
    QIODevice *Stream() const { return m_stream; }
    // Writes into memory from now on.
    void OpenMemoryStream();
    // A whole further file of the export (a picture), replacing its target with the others.
    void WriteSideFile(const QString &fileName, const QByteArray &bytes);
    // Renames every file of the export over its target; until then the targets stay as they
    // were, and a filter destroyed before it removes what it wrote.
    void CommitFiles();

    long double m_charWidth = 0; // 0.1 mm
    long double m_lineHeight = 0; // 0.1 mm
    long double m_paperWidth = 0;
    long double m_paperHeight = 0;
    int m_lineCount = 0;
    bool m_pageProcessed = false;
    std::optional<platform::gdi::Font> m_reportFont;
    std::optional<platform::gdi::Font> m_currentFont;

private:
    platform::sys::OutputFiles m_files;
    QIODevice *m_stream = nullptr; // the open file of m_files, or m_buffer
    QString m_streamName;
    std::unique_ptr<QBuffer> m_buffer;
    QByteArray m_lastMemory;
};

class TBRGHTMLDocumentFilter : public TBRGAbstractExportFilter
{
public:
    explicit TBRGHTMLDocumentFilter(const QString &fileName);
    ~TBRGHTMLDocumentFilter() override;

    QString Description() const override; // "HTML document for web publishing"
    QString FileExtension() const override; // "HTM"
    QString FilterName() const override; // "HTML document"
    bool FullPageHeight() const override; // when not MultiPage

    void Start(int paperWidth, int paperHeight, const platform::gdi::Font &font) override;
    void NewPage() override;
    void EndPage() override;
    void Finish() override;
    void Discard() override;
    void TextOut(long double x, long double y, const platform::gdi::Font &font,
        platform::gdi::ColorRef backgroundColor, TAlignment alignment, const QString &text) override;
    void AcceptGraphic(long double x, long double y, TBRPrintable *control) override;

    int PageNumber() const { return m_pageNumber; }
    int DocumentCounter() const { return m_documentCounter; }
    int PictureCounter() const { return m_pictureCounter; }
    int LargestTop() const { return m_largestTop; }
    bool FinalPageFlag() const { return m_finalPage; }

    platform::gdi::ColorRef BackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(platform::gdi::ColorRef value) { m_backgroundColor = value; }
    QString BackgroundImage() const { return m_backgroundImage; }
    void SetBackgroundImage(const QString &value) { m_backgroundImage = value; }
    // Written into the body tag as they are (HTML attributes).
    QString BodyAttributes() const { return m_bodyAttributes; }
    void SetBodyAttributes(const QString &value) { m_bodyAttributes = value; }

protected:
    void OpenStream(const QString &fileName) override;
    void CloseStream() override;
    // The data set the exporting report walks (null when none): its end marks the final page.
    virtual TBRDataSet *ReportDataSet() const;

private:
    void writeHead(const QString &documentName);
    // The link target of page file n: its file name alone, URL-escaped, since the pages lie
    // in one folder (which may be moved or published).
    QString pageHref(int page) const;
    // The last-page link of page 1 to page file n.
    QString lastPageLink(int page) const;
    // Converts a position with the printer object (96-dpi screen without one).
    int xPixels(long double x) const;
    int yPixels(long double y) const;
    int paperHeightPixels() const;
    // Graphics (rules, shapes, pictures), in BRWebFiltGraphics.cpp.
    void writeRule(int left, int top, int penWidth, int length, platform::gdi::ColorRef color);
    void writeBox(int left, int top, int height, int width, platform::gdi::ColorRef color);
    void writePicture(int left, int top, int width, int height, const QString &file, const QImage &image);
    QString pictureFolder() const;
    // The picture file of a control: named after the export, then the control (or, for a
    // control without a name, the picture counter), then the number when one is given.
    QString pictureFileName(const QString &controlName, int number);

    platform::gdi::ColorRef m_backgroundColor = platform::gdi::kWhite;
    QString m_backgroundImage;
    QString m_bodyAttributes;
    int m_pageNumber = 1;
    int m_documentCounter = 1;
    int m_pictureCounter = 0;
    int m_largestTop = 0;
    // One document for the whole report: each page lies below the one before it, from this
    // offset on (pixels); the lowest edge written so far decides where the next page starts.
    int m_pageOffset = 0;
    int m_lowestEdge = 0;
    int m_pagesStarted = 0;
    bool m_skip = true;
    bool m_finalPage = false;
    bool m_ownsFile = true;
    platform::gdi::TextMeasurer m_measurer;
    QSet<QString> m_layoutPictures; // layout pictures written so far (once per export)
    QString m_heldFirstPage; // the first page file while it waits in memory for its last link
    qint64 m_lastLinkOffset = -1; // where in the held page the last-page link goes
};

// The published face of the settings: every instance reads and writes BRHTMLSettings(), and
// while one exists the HTML filter class is listed in the export filter registry.
class TBRHTMLFilter
{
public:
    TBRHTMLFilter();
    ~TBRHTMLFilter();
    TBRHTMLFilter(const TBRHTMLFilter &) = delete;
    TBRHTMLFilter &operator=(const TBRHTMLFilter &) = delete;

    QString PictureDir() const { return BRHTMLSettings().PictureDir; }
    void SetPictureDir(const QString &value) { BRHTMLSettings().PictureDir = value; }
    bool MultiPage() const { return BRHTMLSettings().MultiPage; }
    void SetMultiPage(bool value) { BRHTMLSettings().MultiPage = value; }
    bool PageLinks() const { return BRHTMLSettings().PageLinks; }
    void SetPageLinks(bool value) { BRHTMLSettings().PageLinks = value; }
    bool FirstLastLinks() const { return BRHTMLSettings().FirstLastLinks; }
    void SetFirstLastLinks(bool value) { BRHTMLSettings().FirstLastLinks = value; }
    int FinalPage() const { return BRHTMLSettings().FinalPage; }
    void SetFinalPage(int value) { BRHTMLSettings().FinalPage = value; }
    bool Concat() const { return BRHTMLSettings().Concat; }
    void SetConcat(bool value) { BRHTMLSettings().Concat = value; }
    int ConcatCount() const { return BRHTMLSettings().ConcatCount; }
    void SetConcatCount(int value) { BRHTMLSettings().ConcatCount = value; }
    int LinkFontSize() const { return BRHTMLSettings().LinkFontSize; }
    void SetLinkFontSize(int value) { BRHTMLSettings().LinkFontSize = value; }
    QString LinkFontName() const { return BRHTMLSettings().LinkFontName; }
    void SetLinkFontName(const QString &value) { BRHTMLSettings().LinkFontName = value; }

    // Kept with the component; the filter does not use them.
    QString ImageLinkPrefix() const { return m_imageLinkPrefix; }
    void SetImageLinkPrefix(const QString &value) { m_imageLinkPrefix = value; }
    QString PagelinkPrefix() const { return m_pagelinkPrefix; }
    void SetPagelinkPrefix(const QString &value) { m_pagelinkPrefix = value; }

private:
    QString m_imageLinkPrefix;
    QString m_pagelinkPrefix;
};

// The registry entry of the HTML filter class.
TBRExportFilterClass BRHTMLFilterClass();
