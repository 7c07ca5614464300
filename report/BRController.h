#pragma once
// Controllers: the record loop of a report. A controller walks one data set (or an
// OnNeedData handler) record by record and prints, per record, the group headers that start,
// the sub-details before the detail, the detail band, the sub-details after it and the group
// footers that end; its header band before the first record and its footer band after the
// last. The report's controller has the title, detail and summary bands; every sub-detail
// band owns a controller whose detail band is itself. Controllers nest; lists hold
// non-owning pointers. Bands print through the report's PrintBand.
#include "report/BRBands.h"
#include "report/BRPrintable.h"

#include <vector>

class TBRCustomController : public TBRNotifySource
{
public:
    // parent: the report or band that made it (its MasterObject until set otherwise).
    TBRCustomController(TBRBasePanel *parent, TCustomBandRep *report);
    ~TBRCustomController() override;
    Q_DISABLE_COPY_MOVE(TBRCustomController)

    TBRBasePanel *Parent() const { return m_parent; }
    // The report or controller band this controller hangs under.
    TBRBasePanel *Master() const { return m_master; }
    void SetMaster(TBRBasePanel *master) { m_master = master; }
    // The object sub-controllers and groups name as their Master.
    TBRBasePanel *MasterObject() const { return m_masterObject; }
    void SetMasterObject(TBRBasePanel *object) { m_masterObject = object; }
    TCustomBandRep *ParentReport() const { return m_report; }
    void SetParentReport(TCustomBandRep *report) { m_report = report; }

    bool PrintIfEmpty() const { return m_printIfEmpty; }
    void SetPrintIfEmpty(bool value) { m_printIfEmpty = value; }
    bool PrintBefore() const { return m_printBefore; }
    virtual void SetPrintBefore(bool value) { m_printBefore = value; }

    const std::vector<TBRCustomController *> &BeforeList() const { return m_beforeList; }
    const std::vector<TBRCustomController *> &AfterList() const { return m_afterList; }
    const std::vector<TBRGroup *> &Groups() const { return m_groups; }

    // Clients told of every printed detail (aggregating expressions), through their
    // BandNotification(controller, operation); not owned.
    void AddNotifyClient(TBRPrintable *client) override { m_notifyClients.push_back(client); }
    void NotifyClients(int operation);

    virtual TBREvResult GetValue() { return TBREvResult::error(QStringLiteral("No value")); }
    virtual void LinkBands();
    virtual void Execute();
    virtual void Prepare();
    virtual void Unprepare();
    void ExecuteBefore();
    void ExecuteAfter();
    virtual void PrintEmptyController();
    virtual void RegisterBands() { }
    virtual void AddDataSets() { }

    // Group check of one record: true when a group changed (later groups then all change).
    bool CheckGroups();
    // Headers of the changed groups, first to last; footers, last to first.
    void PrintGroupHeaders();
    void PrintGroupFooters();
    // After a new column or page: headers of groups that ask to be repeated; while groups
    // change (their footers or headers still to print), only those of the groups before them.
    void ReprintGroups();

    // Forgets a band, data set or panel that is going away.
    virtual void Forget(const void *object);

protected:
    TBRBasePanel *m_parent;
    TCustomBandRep *m_report;
    TBRBasePanel *m_master = nullptr;
    TBRBasePanel *m_masterObject = nullptr;
    std::vector<TBRCustomController *> m_afterList;
    std::vector<TBRCustomController *> m_beforeList;
    std::vector<TBRGroup *> m_groups;
    bool m_printIfEmpty = true;
    bool m_printBefore = false;
    // From a group change (or the end of the records) until the headers of the new groups
    // have printed: the groups' own headers and footers are on their way.
    bool m_groupsChanging = false;
    std::vector<TBRPrintable *> m_notifyClients;
};

class TBRController : public TBRCustomController
{
public:
    using TBRCustomController::TBRCustomController;

    TBRDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TBRDataSet *dataSet) { m_dataSet = dataSet; }
    TBRCustomBand *DetailBand = nullptr;
    TBRCustomBand *HeaderBand = nullptr;
    TBRCustomBand *FooterBand = nullptr;
    TBROnNeedDataEvent OnNeedData;
    // Records printed in the current run of the loop.
    int DetailNumber() const { return m_detailNumber; }

    void Execute() override;
    void Prepare() override;
    void PrintEmptyController() override;
    void RegisterBands() override;
    void AddDataSets() override;
    void Forget(const void *object) override;

    // The data set is a query whose parameters come from the report's environment.
    bool ParamsFromEnvironment() const { return m_paramsFromEnvironment; }

private:
    TBRDataSet *m_dataSet = nullptr;
    int m_detailNumber = 0;
    bool m_paramsFromEnvironment = false;
};
