/*
 * Builds the account and personnel definition screen on TTanitimEkrani, bound to table KISI keyed
 * by KISI_NO. The screen has a grid, a navigator, a kind radio group and two columns of data-bound
 * boxes. KisiSilmeKarari checks the navigator's delete before it takes place, and picking a kind
 * fills the title through UnvanBossaDoldur. The Ara Bul button opens a search picker passed in
 * from outside and moves the table to the account chosen there. FormShow opens the table, calls
 * KasaHesabiniOlustur on it, then hands over to tabloyuAc.
 */
#include "app/unPersonelTanitimi.h"

#include "app/KisiArama.h"
#include "app/TanitimKontrolleri.h"
#include "app/unAnaForm.h"
#include "app/unKisiAraBul.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorBox.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>

using platform::ui::DBNavigator;

TfrmPersonelTanitimi::TfrmPersonelTanitimi(TfrmAnaForm &anaForm, TfrmKisiAraBul *araBul, QWidget *parent)
    : TTanitimEkrani(anaForm, QStringLiteral("KISI"), QStringLiteral("KISI_NO"), parent)
    , m_araBul(araBul)
{
    setObjectName(QStringLiteral("frmPersonelTanitimi"));
    setWindowTitle(QStringLiteral("Cari Hesap veya Personel Tanıtımı"));
    m_tbl->setObjectName(QStringLiteral("tblKisiTanitim"));
    resize(900, 680);

    // Sets the grid's columns and the navigator's buttons.
    ekraniKur({ { QStringLiteral("KISI_NO"), QStringLiteral("No") },
                  { QStringLiteral("UNVANI"), QStringLiteral("Ünvanı") },
                  { QStringLiteral("ADI"), QStringLiteral("Adı") },
                  { QStringLiteral("SOYADI"), QStringLiteral("Soyadı") },
                  { QStringLiteral("TIPI"), QStringLiteral("Tipi") },
                  { QStringLiteral("TELEFON"), QStringLiteral("Telefon") } },
        { DBNavigator::Prior, DBNavigator::Next, DBNavigator::Insert, DBNavigator::Delete, DBNavigator::Edit,
            DBNavigator::Post, DBNavigator::Cancel, DBNavigator::Refresh });
    m_nav->setObjectName(QStringLiteral("DBNaviKisiTanitim"));

    m_dbRdGrpTipi = new platform::ui::DBRadioGroup(QStringLiteral("Cari Hesap Tipi"), this);
    m_dbRdGrpTipi->setObjectName(QStringLiteral("DBRdGrpTipi"));
    m_dbRdGrpTipi->setItems(KisiTipleri());
    m_dbRdGrpTipi->setDataField(m_tbl.get(), QStringLiteral("TIPI"));
    // Each button of the data-bound group is hooked up on its own. Its position i is taken as the
    // index into KisiTipleri when the kind changes.
    const QList<QAbstractButton *> tipler = m_dbRdGrpTipi->findChildren<QAbstractButton *>();
    for (int i = 0; i < tipler.size(); ++i)
        connect(tipler[i], &QAbstractButton::clicked, this,
            [this, i] { platform::ui::guarded([&] { DBRdGrpTipiChange(i); }, this); });
    satirEkle(0, m_dbRdGrpTipi);

    // The T.C. Kimlik No box accepts digits only.
    SadeceRakam(metinKutusu(0, QStringLiteral("TC_KIMLIK_NO"), QStringLiteral("T.C. Kimlik No")));
    metinKutusu(0, QStringLiteral("UNVANI"), QStringLiteral("Ünvanı"));
    metinKutusu(0, QStringLiteral("ADI"), QStringLiteral("Adı"));
    metinKutusu(0, QStringLiteral("SOYADI"), QStringLiteral("Soyadı"));
    metinKutusu(0, QStringLiteral("BABA_ADI"), QStringLiteral("Baba Adı"));
    degerKutusu(0, QStringLiteral("DOG_TARIHI"), QStringLiteral("Doğum Tarihi"));
    metinKutusu(0, QStringLiteral("VERGI_DAIRESI"), QStringLiteral("Vergi Dairesi"));
    metinKutusu(0, QStringLiteral("VERGI_NO"), QStringLiteral("Vergi No"));

    listeKutusu(1, QStringLiteral("SG_KURULUSU"), QStringLiteral("Sosyal Güvenlik Kuruluşu"),
        SosyalGuvenlikKurumlari());
    metinKutusu(1, QStringLiteral("SG_NUMARASI"), QStringLiteral("Sosyal Güvenlik No"));
    // The discount value (a rate or an amount) goes into the movement screen's prices.
    TDegerKutusu *birimUcreti = degerKutusu(1, QStringLiteral("BIRIM_UCRETI"), QStringLiteral("Birim Ücreti"));
    // Digits plus a comma as the decimal separator.
    SadeceRakam(birimUcreti, QStringLiteral(","));
    birimUcreti->setTutarKutusu(QStringLiteral("Birim Ücreti"));
    listeKutusu(1, QStringLiteral("UCRET_BIRIMI"), QStringLiteral("Ücret Birimi"), UcretBirimleri());
    listeKutusu(1, QStringLiteral("BANKA_ADI"), QStringLiteral("Banka Adı"), Bankalar());
    metinKutusu(1, QStringLiteral("BANKA_SUBE_ADI"), QStringLiteral("Şube Adı"));
    metinKutusu(1, QStringLiteral("BANKA_SUBE_KODU"), QStringLiteral("Şube Kodu"));
    metinKutusu(1, QStringLiteral("BANKA_HESAP_NO"), QStringLiteral("Hesap No"));
    metinKutusu(1, QStringLiteral("TELEFON"), QStringLiteral("Telefon"));
    metinKutusu(1, QStringLiteral("FAKS"), QStringLiteral("Faks"));
    SadeceRakam(metinKutusu(1, QStringLiteral("CEPTEL"), QStringLiteral("Cep Telefonu")));
    metinKutusu(1, QStringLiteral("ADRESI"), QStringLiteral("Adresi"));
    notKutusu(1, QStringLiteral("ACIKLAMA"), QStringLiteral("Açıklama"));

    QPushButton *araBulDugmesi = dugme(QStringLiteral("btnKisiAraBul"), QStringLiteral("Ara Bul"));
    // Without a picker the button is disabled, so the null check in btnKisiAraBulClick matters
    // only for direct calls.
    araBulDugmesi->setEnabled(m_araBul != nullptr);
    connect(araBulDugmesi, &QPushButton::clicked, this,
        [this] { platform::ui::guarded([&] { btnKisiAraBulClick(); }, this); });
    cikisDugmesi();

    // beforeAction runs before the navigator acts, which lets it stop a delete; onClick runs after
    // the action.
    m_nav->beforeAction = [this](DBNavigator::Button b) { DBNaviKisiTanitimBeforeAction(b); };
    m_nav->onClick = [this](DBNavigator::Button b) { DBNaviKisiTanitimClick(b); };
    // Formats are set on every open. fieldByName is used here because these are fixed columns of
    // KISI.
    m_tbl->events().afterOpen = [](platform::db::DataSet &ds) {
        ds.fieldByName(QStringLiteral("BIRIM_UCRETI")).setDisplayFormat(QStringLiteral("0.00"));
        ds.fieldByName(QStringLiteral("DOG_TARIHI")).setDisplayFormat(QStringLiteral("dd.mm.yyyy"));
    };
}

