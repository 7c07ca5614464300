#pragma once
// Report definitions: the loader that turns a layout file (JSON, usually in a Qt resource)
// into the plain report model, the class registry that maps stored class names to
// factories, and the binding of the application's handlers to the names the layout gives.
// A TBRDefinition owns its report (and through it the bands and controls); data sets are
// resolved by name through the caller's TBRDataSetOwner and never owned. Every size and
// position in a layout is an integer in 0.1 mm.
//
// Format (keys are case-sensitive; a key not listed for the object's class is an error):
//
// { "Report": {
//     "Class": "TBandRep",            registered report class
//     "Name": "RepCariKart",          the name BindHandler and the library use
//     "Title": "Cari Kart",
//     "DataSet": "QryCari",           TBandRep's master data set (by name), optional
//     "PrintIfEmpty": true, "ShowProgress": true,
//     "Options": ["FirstPageHeader", "LastPageFooter", "Compression"],
//     "Page": { "PaperSize": "A5", "Orientation": "Landscape" | "Portrait",
//               "Width": 2200, "Length": 1400,          only with "PaperSize": "Custom"
//               "TopMargin": 100, "BottomMargin": 100, "LeftMargin": 100, "RightMargin": 100,
//               "Columns": 1, "ColumnSpace": 0 },
//     "Font": { ... as for a control },
//     "Functions": { "Strings": ["KDV", "ORAN"], "DATA": ["18", "KDV/100"] },
//     "BeforePrint": "handler", "AfterPrint": "handler", "AfterPreview": "handler",
//     "OnStartPage": "handler", "OnEndPage": "handler", "OnNeedData": "handler",
//     "Bands": [ band, ... ] } }
//
// band: { "Class": "TBRBand" | "TBRChildBand" | "TBRGroup" | "TBRSubDetail" | registered,
//     "Name": "BRBandDetay", "BandType": "rbDetail" (TBRBand only; the TBRBandType names),
//     "Height": 60, "Enabled", "Color", "Font", "Frame",
//     "ForceNewPage", "ForceNewColumn", "AlignToBottom", "TransparentBand", "KeepOnOnePage",
//     "PreCaluculateBandHeight": booleans,
//     "LinkBand": "band name",
//     "ParentBand": "band name"                      TBRChildBand: prints after that band
//     "Expression": "QryX.KOD", "ReprintOnNewPage", "FooterBand", "Master"   TBRGroup
//     "DataSet", "HeaderBand", "FooterBand", "Master", "PrintBefore", "PrintIfEmpty",
//     "OnNeedData"                                    TBRSubDetail
//     "BeforePrint": "handler", "AfterPrint": "handler",
//     "Controls": [ control, ... ] }
//   Band names are referred to before or after their definition; "Master" names the report
//   or a sub-detail band (absent: the report).
//
// control: { "Class": "TBRLabel" | "TBRMemo" | "TBRDBText" | "TBRExpr" | "TBRSysData" |
//     "TBRShape" | "TBRImage" | "TBRDBImage" | "TBRHRule" | "TBRPDFShape" | "TBRGrImage" |
//     "TBRGrDBImage" | registered,
//     "Name": "BRDBTextAdi", "Left": 100, "Top": 0, "Width": 500, "Height": 45,
//     "Enabled", "Visible", "Transparent", "AlignToBand": booleans, "Color": "#RRGGBB",
//     "Font" (every control; see text controls),
//     "Alignment": "taLeftJustify" | "taRightJustify" | "taCenter",
//     "Frame": { "DrawTop", "DrawBottom", "DrawLeft", "DrawRight": booleans,
//                "Color": "#RRGGBB", "Width": 1 (points), "Style": "Solid" | "Dash" | ... },
//     text controls: "Caption" (not on TBRMemo, TBRDBText, TBRExpr, TBRSysData),
//                "Font": { "Name": "Arial", "Size": 10,
//                "Style": ["Bold", "Italic", "Underline", "StrikeOut"], "Color": "#RRGGBB" },
//                "AutoSize", "AutoStretch", "WordWrap", "ShrinkToFit": booleans,
//                "OnPrint": "handler"
//                ("AutoSize" is on by default: the width then follows the text)
//     TBRMemo: "Lines": ["...", ...]
//     TBRDBText: "DataSet", "DataField", "Mask"
//     TBRExpr: "Expression", "Mask", "ResetAfterPrint", "Master" (a sub-detail band or the
//                report)
//     TBRSysData: "Data": "brsPageNumber" | ... (TBRSysDataType names), "Text"
//     shapes (TBRShape, TBRPDFShape, TBRHRule): "Pen": { "Style", "Width", "Color" },
//                "Brush": { "Style": "Solid" | "Clear" | ..., "Color" }, "VertAdjust";
//                TBRShape: "Shape": "brsRectangle" | ... (TBRShapeType names), "RoundFactor";
//                TBRPDFShape: "ShapeType" (the same names)
//     pictures: "Picture": "logo.bmp" (TBRImage, TBRGrImage: a file beside the definition),
//                "DataSet", "DataField" (TBRDBImage, TBRGrDBImage), "AutoSize", "Stretch",
//                "Center", "ClipImage", "FitMode": "fmProportional" | ...
//   Controls are placed on their band; "Left"/"Top" are relative to the band. Names are
//   identifiers, unique in the report (case ignored); bands and the report need one,
//   controls may omit it. Handler names are identifiers, matched exactly by BindHandler.
//
// A file that is not valid JSON, names an unknown class, key, data set, band or enumeration
// value, gives a value of the wrong type or a negative size raises EBRError naming the file,
// the object and the key; nothing half-loaded is kept.
#include "report/BRCtrls.h"
#include "report/BandRpt.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

