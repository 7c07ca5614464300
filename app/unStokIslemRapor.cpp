/*
 * Builds the two-mode stock dialog in code and routes each widget signal, through a wrapper that
 * hands any exception to the guarded error handling, to a handler that calls the plain StokIslem
 * functions and refreshes the list, the totals and the price boxes. The screen's state lives
 * partly in its widgets: the hidden product-code label holds the chosen product and the
 * account-number label holds the chosen account, and the handlers read them back. Data is first
 * loaded when the dialog is shown, not when it is constructed. A save whose commit outcome is
 * unknown is parked in m_bekleyenKayit; the next Kaydet or any attempt to discard the entry asks
 * the database about it instead of sending it again. The menu commands build the report container,
 * the search picker and its adapter on the stack, run the dialog modally and destroy them in
 * reverse order.
 */
#include "app/unStokIslemRapor.h"

#include "app/FiyatIslemleri.h"
#include "app/KisiArama.h"
#include "app/Rutinler.h"
#include "app/TanitimKontrolleri.h"
#include "app/unAnaForm.h"
#include "app/unCariIslem.h"
#include "app/unKisiAraBul.h"
#include "app/unYeniRaporlar.h"
#include "platform/db/Query.h"
#include "platform/text/Format.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EnterAsTab.h"
#include "platform/ui/ErrorBox.h"
#include "report/BandRpt.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

namespace pdb = platform::db;
namespace pui = platform::ui;

