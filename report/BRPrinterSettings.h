#pragma once
// Printer settings of the report engine.
// TPrinterSettings is a printer object's view of one platform printer: it reads the
// printer's settings record and capabilities into plain fields, lets the report change
// them and writes them back before a print job. It does not own the platform printer.
// TBRPrinterSettings / TBandRepPrinterSettings are the choices a report keeps with its
// layout. Paper sizes, offsets and custom lengths are in 0.1 mm; resolutions in dpi.
#include "platform/print/DeviceMode.h"

#include <QSizeF>
#include <QString>

#include <array>
#include <atomic>
#include <functional>

namespace platform::print {
class Printer;
}

// The numbered paper sizes in the platform's order; Default and Custom use the custom
// width and length of the settings.
enum class TBRPaperSize : int {
    Default, Letter, LetterSmall, Tabloid, Ledger, Legal, Statement, Executive, A3, A4,
    A4Small, A5, B4, B5, Folio, Quarto, br10X14, br11X17, Note, Env9, Env10, Env11, Env12,
    Env14, CSheet, DSheet, ESheet, EnvDL, EnvC5, EnvC3, EnvC4, EnvC6, EnvC65, EnvB4, EnvB5,
    EnvB6, EnvItaly, EnvMonarch, EnvPersonal, FanfoldUSStd, FanfoldGerStd, FanfoldGerLegal,
    B4ISO, PostcardJap, br9X11, br10X11, br15X11, EnvInvite, Reserved1, Reserved2,
    LetterExtra, LegalExtra, TabloidExtra, A4Extra, LetterTrans, A4Trans, LetterExtraTrans,
    SuperASuperAA4, SuperBSuperBA3, LetterPlus, A4Plus, A5Trans, B5Trans, A3Extra, A5Extra,
    B5Extra, A2, A3Trans, A3ExtraTrans, Custom
};
constexpr int kBRPaperSizeCount = 70;

enum class TBRBin : int {
    First, Upper, Lower, Middle, Manual, Envelope, EnvManual, Auto, Tractor, SmallFormat,
    LargeFormat, LargeCapacity, Cassette, Last
};
constexpr int kBRBinCount = 14;

// The platform code of a paper size (i for 0..68, 256 for Custom) and of a bin.
int BRPaperCode(TBRPaperSize size);
int BRBinCode(TBRBin bin);
// Width x length in millimetres of a tabled size (Letter..A3ExtraTrans); empty otherwise.
QSizeF BRPaperMillimetres(TBRPaperSize size);

class TPrinterSettings;
// OnGetSettings / OnApplySettings: setting skip stops the built-in reading or writing.
using TBRPrinterEvent = std::function<void(TPrinterSettings &sender, bool &skip,
                                           platform::print::DeviceMode &devMode)>;

class TPrinterSettings
{
public:
    TPrinterSettings() = default;
    TPrinterSettings(const TPrinterSettings &) = delete;
    TPrinterSettings &operator=(const TPrinterSettings &) = delete;

    // Attaches the platform printer (not owned; may be null) and, when it lists at least
    // one printer, reads its settings.
    platform::print::Printer *Printer() const { return m_printer; }
    void SetPrinter(platform::print::Printer *printer);

    // Reads the printer's settings record and capabilities (Algorithms of the printer
    // settings); writes them back before a job.
    void ReadSettings();
    void ApplySettings();
    // Makes the printer reload its own defaults.
    static void ResetDeviceMode(platform::print::Printer &printer);

    // All bits of flag are honoured by the printer. Without a printer read, every field is
    // taken (the engine works on a machine with no printer).
    bool Supports(quint32 flag) const;

    QString Device() const { return m_device; }
    QString Driver() const { return m_driver; }
    QString Port() const { return m_port; }

