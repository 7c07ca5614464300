/*
 * Tests how TPrinterSettings moves report settings to and from a printer's device-mode record,
 * with FakePrinter as the device. SetPrinter reads the record and keeps only the fields that the
 * mode marks as present. The setters then refuse values the printer does not honour. ApplySettings
 * hands one edited mode back to the printer, and the tests read it through handedModes.
 * OnGetSettings and OnApplySettings can edit that mode or skip the read or the write, and without
 * a printer each setter shown keeps its value.
 */
#include "platform/print/FakePrinter.h"
#include "report/BRPrinterSettings.h"

#include <gtest/gtest.h>

namespace pp = platform::print;

namespace {

// Builds a printer that reports every field the tests look at and offers four paper codes, so A5
// is supported and B5 is not. Each test copies this setup and then narrows it.
pp::FakePrinter::Setup fullSetup()
{
    pp::FakePrinter::Setup setup;
    setup.mode.fields = pp::field::Orientation | pp::field::PaperSize | pp::field::Copies
        | pp::field::DefaultSource | pp::field::Duplex | pp::field::Collate | pp::field::NumberUp;
    setup.paperCodes = {1, 8, 9, 11};
    return setup;
}

} // namespace

TEST(TBRPrinterSettings, Defaults)
{
    const TBandRepPrinterSettings s;
    EXPECT_EQ(s.Copies, 1);
    EXPECT_FALSE(s.Duplex);
    EXPECT_EQ(s.OutputBin, TBRBin::Auto);
    EXPECT_EQ(s.FirstPage, 0);
    EXPECT_EQ(s.LastPage, 0);
    EXPECT_FALSE(s.UseStandardprinter);
    EXPECT_EQ(s.MemoryLimit, 250000);
    EXPECT_FALSE(s.UseCustomBinCode);
    EXPECT_FALSE(s.UseCustomPaperCode);
    EXPECT_FALSE(s.PrintMetaFile);

    // The paper width and length are in tenths of a millimetre, so the A4 default of 210 x 297 mm
    // reads as 2100 x 2970.
    const TPrinterSettings p;
    EXPECT_EQ(p.PaperSize(), TBRPaperSize::A4);
    EXPECT_EQ(p.MemoryLimit(), 250000);
    EXPECT_EQ(p.PaperWidth(), 2100);
    EXPECT_EQ(p.PaperLength(), 2970);
}

TEST(TBRPrinterSettings, CodeTables)
{
    // Default maps to code 0 and Custom to 256. Last shares code 14 with Cassette, so reading code
    // 14 back must choose one of them, and the next test expects Cassette.
    EXPECT_EQ(BRPaperCode(TBRPaperSize::Default), 0);
    EXPECT_EQ(BRPaperCode(TBRPaperSize::A4), 9);
    EXPECT_EQ(BRPaperCode(TBRPaperSize::A3ExtraTrans), 68);
    EXPECT_EQ(BRPaperCode(TBRPaperSize::Custom), 256);
    EXPECT_EQ(BRBinCode(TBRBin::First), 1);
    EXPECT_EQ(BRBinCode(TBRBin::Auto), 7);
    EXPECT_EQ(BRBinCode(TBRBin::Cassette), 14);
    EXPECT_EQ(BRBinCode(TBRBin::Last), 14);
    EXPECT_EQ(BRPaperMillimetres(TBRPaperSize::Env9), QSizeF(98.43, 225.4));
    // Custom has no fixed size, so its millimetre size is empty rather than a real sheet.
    EXPECT_TRUE(BRPaperMillimetres(TBRPaperSize::Custom).isEmpty());
}