namespace {

// Panel colours of the two modes (0x00BBGGRR).
constexpr unsigned kayitRengi = 16112877;
constexpr unsigned raporRengi = 16766378;
constexpr unsigned sari = 65535;

// The lowest byte is red, the next green and the third blue, so 0x123456 gives red 0x56, green
// 0x34 and blue 0x12; the top byte is ignored.
QColor renk(unsigned bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

}  // namespace

// The mode only picks the background colour and the widget layout here; products, dates and the
// list are filled in FormShow when the dialog is shown.
TfrmStokIslemRapor::TfrmStokIslemRapor(TfrmAnaForm &anaForm, TfrmYeniRaporlar &raporlar, TCariHesapSecici &secici,
                                       const QString &mod, QWidget *parent)
    : GuardedDialog(parent), m_ana(anaForm), m_raporlar(raporlar), m_secici(secici), m_mod(mod)
{
    setObjectName(QStringLiteral("frmStokIslemRapor"));
    setWindowTitle(QStringLiteral("Stok İşlemleri ve Stok Raporları"));
    setFixedSize(790, 560);
    QPalette p = palette();
    p.setColor(QPalette::Window, renk(m_mod == KayitModu() ? kayitRengi : raporRengi));
    setPalette(p);
    setAutoFillBackground(true);
    buildControls();
}

TfrmStokIslemRapor::~TfrmStokIslemRapor() = default;

void TfrmStokIslemRapor::buildControls()
{
    // The handler takes no arguments, so the signal's own arguments (such as a clicked button id)
    // are dropped and handlers read the widget state instead; guarded catches whatever the handler
    // throws.
    auto bagla = [this](auto *sender, auto signal, void (TfrmStokIslemRapor::*handler)()) {
        connect(sender, signal, this, [this, handler] { pui::guarded([&] { (this->*handler)(); }, this); });
    };
    auto etiket = [this](const QString &name, const QString &text, int x, int y, int w, QWidget *parent = nullptr) {
        auto *l = new QLabel(text, parent ? parent : this);
        l->setObjectName(name);
        l->setGeometry(x, y, w, 20);
        return l;
    };
    auto kutu = [this](const QString &name, int x, int y, int w, bool saltOkunur, QWidget *parent = nullptr) {
        auto *e = new QLineEdit(parent ? parent : this);
        e->setObjectName(name);
        e->setGeometry(x, y, w, 21);
        e->setReadOnly(saltOkunur);
        return e;
    };
    // Captures by reference so it can reuse bagla; autoDefault is off so that Enter, which
    // enterMovesFocus turns into a focus move, does not also press a focused button as the dialog
    // default.
    auto dugme = [&](const QString &name, const QString &text, int x, int y, int w, int h,
                     void (TfrmStokIslemRapor::*handler)(), QWidget *parent = nullptr) {
        auto *b = new QPushButton(text, parent ? parent : this);
        b->setObjectName(name);
        b->setGeometry(x, y, w, h);
        b->setAutoDefault(false);
        bagla(b, &QPushButton::clicked, handler);
        return b;
    };

    // Kind group and product list.
    m_rGrpGirdiCikti = new QGroupBox(QStringLiteral(" Ürün Türü "), this);
    m_rGrpGirdiCikti->setObjectName(QStringLiteral("RGrpGirdiCikti"));
    m_rGrpGirdiCikti->setGeometry(4, 4, 250, 60);
    m_turler = new QButtonGroup(this);
    const QStringList turler = StokTurleri();
    // Each radio button's id is its index in StokTurleri, so StokTuru() returns that index, or -1
    // while none is checked.
    for (int i = 0; i < turler.size(); ++i) {
        auto *r = new QRadioButton(turler.at(i), m_rGrpGirdiCikti);
        r->setGeometry(8, 16 + i * 20, 236, 18);
        m_turler->addButton(r, i);
    }
    bagla(m_turler, &QButtonGroup::idClicked, &TfrmStokIslemRapor::RGrpGirdiCiktiClick);

    etiket(QStringLiteral("LabUrunler"), QStringLiteral("Ürün Adı"), 260, 8, 80);
    m_cmBoxUrunler = new QComboBox(this);
    m_cmBoxUrunler->setObjectName(QStringLiteral("CmBoxUrunler"));
    m_cmBoxUrunler->setGeometry(260, 28, 230, 21);
    bagla(m_cmBoxUrunler, &QComboBox::activated, &TfrmStokIslemRapor::CmBoxUrunlerChange);
    m_labStokUrunKodu = etiket(QStringLiteral("LabStokUrunKodu"), QStringLiteral("0"), 494, 28, 40);

    // Prices of the product, with the price choice.
    auto *fiyatKutusu = new QGroupBox(QStringLiteral(" Ürün Fiyatları "), this);
    fiyatKutusu->setObjectName(QStringLiteral("GrpFiyatlar"));
    fiyatKutusu->setGeometry(4, 68, 530, 70);
    m_fiyatlar = new QButtonGroup(this);
    const QStringList secenekler = StokFiyatSecenekleri();
    // Index i of these fields, of the price radio buttons and of m_fiyatKutulari is the same
    // price, and fiyatKutulariniDoldur reads fiyatlar[i] by that index; the loop reads four
    // entries of StokFiyatSecenekleri.
    const char *alanlar[] = {"BIRIM_FIYATI", "TEZGAH_FIYATI", "BAYI_FIYATI", "OZEL_FIYAT"};
    for (int i = 0; i < 4; ++i) {
        auto *r = new QRadioButton(secenekler.at(i), fiyatKutusu);
        r->setObjectName(QStringLiteral("RBFiyat%1").arg(i + 1));
        r->setGeometry(8 + i * 100, 16, 90, 18);
        m_fiyatlar->addButton(r, i);
        // Named "DBEd" plus the field, e.g. DBEdBIRIM_FIYATI, which Kutu() can look up.
        m_fiyatKutulari.append(kutu(QStringLiteral("DBEd") + QLatin1String(alanlar[i]), 8 + i * 100, 38, 90, true,
                                    fiyatKutusu));
    }
    bagla(m_fiyatlar, &QButtonGroup::idClicked, &TfrmStokIslemRapor::FiyatSecimiClick);
    m_edKdvOrani = kutu(QStringLiteral("DBEdKDV_ORANI"), 410, 38, 50, true, fiyatKutusu);
    m_edBirimi = kutu(QStringLiteral("DBEdBIRIMI"), 464, 38, 60, true, fiyatKutusu);

    // Dates, quantity, amount and account.
    m_labTarih = etiket(QStringLiteral("LabTarih"), QStringLiteral("İşlem Tarihi"), 8, 144, 110);
    m_dtpStokBasTar = new QDateEdit(this);
    m_dtpStokBasTar->setObjectName(QStringLiteral("dtpStokBasTar"));
    m_dtpStokBitTar = new QDateEdit(this);
    m_dtpStokBitTar->setObjectName(QStringLiteral("dtpStokBitTar"));
    // The start date sits at x 120 and the end date at x 260.
    int x = 120;
    for (QDateEdit *d : {m_dtpStokBasTar, m_dtpStokBitTar}) {
        d->setGeometry(x, 144, 130, 21);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setCalendarPopup(true);
        // The filter lets eventFilter run the exit handlers when either date loses focus.
        d->installEventFilter(this);
        x += 140;
    }
    // Only the start date reacts to every change; the end date is acted on only when focus leaves
    // it.
    bagla(m_dtpStokBasTar, &QDateEdit::dateChanged, &TfrmStokIslemRapor::dtpStokBasTarChange);

    auto *lMiktar = etiket(QStringLiteral("LabMiktar"), QStringLiteral("Miktarı"), 8, 170, 110);
    m_edStokMiktar = kutu(QStringLiteral("edStokMiktar"), 120, 170, 100, false);
    // Whole units that fit the column's 32-bit integer.
    m_edStokMiktar->setMaxLength(MiktarUzunlugu);
    // The filter vets each key before the text changes, both for allowed characters and for the
    // amount limit.
    m_edStokMiktar->installEventFilter(this);
    bagla(m_edStokMiktar, &QLineEdit::textChanged, &TfrmStokIslemRapor::edStokMiktarChange);
    m_sTxtTutari = etiket(QStringLiteral("STxtTutari"), StokSifirTutarMetni(), 230, 170, 300);

    auto *lHesap = etiket(QStringLiteral("LabKisi"), QStringLiteral("Cari Hesap"), 8, 196, 110);
    m_edStokKisiBilgisi = kutu(QStringLiteral("edStokKisiBilgisi"), 120, 196, 380, false);
    // textEdited fires only on typing, not on the setText done after picking an account, so a
    // picked account keeps its number.
    bagla(m_edStokKisiBilgisi, &QLineEdit::textEdited, &TfrmStokIslemRapor::edStokKisiBilgisiChange);
    m_sbStokKisiBul = dugme(QStringLiteral("SBStokKisiBul"), QStringLiteral("..."), 504, 196, 30, 21,
                            &TfrmStokIslemRapor::SBStokKisiBulClick);
    m_labKisiSiraNo = etiket(QStringLiteral("LabKisiSiraNo"), QStringLiteral("0"), 540, 196, 40);
    m_btnStokKaydet = dugme(QStringLiteral("btnStokKaydet"), QStringLiteral("&Stok Hareketini Kaydet"), 540, 144,
                            240, 46, &TfrmStokIslemRapor::btnStokKaydetClick);
    // These are shown only in Kayit mode; FormShow toggles them together.
    m_kayitKontrolleri = {lMiktar, m_edStokMiktar, m_sTxtTutari, lHesap, m_edStokKisiBilgisi,
                          m_sbStokKisiBul, m_labKisiSiraNo, m_btnStokKaydet};

    m_btnListeYazdir = dugme(QStringLiteral("btnListeYazdir"), QStringLiteral("Aşağıdaki Listeyi Yazdır"), 540, 8,
                             240, 40, &TfrmStokIslemRapor::btnListeYazdirClick);
    m_btnKalanStok = dugme(QStringLiteral("btnKalanStok"), QStringLiteral("Ürünün Kalan Stok Miktarları"), 540, 54,
                           240, 40, &TfrmStokIslemRapor::btnKalanStokClick);

    // The list with its totals and pop-up menu.
    m_grid = new pui::DBGrid(this);
    m_grid->setObjectName(QStringLiteral("StokDBGrid"));
    m_grid->setGeometry(4, 226, 782, 300);
    // The grid shows the report container's query, the same one the print button previews, so what
    // is printed is what is listed.
    m_grid->setDataSet(&m_raporlar.QryStokDurumu(), StokDurumuKolonlari());
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupStok"));
    bagla(m_popup->addAction(QStringLiteral("Ürünün Verildiği Kişiler")), &QAction::triggered,
          &TfrmStokIslemRapor::UrunVerildigiKisilerClick);
    bagla(m_popup->addAction(QStringLiteral("Seçili Kaydı Sil")), &QAction::triggered,
          &TfrmStokIslemRapor::SeciliKaydiSilClick);
    // This item has no handler; choosing it just closes the menu.
    m_popup->addAction(QStringLiteral("Vazgec"));
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_popup->popup(m_grid->viewport()->mapToGlobal(pos)); });
    m_labToplamMiktar = etiket(QStringLiteral("LabToplamMiktar"), QString(), 4, 532, 200);
    m_labToplamTutar = etiket(QStringLiteral("LabToplamTutar"), QString(), 220, 532, 260);
    m_labListelenen = etiket(QStringLiteral("LabListelenen"), QString(), 500, 532, 200);

    pui::enterMovesFocus(this);
    // A typed quantity not yet saved, or a save whose outcome is unknown: Escape clears it,
    // closing asks first.
    GirisiKoru(
        this,
        [this] {
            // Unsaved means a pending save of unknown outcome, or a visible and enabled save
            // button with a chosen product and a quantity other than empty or "0"; in Rapor mode
            // the button is hidden, so only a pending save counts.
            const QString miktar = m_edStokMiktar->text().trimmed();
            return m_bekleyenKayit
                   || (!m_btnStokKaydet->isHidden() && m_btnStokKaydet->isEnabled() && UrunKodu() > 0
                       && !miktar.isEmpty() && miktar != u"0");
        },
        [this] {
            // When the clerk keeps the pending save, the typed entry is not cleared either.
            if (!bekleyenKayittanVazgec())
                return;
            m_edStokMiktar->setText(QStringLiteral("0"));
            m_sTxtTutari->setText(StokSifirTutarMetni());
            m_labKisiSiraNo->setText(QStringLiteral("0"));
            m_edStokKisiBilgisi->clear();
        });
}

