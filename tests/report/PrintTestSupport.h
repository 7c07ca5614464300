#pragma once
// Helpers of the printer-object tests: a GUI application for PDF printers, print systems,
// a receiver that records report-run messages and a stored run that writes "Sayfa n".
#include "platform/gdi/Canvas.h"
#include "platform/print/FakePrinter.h"
#include "platform/print/QtPrinter.h"
#include "platform/sys/Process.h"
#include "report/BRPrntr.h"

#include <QGuiApplication>

#include <atomic>
#include <vector>

namespace printtest {

inline void ensureGuiApp()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test_report";
    static char *argv[] = {name, nullptr};
    // Never destroyed: tearing the application down at exit runs Qt's clean-up after
    // the objects it cleans up are gone.
    static QGuiApplication *app = new QGuiApplication(argc, argv);
    Q_UNUSED(app);
}

// Installs a print system for one test and restores the fake-without-printers default.
class ScopedPrintSystem
{
public:
    explicit ScopedPrintSystem(std::shared_ptr<platform::print::PrintSystem> system)
    {
        platform::print::setPrintSystem(std::move(system));
    }
    ~ScopedPrintSystem() { platform::print::setPrintSystem(noPrinters()); }
    static std::shared_ptr<platform::print::PrintSystem> noPrinters()
    {
        platform::print::FakePrinter::Setup setup;
        setup.printers.clear();
        return std::make_shared<platform::print::FakePrintSystem>(setup);
    }
};

class Recorder : public TBRMessageReceiver
{
public:
    ~Recorder() override { DetachMessages(); }
    void HandleBRMessage(const TBRMessage &message) override { messages.push_back(message); }
    std::vector<int> values(int msg) const
    {
        std::vector<int> out;
        for (const TBRMessage &m : messages) {
            if (m.Msg == msg)
                out.push_back(m.WParam);
        }
        return out;
    }
    std::vector<TBRMessage> messages;
};

inline void runStored(TBRPrinter &printer, int pages)
{
    printer.BeginDoc();
    for (int i = 1; i <= pages; ++i) {
        printer.NewPage();
        printer.Canvas()->textOut(printer.XPos(200), printer.YPos(200), QStringLiteral("Sayfa %1").arg(i));
    }
    printer.EndDoc();
}

// The text of each page of a PDF.
inline QStringList pdfPageTexts(const QString &path)
{
    const auto run = platform::sys::runProcess(QStringLiteral("pdftotext"),
                                               {QStringLiteral("-layout"), path, QStringLiteral("-")});
    QStringList pages = QString::fromUtf8(run.standardOutput).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    for (QString &p : pages)
        p = p.simplified();
    return pages;
}

} // namespace printtest
