#pragma once
// The report container: a window created at start and never shown. It owns the document
// query QryIrsaliyeFatura and the six document layouts (delivery note, invoice, invoiced
// delivery note and the three pre-printed customer variants), binds their band handlers,
// and keeps the print state those handlers build while a report runs. The connection
// belongs to the main window and outlives the container.
//
// The document commands fill the query (QryIrsaliyeFatura().setSql + bind + open), set the
// range delivery list, write the letterhead, choose the stationery and preview:
//   bandReps.SetAralikIrsaliyeListesi(liste);      // empty unless a range command
//   bandReps.AntetleriYazdir(profil);
//   bandReps.BosDoluIrsaliyeFatura(tur, bos ? "Bos" : "Dolu");
//   bandReps.SoyadiYerlestir(TBelgeRaporu::Fatura);
//   bandReps.Onizle(TBelgeRaporu::Fatura);         // modal preview; nothing when empty
// or, for the customer variants, TOLUNLAR() / NUZA_TahirOrkun() / Onizle(TolunlarIrsaliye).
#include "app/BelgeRaporlari.h"

#include <QWidget>

#include <memory>

namespace platform::db
{
class Connection;
class Query;
} // namespace platform::db
class TBandRep;
class TBRDbDataSet;
class TBRDataSetOwner;
class TBRDefinition;
class TBRDefinitionLibrary;
struct TProfil;

class TfrmBandReps : public QWidget
{
    Q_OBJECT
public:
    // Loads the six layouts and binds their handlers; raises EBRError when one is faulty.
    explicit TfrmBandReps(platform::db::Connection &connection, QWidget *parent = nullptr);
    ~TfrmBandReps() override;

    platform::db::Query &QryIrsaliyeFatura() { return *m_qryIrsaliyeFatura; }
    TBRDefinition &Tanim(TBelgeRaporu rapor) const;
    TBandRep &Rapor(TBelgeRaporu rapor) const;

    // The print state (guarded: the handlers write it on the report's building thread).
    TBelgeDurumu &Durum() { return *m_durum; }
    // The delivery list a range command prepared; empty for the other commands.
    void SetAralikIrsaliyeListesi(const QString &liste);
    double GenelToplam() const;
    QString IrsaliyeListesi() const;

    // Writes the profile's three letterhead lines into all six document reports.
    void AntetleriYazdir(const TProfil &profil);
    // Prepares the report of document kind `tur` (1..6) for blank paper ("Dolu": captions,
    // letterhead, column lines and frames print) or pre-printed forms ("Bos": data only).
    // Any other kind changes nothing.
    void BosDoluIrsaliyeFatura(int tur, const QString &mod);
    // Puts the surname field right after the first name of the query's first row.
    void SoyadiYerlestir(TBelgeRaporu rapor);

    // The customer variants' invoices: surname placement, captions off, modal preview.
    // Nothing happens when the query is empty.
    void TOLUNLAR();
    void NUZA_TahirOrkun();

    // Waits for a previous run to end, then opens the report's modal preview; an empty
    // query shows nothing.
    void Onizle(TBelgeRaporu rapor);
    // Prepares TOLUNLAR / NUZA_TahirOrkun without the preview (what the tests run). The
    // delivery list (the range list, else one entry per row) fills the form's box with whole
    // entries; what it cannot hold prints after the lines, and the box says so.
    void TolunlarHazirla();
    void TahirOrkunHazirla();

private:
    void bindHandlers();
    bool sorguBos() const;
    // Takes the entries of a variant's delivery list; the run fills the box with those it
    // prints and keeps the rest for the band after the lines.
    void varyantListesiHazirla(TBelgeRaporu rapor, const QString &kutu);

    std::unique_ptr<platform::db::Query> m_qryIrsaliyeFatura;
    std::unique_ptr<TBRDbDataSet> m_veri;
    std::unique_ptr<TBRDataSetOwner> m_veriSahibi;
    std::unique_ptr<TBRDefinitionLibrary> m_tanimlar;
    std::unique_ptr<TBelgeDurumu> m_durum;
    // The variant invoice's delivery list: its entries, set before a run, and those after the
    // title box, set by the run when it fills the box.
    struct {
        QStringList girdiler;
        QString devam;
    } m_varyantListesi;
};
