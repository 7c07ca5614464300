/*
 * Drives printing from the daily movements screen. A TCariIslemRaporlari object, found or created
 * as a direct child of the screen, builds the daily report layouts on first use. It also builds
 * its own document container, but only when the main window has no shared one.
 * BelgeKomutunuCalistir gathers the selected row's keys, the date and the day count, readies the
 * container and hands the work to BelgeKomutu with a TBandRepsOnizleyici. That previewer either
 * picks a customer-specific layout or asks the stationery question before previewing; the card and
 * list buttons go straight to the daily report layouts.
 */
#include "app/CariIslemBelgeleri.h"

#include "app/BelgeRaporlari.h"
#include "app/CariHareketListesi.h"
#include "app/CariIslemYazdir.h"
#include "app/CariRaporlar.h"
#include "app/unAnaForm.h"
#include "app/unBandReps.h"
#include "app/unCariIslem.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "report/BRDefinition.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

namespace pui = platform::ui;

TCariIslemRaporlari::TCariIslemRaporlari(TfrmAnaForm &anaForm, QObject *parent)
    : QObject(parent)
    , m_ana(anaForm)
{
    // The object name only labels the holder; CariIslemRaporlari finds the holder by its type.
    setObjectName(QStringLiteral("CariIslemRaporlari"));
}

TCariIslemRaporlari::~TCariIslemRaporlari()
{
    // A closed preview's building thread may still be reading the queries.
    if (m_raporlar)
        for (TCariRaporDuzeni d :
            { TCariRaporDuzeni::CariKart, TCariRaporDuzeni::CariListe, TCariRaporDuzeni::IrsaliyeListesi })
            m_raporlar->Rapor(d).WaitForRun();
    // Only a container created here is waited on; the main window's shared one is left to its
    // owner.
    if (m_bandReps)
        for (TBelgeRaporu r : TumBelgeRaporlari)
            m_bandReps->Rapor(r).WaitForRun();
}

TCariRaporlar &TCariIslemRaporlari::Raporlar()
{
    // Built on the first call only, on the main window's connection; later calls return the same
    // instance until the holder goes.
    if (!m_raporlar)
        m_raporlar = std::make_unique<TCariRaporlar>(m_ana.ConnKorvadenMdb());
    return *m_raporlar;
}

TfrmBandReps &TCariIslemRaporlari::BandReps()
{
    // The main window's shared container is used whenever it exists, even if one was already built
    // here; m_bandReps is created only when the main window has none.
    if (TfrmBandReps *ortak = m_ana.BandReps())
        return *ortak;
    if (!m_bandReps)
        m_bandReps = std::make_unique<TfrmBandReps>(m_ana.ConnKorvadenMdb());
    return *m_bandReps;
}

TCariIslemRaporlari &CariIslemRaporlari(TfrmCariIslem &ekran, TfrmAnaForm &anaForm)
{
    // Only direct children are searched, so repeated calls on the same screen reuse the holder
    // made by the first call.
    if (auto *mevcut = ekran.findChild<TCariIslemRaporlari *>(QString(), Qt::FindDirectChildrenOnly))
        return *mevcut;
    // The screen becomes the QObject parent, which deletes the holder, and with it the reports it
    // owns, when the screen goes.
    return *new TCariIslemRaporlari(anaForm, &ekran);
}

QString KirtasiyeSorusuBasligi()
{
    return QStringLiteral("Boşmu Dolumu Sorgusu");
}

QString KirtasiyeSorusu(bool irsaliye)
{
    return irsaliye ? QStringLiteral("Lütfen Dikkat! İRSALİYE Matbu Formu BOŞ Olarak mı Yazdırılsın? ")
                    : QStringLiteral("Lütfen Dikkat! FATURA Matbu Formu BOŞ Olarak mı Yazdırılsın? ");
}

TBandRepsOnizleyici::TBandRepsOnizleyici(TfrmBandReps &bandReps, const TProfil &profil, QWidget *parent)
    : m_bandReps(bandReps)
    , m_profil(profil)
    , m_parent(parent)
{
}

void TBandRepsOnizleyici::BelgeyiGoster(TBelgeKomutu komut, const TBelgeSonucu &sonuc)
{
    // The range list from the result is passed on before any branch returns, so every variant sees
    // it.
    m_bandReps.SetAralikIrsaliyeListesi(sonuc.aralikIrsaliyeListesi);
    const bool irsaliye = komut == TBelgeKomutu::TekIrsaliye || komut == TBelgeKomutu::TumIrsaliye;
    const bool fatura = komut == TBelgeKomutu::TekFatura || komut == TBelgeKomutu::TumFatura;
    // Customer variants are chosen from the profile's database name and handled before the generic
    // path, skipping the letterhead and the stationery question. For example, with the Tolunlar
    // layout a TumFatura command goes to TOLUNLAR(), while TekIrsaliye previews TolunlarIrsaliye.
    const TMusteriDuzeni musteri = MusteriDuzeni(m_profil.VeritabaniAdi);
    if (fatura && musteri == TMusteriDuzeni::Nuza) {
        m_bandReps.NUZA_TahirOrkun();
        return;
    }
    if (fatura && musteri == TMusteriDuzeni::Tolunlar) {
        m_bandReps.TOLUNLAR();
        return;
    }
    if (irsaliye && musteri == TMusteriDuzeni::Tolunlar) {
        m_bandReps.Onizle(TBelgeRaporu::TolunlarIrsaliye);
        return;
    }
    // A command that is neither a delivery note nor an invoice falls to IrsaFatura.
    const TBelgeRaporu rapor = irsaliye ? TBelgeRaporu::Irsaliye
        : fatura                        ? TBelgeRaporu::Fatura
                                        : TBelgeRaporu::IrsaFatura;
    m_bandReps.AntetleriYazdir(m_profil);
    m_bandReps.SoyadiYerlestir(rapor);
    // A Yes answer sends "Bos" and any other answer sends "Dolu", together with the command's enum
    // value as an int.
    const bool bos = pui::messageBox(KirtasiyeSorusu(irsaliye), KirtasiyeSorusuBasligi(),
                         pui::MbYesNo | pui::MbIconQuestion, m_parent)
        == pui::IdYes;
    m_bandReps.BosDoluIrsaliyeFatura(static_cast<int>(komut), bos ? QStringLiteral("Bos") : QStringLiteral("Dolu"));
    m_bandReps.Onizle(rapor);
}

