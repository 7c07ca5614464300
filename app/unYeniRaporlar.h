#pragma once
// The stock report container: a window that is never shown. It owns the two stock list
// queries (QryStokDurumu, which the stock screen's grid also shows, and QryUrunVerKisiler)
// and the two layouts loaded from the program's resources, RepStokRaporu and
// RepUrunVerKisiler. Created by the stock commands before the stock screen, destroyed after
// it; the connection must outlive it.
#include "report/BRDataSets.h"

#include <QWidget>

#include <memory>

class TBandRep;
class TBRDbDataSet;
class TBRDefinition;
class TBRDefinitionLibrary;
struct TProfil;

namespace platform::db {
class Connection;
class Query;
}

class TfrmYeniRaporlar : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmYeniRaporlar(platform::db::Connection &connection, QWidget *parent = nullptr);
    ~TfrmYeniRaporlar() override;

    platform::db::Query &QryStokDurumu() const { return *m_qryStokDurumu; }
    platform::db::Query &QryUrunVerKisiler() const { return *m_qryUrunVerKisiler; }

    TBRDefinition &StokRaporuTanimi() const;
    TBRDefinition &UrunVerKisilerTanimi() const;
    TBandRep &RepStokRaporu() const;
    TBandRep &RepUrunVerKisiler() const;

    // The letterhead of a report: <onEk>01 the firm title, <onEk>02 the street address,
    // <onEk>03 district + " - " + city ("Antet_07_" on the stock list, "Antet_12_" on the
    // receivers' list), and the heading label.
    void StokRaporuHazirla(const TProfil &profil, const QString &baslik);
    void UrunVerKisilerHazirla(const TProfil &profil, const QString &baslik);

    // Shows the report's preview. The list's grid is detached from the query while the
    // building thread walks it.
    void Onizle(TBandRep &rapor, platform::db::Query &qry);

    // The resource paths of the two layouts.
    static QString StokRaporuDosyasi();
    static QString UrunVerKisilerDosyasi();

private:
    std::unique_ptr<platform::db::Query> m_qryStokDurumu;
    std::unique_ptr<platform::db::Query> m_qryUrunVerKisiler;
    std::unique_ptr<TBRDbDataSet> m_dsStokDurumu;
    std::unique_ptr<TBRDbDataSet> m_dsUrunVerKisiler;
    TBRDataSetOwner m_sahip;
    std::unique_ptr<TBRDefinitionLibrary> m_tanimlar;
};
