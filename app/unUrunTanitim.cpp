/*
 * Builds the modal screen for the URUN table on top of TTanitimEkrani. The constructor lays out
 * entry boxes in two columns, wires the navigator and the "Ürün Sil" button, and sets the tab
 * chain. It also hooks the table's events so the record-count label is rewritten after each open,
 * post, refresh and delete. FormShow opens the table, and the navigator's before-action hook can
 * stop a post.
 */
#include "app/unUrunTanitim.h"

#include "app/TanitimKontrolleri.h"
#include "app/unAnaForm.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorBox.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>

using platform::ui::DBNavigator;

namespace
{

// Appended to each price heading; "Liste Fiyatı " becomes "Liste Fiyatı Ytl  ( Kdv Dahil )".
const QString kFiyatBasligi = QStringLiteral("Ytl  ( Kdv Dahil )");

} // namespace

TfrmUrunTanitim::TfrmUrunTanitim(TfrmAnaForm &anaForm, QWidget *parent)
    : TTanitimEkrani(anaForm, QStringLiteral("URUN"), QStringLiteral("URUN_KODU"), parent)
{
    setObjectName(QStringLiteral("frmUrunTanitim"));
    setWindowTitle(QStringLiteral("Ürün Tanıtım Ekranı"));
    m_tbl->setObjectName(QStringLiteral("tblUrun"));

    // The navigator gets no Delete, First or Last button here, so rows are deleted only through
    // btnUrunSilClick.
    ekraniKur({ { QStringLiteral("URUN_KODU"), QStringLiteral("Kodu") },
                  { QStringLiteral("URUN_ADI"), QStringLiteral("Ürün Adı") },
                  { QStringLiteral("BIRIMI"), QStringLiteral("Birimi") },
                  { QStringLiteral("BIRIM_FIYATI"), QStringLiteral("Liste Fiyatı") },
                  { QStringLiteral("KDV_ORANI"), QStringLiteral("Kdv %") },
                  { QStringLiteral("TURU"), QStringLiteral("Türü") } },
        { DBNavigator::Prior, DBNavigator::Next, DBNavigator::Insert, DBNavigator::Edit, DBNavigator::Post,
            DBNavigator::Cancel, DBNavigator::Refresh });
    m_nav->setObjectName(QStringLiteral("DBNaviURUN"));

    metinKutusu(0, QStringLiteral("URUN_ADI"), QStringLiteral("Ürün Adı"));
    auto *birimler = listeKutusu(0, QStringLiteral("BIRIMI"), QStringLiteral("Birimi"), UrunBirimleri());
    birimler->setObjectName(QStringLiteral("DBCBoxBIRIMLER"));
    // The rate box takes only digits, as many as the column holds; the price boxes digits and
    // the decimal comma, as the movement screen's amount boxes.
    TDegerKutusu *kdv = degerKutusu(0, QStringLiteral("KDV_ORANI"), QStringLiteral("Kdv Oranı %"));
    kdv->setMaxLength(4);
    SadeceRakam(kdv);
    auto *tur = new platform::ui::DBRadioGroup(QStringLiteral("Ürün Türü"), this);
    tur->setObjectName(QStringLiteral("DBRGKuruCaymi"));
    tur->setItems(UrunTuruBasliklari(), UrunTuruDegerleri());
    tur->setDataField(m_tbl.get(), QStringLiteral("TURU"));
    satirEkle(0, tur);

    TDegerKutusu *sonFiyat = nullptr;
    // After the loop, sonFiyat holds the last box made, OZEL_FIYAT, where the tab chain below
    // starts.
    for (const auto &[alan, baslik] : { std::pair { u"BIRIM_FIYATI", u"Liste Fiyatı " },
             std::pair { u"TEZGAH_FIYATI", u"Tezgah Fiyatı " }, std::pair { u"BAYI_FIYATI", u"Bayi Fiyatı " },
             std::pair { u"OZEL_FIYAT", u"Özel Fiyat " } }) {
        sonFiyat = degerKutusu(1, QString::fromUtf16(alan), QString::fromUtf16(baslik) + kFiyatBasligi);
        SadeceRakam(sonFiyat, QStringLiteral(","));
        // The trimmed heading drops the trailing space: "Özel Fiyat " gives "Özel Fiyat".
        sonFiyat->setTutarKutusu(QString::fromUtf16(baslik).trimmed());
    }

    m_labUrunKaySay = new QLabel(this);
    m_labUrunKaySay->setObjectName(QStringLiteral("LabUrunKaySay"));
    satirEkle(1, m_labUrunKaySay);

    QPushButton *sil = dugme(QStringLiteral("btnUrunSil"), QStringLiteral("Ürün Sil"));
    // The delete runs inside platform::ui::guarded with this window passed to it.
    connect(sil, &QPushButton::clicked, this, [this] { platform::ui::guarded([&] { btnUrunSilClick(); }, this); });
    cikisDugmesi();

    // Tab runs through the entry boxes to the save button, then cancel and the navigator's
    // other buttons, then "Çıkış"; the delete button comes last.
    QWidget *onceki = sonFiyat;
    for (const DBNavigator::Button b : { DBNavigator::Post, DBNavigator::Cancel, DBNavigator::First,
             DBNavigator::Prior, DBNavigator::Next, DBNavigator::Last, DBNavigator::Insert, DBNavigator::Edit,
             DBNavigator::Delete, DBNavigator::Refresh }) {
        // Each button is chained after the previous one, in the order of this list.
        setTabOrder(onceki, m_nav->button(b));
        onceki = m_nav->button(b);
    }
    QWidget *cikis = Kontrol(QStringLiteral("btnCikis"));
    setTabOrder(onceki, cikis);
    setTabOrder(cikis, sil);

    // Post goes through DBNaviURUNBeforeAction first; every click then reaches navigatorSonrasi.
    m_nav->beforeAction = [this](DBNavigator::Button b) { DBNaviURUNBeforeAction(b); };
    m_nav->onClick = [this](DBNavigator::Button b) { DBNaviURUNClick(b); };
    platform::db::DataSetEvents &olaylar = m_tbl->events();
    olaylar.afterOpen = [this](platform::db::DataSet &ds) {
        // Each of the four price columns shows two decimals once the table is open.
        for (const char *alan : { "BIRIM_FIYATI", "TEZGAH_FIYATI", "BAYI_FIYATI", "OZEL_FIYAT" })
            ds.fieldByName(QString::fromLatin1(alan)).setDisplayFormat(QStringLiteral("0.00"));
        kayitSayisiniYaz();
    };
    // The chained assignment gives the same count-refresh handler to all three events.
    olaylar.afterPost = olaylar.afterRefresh = olaylar.afterDelete
        = [this](platform::db::DataSet &) { kayitSayisiniYaz(); };

    // The window keeps one size: the screen's layout was made for it.
    m_panel->setObjectName(QStringLiteral("PnlUrun"));
    m_panel->setFixedSize(710, 520);
    layout()->setAlignment(m_panel, Qt::AlignLeft | Qt::AlignTop);
    // The window is 5 pixels taller than the 710x520 panel it holds.
    setFixedSize(710, 525);
}