void BelgeKomutunuCalistir(TfrmCariIslem &ekran, TfrmAnaForm &anaForm, TBelgeKomutu komut)
{
    TCariHareketListesi &liste = ekran.Liste();
    // An empty or not yet listed grid stops here with a warning, before any field is read.
    if (liste.KayitSayisi() == 0) {
        pui::messageBox(BosListeMesaji(), BelgeDuzenlenmediBasligi(), pui::MbOk | pui::MbIconWarning, &ekran);
        return;
    }
    platform::db::Query &satir = liste.QryCariHarListesi();
    const auto kolonlar = TCariHareketListesi::Kolonlar();
    // Fields are fetched from the grid's current row by their position in Kolonlar: 0 is ISLEM_NO,
    // 3 KISI_NO and 21 Urun_Kodu.
    const auto kolon = [&](int i) -> platform::db::Field & { return satir.fieldByName(kolonlar.at(i).fieldName); };

    TBelgeSecimi secim;
    secim.islemNo = kolon(0).asInteger();
    secim.kisiNo = kolon(3).asInteger();
    secim.urunKodu = kolon(21).asInteger();
    secim.tarih = ekran.dtpCariTarih()->date();
    // When GunFarki cannot read the day count, the box is reset to "0" and 0 is used.
    const std::optional<int> n = GunFarki(ekran.CmBxGunSayisi()->currentText());
    if (!n)
        ekran.CmBxGunSayisi()->setCurrentText(QStringLiteral("0"));
    secim.gunFarki = n.value_or(0);

    TfrmBandReps &bandReps = CariIslemRaporlari(ekran, anaForm).BandReps();
    // Any earlier preview still being built on the container is awaited before its state is reset
    // for the new command.
    for (TBelgeRaporu r : TumBelgeRaporlari)
        bandReps.Rapor(r).WaitForRun();
    // The range list is cleared so nothing from a previous command carries over; BelgeyiGoster
    // sets it again from the result.
    bandReps.SetAralikIrsaliyeListesi(QString());
    bandReps.Durum().Baslat();
    // The previewer holds references to the container and the profile; it lives on the stack and
    // ends with this call.
    TBandRepsOnizleyici onizleyici(bandReps, anaForm.Profil(), &ekran);
    BelgeKomutu(komut, secim, anaForm.ConnKorvadenMdb(), bandReps.QryIrsaliyeFatura(), anaForm.SqlTemp(),
        onizleyici, &ekran);
}

void CariKartiYazdir(TfrmCariIslem &ekran, TfrmAnaForm &anaForm)
{
    // All three name boxes must be filled; the first empty one shows the message and stops the
    // print.
    for (const QString &ad : { QStringLiteral("edCariUnvani"), QStringLiteral("edCariAdi"),
             QStringLiteral("edCariSoyadi") }) {
        if (ekran.Kutu(ad)->text().isEmpty()) {
            pui::messageBox(QStringLiteral("Lütfen Cari Hesap Seçimi Yapınız..."),
                QStringLiteral("Cari Hesap Seçiniz"), pui::MbOk | pui::MbIconInformation, &ekran);
            return;
        }
    }
    // The totals are taken as the screen shows them, in the order credit, debit, remaining.
    const std::array<QString, 3> toplamlar = { ekran.Kutu(QStringLiteral("edCariTopAlacak"))->text(),
        ekran.Kutu(QStringLiteral("edCariTopBorc"))->text(), ekran.Kutu(QStringLiteral("edCariTopKalan"))->text() };
    TCariRaporlar &raporlar = CariIslemRaporlari(ekran, anaForm).Raporlar();
    // The account number is parsed from the label's text; text that is not a number gives 0 from
    // toInt.
    CariKartiHazirla(raporlar, ekran.Etiket(QStringLiteral("LabCariKisiNo"))->text().toInt(),
        ekran.dtpCariTarih()->date(), anaForm.Profil(), toplamlar)
        .PreviewModal();
}

void CariListesiYazdir(TfrmCariIslem &ekran, TfrmAnaForm &anaForm)
{
    TCariRaporlar &raporlar = CariIslemRaporlari(ekran, anaForm).Raporlar();
    // The list covers the date chosen on the screen.
    CariListesiHazirla(raporlar, ekran.dtpCariTarih()->date(), anaForm.Profil()).PreviewModal();
}

void GunSayisiBilgisi(QWidget *parent)
{
    pui::messageBox(QStringLiteral("Lütfen Dikkat! İrsaliyeyi veya Faturayı, Günlük Düzenlemek İstiyorsanız, 1 "
                                   "Günlük Seçiniz. Sadece Seçili Olan Satırdaki Ürünlere Düzenlemek "
                                   "İstiyorsanız Sıfır (0) Günü Seçiniz."),
        QStringLiteral("Bilgi"), pui::MbOk | pui::MbIconInformation, parent);
}