    int Copies() const { return m_copies; }
    void SetCopies(int value);
    bool Duplex() const { return m_duplex; }
    void SetDuplex(bool value);
    int ExtendedDuplex() const { return m_extendedDuplex; }
    void SetExtendedDuplex(int value) { m_extendedDuplex = value; }
    bool PrintMetafile() const { return m_printMetafile; }
    void SetPrintMetafile(bool value) { m_printMetafile = value; }
    bool UseStandardPrinter() const { return m_useStandardPrinter; }
    void SetUseStandardPrinter(bool value) { m_useStandardPrinter = value; }
    bool UseCustomBinCode() const { return m_useCustomBinCode; }
    void SetUseCustomBinCode(bool value) { m_useCustomBinCode = value; }
    int CustomBinCode() const { return m_customBinCode; }
    void SetCustomBinCode(int value) { m_customBinCode = value; }
    bool UseCustomPaperCode() const { return m_useCustomPaperCode; }
    void SetUseCustomPaperCode(bool value) { m_useCustomPaperCode = value; }
    int CustomPaperCode() const { return m_customPaperCode; }
    void SetCustomPaperCode(int value) { m_customPaperCode = value; }
    int PrintQuality() const { return m_printQuality; }
    void SetPrintQuality(int value) { m_printQuality = value; }
    int Collate() const { return m_collate; }
    void SetCollate(int value) { m_collate = value; }
    int ColorOption() const { return m_colorOption; }
    void SetColorOption(int value) { m_colorOption = value; }
    int MemoryLimit() const { return m_memoryLimit; }
    void SetMemoryLimit(int value) { m_memoryLimit = value; }
    // Pages placed on one sheet (1, 2, 4, 6, 9 or 16) and their order on it (DeviceMode's
    // pageorder codes); taken only when the printer supports it.
    int PagesPerSheet() const { return m_pagesPerSheet; }
    void SetPagesPerSheet(int value);
    int PageOrder() const { return m_pageOrder; }
    void SetPageOrder(int value);

    int Orientation() const { return m_orientation; } // 0 portrait, 1 landscape
    void SetOrientation(int value);
    TBRBin OutputBin() const { return m_outputBin; }
    void SetOutputBin(TBRBin value);
    TBRPaperSize PaperSize() const { return m_paperSize; }
    void SetPaperSize(TBRPaperSize value);
    // The printer offers the size (index 1..69); Custom always.
    bool Supported(TBRPaperSize size) const;

    // 0.1 mm, not oriented: the custom values for Default and Custom, else the table's.
    int PaperWidth() const;
    int PaperLength() const;
    void SetPaperWidth(int value) { m_paperWidth = value; }
    void SetPaperLength(int value) { m_paperLength = value; }

    int XDPI() const { return m_xdpi; }
    int YDPI() const { return m_ydpi; }
    int TopOffset() const { return m_topOffset; }
    int LeftOffset() const { return m_leftOffset; }

    TBRPrinterEvent OnGetSettings;
    TBRPrinterEvent OnApplySettings;

private:
    bool getDeviceMode();

    platform::print::Printer *m_printer = nullptr;
    bool m_haveMode = false;
    platform::print::DeviceMode m_devMode;
    QString m_device;
    QString m_driver;
    QString m_port;
    int m_copies = 0;
    bool m_duplex = false;
    int m_extendedDuplex = 0;
    bool m_printMetafile = false;
    bool m_useStandardPrinter = false;
    bool m_useCustomBinCode = false;
    int m_customBinCode = 0;
    bool m_useCustomPaperCode = false;
    int m_customPaperCode = 0;
    int m_printQuality = 0;
    int m_collate = 0;
    int m_colorOption = 0;
    int m_memoryLimit = 250000;
    int m_pagesPerSheet = 1;
    int m_pageOrder = 0;
    // Read by the preview while a run sets them up on the building thread.
    std::atomic<int> m_orientation{0};
    TBRBin m_outputBin = TBRBin::First;
    std::atomic<TBRPaperSize> m_paperSize{TBRPaperSize::A4};
    std::array<bool, kBRPaperSizeCount> m_supported{};
    std::atomic<int> m_paperWidth{0};
    std::atomic<int> m_paperLength{0};
    int m_xdpi = 0;
    int m_ydpi = 0;
    int m_topOffset = 0;
    int m_leftOffset = 0;
};

// The printer choices a report keeps with its layout (a plain record with defaults).
// PrinterName is where the print setup keeps the chosen printer, by its name (empty: the
// default one), so that queues added or removed before it change nothing.
class TBRPrinterSettings
{
public:
    int Copies = 1;
    bool Duplex = false;
    TBRBin OutputBin = TBRBin::Auto;
    int FirstPage = 0;
    int LastPage = 0;
    bool UseStandardprinter = false;
    int ExtendedDuplex = 0;
    int MemoryLimit = 250000;
    int PrintQuality = 0;
    int Collate = 0;
    int ColorOption = 0;
    bool UseCustomBinCode = false;
    int CustomBinCode = 0;
    bool UseCustomPaperCode = false;
    int CustomPaperCode = 0;
    bool PrintMetaFile = false;
    QString PrinterName;
    int PagesPerSheet = 1;
    int PageOrder = 0;

    friend bool operator==(const TBRPrinterSettings &, const TBRPrinterSettings &) = default;
};

// The report component's published form of the same record.
class TBandRepPrinterSettings : public TBRPrinterSettings
{
};