// ---- accessors

QLabel *TfrmStokIslemRapor::Etiket(const QString &name) const { return findChild<QLabel *>(name); }
// findChild searches all descendants and returns null when no child has that name.
QLineEdit *TfrmStokIslemRapor::Kutu(const QString &name) const { return findChild<QLineEdit *>(name); }
QPushButton *TfrmStokIslemRapor::Dugme(const QString &name) const { return findChild<QPushButton *>(name); }
pdb::Query &TfrmStokIslemRapor::QryStokDurumu() const { return m_raporlar.QryStokDurumu(); }
int TfrmStokIslemRapor::StokTuru() const { return m_turler->checkedId(); }
int TfrmStokIslemRapor::FiyatSecimi() const { return m_fiyatlar->checkedId(); }
// The label is where the chosen product code is stored; toInt gives 0 for "0" and for any text
// that is not a number.
int TfrmStokIslemRapor::UrunKodu() const { return m_labStokUrunKodu->text().toInt(); }

void TfrmStokIslemRapor::setStokTuru(int stokTuru)
{
    // An id without a button is ignored; setChecked does not emit idClicked, so the handler is
    // called here to match a real click.
    if (QAbstractButton *b = m_turler->button(stokTuru)) {
        b->setChecked(true);
        RGrpGirdiCiktiClick();
    }
}