TEST(TPrinterSettings, ReadsThePrintersSettingsRecord)
{
    struct Case {
        const char *name;
        quint32 fields;
        int copies, source, duplex, paperCode;
        int wantCopies;
        TBRBin wantBin;
        bool wantDuplex;
        int wantExtendedDuplex;
        TBRPaperSize wantPaper;
    };
    // Every case except the last uses all of fullSetup's fields. The last keeps only Orientation,
    // to show the fallback values: 1 copy, the First bin, simplex, extended duplex 0 and Default
    // paper.
    const quint32 all = fullSetup().mode.fields;
    // The raw duplex codes map as follows: 1 reads as simplex, while 2 and 3 read as duplex and
    // are kept as the extended duplex code. A paper code the table does not know, such as 300,
    // reads as Default, and 256 reads as Custom.
    const Case cases[] = {
        {"everything honoured", all, 3, 2, 2, 11, 3, TBRBin::Lower, true, 2, TBRPaperSize::A5},
        {"cassette is the first bin of code 14", all, 1, 14, 1, 9, 1, TBRBin::Cassette, false, 1, TBRPaperSize::A4},
        {"user-defined paper", all, 1, 7, 3, 256, 1, TBRBin::Auto, true, 3, TBRPaperSize::Custom},
        {"unknown paper code", all, 1, 7, 1, 300, 1, TBRBin::Auto, false, 1, TBRPaperSize::Default},
        {"no copies, bin, duplex or paper fields", pp::field::Orientation, 5, 2, 2, 11, 1, TBRBin::First,
         false, 0, TBRPaperSize::Default},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pp::FakePrinter::Setup setup = fullSetup();
        setup.mode.fields = c.fields;
        setup.mode.copies = c.copies;
        setup.mode.defaultSource = c.source;
        setup.mode.duplex = c.duplex;
        setup.mode.paperSize = c.paperCode;
        setup.mode.printQuality = 600;
        setup.mode.collate = 1;
        setup.mode.color = 1;
        // The horizontal and vertical resolutions differ, so the checks below show that each axis
        // is converted with its own dpi.
        setup.resolution = {96, 192};
        setup.physicalPageSize = {800, 2400};
        setup.physicalOffset = {24, 48};
        pp::FakePrinter printer(setup);
        TPrinterSettings s;
        s.SetPrinter(&printer);
        EXPECT_EQ(s.Copies(), c.wantCopies);
        EXPECT_EQ(s.OutputBin(), c.wantBin);
        EXPECT_EQ(s.Duplex(), c.wantDuplex);
        EXPECT_EQ(s.ExtendedDuplex(), c.wantExtendedDuplex);
        EXPECT_EQ(s.PaperSize(), c.wantPaper);
        EXPECT_EQ(s.XDPI(), 96);
        EXPECT_EQ(s.YDPI(), 192);
        // 24 px at 96 dpi = 63.5 (0.1 mm), rounded half to even = 64; 48 px at 192 dpi the same.
        EXPECT_EQ(s.LeftOffset(), 64);
        EXPECT_EQ(s.TopOffset(), 64);
        EXPECT_EQ(s.PrintQuality(), 600);
        EXPECT_EQ(s.Collate(), 1);
        EXPECT_EQ(s.ColorOption(), 1);
        EXPECT_EQ(s.Device(), QStringLiteral("Fake"));
        EXPECT_TRUE(s.Supported(TBRPaperSize::A5));
        EXPECT_FALSE(s.Supported(TBRPaperSize::B5));
        EXPECT_TRUE(s.Supported(TBRPaperSize::Custom));
        // With no named size, the paper dimensions come from the physical page size instead of the
        // size table.
        if (c.wantPaper == TBRPaperSize::Custom || c.wantPaper == TBRPaperSize::Default) {
            // The custom size is the physical sheet: 800 px / 96 dpi and 2400 px / 192 dpi.
            EXPECT_EQ(s.PaperWidth(), 2117);
            // 2400 / 192 = 12.5 in = 317.5 mm, which is 3175 tenths. The width works the same way:
            // 800 / 96 = 8.33 in = 211.67 mm, giving 2117.
            EXPECT_EQ(s.PaperLength(), 3175);
        }
    }
}