void TfrmPersonelTanitimi::FormShow()
{
    m_tbl->open();
    // The table is opened first because KasaHesabiniOlustur works on the open table with the main
    // window's queries and profile.
    KasaHesabiniOlustur(m_ana.QryDegisken(), m_ana.SqlTemp(), *m_tbl, m_ana.Profil());
    tabloyuAc();
}

void TfrmPersonelTanitimi::DBNaviKisiTanitimBeforeAction(DBNavigator::Button button)
{
    // Only Delete is checked; every other button goes ahead.
    if (button != DBNavigator::Delete)
        return;
    // Silinebilir returns and lets the delete go ahead. KendiSatiri refuses without a message, and
    // HareketVar shows a warning first; both reach abortOperation.
    switch (KisiSilmeKarari(m_ana.SqlTemp(), *m_tbl, m_ana.Profil())) {
    case TSilmeKarari::Silinebilir:
        return;
    case TSilmeKarari::KendiSatiri:
        break;
    case TSilmeKarari::HareketVar:
        platform::ui::messageBox(
            KisiSilinemezMetni(), KisiSilinemezBasligi(), platform::ui::MbIconWarning, this);
        break;
    }
    platform::db::abortOperation();
}

void TfrmPersonelTanitimi::DBNaviKisiTanitimClick(DBNavigator::Button button)
{
    // Hands the button on to the base class's navigatorSonrasi.
    navigatorSonrasi(button);
}

void TfrmPersonelTanitimi::DBRdGrpTipiChange(int index)
{
    const QStringList tipler = KisiTipleri();
    // An index outside the kinds list is ignored; otherwise the kind's text is passed to
    // UnvanBossaDoldur.
    if (index >= 0 && index < tipler.size())
        UnvanBossaDoldur(*m_tbl, tipler[index]);
}

void TfrmPersonelTanitimi::btnKisiAraBulClick()
{
    // If the picker is cancelled, or there is none, the table's position stays unchanged.
    if (!m_araBul || m_araBul->exec() != QDialog::Accepted)
        return;
    // KISI_NO is read by column position. When the list was empty the value is null and the table
    // does not move.
    const QVariant no = m_araBul->SeciliDeger(TfrmKisiAraBul::KolKISI_NO);
    if (!no.isNull())
        m_tbl->locate(QStringLiteral("KISI_NO"), no);
}

void PersonelTanitimiClick(TfrmAnaForm &anaForm)
{
    // The picker is created first, so it outlives the screen that holds a pointer to it. Its
    // filters and current row carry over between Ara Bul clicks during one run, and both windows
    // are destroyed when the function returns.
    TfrmKisiAraBul araBul(anaForm, &anaForm);
    TfrmPersonelTanitimi ekran(anaForm, &araBul, &anaForm);
    ekran.exec();
}
