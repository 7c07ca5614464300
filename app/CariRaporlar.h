#pragma once
// The reports of the daily reports window without its widgets: the report query
// QryCariRapor with the account layouts RepCariKart and RepCariListe, and the document query
// QryIrsaliyeFatura with the delivery-note list RepIrsaliyeListesi (loaded from the layouts
// in the program's resources). Prepare fills the chosen report's query, letterhead, title
// and totals; Show does that and opens the report's modal preview. Owned by the window; the
// connection and the scratch query belong to the main window and outlive it.
#include "app/CariRaporSorgulari.h"

#include <memory>

namespace platform::db
{
class Connection;
class Query;
} // namespace platform::db
class TBandRep;
class TBRDbDataSet;
class TBRDefinition;
class TBRDefinitionLibrary;
class TBRDataSetOwner;
struct TProfil;

class TCariRaporlar
{
public:
    // Loads the three layouts; raises EBRError when one of them is faulty.
    explicit TCariRaporlar(platform::db::Connection &connection);
    ~TCariRaporlar();
    TCariRaporlar(const TCariRaporlar &) = delete;
    TCariRaporlar &operator=(const TCariRaporlar &) = delete;

    platform::db::Query &QryCariRapor() { return *m_qryCariRapor; }
    platform::db::Query &QryIrsaliyeFatura() { return *m_qryIrsaliyeFatura; }
    // "RepCariKart", "RepCariListe" or "RepIrsaliyeListesi".
    TBRDefinition &Tanim(const QString &raporAdi) const;
    TBRDefinition &Tanim(TCariRaporDuzeni duzen) const;
    TBandRep &Rapor(TCariRaporDuzeni duzen) const;

    // Runs the chosen report's statement and writes the letterhead, the title and (reports
    // 0 and 8) the balance labels, read through `sqlTemp`; returns the report to preview.
    // A failed statement throws DbError.
    TBandRep &Hazirla(const TCariRaporKosulu &kosul, const TProfil &profil, platform::db::Query &sqlTemp);
    // Hazirla, then the modal preview. Report 8 prints the amount sum for this preview only.
    void Goster(const TCariRaporKosulu &kosul, const TProfil &profil, platform::db::Query &sqlTemp);

private:
    std::unique_ptr<platform::db::Query> m_qryCariRapor;
    std::unique_ptr<platform::db::Query> m_qryIrsaliyeFatura;
    std::unique_ptr<TBRDbDataSet> m_cariRaporVeri;
    std::unique_ptr<TBRDbDataSet> m_irsaliyeVeri;
    std::unique_ptr<TBRDataSetOwner> m_veriSahibi;
    std::unique_ptr<TBRDefinitionLibrary> m_tanimlar;
};

// The layout files in the program's resources.
QString CariRaporDosyasi(const QString &raporAdi);