class TBRCustomLabel;

// Stored class names and how to make them. Filled by BRRegisterStandardClasses and by the
// application for classes of its own; looked up by the loader.
class TBRClassRegistry
{
public:
    using ReportFactory = std::function<std::unique_ptr<TCustomBandRep>()>;
    using BandFactory = std::function<std::unique_ptr<TBRCustomBand>()>;
    using ControlFactory = std::function<std::unique_ptr<TBRPrintable>()>;

    // A name already registered is replaced.
    void RegisterReport(const QString &className, ReportFactory factory);
    void RegisterBand(const QString &className, BandFactory factory);
    void RegisterControl(const QString &className, ControlFactory factory);

    // A new object of the class, or null when the name is not registered as that sort.
    std::unique_ptr<TCustomBandRep> CreateReport(const QString &className) const;
    std::unique_ptr<TBRCustomBand> CreateBand(const QString &className) const;
    std::unique_ptr<TBRPrintable> CreateControl(const QString &className) const;
    // Every registered name in registration order.
    QStringList ClassNames() const;

private:
    mutable std::mutex m_mutex;
    std::map<QString, ReportFactory> m_reports;
    std::map<QString, BandFactory> m_bands;
    std::map<QString, ControlFactory> m_controls;
    QStringList m_order;
};

// Registers TBandRep, TBRBand, TBRGroup, TBRSubDetail, TBRChildBand and the standard
// printable controls.
void BRRegisterStandardClasses(TBRClassRegistry &registry);

// The process-wide registry, created on first use with the standard classes registered.
TBRClassRegistry &BRClassRegistry();

// The events a handler name can be bound to.
using TBRLabelPrintEvent = TBRCustomLabel::TBRLabelOnPrintEvent;
using TBRReportAfterEvent = std::function<void()>;

// One loaded definition: the report with its bands and controls, and the handler names the
// layout gives for its events. Handlers stay unset (the event is not called) until bound.
class TBRDefinition
{
public:
    ~TBRDefinition();
    Q_DISABLE_COPY_MOVE(TBRDefinition)

    QString Name() const { return m_name; }
    QString FileName() const { return m_fileName; }
    TCustomBandRep &Report() { return *m_report; }
    const TCustomBandRep &Report() const { return *m_report; }

    // The report's bands and controls by name (null when absent).
    TBRCustomBand *FindBand(const QString &name) const;
    TBRPrintable *FindControl(const QString &name) const;
    // The named band or control as the class T; raises EBRError when it is absent or of
    // another class (the application's way to reach the controls it fills in).
    template <class T> T &Component(const QString &name) const
    {
        T *found = nullptr;
        if constexpr (std::is_base_of_v<TBRCustomBand, T>)
            found = dynamic_cast<T *>(FindBand(name));
        else
            found = dynamic_cast<T *>(FindControl(name));
        if (!found)
            throwWrongComponent(name);
        return *found;
    }