void TfrmUrunTanitim::kayitSayisiniYaz()
{
    // The text comes from UrunKayitSayisiMetni, so its wording is set there.
    m_labUrunKaySay->setText(UrunKayitSayisiMetni(m_tbl->recordCount()));
}

void TfrmUrunTanitim::FormShow()
{
    tabloyuAc();
}

void TfrmUrunTanitim::DBNaviURUNBeforeAction(DBNavigator::Button button)
{
    // Only a post is checked, and only when OzelFiyatEksik reports the current row; every other
    // button passes straight through.
    if (button != DBNavigator::Post || !OzelFiyatEksik(*m_tbl))
        return;
    platform::ui::messageBox(QStringLiteral("Lütfen Dikkat! Depo No (lar) Eksik. Lütfen Tamamlayınız."),
        QStringLiteral("Depo No Eksik"), platform::ui::MbIconWarning, this);
    // Called after the warning so that the post does not go ahead.
    platform::db::abortOperation();
}

void TfrmUrunTanitim::DBNaviURUNClick(DBNavigator::Button button)
{
    navigatorSonrasi(button);
}

void TfrmUrunTanitim::btnUrunSilClick()
{
    // With the table closed or empty there is no current row to read a code from.
    if (!m_tbl->isActive() || m_tbl->isEmpty())
        return;
    const int kod = m_tbl->fieldByName(QStringLiteral("URUN_KODU")).asInteger();
    // Checked through the main form's SqlTemp query before any question is asked; a product with
    // movements is refused outright.
    if (UrunHareketGordu(m_ana.SqlTemp(), kod)) {
        platform::ui::messageBox(
            QStringLiteral("Lütfen Dikkat! Seçili Olan Ürün Hareket Gördüğünden Dolayı "
                           "Silinemez. Önce Ürün Hareketlerinin Silinmesi Gerekmektedir."),
            QStringLiteral("Silinemez"), platform::ui::MbIconWarning, this);
        return;
    }
    // MbDefButton2 makes "No" the default, so pressing Enter does not delete; only IdYes removes
    // the row.
    if (platform::ui::messageBox(
            QStringLiteral("Lütfen Dikkat! Seçili Olan ÜRÜN Silinecektir. Emin misiniz?"),
            QStringLiteral("Silme Öncesi Sorgu"),
            platform::ui::MbYesNo | platform::ui::MbIconQuestion | platform::ui::MbDefButton2, this)
        == platform::ui::IdYes)
        m_tbl->remove();
}

void UrunTanitimiClick(TfrmAnaForm &anaForm)
{
    // The screen lives on the stack: exec blocks until it closes, then it is destroyed.
    TfrmUrunTanitim ekran(anaForm, &anaForm);
    ekran.exec();
}