void TfrmStokIslemRapor::setFiyatSecimi(int index)
{
    if (QAbstractButton *b = m_fiyatlar->button(index)) {
        b->setChecked(true);
        FiyatSecimiClick();
    }
}

// Linear search by code; the pointer points into m_urunler and stays valid only until
// RGrpGirdiCiktiClick replaces that list. Code 0 finds nothing unless a product has that code.
const TStokUrunu *TfrmStokIslemRapor::seciliUrun() const
{
    const int kod = UrunKodu();
    for (const TStokUrunu &u : m_urunler) {
        if (u.urun.urunKodu == kod)
            return &u;
    }
    return nullptr;
}

int TfrmStokIslemRapor::calismaYili() const
{
    bool ok = false;
    // When the main window's working year is not a number, the current year is used.
    const int yil = m_ana.CalismaYili().toInt(&ok);
    return ok ? yil : QDate::currentDate().year();
}

// ---- events

void TfrmStokIslemRapor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimising;
    // only a show done by the program loads the screen.
    if (!event->spontaneous())
        pui::guarded([&] { FormShow(); }, this);
}

bool TfrmStokIslemRapor::eventFilter(QObject *watched, QEvent *event)
{
    // Swallowing the event keeps the key out of the quantity box.
    if (watched == m_edStokMiktar && pui::refusesKey(event, &MiktarTusuGecer))
        return true;
    if (watched == m_edStokMiktar) {
        // The quantity priced with the chosen price stays within the largest amount.
        const std::optional<QString> metin = pui::textAfterKey(event, m_edStokMiktar);
        if (metin && !tutarSinirda(*metin)) {
            pui::messageBox(SinirAsimiMetni(QStringLiteral("Miktarı"), TSinirAsimi::Carpim), SinirAsimiBasligi(),
                            pui::MbIconWarning, this);
            return true;
        }
    }
    // The exit handlers run, and the event still goes on to the base filter.
    if (pui::isFocusExit(event)) {
        if (watched == m_dtpStokBasTar)
            pui::guarded([&] { dtpStokBasTarExit(); }, this);
        else if (watched == m_dtpStokBitTar)
            pui::guarded([&] { dtpStokBitTarExit(); }, this);
    }
    return QDialog::eventFilter(watched, event);
}

// ---- handlers

void TfrmStokIslemRapor::FormShow()
{
    const bool kayit = m_mod == KayitModu();
    // Setting the dates below fires dateChanged; with this flag dtpStokBasTarChange returns at
    // once, so no list is loaded before the product list exists.
    m_yukleniyor = true;
    if (kayit) {
        m_dtpStokBitTar->hide();
        m_labTarih->setText(QStringLiteral("İşlem Tarihi"));
        m_dtpStokBasTar->setDate(QDate::currentDate());
        // The hidden end date starts equal to the operation date, so that the first list
        // shows that day.
        m_dtpStokBitTar->setDate(m_dtpStokBasTar->date());
    } else {
        m_dtpStokBitTar->show();
        m_labTarih->setText(QStringLiteral("Başlangıç Tarihi"));
        // Rapor mode covers the whole working year, 1 January to 31 December.
        m_dtpStokBasTar->setDate(QDate(calismaYili(), 1, 1));
        m_dtpStokBitTar->setDate(QDate(calismaYili(), 12, 31));
    }
    for (QWidget *w : m_kayitKontrolleri)
        w->setVisible(kayit);
    m_yukleniyor = false;

    // Starts on the stCikti kind; RGrpGirdiCiktiClick loads its products and the list with no
    // product chosen, so the price boxes show zeros.
    m_turler->button(stCikti)->setChecked(true);
    RGrpGirdiCiktiClick();
    setFiyatSecimi(0);
    fiyatKutulariniDoldur();
    pui::messageBox(SagTiklayinizMetni(), SagTiklayinizBasligi(), pui::MbIconInformation, this);
}