    // Every band and control name, in file order (bands each followed by their controls).
    QStringList ComponentNames() const;
    // Every distinct handler name, in file order.
    QStringList HandlerNames() const;
    // The handler names no BindHandler has bound yet.
    QStringList UnboundHandlers() const;

    // The callables one BindHandler offers, one per signature (empty where it does not fit).
    struct TBRHandlerSet {
        TBRBandBeforePrintEvent bandBeforePrint;
        TBRBandAfterPrintEvent bandAfterPrint;
        TBRReportBeforePrintEvent reportBeforePrint;
        TBRNotifyEvent reportNotify;
        TBRReportAfterEvent reportAfter;
        TBROnNeedDataEvent needData;
        TBRLabelPrintEvent labelPrint;
    };

    // Binds every event the layout gave this handler name to handler, a callable that fits
    // the events' signature (TBRBandBeforePrintEvent, TBRBandAfterPrintEvent,
    // TBRReportBeforePrintEvent, TBRNotifyEvent, TBRReportAfterEvent, TBROnNeedDataEvent or
    // TBRLabelPrintEvent, by where the layout used the name). Raises EBRError when the name
    // is not in the layout or the callable does not fit one of its events. Bind before a run
    // starts: band handlers run on the report's building thread.
    template <class Handler> void BindHandler(const QString &handlerName, const Handler &handler)
    {
        TBRHandlerSet set;
        assignIfFits(set.bandBeforePrint, handler);
        assignIfFits(set.bandAfterPrint, handler);
        assignIfFits(set.reportBeforePrint, handler);
        assignIfFits(set.reportNotify, handler);
        assignIfFits(set.reportAfter, handler);
        assignIfFits(set.needData, handler);
        assignIfFits(set.labelPrint, handler);
        bindHandler(handlerName, set);
    }

private:
    friend class TBRDefinitionLoader;
    TBRDefinition();
    struct Site;
    template <class Event, class Handler> static void assignIfFits(Event &event, const Handler &handler)
    {
        if constexpr (std::is_constructible_v<Event, const Handler &>)
            event = Event(handler);
    }
    void bindHandler(const QString &handlerName, const TBRHandlerSet &handlers);
    [[noreturn]] void throwWrongComponent(const QString &name) const;

    QString m_name;
    QString m_fileName;
    std::unique_ptr<TCustomBandRep> m_report;
    std::vector<std::unique_ptr<Site>> m_sites;
};

// Loads a definition from a file (a Qt resource path such as ":/reports/irsaliye.json" or
// a plain path). owner: where "DataSet" names are found (ListDataSets(owner)); it also
// becomes the report's data-set owner. Raises EBRError on any fault.
std::unique_ptr<TBRDefinition> BRLoadDefinition(const QString &fileName, const TBRDataSetOwner *owner,
    const TBRClassRegistry &registry = BRClassRegistry());
// The same from bytes already read; fileName names the source in messages and is the
// folder picture files are found in.
std::unique_ptr<TBRDefinition> BRLoadDefinitionData(const QByteArray &json, const QString &fileName,
    const TBRDataSetOwner *owner, const TBRClassRegistry &registry = BRClassRegistry());

// The definitions a container window holds, by report name (ASCII case ignored).
class TBRDefinitionLibrary
{
public:
    // Loads and keeps a definition; a second report of the same name raises EBRError.
    TBRDefinition &Load(const QString &fileName, const TBRDataSetOwner *owner,
        const TBRClassRegistry &registry = BRClassRegistry());
    TBRDefinition &Add(std::unique_ptr<TBRDefinition> definition);

    // The named definition; null / EBRError when absent.
    TBRDefinition *Find(const QString &reportName) const;
    TBRDefinition &Definition(const QString &reportName) const;
    QStringList ReportNames() const;

    // Definition(reportName).BindHandler(handlerName, handler).
    template <class Handler>
    void BindHandler(const QString &reportName, const QString &handlerName, const Handler &handler)
    {
        Definition(reportName).BindHandler(handlerName, handler);
    }

private:
    std::vector<std::unique_ptr<TBRDefinition>> m_definitions;
};
