#pragma once
// TBRPrintDialog: the engine's print dialog over the platform one. Besides the page range
// and copies it returns the paper, bin, quality, colour, duplex and orientation of the
// printer the user chose, so the report's print setup can keep them. It works on one
// platform printer (not owned) and hands it the chosen printer and settings on OK.
// Orientation, Duplex/DuplexCode, Collate, the page range and the copies preset the dialog;
// the dialog offers only choices that reach the job. Paper lengths are in 0.1 mm.
#include "platform/print/DeviceMode.h"

#include <QString>

#include <functional>

class QPrintDialog;
class QWidget;

namespace platform::print {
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
    int PaperSize = 0;
    bool Duplex = false;
    long double Paperwidth = 0;
    long double Paperlength = 0;
    qint16 Orientation = 0; // DeviceMode code: 1 portrait, 2 landscape; 0 keeps the printer's
    int DuplexCode = 0;
    quint32 DeviceFields = 0; // field mask of the returned settings
    bool Ctl3D = true;
    int HelpContext = 0;
    std::function<void()> OnShow;
    std::function<void()> OnClose;

    int Copies() const { return m_copies; }
    // Also sets the platform printer's copies.
    void SetCopies(int copies);

    // Runs the platform dialog modally; tests put an answering function here.
    std::function<bool(QPrintDialog &)> Runner;

private:
    platform::print::Printer *m_printer;
    QWidget *m_parent;
    int m_copies = 1;
};

// Loads Qt's Turkish texts (qtbase_tr) for the standard dialogs: print, file and message
// dialogs. Call once at program start; false when the translations are not installed.
bool BRLoadDialogTranslations();