void TfrmStokIslemRapor::RGrpGirdiCiktiClick()
{
    // The product list is reloaded for the checked kind and the combo rebuilt from it: item 0 is
    // the TumuUrunler entry and item i is m_urunler[i-1].
    m_urunler = StokUrunListesi(m_ana.QryTemp(), StokTuru());
    m_cmBoxUrunler->clear();
    m_cmBoxUrunler->addItem(TumuUrunler());
    for (const TStokUrunu &u : m_urunler)
        m_cmBoxUrunler->addItem(u.urun.urunAdi);
    m_cmBoxUrunler->setCurrentIndex(0);
    // Resetting the code to 0 makes seciliUrun return null, so the price boxes are zeroed next.
    m_labStokUrunKodu->setText(QStringLiteral("0"));
    fiyatKutulariniDoldur();
    StokListesiYenile();
}

void TfrmStokIslemRapor::CmBoxUrunlerChange()
{
    // Index 0 is the TumuUrunler entry and sets code 0; otherwise the first product in list order
    // whose name starts with the chosen text gives the code.
    if (m_cmBoxUrunler->currentIndex() <= 0) {
        m_labStokUrunKodu->setText(QStringLiteral("0"));
    } else {
        const QString secilen = m_cmBoxUrunler->currentText();
        for (const TStokUrunu &u : m_urunler) {
            if (u.urun.urunAdi.startsWith(secilen)) {
                m_labStokUrunKodu->setText(QString::number(u.urun.urunKodu));
                break;
            }
        }
    }
    fiyatKutulariniDoldur();
    // A changed product re-enables a save button that a previous save disabled and drops that
    // save's account.
    kaydiAc();
    // This fires textChanged, so edStokMiktarChange recomputes the amount for the new product
    // before the zero text is set.
    m_edStokMiktar->setText(QStringLiteral("0"));
    m_sTxtTutari->setText(StokSifirTutarMetni());
    StokListesiYenile();
}

void TfrmStokIslemRapor::FiyatSecimiClick()
{
    for (int i = 0; i < m_fiyatKutulari.size(); ++i) {
        QPalette p = m_fiyatKutulari.at(i)->palette();
        // The chosen price's box turns yellow and the other three white; the amount is then
        // recomputed with that price.
        p.setColor(QPalette::Base, i == FiyatSecimi() ? renk(sari) : QColor(Qt::white));
        m_fiyatKutulari.at(i)->setPalette(p);
    }
    if (!m_edStokMiktar->text().isEmpty())
        FiyatVeTutarHesapla();
}

void TfrmStokIslemRapor::edStokMiktarChange()
{
    // An empty box leaves the previous amount and its text in place.
    if (!m_edStokMiktar->text().isEmpty())
        FiyatVeTutarHesapla();
}

void TfrmStokIslemRapor::dtpStokBasTarChange()
{
    // Ignored while FormShow is setting the dates.
    if (m_yukleniyor)
        return;
    kaydiAc();
    // In Kayit mode the hidden end date follows the operation date, so the list shows that one
    // day; in Rapor mode the list waits until a date loses focus.
    if (m_mod == KayitModu()) {
        m_dtpStokBitTar->setDate(m_dtpStokBasTar->date());
        StokListesiYenile();
    }
}

void TfrmStokIslemRapor::dtpStokBasTarExit()
{
    if (m_mod == KayitModu()) {
        // In Kayit mode an operation date outside the working year is brought into it; setDate
        // only runs on a real change, whose dateChanged then refreshes the list.
        const QDate d = CalismaYilinaCek(m_dtpStokBasTar->date(), calismaYili());
        if (d != m_dtpStokBasTar->date())
            m_dtpStokBasTar->setDate(d);
        return;
    }
    // In Rapor mode leaving the start date runs the same range check as leaving the end date.
    dtpStokBitTarExit();
}

void TfrmStokIslemRapor::dtpStokBitTarExit()
{
    if (m_mod != RaporModu())
        return;
    // An end before the start is moved up to it: start on the 10th and end on the 1st of one month
    // gives an end on the 10th.
    if (m_dtpStokBasTar->date() > m_dtpStokBitTar->date())
        m_dtpStokBitTar->setDate(m_dtpStokBasTar->date());
    kaydiAc();
    StokListesiYenile();
}

void TfrmStokIslemRapor::edStokKisiBilgisiChange()
{
    // Typing into the account box after a save re-enables the save and sets the account number to
    // 0; while the button is already enabled, typing leaves the number unchanged.
    if (!m_btnStokKaydet->isHidden() && !m_btnStokKaydet->isEnabled()) {
        m_btnStokKaydet->setEnabled(true);
        m_labKisiSiraNo->setText(QStringLiteral("0"));
    }
}

void TfrmStokIslemRapor::SBStokKisiBulClick()
{
    // A cancelled pick changes nothing.
    if (!m_secici.Sec(this))
        return;
    pdb::DataSet &kisi = m_secici.VeriKumesi();
    // An empty or closed result sets the account number to 0 and leaves the typed account text as
    // it is.
    if (!kisi.isActive() || kisi.isEmpty()) {
        m_labKisiSiraNo->setText(QStringLiteral("0"));
    } else {
        const TCariHesapBilgisi hesap = CariHesapBilgisiOku(kisi);
        m_btnStokKaydet->setEnabled(true);
        m_labKisiSiraNo->setText(QString::number(hesap.kisiNo));
        m_edStokKisiBilgisi->setText(StokHesapMetni(hesap));
    }
    m_edStokMiktar->setFocus();
}