TEST(TPrinterSettings, SettersTakeOnlyWhatThePrinterHonours)
{
    pp::FakePrinter::Setup setup = fullSetup();
    // With only the paper field present, each of the setters below is ignored, and each getter
    // keeps the value read from the printer or its default.
    setup.mode.fields = pp::field::PaperSize; // no copies, orientation, duplex or bin
    pp::FakePrinter printer(setup);
    TPrinterSettings s;
    s.SetPrinter(&printer);
    ASSERT_EQ(s.Copies(), 1);
    s.SetCopies(4);
    s.SetOrientation(1);
    s.SetDuplex(true);
    s.SetOutputBin(TBRBin::Manual);
    s.SetPagesPerSheet(4);
    EXPECT_EQ(s.Copies(), 1);
    EXPECT_EQ(s.Orientation(), 0);
    EXPECT_FALSE(s.Duplex());
    EXPECT_EQ(s.OutputBin(), TBRBin::First);
    EXPECT_EQ(s.PagesPerSheet(), 1);
    s.ApplySettings();
    // A refused pages-per-sheet value must also leave the NumberUp field out of the mode that is
    // handed back.
    EXPECT_FALSE(printer.handedModes().last().fields & pp::field::NumberUp);

    s.SetPaperSize(TBRPaperSize::A5);
    EXPECT_EQ(s.PaperSize(), TBRPaperSize::A5);
    // Paper is checked against the printer's paper codes. Custom and Default pass even though
    // neither is in that list.
    s.SetPaperSize(TBRPaperSize::B5); // not offered: unchanged
    EXPECT_EQ(s.PaperSize(), TBRPaperSize::A5);
    s.SetPaperSize(TBRPaperSize::Custom);
    EXPECT_EQ(s.PaperSize(), TBRPaperSize::Custom);
    s.SetPaperSize(TBRPaperSize::Default);
    EXPECT_EQ(s.PaperSize(), TBRPaperSize::Default);
}

TEST(TPrinterSettings, WithoutAPrinterEverySettingIsTaken)
{
    TPrinterSettings s;
    s.SetOrientation(1);
    s.SetPaperSize(TBRPaperSize::A5);
    s.SetCopies(2);
    EXPECT_EQ(s.Orientation(), 1);
    EXPECT_EQ(s.PaperSize(), TBRPaperSize::A5);
    EXPECT_EQ(s.Copies(), 2);
    // The width follows the chosen A5 paper: 148 mm becomes 1480 tenths.
    EXPECT_EQ(s.PaperWidth(), 1480);
    s.ApplySettings(); // nothing to apply to: no effect, no crash

    pp::FakePrinter::Setup none;
    none.printers.clear();
    pp::FakePrinter empty(none);
    s.SetPrinter(&empty);
    s.SetPaperSize(TBRPaperSize::A3);
    EXPECT_EQ(s.PaperSize(), TBRPaperSize::A3);
    // A printer list with no printers counts as no printer: the setter keeps the value and the
    // fake logs no call.
    EXPECT_TRUE(empty.log().isEmpty());
}

