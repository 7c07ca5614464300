#pragma once
// The platform printer: the list of installed printers with one selected, that printer's
// settings record and capabilities, and one print job at a time drawn through a QPainter.
// Resolutions are pixels per inch; sizes and offsets of the page are device pixels.
// A PrintSystem hands out the process-wide printer and private ones; tests install a fake.
#include "platform/print/DeviceMode.h"

#include <QList>
#include <QPoint>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>

class QPainter;

namespace platform::print {

class Printer
{
public:
    virtual ~Printer() = default;

    // Installed printers. The list is read once; refreshPrinters reads it again. When the
    // print server does not answer, the list is empty and errorString() says why.
    virtual QStringList printers() const = 0;
    virtual void refreshPrinters() = 0;
    // The chosen printer, kept by its name (empty: the default printer). selectPrinter
    // answers false when the list, read once more when it lacks the name, holds no printer
    // of that name; the name stays chosen all the same, and a job then fails naming it
    // rather than going to another printer. With no printer chosen and no default one, a
    // job fails saying so.
    virtual QString selectedPrinter() const = 0;
    virtual bool selectPrinter(const QString &name) = 0;

    // Names of the printer in use (the chosen one, else the default one): device (queue
    // name), driver and port.
    virtual QString deviceName() const = 0;
    virtual QString driverName() const = 0;
    virtual QString portName() const = 0;

    // The selected printer's current settings; setDeviceMode hands changed settings back
    // (fields the printer does not honour are ignored). resetDeviceMode reloads the
    // printer's own defaults.
    virtual DeviceMode deviceMode() const = 0;
    virtual void setDeviceMode(const DeviceMode &mode) = 0;
    virtual void resetDeviceMode() = 0;

    // Capabilities under the current settings.
    virtual QList<int> paperCodes() const = 0;       // numbered sizes the printer offers
    // Every paper the printer offers, numbered or not, in millimetres (portrait).
    virtual QList<QSizeF> paperSizes() const = 0;
    virtual QSize resolution() const = 0;            // pixels per inch, x and y
    virtual QSize physicalPageSize() const = 0;      // whole sheet, pixels
    virtual QPoint physicalOffset() const = 0;       // printable area's corner, pixels

    // The print job. beginDoc opens the document with its first page and answers false
    // when the job cannot start; newPage ends a page and begins the next one; endDoc hands
    // the job to the printer and answers false when it was not taken (errorString() names
    // the printer and the reason).
    virtual QString title() const = 0;
    virtual void setTitle(const QString &title) = 0;
    virtual bool beginDoc() = 0;
    virtual void newPage() = 0;
    virtual bool endDoc() = 0;
    virtual void abort() = 0;
    virtual bool printing() const = 0;
    // Takes back the job that the last endDoc handed to the printer, when its server can:
    // true when it is cancelled there.
    virtual bool cancelSentJob() { return false; }
    // The job's painter, origin at physicalOffset(); null while not printing.
    virtual QPainter *painter() = 0;
    // Size of the pages begun from now on (the current page keeps its size).
    virtual void setNextPageSize(const QSizeF &millimetres) = 0;
    // Why the last job failed, or why there are no printers; empty otherwise.
    virtual QString errorString() const = 0;
};

class PrintSystem
{
public:
    virtual ~PrintSystem() = default;
    // The process-wide printer, shared by everyone who asks for it.
    virtual std::shared_ptr<Printer> standardPrinter() = 0;
    // A printer of the caller's own, with the default printer selected.
    virtual std::unique_ptr<Printer> createPrinter() = 0;
};

// The print system in use: none with printers until one is set (the program sets the
// queues of the user's CUPS server at start, tests set their own).
std::shared_ptr<PrintSystem> printSystem();
void setPrintSystem(std::shared_ptr<PrintSystem> system);

} // namespace platform::print
