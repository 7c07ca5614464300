/*
 * Runs a report's record loops and wires their nesting. LinkBands builds each controller's before
 * and after sub-controller lists and its groups from the report's bands, recursing into every
 * sub-controller it attaches. Prepare and Unprepare walk that tree in the same order.
 * RegisterBands lists the bands in the order the loop prints them. Execute then walks records
 * through CheckGroups, PrintGroupHeaders and PrintGroupFooters, which share m_groupsChanging with
 * ReprintGroups, so LinkBands must run before Prepare and Execute.
 */
#include "report/BRController.h"

#include "report/BRDataSets.h"
#include "report/BRDbDataSet.h"
#include "report/BRQueryParams.h"
#include "report/BRExprEnv.h"
#include "report/BRPrnMessages.h"
#include "report/BRPrntr.h"
#include "report/BandRpt.h"

#include <algorithm>

TBRCustomController::TBRCustomController(TBRBasePanel *parent, TCustomBandRep *report)
    : m_parent(parent)
    , m_report(report)
{
}

TBRCustomController::~TBRCustomController() = default;

void TBRCustomController::NotifyClients(int operation)
{
    for (TBRPrintable *client : m_notifyClients)
        client->BandNotification(this, operation);
}

void TBRCustomController::LinkBands()
{
    // The lists are rebuilt from scratch, so calling LinkBands again never duplicates an entry.
    m_afterList.clear();
    m_beforeList.clear();
    m_groups.clear();
    if (!m_report)
        return;
    TBRBasePanel *masterObject = m_masterObject ? m_masterObject : m_parent;
    // Every band of the report is a component of the report's owner; sub-controllers and
    // groups hang under this controller when they name its master object.
    for (TBRCustomBand *band : m_report->Components()) {
        if (auto *controllerBand = dynamic_cast<TBRControllerBand *>(band)) {
            TBRController &sub = controllerBand->Controller();
            // A controller band whose controller is this one is skipped, which keeps the recursion
            // from linking a controller under itself.
            if (&sub != this && sub.Master() == masterObject) {
                // The report is set before the recursive LinkBands, which would otherwise return
                // at once on a null m_report.
                sub.SetParentReport(m_report);
                (sub.PrintBefore() ? m_beforeList : m_afterList).push_back(&sub);
                sub.LinkBands();
            }
        } else if (auto *group = dynamic_cast<TBRGroup *>(band)) {
            if (group->Master() == masterObject)
                m_groups.push_back(group);
        }
    }
    // Nested controllers ran AddDataSets inside their own LinkBands, so their data sets are added
    // before this controller's.
    AddDataSets();
}

void TBRCustomController::Prepare()
{
    // Clients are dropped on every Prepare: only clients added after it are notified during the
    // run.
    m_notifyClients.clear();
    for (TBRCustomController *c : m_beforeList)
        c->Prepare();
    for (TBRCustomController *c : m_afterList)
        c->Prepare();
    for (TBRGroup *group : m_groups)
        group->Prepare();
}

void TBRCustomController::Unprepare()
{
    for (TBRCustomController *c : m_beforeList)
        c->Unprepare();
    for (TBRCustomController *c : m_afterList)
        c->Unprepare();
    for (TBRGroup *group : m_groups)
        group->Unprepare();
}

void TBRCustomController::ExecuteBefore()
{
    for (TBRCustomController *c : m_beforeList)
        c->Execute();
}

void TBRCustomController::ExecuteAfter()
{
    for (TBRCustomController *c : m_afterList)
        c->Execute();
}

void TBRCustomController::Execute()
{
    if (m_printIfEmpty)
        PrintEmptyController();
}

void TBRCustomController::PrintEmptyController()
{
    ExecuteBefore();
    ExecuteAfter();
}

bool TBRCustomController::CheckGroups()
{
    for (size_t i = 0; i < m_groups.size(); ++i) {
        // Only groups up to the first change are checked. Every later group is forced, so with
        // groups country then city, a new country also restarts city.
        if (m_groups[i]->CheckChange()) {
            for (size_t j = i + 1; j < m_groups.size(); ++j)
                m_groups[j]->ForceChange();
            m_groupsChanging = true;
            return true;
        }
    }
    return false;
}