TEST(TPrinterSettings, AppliesTheSettingsRecord)
{
    struct Case {
        const char *name;
        std::function<void(TPrinterSettings &)> change;
        std::function<void(const pp::DeviceMode &)> check;
    };
    using pp::DeviceMode;
    // The duplex code written is chosen as follows: a non-zero extended code wins, otherwise
    // duplex writes 3 and simplex writes 1. A custom paper or bin code replaces the table code,
    // and the A5 dimensions are still written. A pages-per-sheet value of 3 or a page order of 8
    // is refused, so the earlier 2 and the default order remain. Orientation 1 is written as 2.
    const Case cases[] = {
        {"duplex without extended code writes horizontal",
         [](TPrinterSettings &s) { s.SetExtendedDuplex(0); s.SetDuplex(true); },
         [](const DeviceMode &m) { EXPECT_EQ(m.duplex, 3); }},
        {"extended duplex code wins", [](TPrinterSettings &s) { s.SetDuplex(true); s.SetExtendedDuplex(2); },
         [](const DeviceMode &m) { EXPECT_EQ(m.duplex, 2); }},
        {"simplex", [](TPrinterSettings &s) { s.SetExtendedDuplex(0); s.SetDuplex(false); },
         [](const DeviceMode &m) { EXPECT_EQ(m.duplex, 1); }},
        {"custom paper code replaces the size",
         [](TPrinterSettings &s) { s.SetPaperSize(TBRPaperSize::A5); s.SetUseCustomPaperCode(true); s.SetCustomPaperCode(300); },
         [](const DeviceMode &m) {
             EXPECT_TRUE(m.fields & pp::field::PaperSize);
             EXPECT_EQ(m.paperSize, 300);
             EXPECT_EQ(m.paperWidth, 1480);
             EXPECT_EQ(m.paperLength, 2100);
         }},
        {"default paper leaves the printer's size",
         [](TPrinterSettings &s) { s.SetPaperSize(TBRPaperSize::Default); },
         [](const DeviceMode &m) { EXPECT_EQ(m.paperSize, 9); }},
        {"custom size", [](TPrinterSettings &s) { s.SetPaperSize(TBRPaperSize::Custom); s.SetPaperWidth(1000); s.SetPaperLength(1500); },
         [](const DeviceMode &m) {
             EXPECT_EQ(m.paperSize, 256);
             EXPECT_EQ(m.paperWidth, 1000);
             EXPECT_EQ(m.paperLength, 1500);
         }},
        {"pages per sheet and their order",
         [](TPrinterSettings &s) { s.SetPagesPerSheet(6); s.SetPageOrder(pp::pageorder::RightLeftTopBottom); },
         [](const DeviceMode &m) {
             EXPECT_TRUE(m.fields & pp::field::NumberUp);
             EXPECT_EQ(m.pagesPerSheet, 6);
             EXPECT_EQ(m.pageOrder, pp::pageorder::RightLeftTopBottom);
         }},
        {"a number of pages a sheet cannot hold is not taken",
         [](TPrinterSettings &s) { s.SetPagesPerSheet(2); s.SetPagesPerSheet(3); s.SetPageOrder(8); },
         [](const DeviceMode &m) {
             EXPECT_EQ(m.pagesPerSheet, 2);
             EXPECT_EQ(m.pageOrder, pp::pageorder::LeftRightTopBottom);
         }},
        {"bin by table", [](TPrinterSettings &s) { s.SetOutputBin(TBRBin::Manual); },
         [](const DeviceMode &m) { EXPECT_EQ(m.defaultSource, 4); }},
        {"custom bin code", [](TPrinterSettings &s) { s.SetUseCustomBinCode(true); s.SetCustomBinCode(260); },
         [](const DeviceMode &m) { EXPECT_EQ(m.defaultSource, 260); }},
        {"landscape, copies and collation",
         [](TPrinterSettings &s) { s.SetOrientation(1); s.SetCopies(3); s.SetCollate(1); },
         [](const DeviceMode &m) {
             EXPECT_EQ(m.orientation, 2);
             EXPECT_EQ(m.copies, 3);
             EXPECT_EQ(m.collate, 1);
             EXPECT_TRUE(m.supports(pp::field::Orientation | pp::field::Copies | pp::field::Duplex
                                    | pp::field::DefaultSource | pp::field::PaperWidth | pp::field::PaperLength));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh printer, so handedModes holds only the single mode written by
        // this case's ApplySettings.
        pp::FakePrinter printer(fullSetup());
        TPrinterSettings s;
        s.SetPrinter(&printer);
        c.change(s);
        s.ApplySettings();
        ASSERT_EQ(printer.handedModes().size(), 1);
        c.check(printer.handedModes().first());
    }
}

TEST(TPrinterSettings, CallbacksCanSkipReadingAndWriting)
{
    pp::FakePrinter::Setup setup = fullSetup();
    setup.mode.copies = 7;
    pp::FakePrinter printer(setup);
    TPrinterSettings s;
    // When the read is skipped, nothing fills the settings, so Copies is 0, not even the default
    // of 1.
    s.OnGetSettings = [](TPrinterSettings &, bool &skip, pp::DeviceMode &) { skip = true; };
    s.SetPrinter(&printer);
    EXPECT_EQ(s.Copies(), 0); // nothing was read

    // Skipping the write drops the whole mode, including the callback's own edit to copies.
    s.OnApplySettings = [](TPrinterSettings &, bool &skip, pp::DeviceMode &mode) {
        mode.copies = 9;
        skip = true;
    };
    s.ApplySettings();
    EXPECT_TRUE(printer.handedModes().isEmpty());

    // Without skip, whatever the callback changes in the mode is what the printer receives.
    s.OnApplySettings = [](TPrinterSettings &, bool &, pp::DeviceMode &mode) { mode.copies = 9; };
    s.ApplySettings();
    ASSERT_EQ(printer.handedModes().size(), 1);
    EXPECT_EQ(printer.handedModes().first().copies, 9);
}
