#pragma once
// TBRPrintDialog: the engine's print dialog. Besides the printer, the page range and the
// copies it returns the paper, orientation, duplex, pages per sheet and their order that
// the user chose under "Özellikler", so the report's print setup can keep them. It works on
// one platform printer (not owned): everything it shows (printers, each one's papers and
// two-sided printing) comes from that printer's list, which the print server's bounded
// worker read, so that the dialog never waits on the server; on OK it hands the printer
// the chosen printer, by name, and settings. Every choice it offers reaches the job.
// Orientation, PaperSize, Duplex/DuplexCode, Collate, PagesPerSheet, PageOrder, the page
// range and the copies preset the dialog. Paper lengths are in 0.1 mm.
#include "platform/print/DeviceMode.h"

#include <QSizeF>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace platform::print
{
class Printer;
}

class TBRPrintDialog
{
public:
    // Options (a set of these bits).
    static constexpr int poPrintToFile = 0x01;
    static constexpr int poPageNums = 0x02;
    static constexpr int poSelection = 0x04;
    static constexpr int poWarning = 0x08;
    static constexpr int poHelp = 0x10;
    static constexpr int poDisablePrintToFile = 0x20;
    enum TPrintRange { prAllPages, prSelection, prPageNums };

    explicit TBRPrintDialog(platform::print::Printer *printer, QWidget *parent = nullptr);

    // Reads the printer list again and shows the dialog; true when the user confirmed.
    // Without printers, or when the print server does not answer, it says so and answers
    // false.
    bool Execute();

    int FromPage = 0;
    int ToPage = 0;
    int Collate = 0;
    int Options = 0;
    bool PrintToFile = false;
    TPrintRange PrintRange = prAllPages;
    int MinPage = 0;
    int MaxPage = 0;
    int PrintQuality = 0;
    int ColorOption = 0;
    int OutputBin = 0;
    int PaperSize = 0; // paper code; 0 opens on the printer's paper, 256 on Paperwidth x Paperlength
    bool Duplex = false;
    long double Paperwidth = 0;
    long double Paperlength = 0;
    qint16 Orientation = 0; // DeviceMode code: 1 portrait, 2 landscape; 0 keeps the printer's
    int DuplexCode = 0;
    int PagesPerSheet = 1;
    int PageOrder = 0; // DeviceMode's pageorder code
    quint32 DeviceFields = 0; // field mask of the returned settings
    bool Ctl3D = true;
    int HelpContext = 0;
    std::function<void()> OnShow;
    std::function<void()> OnClose;

    // Whether the report can be laid out on a paper (millimetres, portrait); papers it
    // cannot are not offered. Unset: every paper is.
    std::function<bool(const QSizeF &millimetres)> PaperUsable;

    int Copies() const { return m_copies; }
    // Also sets the platform printer's copies.
    void SetCopies(int copies);

    // Runs the dialog modally; tests put an answering function here. The dialog's parts
    // carry object names: printerName, printerType, allPages, pageRange, selection, from,
    // to, printToFile, copies, collate, printerGone (why the printer shown is not the one
    // chosen), and under "Özellikler" paperSize (each item's data its paper code, a size of
    // the printer's own being 256, with the size in millimetres at Qt::UserRole + 1),
    // paperNote, portrait, landscape, duplex, pagesPerSheet, pageOrder; its buttons are a
    // QDialogButtonBox.
    std::function<bool(QDialog &)> Runner;

private:
    platform::print::Printer *m_printer;
    QWidget *m_parent;
    int m_copies = 1;
};

// Loads Qt's Turkish texts (qtbase_tr) for the standard dialogs: file and message dialogs.
// Call once at program start; false when the translations are not installed.
bool BRLoadDialogTranslations();