void TBRCustomController::PrintGroupHeaders()
{
    for (TBRGroup *group : m_groups)
        if (group->Changed())
            group->PrintHeader();
    // The new groups' headers are out, so page breaks from here on may repeat every group's header
    // again.
    m_groupsChanging = false;
}

void TBRCustomController::PrintGroupFooters()
{
    // Footers close innermost first, the reverse of header order.
    for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it)
        if ((*it)->Changed())
            (*it)->PrintFooter();
}

void TBRCustomController::ReprintGroups()
{
    if (!m_groupsChanging) {
        for (TBRCustomController *c : m_beforeList)
            c->ReprintGroups();
    }
    // While groups change, they print their own footers and headers: only the groups before
    // the first of them repeat theirs, and are then left as they were, unchanged. (A header
    // printed at a change, or repeated, stays Changed until the next record's check.)
    size_t open = m_groups.size();
    if (m_groupsChanging)
        open = size_t(std::find_if(m_groups.begin(), m_groups.end(), [](TBRGroup *g) { return g->Changed(); })
                      - m_groups.begin());
    std::vector<TBRGroup *> repeated;
    // The first group that asks to reprint starts the run. Every later open group is forced too,
    // so a repeated outer header is always followed by the inner ones.
    for (size_t i = 0; i < open; ++i) {
        TBRGroup *group = m_groups[i];
        if (!repeated.empty()) {
            group->ForceChange();
        } else {
            group->CheckReprint();
            if (!group->Changed())
                continue;
        }
        repeated.push_back(group);
    }
    for (TBRGroup *group : repeated) {
        group->PrintHeader();
        // Clearing Changed keeps the pending PrintGroupHeaders from printing these headers a
        // second time.
        if (m_groupsChanging)
            group->SetChanged(false);
    }
    if (!m_groupsChanging) {
        for (TBRCustomController *c : m_afterList)
            c->ReprintGroups();
    }
}

void TBRCustomController::Forget(const void *object)
{
    if (m_master == object)
        m_master = nullptr;
    std::erase_if(m_groups, [object](TBRGroup *g) { return g == object; });
    std::erase_if(m_notifyClients, [object](TBRPrintable *p) { return p == object; });
}

// ---- TBRController

void TBRController::Prepare()
{
    TBRCustomController::Prepare();
    // This is recomputed on every Prepare. Execute's static_cast to TBRDbDataSet relies on it
    // being true only when the cast above succeeded.
    m_paramsFromEnvironment = false;
    auto *db = dynamic_cast<TBRDbDataSet *>(m_dataSet);
    if (db && db->Query() && m_report && m_report->Functions())
        m_paramsFromEnvironment = BRQueryUsesEnvironment(*db->Query(), *m_report->Functions());
}

void TBRController::PrintEmptyController()
{
    if (!m_report)
        return;
    // The detail of an empty data set takes in no record: its band tells no aggregate, on
    // this run as on every later one.
    if (DetailBand)
        DetailBand->SetController(nullptr);
    // This prints in the same order as one record of the loop, but with no record behind it.
    m_report->PrintBand(HeaderBand);
    ExecuteBefore();
    m_report->PrintBand(DetailBand);
    ExecuteAfter();
    m_report->PrintBand(FooterBand);
}

void TBRController::RegisterBands()
{
    if (!m_report)
        return;
    // Registration follows print order: header, group headers, before-subs, detail, after-subs,
    // group footers innermost first, then footer.
    m_report->AddPrintBand(HeaderBand);
    for (TBRGroup *group : m_groups)
        m_report->AddPrintBand(group);
    for (TBRCustomController *c : m_beforeList)
        c->RegisterBands();
    m_report->AddPrintBand(DetailBand);
    for (TBRCustomController *c : m_afterList)
        c->RegisterBands();
    for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it)
        m_report->AddPrintBand((*it)->FooterBand());
    m_report->AddPrintBand(FooterBand);
}

void TBRController::AddDataSets()
{
    // Only an active data set is handed to the report's collection.
    if (m_report && m_dataSet && m_dataSet->Active() && m_report->DataSets())
        m_report->DataSets()->Add(m_dataSet);
}