void TfrmStokIslemRapor::kaydiAc()
{
    // Acts only on a visible, disabled button, which is the state kayitBitti leaves behind; the
    // account of the previous save is then dropped.
    if (!m_btnStokKaydet->isHidden() && !m_btnStokKaydet->isEnabled()) {
        m_btnStokKaydet->setEnabled(true);
        m_labKisiSiraNo->setText(QStringLiteral("0"));
        m_edStokKisiBilgisi->clear();
    }
}

void TfrmStokIslemRapor::btnStokKaydetClick()
{
    // While a save's outcome is unknown, Kaydet only asks about that save and never writes a new
    // one.
    if (m_bekleyenKayit) {
        bekleyenKaydaBak();
        return;
    }
    const TStokEksik eksik = StokGirdisiEksik(UrunKodu(), m_edStokMiktar->text());
    if (!eksik.baslik.isEmpty()) {
        pui::messageBox(eksik.metin, eksik.baslik, pui::MbIconStop, this);
        (eksik.urun ? static_cast<QWidget *>(m_cmBoxUrunler) : m_edStokMiktar)->setFocus();
        return;
    }
    // The same amount limit the key filter applies, checked again for text that did not come
    // through typing.
    if (!tutarSinirda(m_edStokMiktar->text())) {
        pui::messageBox(SinirAsimiMetni(QStringLiteral("Miktarı"), TSinirAsimi::Carpim), SinirAsimiBasligi(),
                        pui::MbIconStop, this);
        m_edStokMiktar->setFocus();
        return;
    }
    const TStokUrunu *urun = seciliUrun();
    // Refreshes m_birimFiyat and m_tutar from the current product, price choice and quantity, so
    // the saved values match the screen.
    FiyatVeTutarHesapla();
    TStokGirdisi girdi;
    girdi.stokTuru = StokTuru();
    girdi.tarih = m_dtpStokBasTar->date();
    girdi.kisiNo = m_labKisiSiraNo->text().toInt();
    girdi.urunKodu = UrunKodu();
    girdi.birimFiyat = m_birimFiyat;
    girdi.miktar = MiktarDegeri(m_edStokMiktar->text());
    girdi.tutar = m_tutar;
    // The account question comes first, so that the line and the movement it books are
    // written together or not at all.
    std::optional<TStokCariHareketi> cari;
    const QString hesapMetni = m_edStokKisiBilgisi->text();
    // The account question is asked only with account text and a nonzero account number; Evet and
    // Hayır both book an account movement, differing in the flag given, and any other answer books
    // none while the stock line is still saved.
    if (!hesapMetni.isEmpty() && girdi.kisiNo != 0) {
        const int cevap = pui::messageBox(CariHesapSorusuMetni(hesapMetni), CariHesapSorusuBasligi(),
                                          pui::MbYesNoCancel | pui::MbIconQuestion, this);
        if (cevap == pui::IdYes || cevap == pui::IdNo)
            cari = TStokCariHareketi{cevap == pui::IdYes,
                                     StokCariAciklamasi(girdi.miktar, urun ? urun->urun.birimi : QString(),
                                                        urun ? urun->urun.urunAdi : QString(), girdi.tutar)};
    }
    // Set before the save, so it holds this kind even when the save then throws.
    m_hareketTuru = StokTuruKodu(girdi.stokTuru);
    // A failure throws to the default error box; nothing is written and the entry stays. A
    // save whose outcome stays unknown is looked for at the next Kaydet, not sent again.
    try {
        StokHareketiKaydet(m_ana.SqlTemp(), girdi, cari);
    } catch (const TBelirsizStokKaydi &belirsiz) {
        // The entry, its transaction mark and whether it booked an account movement are kept for
        // the later lookup.
        m_bekleyenKayit = TBekleyenKayit{girdi, belirsiz.transaction(), cari.has_value()};
        pui::messageBox(BelirsizKayitMetni(TKayitSonu::Bilinmiyor), BelirsizKayitBasligi(), pui::MbIconWarning,
                        this);
        return;
    }
    kayitBitti(cari.has_value());
}

void TfrmStokIslemRapor::kayitBitti(bool cari)
{
    StokListesiYenile();
    // The save button is disabled until the product, the date or the account changes: the
    // keyboard goes on at the product list rather than staying on a disabled button.
    m_cmBoxUrunler->setFocus(Qt::OtherFocusReason);
    // The next save needs a product, date or account change (kaydiAc) or account typing to
    // re-enable this button.
    m_btnStokKaydet->setEnabled(false);
    if (cari)
        pui::messageBox(CariHareketBilgiMetni(), CariHareketBilgiBasligi(), pui::MbIconInformation, this);
}