void TBRController::Forget(const void *object)
{
    TBRCustomController::Forget(object);
    if (DetailBand == object)
        DetailBand = nullptr;
    if (HeaderBand == object)
        HeaderBand = nullptr;
    if (FooterBand == object)
        FooterBand = nullptr;
    if (m_dataSet == object)
        m_dataSet = nullptr;
}

void TBRController::Execute()
{
    for (TBRGroup *group : m_groups)
        group->SetHasValue(false);
    m_groupsChanging = false;
    const bool haveData = m_dataSet && m_dataSet->Active();
    // With no active data set and no OnNeedData handler, or no report, only the empty-controller
    // output can print.
    if ((!haveData && !OnNeedData) || !m_report) {
        if (m_printIfEmpty)
            PrintEmptyController();
        return;
    }
    TCustomBandRep &report = *m_report;
    TBRBasePanel *masterObject = m_masterObject ? m_masterObject : m_parent;
    const bool masterIsReport = masterObject == &report;

    bool moreData = true;
    const bool usesDataSet = haveData;
    // This value only feeds the progress percentage. It stays 1 unless the report is a TBandRep.
    int recordCount = 1;
    if (usesDataSet) {
        if (m_paramsFromEnvironment)
            SetQueryParamsFromEnvironment(*static_cast<TBRDbDataSet *>(m_dataSet)->Query(), *report.Functions());
        m_dataSet->First();
        moreData = !m_dataSet->Eof();
        if (dynamic_cast<TBandRep *>(&report))
            recordCount = report.RecordCount();
        if (!moreData && m_printIfEmpty)
            PrintEmptyController();
    } else if (OnNeedData) {
        // The flag starts true here, so the handler clears it when there is no first record.
        // Before each later call the flag is set to false and the handler must set it to continue.
        OnNeedData(masterObject, moreData);
    }
    m_detailNumber = 0;
    if (DetailBand)
        DetailBand->SetController(this);
    if (!moreData)
        return;

    BRProcessMessages();
    if (report.RunCancelled())
        return;
    if (HeaderBand) {
        report.PrintBand(HeaderBand);
        if (masterIsReport)
            report.SetHeaderJustPrinted(true);
    }
    TBRCustomBand *columnHeader = report.BandOfType(TBRBandType::rbColumnHeader);
    // The column header prints only on the first page, and only for the controller that hangs
    // directly under the report.
    if (report.PageNumber() <= 1 && masterIsReport && columnHeader && columnHeader->Enabled()) {
        report.PrintBand(columnHeader);
        report.SetHeaderJustPrinted(true);
    }
    // This check of the first record decides which group headers the loop prints first.
    CheckGroups();

    TBRPrinter *printer = report.BRPrinter();
    while (moreData) {
        BRProcessMessages();
        if (report.RunCancelled())
            return; // a cancelled loop prints nothing more, not even footers
        ++m_detailNumber;
        PrintGroupHeaders();
        ExecuteBefore();
        report.PrintBand(DetailBand);
        ExecuteAfter();
        if (usesDataSet) {
            m_dataSet->Next();
            moreData = !m_dataSet->Eof();
        } else {
            moreData = false;
            if (OnNeedData)
                OnNeedData(masterObject, moreData);
        }
        if (CheckGroups()) {
            // Footers see the last record of the ending group.
            if (usesDataSet)
                m_dataSet->Prior();
            PrintGroupFooters();
            if (usesDataSet)
                m_dataSet->Next();
        }
        auto *bandRep = dynamic_cast<TBandRep *>(&report);
        if (bandRep && usesDataSet && bandRep->DataSet() == m_dataSet && recordCount != 0 && printer)
            printer->SetProgress(static_cast<int>(static_cast<long long>(m_detailNumber) * 100 / recordCount));
    }
    for (TBRGroup *group : m_groups)
        group->SetChanged(!group->Changed());
    // While these footers print, ReprintGroups repeats only the headers of groups before the first
    // Changed one.
    m_groupsChanging = true;
    PrintGroupFooters();
    m_groupsChanging = false;
    if (FooterBand) {
        // Page number 0 means no page has started yet, so one is opened before the footer goes
        // out.
        if (report.PageNumber() == 0)
            report.NewPage();
        if (FooterBand->Size().Height() > report.AvailableSpace())
            report.NewColumn();
        report.PrintBand(FooterBand);
    }
}