void TfrmStokIslemRapor::bekleyenKaydaBak()
{
    // BelirsizKaydaBak asks whether the transaction was stored and gives stored, not stored or
    // still unknown.
    const TKayitSonu sonu = BelirsizKaydaBak([&] {
        return StokHareketiKayitli(m_ana.SqlTemp(), m_bekleyenKayit->islem);
    });
    pui::messageBox(BelirsizKayitMetni(sonu), BelirsizKayitBasligi(),
                    sonu == TKayitSonu::Kaydedildi ? pui::MbIconInformation : pui::MbIconWarning, this);
    // Still unknown: the pending save stays and the next Kaydet asks again.
    if (sonu == TKayitSonu::Bilinmiyor)
        return;
    const bool cari = m_bekleyenKayit->cari;
    m_bekleyenKayit.reset();
    // Stored ends like a normal save; not stored drops the pending save and keeps the typed entry
    // for a fresh Kaydet.
    if (sonu == TKayitSonu::Kaydedildi)
        kayitBitti(cari);
    else
        StokListesiYenile();
}

bool TfrmStokIslemRapor::bekleyenKayittanVazgec()
{
    // Without a pending save the entry may always go.
    if (!m_bekleyenKayit)
        return true;
    const TKayitSonu sonu = BelirsizKaydaBak([&] {
        return StokHareketiKayitli(m_ana.SqlTemp(), m_bekleyenKayit->islem);
    });
    // Only a still-unknown outcome asks the clerk, with Hayır as the default button; any answer
    // other than Evet keeps everything.
    if (sonu == TKayitSonu::Bilinmiyor
        && pui::messageBox(BelirsizKayittanVazgecmeSorusu(), BelirsizKayitBasligi(),
                           pui::MbYesNo | pui::MbIconQuestion | pui::MbDefButton2, this)
               != pui::IdYes)
        return false;
    const bool cari = m_bekleyenKayit->cari;
    m_bekleyenKayit.reset();
    // Not stored is dropped quietly; stored is reported and finished like a normal save.
    if (sonu == TKayitSonu::Kaydedildi) {
        pui::messageBox(BelirsizKayitMetni(sonu), BelirsizKayitBasligi(), pui::MbIconInformation, this);
        kayitBitti(cari);
    }
    return true;
}

void TfrmStokIslemRapor::btnListeYazdirClick()
{
    // The report title comes from the combo's current text, so with item 0 it carries the
    // TumuUrunler text.
    m_raporlar.StokRaporuHazirla(m_ana.Profil(), StokRaporuBasligi(m_cmBoxUrunler->currentText()));
    m_raporlar.Onizle(m_raporlar.RepStokRaporu(), m_raporlar.QryStokDurumu());
}

void TfrmStokIslemRapor::btnKalanStokClick()
{
    QDate bas = m_dtpStokBasTar->date();
    QDate bit = m_dtpStokBitTar->date();
    // In Kayit mode the range runs from 1 January of the working year to 31 December of the
    // operation date's year, instead of the single listed day.
    if (m_mod == KayitModu()) {
        bas = QDate(calismaYili(), 1, 1);
        bit = QDate(m_dtpStokBasTar->date().year(), 12, 31);
    }
    const TKalanStok stok = KalanStokHesapla(m_ana.SqlTemp(), UrunKodu(), bas, bit);
    const TStokUrunu *urun = seciliUrun();
    pui::messageBox(KalanStokMetni(urun ? urun->urun.urunAdi : QString(), urun ? urun->urun.birimi : QString(), stok),
                    KalanStokBasligi(), pui::MbIconInformation, this);
}

void TfrmStokIslemRapor::UrunVerildigiKisilerClick()
{
    // Uses the product of the grid's current row rather than the combo's product, and the dates of
    // both pickers; in Kayit mode the hidden end date equals the operation date.
    pdb::Query &liste = m_raporlar.QryStokDurumu();
    if (!liste.isActive() || liste.isEmpty())
        return;
    const int urunKodu = liste.fieldByName(QStringLiteral("URUN_KODU")).asInteger();
    const QString urunAdi = liste.fieldByName(QStringLiteral("URUN_ADI")).asString();
    UrunVerKisilerListele(m_raporlar.QryUrunVerKisiler(), urunKodu, m_dtpStokBasTar->date(),
                          m_dtpStokBitTar->date());
    m_raporlar.UrunVerKisilerHazirla(m_ana.Profil(), UrunVerKisiBasligi(urunAdi));
    m_raporlar.Onizle(m_raporlar.RepUrunVerKisiler(), m_raporlar.QryUrunVerKisiler());
}

void TfrmStokIslemRapor::SeciliKaydiSilClick()
{
    pdb::Query &liste = m_raporlar.QryStokDurumu();
    // An empty or closed list makes the menu item do nothing.
    if (!liste.isActive() || liste.isEmpty())
        return;
    // Hayır is the default, so Enter keeps the line.
    if (pui::messageBox(StokSilmeSorusuMetni(), StokSilmeSorusuBasligi(),
                        pui::MbYesNo | pui::MbIconQuestion | pui::MbDefButton2, this)
        != pui::IdYes)
        return;
    const int islemNo = liste.fieldByName(QStringLiteral("ISLEM_NO")).asInteger();
    // A line tied to an account movement is not deleted, and the list is left as it was.
    if (StokSatiriSil(m_ana.SqlTemp(), islemNo) == TStokSilmeSonucu::CariHareketiVar) {
        pui::messageBox(CariHareketiVarMetni(), CariHareketiVarBasligi(), pui::MbIconStop, this);
        return;
    }
    StokListesiYenile();
}

// ---- methods

void TfrmStokIslemRapor::fiyatKutulariniDoldur()
{
    const TStokUrunu *urun = seciliUrun();
    for (int i = 0; i < m_fiyatKutulari.size(); ++i)
        m_fiyatKutulari.at(i)->setText(urun ? platform::text::floatToStr(urun->urun.fiyatlar[static_cast<size_t>(i)])
                                            : QStringLiteral("0"));
    m_edKdvOrani->setText(urun ? QString::number(urun->kdvOrani) : QStringLiteral("0"));
    m_edBirimi->setText(urun ? urun->urun.birimi : QString());
}

double TfrmStokIslemRapor::secilenFiyat() const
{
    const TStokUrunu *urun = seciliUrun();
    // StokBirimFiyati picks the price by the checked index; with no product the price is 0.
    return urun ? StokBirimFiyati(urun->urun, FiyatSecimi()) : 0;
}

bool TfrmStokIslemRapor::tutarSinirda(const QString &miktar) const
{
    const std::optional<long double> m = SinirDegeri(miktar);
    // A text that is not a number passes here and is left to the input check; otherwise quantity
    // times price is checked in long double, e.g. 0 times any price is 0 and always passes.
    return !m || TutarSinirda(*m * secilenFiyat());
}

void TfrmStokIslemRapor::FiyatVeTutarHesapla()
{
    m_birimFiyat = secilenFiyat();
    // Another price may take a typed quantity's amount beyond the largest: it is not rounded
    // into an overflow, and the save names the quantity.
    if (!tutarSinirda(m_edStokMiktar->text())) {
        // The amount is zeroed so an over-limit product is never stored as a value.
        m_tutar = 0;
        m_sTxtTutari->setText(QStringLiteral("Tutarı :  En Çok ") + EnBuyukTutarMetni() + QStringLiteral(" Ytl"));
        return;
    }
    m_tutar = StokTutari(MiktarDegeri(m_edStokMiktar->text()), m_birimFiyat);
    m_sTxtTutari->setText(StokTutarMetni(m_tutar));
}

void TfrmStokIslemRapor::StokListesiYenile()
{
    // Skips the refresh when the code label holds no text.
    if (m_labStokUrunKodu->text().isEmpty())
        return;
    pdb::Query &liste = m_raporlar.QryStokDurumu();
    // Fills the report container's query, then the totals below are read from the same rows.
    StokDurumuListele(liste, StokTuru(), UrunKodu(), m_dtpStokBasTar->date(), m_dtpStokBitTar->date());
    const TStokToplamlari t = StokToplamlari(liste);
    m_labToplamMiktar->setText(ToplamMiktarMetni(t.miktar));
    m_labToplamTutar->setText(ToplamTutarMetni(t.tutar));
    m_labListelenen->setText(ListelenenMetni(t.kayitSayisi));
}

// ---- the menu commands

namespace {

void stokEkrani(TfrmAnaForm &anaForm, const QString &mod)
{
    // Built in this order and destroyed in reverse once exec returns, so the dialog goes before
    // the picker and container it refers to; the container uses the main window's connection.
    TfrmYeniRaporlar raporlar(anaForm.ConnKorvadenMdb());
    TfrmKisiAraBul arama(anaForm, &anaForm);
    TKisiAraBulSecici secici(arama);
    // The main window is the parent, so the dialog is modal over it.
    TfrmStokIslemRapor pencere(anaForm, raporlar, secici, mod, &anaForm);
    pencere.exec();
}

}  // namespace

void StokIslemleri1Click(TfrmAnaForm &anaForm) { stokEkrani(anaForm, TfrmStokIslemRapor::KayitModu()); }
void StokRaporlari1Click(TfrmAnaForm &anaForm) { stokEkrani(anaForm, TfrmStokIslemRapor::RaporModu()); }

void StokKomutlariniBagla(TfrmAnaForm &anaForm)
{
    // Each entry pairs a menu title with its command; the titles are UTF-16 literals, hence
    // fromUtf16.
    const struct
    {
        const char16_t *baslik;
        void (*komut)(TfrmAnaForm &);
    } komutlar[] = {{u"Stok Giriş-Çıkış İşlemleri", &StokIslemleri1Click},
                    {u"Stok İşlem Raporları", &StokRaporlari1Click}};
    for (const auto &k : komutlar)
        anaForm.KomutuBagla(QString::fromUtf16(k.baslik), k.komut);
}
