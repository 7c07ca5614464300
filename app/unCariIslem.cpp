/*
 * Runs the daily transactions dialog. The clerk presses Ekle, picks an operation kind, and chooses
 * an account through TCariHesapSecici; for the screen, TKisiAraBulSecici wraps a TfrmKisiAraBul
 * dialog. The clerk then picks product, price and quantity, and Kaydet stores the entry through
 * CariIslemKaydet. The grid lists the movements of the chosen date through TCariHareketListesi,
 * and its pop-up menu and keys F1-F6 run the document commands. Shared state ties the handlers
 * together: the hidden labels hold mode, account number and product code, and the numeric fields
 * keep price, quantity and amount. The members also hold a pending save of unknown outcome and the
 * sequential-entry answer. The event filter vets keys and runs the exit handlers when the focus
 * leaves a field.
 */
#include "app/unCariIslem.h"

#include "app/CariHareketListesi.h"
#include "app/CariIslemBelgeleri.h"
#include "app/CariIslemKayit.h"
#include "app/FiyatIslemleri.h"
#include "app/Rutinler.h"
#include "app/TanitimKontrolleri.h"
#include "app/unAnaForm.h"
#include "app/unKisiAraBul.h"
#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EnterAsTab.h"
#include "platform/ui/ErrorBox.h"
#include "app/KisiArama.h"

#include <QAbstractItemView>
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
#include <QRegularExpressionValidator>

namespace pdb = platform::db;
namespace pui = platform::ui;

namespace {

// The mode is stored as text in the hidden LabKayitDurumu: "Gozat" when browsing, "Ekle" when
// adding, and empty after Vazgeç.
const QString modGozat = QStringLiteral("Gozat");
const QString modEkle = QStringLiteral("Ekle");
// m_siraylaDevam holds one of these answers, or stays empty while the sequential-entry question
// has not been asked.
const QString cevapEvet = QStringLiteral("Evet");
const QString cevapHayir = QStringLiteral("Hayir");

QString TarihDegisimiSorusu()
{
    return QStringLiteral("Lütfen Dikkat! Kaydedilmemiş Bilgi (ler) Var. Kaydetmeden Başka Bir Güne Geçmek "
                          "İstiyor musunuz?");
}

}  // namespace

// ---- the picker behind the interface

void TKisiAraBulSecici::setKisiTipi(int index)
{
    // "None" lists every kind, as "Tümü" does.
    m_pencere.setKisiTipi(index < 0 ? TumuIndeksi : index);
}

// True only when the search dialog is accepted; the dialog keeps its own parent, so the argument
// is unused.
bool TKisiAraBulSecici::Sec(QWidget *) { return m_pencere.exec() == QDialog::Accepted; }

// The picker's query stays open after the dialog closes. Its current row is the picked account,
// which sequential entry later walks forward.
pdb::DataSet &TKisiAraBulSecici::VeriKumesi() { return m_pencere.QryKisiTemp(); }

// ---- the screen

TfrmCariIslem::TfrmCariIslem(TfrmAnaForm &anaForm, TCariHesapSecici &secici, QWidget *parent)
    : GuardedDialog(parent)
    , m_ana(anaForm)
    , m_secici(secici)
    , m_liste(std::make_unique<TCariHareketListesi>(anaForm.ConnKorvadenMdb(), anaForm.SqlTemp()))
{
    setObjectName(QStringLiteral("frmCariIslem"));
    setWindowTitle(QStringLiteral("Günlük İşlemler"));
    // The fixed size matches the absolute geometry every control below is given.
    setFixedSize(725, 530);
    QFont f = font();
    f.setBold(true);
    f.setPointSize(8);
    // Applied to the dialog, so every child created afterwards inherits the bold 8-point font.
    setFont(f);
    buildControls();
}

TfrmCariIslem::~TfrmCariIslem() = default;

void TfrmCariIslem::buildControls()
{
    // Labels are 20 pixels high and default to the dialog as parent when no group box is given.
    auto etiket = [this](const QString &name, const QString &text, int x, int y, int w, QWidget *parent = nullptr) {
        auto *l = new QLabel(text, parent ? parent : this);
        l->setObjectName(name);
        l->setGeometry(x, y, w, 20);
        return l;
    };
    auto kutu = [this](const QString &name, int x, int y, int w, bool saltOkunur, QWidget *parent = nullptr,
                       int h = 21) {
        auto *e = new QLineEdit(parent ? parent : this);
        e->setObjectName(name);
        e->setGeometry(x, y, w, h);
        e->setReadOnly(saltOkunur);
        return e;
    };
    auto dugme = [this](const QString &name, const QString &text, int x, int y, int w, int h,
                        void (TfrmCariIslem::*handler)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setGeometry(x, y, w, h);
        // With autoDefault off, a focused button does not become the dialog's default, so Enter,
        // which moves focus in the fields, does not press it.
        b->setAutoDefault(false);
        // A null handler leaves the button unconnected, as with Çıkış, which is wired to reject
        // instead.
        if (handler)
            connect(b, &QPushButton::clicked, this, [this, handler] { pui::guarded([&] { (this->*handler)(); }, this); });
        return b;
    };

    // Operation kinds, top left.
    m_rdGrpCariIslemTipi = new QGroupBox(QStringLiteral(" Yapılacak İşlemi Seçiniz "), this);
    m_rdGrpCariIslemTipi->setObjectName(QStringLiteral("RdGrpCariIslemTipi"));
    m_rdGrpCariIslemTipi->setGeometry(4, 4, 356, 131);
    // Button ids are indexes into CariIslemTipleri, so IslemTipi returns that index, or -1 while
    // none is checked.
    m_islemTipleri = new QButtonGroup(this);
    const QStringList tipler = CariIslemTipleri();
    for (int i = 0; i < tipler.size(); ++i) {
        auto *r = new QRadioButton(tipler.at(i), m_rdGrpCariIslemTipi);
        r->setGeometry(8, 16 + i * 16, 340, 16);
        m_islemTipleri->addButton(r, i);
    }
    // idClicked fires only on a user click; code that checks a button calls the click handler
    // itself.
    connect(m_islemTipleri, &QButtonGroup::idClicked, this,
            [this] { pui::guarded([&] { RdGrpCariIslemTipiClick(); }, this); });

    // Account box, top right.
    auto *hesapKutusu = new QGroupBox(QStringLiteral(" Cari Hesap Bilgileri "), this);
    hesapKutusu->setObjectName(QStringLiteral("GrpCariHesap"));
    hesapKutusu->setGeometry(378, 4, 342, 173);
    const struct
    {
        QLineEdit **kutu;
        const char16_t *name;
        const char16_t *baslik;
    } hesapAlanlari[] = {
        {&m_edCariUnvani, u"edCariUnvani", u"Ünvani"},
        {&m_edCariAdi, u"edCariAdi", u"Adı"},
        {&m_edCariSoyadi, u"edCariSoyadi", u"Soyadı"},
        {&m_edCariBabaAdi, u"edCariBabaAdi", u"Baba Adı"},
        {&m_edCariDogTar, u"edCariDogTar", u"Doğ.Tarihi"},
        {&m_edCariTCKimlikNo, u"edCariTCKimlikNo", u"T.C.Kimlik No"},
        {&m_edCariVergiDairesi, u"edCariVergiDairesi", u"Vergi Da."},
        {&m_edCariVergiNo, u"edCariVergiNo", u"Vergi No"},
    };
    // Nine rows of 17 pixels fill the box.
    int y = 17;
    for (const auto &a : hesapAlanlari) {
        // Label names drop the "ed" prefix of the box name, so "edCariAdi" gets the label
        // "LabCariAdi".
        etiket(QStringLiteral("Lab") + QString::fromUtf16(a.name).mid(2), QString::fromUtf16(a.baslik), 6, y, 80,
               hesapKutusu)->setFixedHeight(17);
        *a.kutu = kutu(QString::fromUtf16(a.name), 88, y, 180, true, hesapKutusu, 17);
        y += 17;
    }
    etiket(QStringLiteral("LabBilgiBirimUcreti"), QStringLiteral("Birim Değeri"), 6, y, 80, hesapKutusu)
        ->setFixedHeight(17);
    // Only the unit value can be edited here; the other account fields are filled from the chosen
    // account.
    m_edBilgiBirimUcreti = kutu(QStringLiteral("edBilgiBirimUcreti"), 88, y, 70, false, hesapKutusu, 17);
    m_edUcretBirimi = kutu(QStringLiteral("edUcretBirimi"), 162, y, 106, true, hesapKutusu, 17);
    m_btnCariHesapSecimi = new QPushButton(QStringLiteral("&Cari\nHesap\nSeçimi"), hesapKutusu);
    m_btnCariHesapSecimi->setObjectName(QStringLiteral("btnCariHesapSecimi"));
    m_btnCariHesapSecimi->setGeometry(274, 16, 62, 60);
    m_btnCariHesapSecimi->setAutoDefault(false);
    connect(m_btnCariHesapSecimi, &QPushButton::clicked, this,
            [this] { pui::guarded([&] { btnCariHesapSecimiClick(); }, this); });
    // The hidden label carries the account number, where "0" means no account is chosen (kisiNo
    // reads it with toInt).
    m_labCariKisiNo = etiket(QStringLiteral("LabCariKisiNo"), QStringLiteral("0"), 274, 90, 60, hesapKutusu);
    m_labCariKisiNo->hide();

    // Entry rows below the kinds.
    etiket(QStringLiteral("LabCariTarih"), QStringLiteral("Tarih"), 8, 138, 70);
    m_dtpCariTarih = new QDateEdit(this);
    m_dtpCariTarih->setObjectName(QStringLiteral("dtpCariTarih"));
    m_dtpCariTarih->setGeometry(80, 138, 200, 21);
    // The Turkish locale gives the month and weekday names of the display format.
    m_dtpCariTarih->setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    m_dtpCariTarih->setDisplayFormat(QStringLiteral("dd MMMM yyyy dddd"));
    m_dtpCariTarih->setCalendarPopup(true);
    // A typed date counts when it is complete (Enter, Tab, leaving the box), not at every
    // digit: each change of the day may ask about the entry.
    m_dtpCariTarih->setKeyboardTracking(false);
    connect(m_dtpCariTarih, &QDateEdit::dateChanged, this,
            [this] { pui::guarded([&] { dtpCariTarihChange(); }, this); });

    etiket(QStringLiteral("LabUrunAdi"), QStringLiteral("Ürün Adı"), 8, 162, 70);
    m_comboUrunListesi = new QComboBox(this);
    m_comboUrunListesi->setObjectName(QStringLiteral("ComboUrunListesi"));
    m_comboUrunListesi->setGeometry(80, 162, 200, 21);
    // activated fires only on a user choice, so a programmatic index change must call
    // ComboUrunListesiChange directly.
    connect(m_comboUrunListesi, &QComboBox::activated, this,
            [this] { pui::guarded([&] { ComboUrunListesiChange(); }, this); });
    m_labBirimi = etiket(QStringLiteral("LabBirimi"), QString(), 284, 162, 60);
    // Hidden; holds the chosen product's code for the save.
    m_labUrunKodu = etiket(QStringLiteral("LabUrunKodu"), QStringLiteral("0"), 340, 162, 30);
    m_labUrunKodu->hide();

    etiket(QStringLiteral("LabFiyati"), QStringLiteral("Fiyatı"), 8, 186, 70);
    m_cBoxFiyatlar = new QComboBox(this);
    m_cBoxFiyatlar->setObjectName(QStringLiteral("CBoxFiyatlar"));
    m_cBoxFiyatlar->setEditable(true);
    // A typed price stays in the edit text only; it is never added to the list, so list indexes
    // keep naming the price types.
    m_cBoxFiyatlar->setInsertPolicy(QComboBox::NoInsert);
    m_cBoxFiyatlar->setGeometry(80, 186, 120, 21);
    connect(m_cBoxFiyatlar, &QComboBox::activated, this,
            [this] { pui::guarded([&] { CBoxFiyatlarChange(); }, this); });
    // Choosing a listed price and typing one both recompute the amount.
    connect(m_cBoxFiyatlar->lineEdit(), &QLineEdit::textEdited, this,
            [this] { pui::guarded([&] { CBoxFiyatlarChange(); }, this); });
    m_labFiyatTipi = etiket(QStringLiteral("LabFiyatTipi"), QString(), 204, 186, 90);

    etiket(QStringLiteral("LabMiktari"), QStringLiteral("Miktarı"), 8, 210, 70);
    m_edCariMiktari = kutu(QStringLiteral("edCariMiktari"), 80, 210, 120, false);
    // textEdited fires only on the user's typing, so the exit handler's own setText does not
    // trigger it again.
    connect(m_edCariMiktari, &QLineEdit::textEdited, this,
            [this] { pui::guarded([&] { edCariMiktariChange(); }, this); });
    etiket(QStringLiteral("LabTutari"), QStringLiteral("Tutarı"), 8, 234, 70);
    m_edCariTutari = kutu(QStringLiteral("edCariTutari"), 80, 234, 120, false);

    etiket(QStringLiteral("LabIrsaliyeNo"), QStringLiteral("İrsaliye No"), 210, 210, 70);
    m_edIrsaliyeNo = kutu(QStringLiteral("edIrsaliyeNo"), 282, 210, 90, false);
    // Nine characters fit the longest number the validator accepts: one letter or digit, a hyphen
    // and up to seven digits, as in "A-1234567".
    m_edIrsaliyeNo->setMaxLength(9);
    m_edIrsaliyeNo->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z0-9](-[0-9]{0,7})?")), m_edIrsaliyeNo));
    // Typed text is uppercased with the cursor kept in place; setText emits no textEdited, so this
    // does not recurse.
    connect(m_edIrsaliyeNo, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (t != t.toUpper()) {
            const int pos = m_edIrsaliyeNo->cursorPosition();
            m_edIrsaliyeNo->setText(t.toUpper());
            m_edIrsaliyeNo->setCursorPosition(pos);
        }
    });
    etiket(QStringLiteral("LabPlakaNo"), QStringLiteral("Plaka No"), 210, 234, 70);
    m_cBoxPlakaNo = new QComboBox(this);
    m_cBoxPlakaNo->setObjectName(QStringLiteral("CBoxPlakaNo"));
    m_cBoxPlakaNo->setEditable(true);
    m_cBoxPlakaNo->setInsertPolicy(QComboBox::NoInsert);
    // Plates are limited to 12 characters, typed or picked.
    m_cBoxPlakaNo->lineEdit()->setMaxLength(12);
    m_cBoxPlakaNo->setGeometry(282, 234, 90, 21);

    etiket(QStringLiteral("LabAciklama"), QStringLiteral("Açıklama"), 8, 258, 70);
    m_edCariAciklama = kutu(QStringLiteral("edCariAciklama"), 80, 258, 292, false);
    m_edCariAciklama->setMaxLength(AciklamaUzunlugu);

    // Balances and the day count at the right.
    m_labTopAlacak = etiket(QStringLiteral("LabCariTopAlacak"), QString(), 470, 184, 96);
    m_edCariTopAlacak = kutu(QStringLiteral("edCariTopAlacak"), 568, 184, 150, true);
    m_labTopBorc = etiket(QStringLiteral("LabCariTopBorc"), QString(), 470, 208, 96);
    m_edCariTopBorc = kutu(QStringLiteral("edCariTopBorc"), 568, 208, 150, true);
    m_labTopKalan = etiket(QStringLiteral("LabCariTopKalan"), QString(), 470, 232, 96);
    m_edCariTopKalan = kutu(QStringLiteral("edCariTopKalan"), 568, 232, 150, true);
    for (QLineEdit *e : {m_edCariTopAlacak, m_edCariTopBorc, m_edCariTopKalan})
        e->setAutoFillBackground(true);
    etiket(QStringLiteral("LabIrsaliyeyiVeyaFaturayi"), QStringLiteral("İrsaliyeyi veya Faturayı"), 380, 258, 150);
    m_cmBxGunSayisi = new QComboBox(this);
    m_cmBxGunSayisi->setObjectName(QStringLiteral("CmBxGunSayisi"));
    // Counts 0 to 31; index 1 makes one day the default.
    for (int i = 0; i <= 31; ++i)
        m_cmBxGunSayisi->addItem(QString::number(i));
    m_cmBxGunSayisi->setCurrentIndex(1);
    m_cmBxGunSayisi->setGeometry(532, 258, 50, 21);
    m_cmBxGunSayisi->view()->installEventFilter(this);  // its list closing shows a notice
    etiket(QStringLiteral("LabGunlukDuzenle"), QStringLiteral("Günlük Düzenle"), 586, 258, 120);

    // The row of buttons.
    const int by = 286;
    m_btnCariEkle = dugme(QStringLiteral("btnCariEkle"), QStringLiteral("&Ekle"), 4, by, 86, 25,
                          &TfrmCariIslem::btnCariEkleClick);
    m_btnCariSil = dugme(QStringLiteral("btnCariSil"), QStringLiteral("&Sil"), 94, by, 86, 25,
                         &TfrmCariIslem::btnCariSilClick);
    m_btnCariKaydet = dugme(QStringLiteral("btnCariKaydet"), QStringLiteral("&Kaydet"), 184, by, 86, 25,
                            &TfrmCariIslem::btnCariKaydetClick);
    dugme(QStringLiteral("btnCariVazgec"), QStringLiteral("&Vazgeç"), 274, by, 86, 25, &TfrmCariIslem::btnCariVazgecClick);
    dugme(QStringLiteral("btnCariTazele"), QStringLiteral("&Tazele"), 364, by, 86, 25, &TfrmCariIslem::btnCariTazeleClick);
    dugme(QStringLiteral("btnCariYazdir"), QStringLiteral("Yazdır"), 454, by, 86, 25, &TfrmCariIslem::btnCariYazdirClick);
    dugme(QStringLiteral("btnCariKarti"), QStringLiteral("Cari Kartı"), 544, by, 86, 25, &TfrmCariIslem::btnCariKartiClick);
    QPushButton *cikis = dugme(QStringLiteral("btnCariCikis"), QStringLiteral("&Çıkış"), 634, by, 86, 25, nullptr);
    connect(cikis, &QPushButton::clicked, this, &QDialog::reject);

    // The movement list.
    m_grid = new pui::DBGrid(this);
    m_grid->setObjectName(QStringLiteral("CariHarDBGrid"));
    m_grid->setGeometry(4, 316, 718, 199);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setToolTip(QStringLiteral("S a ğ    T ı k l a y ı n"));
    // The grid shows the movement list's query with the list's own column set.
    m_grid->setDataSet(&m_liste->QryCariHarListesi(), TCariHareketListesi::Kolonlar());
    m_labCariKaySay = etiket(QStringLiteral("LabCariKaySay"), QString(), 4, 514, 300);
    m_labCariKaySay->setFixedHeight(16);

    // The document commands of the list's pop-up menu.
    m_irsaliyeFatura = new QMenu(this);
    m_irsaliyeFatura->setObjectName(QStringLiteral("IrsaliyeFatura"));
    const struct
    {
        const char16_t *name;
        const char16_t *baslik;
        Qt::Key tus;
        TBelgeKomutu komut;
    } belgeKomutlari[] = {
        {u"IrsaliyeDuzenle", u"Tek Ürüne İrsaliye Düzenle", Qt::Key_F1, TBelgeKomutu::TekIrsaliye},
        {u"TumuneIrsaliye", u"Tüm Ürünlere İrsaliye Düzenle", Qt::Key_F2, TBelgeKomutu::TumIrsaliye},
        {u"FaturaDuzenle", u"Tek Ürüne Fatura Düzenle", Qt::Key_F3, TBelgeKomutu::TekFatura},
        {u"TumuneFatura", u"Tüm Ürünlere Fatura Düzenle", Qt::Key_F4, TBelgeKomutu::TumFatura},
        {u"IrsaliyeliFatura", u"Tek Ürüne İrsaliyeli Fatura Düzenle", Qt::Key_F5, TBelgeKomutu::TekIrsaliyeliFatura},
        {u"TumIrsaliyeliFatura", u"Tüm Ürünlere İrsaliyeli Fatura Düzenle", Qt::Key_F6,
         TBelgeKomutu::TumIrsaliyeliFatura},
    };
    for (const auto &k : belgeKomutlari) {
        QAction *a = m_irsaliyeFatura->addAction(QString::fromUtf16(k.baslik));
        a->setObjectName(QString::fromUtf16(k.name));
        a->setShortcut(QKeySequence(k.tus));
        // The keys work whenever the screen is the active window, wherever the focus is (or
        // when no control has it), not only while the menu is open.
        a->setShortcutContext(Qt::WindowShortcut);
        // Adding the action to the dialog as well is what lets its shortcut fire while the menu is
        // closed.
        addAction(a);
        const TBelgeKomutu komut = k.komut;
        connect(a, &QAction::triggered, this,
                [this, komut] { pui::guarded([&] { BelgeKomutunuCalistir(*this, m_ana, komut); }, this); });
        m_irsaliyeFatura->addSeparator();
    }
    // This item has no handler: choosing it only closes the menu.
    m_irsaliyeFatura->addAction(QStringLiteral("Vazgeç"))->setObjectName(QStringLiteral("Vazgec"));
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_irsaliyeFatura->popup(m_grid->viewport()->mapToGlobal(p)); });

    // Hidden mode label, read back through KayitDurumu.
    m_labKayitDurumu = etiket(QStringLiteral("LabKayitDurumu"), QString(), 300, 514, 60);
    m_labKayitDurumu->hide();

    // Enter moves on as Tab does; number fields take only their keys; leaving runs the exits.
    // The combo boxes take the keys and the focus themselves, never their inner line edits.
    for (QWidget *w : {static_cast<QWidget *>(m_dtpCariTarih), static_cast<QWidget *>(m_edCariAciklama),
                       static_cast<QWidget *>(m_comboUrunListesi), static_cast<QWidget *>(m_edIrsaliyeNo),
                       static_cast<QWidget *>(m_cBoxPlakaNo), static_cast<QWidget *>(m_cBoxFiyatlar),
                       static_cast<QWidget *>(m_edCariMiktari), static_cast<QWidget *>(m_edCariTutari),
                       static_cast<QWidget *>(m_edBilgiBirimUcreti)})
        pui::enterMovesFocus(w);
    // These are the fields whose keys and focus exits eventFilter inspects.
    for (QWidget *w : {static_cast<QWidget *>(m_cBoxFiyatlar), static_cast<QWidget *>(m_edCariMiktari),
                       static_cast<QWidget *>(m_edCariTutari), static_cast<QWidget *>(m_edCariAciklama),
                       static_cast<QWidget *>(m_edIrsaliyeNo), static_cast<QWidget *>(m_edBilgiBirimUcreti),
                       static_cast<QWidget *>(m_dtpCariTarih)})
        pui::filterInputOf(w, this);
    // Escape leaves an entry in progress instead of the window; closing with one asks first.
    GirisiKoru(this, [this] { return girisSuruyor(); }, [this] { btnCariVazgecClick(); });

    // From the amount the keyboard runs through the description, which proposes the
    // delivery-note number of a sale, to that number (the proposal on view), the plate and
    // "&Kaydet".
    setTabOrder(m_edCariTutari, m_edCariAciklama);
    setTabOrder(m_edCariAciklama, m_edIrsaliyeNo);
    setTabOrder(m_edIrsaliyeNo, m_cBoxPlakaNo);
    setTabOrder(m_cBoxPlakaNo, m_btnCariKaydet);

    // The screen starts with Ekle and Sil enabled and Kaydet disabled.
    dugmeleriAyarla(false);
}

bool TfrmCariIslem::event(QEvent *event)
{
    // A message box of this screen has closed. Without a window manager nothing gives the
    // screen its activation back, and its keys (F1-F6) would reach no window: take it back,
    // with the focus on the list when no control holds it.
    if (event->type() == QEvent::WindowUnblocked && isVisible()) {
        activateWindow();
        if (!focusWidget())
            m_grid->setFocus();
    }
    return QDialog::event(event);
}

bool TfrmCariIslem::eventFilter(QObject *watched, QEvent *event)
{
    // Queued so the notice appears after the day list has finished hiding, not in the middle of
    // closing it.
    if (watched == m_cmBxGunSayisi->view() && event->type() == QEvent::Hide)
        QMetaObject::invokeMethod(this, [this] { GunSayisiBilgisi(this); }, Qt::QueuedConnection);
    // Quantity and price fields each refuse keys their own rule rejects; the amount box follows
    // the price rule.
    if (watched == m_edCariMiktari) {
        if (pui::refusesKey(event, &MiktarTusuGecer))
            return true;
    } else if (watched == m_cBoxFiyatlar || watched == m_edCariTutari) {
        if (pui::refusesKey(event, &FiyatTusuGecer))
            return true;
    }
    // Even allowed keys are refused when the resulting text would exceed the limits.
    if (siniriAsanTus(watched, event))
        return true;
    if (watched == m_dtpCariTarih && event->type() == QEvent::KeyPress) {
        // A typed date counts at Enter too, which moves on as Tab does (and Tab in the box
        // only walks its day, month and year).
        const int tus = static_cast<QKeyEvent *>(event)->key();
        // interpretText commits the typed date now, so dateChanged and its checks run before the
        // focus moves.
        if (tus == Qt::Key_Return || tus == Qt::Key_Enter)
            pui::guarded([&] { m_dtpCariTarih->interpretText(); }, this);
    }
    if (pui::isFocusExit(event)) {
        // Only five fields have exit handlers; the date and the unit value are watched for keys
        // alone.
        void (TfrmCariIslem::*cikis)() = nullptr;
        if (watched == m_cBoxFiyatlar)
            cikis = &TfrmCariIslem::CBoxFiyatlarExit;
        else if (watched == m_edCariMiktari)
            cikis = &TfrmCariIslem::edCariMiktariExit;
        else if (watched == m_edCariTutari)
            cikis = &TfrmCariIslem::edCariTutariExit;
        else if (watched == m_edCariAciklama)
            cikis = &TfrmCariIslem::edCariAciklamaExit;
        else if (watched == m_edIrsaliyeNo)
            cikis = &TfrmCariIslem::edIrsaliyeNoExit;
        if (cikis)
            pui::guarded([&] { (this->*cikis)(); }, this);
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmCariIslem::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows the application triggers run FormShow; a spontaneous show from the window system
    // does not reset the screen.
    if (!event->spontaneous())
        pui::guarded([&] { FormShow(); }, this);
}

// ---- accessors

QString TfrmCariIslem::KayitDurumu() const { return m_labKayitDurumu->text(); }
int TfrmCariIslem::IslemTipi() const { return m_islemTipleri->checkedId(); }

void TfrmCariIslem::setIslemTipi(int index)
{
    if (QAbstractButton *b = m_islemTipleri->button(index)) {
        b->setChecked(true);
        // setChecked emits no idClicked, so the click handler runs explicitly. An index without a
        // button leaves everything unchanged.
        RdGrpCariIslemTipiClick();
    }
}

// These lookups go by object name and return null when no child of that type has the name.
QLineEdit *TfrmCariIslem::Kutu(const QString &name) const { return findChild<QLineEdit *>(name); }
QLabel *TfrmCariIslem::Etiket(const QString &name) const { return findChild<QLabel *>(name); }
QPushButton *TfrmCariIslem::Dugme(const QString &name) const { return findChild<QPushButton *>(name); }

// A non-numeric label text also reads as 0, meaning no account.
int TfrmCariIslem::kisiNo() const { return m_labCariKisiNo->text().toInt(); }

// Right after Ekle, with no kind and no account chosen, this is false, so Escape and closing need
// no confirmation.
bool TfrmCariIslem::girisSuruyor() const { return KayitDurumu() == modEkle && (IslemTipi() >= 0 || kisiNo() != 0); }

bool TfrmCariIslem::siniriAsanTus(QObject *watched, QEvent *event)
{
    // Price and quantity each bound the other through the amount; an amount box (the amount,
    // the account's discount value) only itself.
    QLineEdit *kutu = nullptr;
    QString ad;
    // The amount and unit value boxes are bounded alone, which a multiplier of "0" expresses.
    QString carpan = QStringLiteral("0");
    if (watched == m_cBoxFiyatlar) {
        kutu = m_cBoxFiyatlar->lineEdit();
        ad = QStringLiteral("Fiyatı");
        carpan = m_edCariMiktari->text();
    } else if (watched == m_edCariMiktari) {
        kutu = m_edCariMiktari;
        ad = QStringLiteral("Miktarı");
        carpan = m_cBoxFiyatlar->currentText();
    } else if (watched == m_edCariTutari) {
        kutu = m_edCariTutari;
        ad = QStringLiteral("Tutarı");
    } else if (watched == m_edBilgiBirimUcreti) {
        kutu = m_edBilgiBirimUcreti;
        ad = QStringLiteral("Birim Değeri");
    }
    // With no resulting text the key is left to the normal handling.
    const std::optional<QString> metin = pui::textAfterKey(event, kutu);
    if (!metin)
        return false;
    // Whole units that fit the column's 32-bit integer, as on the stock screen (the box
    // itself shows the quantity padded to 12 characters once it is left).
    if (kutu == m_edCariMiktari && metin->trimmed().size() > MiktarUzunlugu)
        return true;
    // The price is checked against the quantity and the quantity against the price, so typing
    // either cannot push their product past the limit.
    const TSinirAsimi asim = SinirAsimi(*metin, carpan);
    if (asim == TSinirAsimi::Yok)
        return false;
    pui::messageBox(SinirAsimiMetni(ad, asim), SinirAsimiBasligi(), pui::MbIconWarning, this);
    // The warning is shown and the key is swallowed, leaving the box as it was.
    return true;
}

// Checks the boxes in order (price, quantity, amount); the first over its limit gets the message
// and the focus, and the save stops there.
bool TfrmCariIslem::siniriAsanKutuVar()
{
    const QString fiyat = m_cBoxFiyatlar->currentText();
    const QString miktar = m_edCariMiktari->text();
    const struct
    {
        QWidget *kutu;
        const char16_t *ad;
        QString deger;
        QString carpan;
    } kutular[] = {
        {m_cBoxFiyatlar, u"Fiyatı", fiyat, miktar},
        {m_edCariMiktari, u"Miktarı", miktar, QStringLiteral("0")},
        {m_edCariTutari, u"Tutarı", m_edCariTutari->text(), QStringLiteral("0")},
    };
    for (const auto &k : kutular) {
        const TSinirAsimi asim = SinirAsimi(k.deger, k.carpan);
        if (asim != TSinirAsimi::Yok) {
            pui::messageBox(SinirAsimiMetni(QString::fromUtf16(k.ad), asim), SinirAsimiBasligi(), pui::MbIconStop,
                            this);
            k.kutu->setFocus();
            return true;
        }
    }
    return false;
}

void TfrmCariIslem::setKayitDurumu(const QString &durum) { m_labKayitDurumu->setText(durum); }

void TfrmCariIslem::dugmeleriAyarla(bool ekleniyor)
{
    // Adding disables Ekle and Sil and enables Kaydet; browsing does the reverse.
    m_btnCariEkle->setEnabled(!ekleniyor);
    m_btnCariSil->setEnabled(!ekleniyor);
    m_btnCariKaydet->setEnabled(ekleniyor);
}

// ---- handlers

void TfrmCariIslem::FormShow()
{
    {
        // The blocker keeps setting today's date from running dtpCariTarihChange, which could ask
        // about an entry.
        const QSignalBlocker blocker(m_dtpCariTarih);
        m_dtpCariTarih->setDate(QDate::currentDate());
    }
    CariKutulariBosalt();
    // Lists today's movements and records today as the listed date that the date handler compares
    // against.
    CariHareketListesi();
    setKayitDurumu(modGozat);
    dugmeleriAyarla(false);
    // An empty answer means the sequential-entry question will be asked again after the next sale.
    m_siraylaDevam.clear();
    m_cBoxPlakaNo->clear();
    m_cBoxPlakaNo->addItems(PlakaListesi(m_ana.QryDegisken()));
    // No plate is preselected; leaving the delivery-number box picks the first one.
    m_cBoxPlakaNo->setCurrentIndex(-1);
    pui::messageBox(QStringLiteral("Lütfen Dikkat!  İrsaliye ve Fatura İşlemleri İçin Alttaki Liste Üzerinde Sağ "
                                   "Tıklayınız. "),
                    QStringLiteral(" Sağ Tıklayınız "), pui::MbIconInformation, this);
}

void TfrmCariIslem::dtpCariTarihChange()
{
    // The box may signal again while the question is open or after "Hayır" put the day
    // back: only a change away from the listed day counts.
    if (m_tarihSoruluyor || m_dtpCariTarih->date() == m_listelenenTarih)
        return;
    if (m_bekleyenKayit) {
        // A kept entry stays on the day its save may be stored on.
        if (!bekleyenKayittanVazgec()) {
            const QSignalBlocker blocker(m_dtpCariTarih);
            m_dtpCariTarih->setDate(m_bekleyenKayit->girdi.tarih);
            return;
        }
    } else if (girisSuruyor()) {
        // One arrow key or wheel notch too many must not throw a typed entry away: another
        // day lets it go only when the clerk says so, and "Hayır" keeps it on its own day.
        m_tarihSoruluyor = true;
        const int cevap = pui::messageBox(TarihDegisimiSorusu(), QStringLiteral("Kaydedilmemiş Bilgi"),
                                          pui::MbYesNo | pui::MbIconQuestion | pui::MbDefButton2, this);
        // The flag is cleared only after the box closes, so every date signal that arrives while
        // it is open is ignored.
        m_tarihSoruluyor = false;
        if (cevap != pui::IdYes) {
            const QSignalBlocker blocker(m_dtpCariTarih);
            m_dtpCariTarih->setDate(m_listelenenTarih);
            return;
        }
    }
    // By this point no kept entry remains, so Vazgeç's own check passes; it clears the fields and
    // the new day is then listed.
    btnCariVazgecClick();
    CariHareketListesi();
}

void TfrmCariIslem::RdGrpCariIslemTipiClick()
{
    const int tip = IslemTipi();
    // The movement kind derived from the operation is kept for the save and the list.
    m_cariHareketTuru = ::CariHareketTuru(tip);
    if (UrunluIslem(tip)) {
        m_comboUrunListesi->clear();
        for (const TUrunSecenegi &u : UrunListesi(m_ana.QryDegisken(), tip))
            m_comboUrunListesi->addItem(u.urunAdi, u.urunKodu);
        // The first product is selected and its prices loaded directly, since a programmatic index
        // change emits no activated.
        if (m_comboUrunListesi->count() > 0) {
            m_comboUrunListesi->setCurrentIndex(0);
            ComboUrunListesiChange();
        }
        m_comboUrunListesi->setFocus();
    }
    // The production-material kind always books against the cash account: its number is set first,
    // so the selection below reads it instead of opening the picker.
    if (tip == itUretimMalzemesi) {
        m_labCariKisiNo->setText(QString::number(KasaKisiNo));
        btnCariHesapSecimiClick();
    } else if (m_siraylaDevam != cevapEvet && KayitDurumu() == modEkle) {
        btnCariHesapSecimiClick();
    }
}

void TfrmCariIslem::hesapAlanlariniDoldur(const TCariHesapBilgisi &hesap)
{
    m_labCariKisiNo->setText(QString::number(hesap.kisiNo));
    m_edCariUnvani->setText(hesap.unvani);
    m_edCariAdi->setText(hesap.adi);
    m_edCariSoyadi->setText(hesap.soyadi);
    m_edCariBabaAdi->setText(hesap.babaAdi);
    m_edCariDogTar->setText(hesap.dogTarihi);
    m_edCariTCKimlikNo->setText(hesap.tcKimlikNo);
    m_edCariVergiNo->setText(hesap.vergiNo);
    m_edCariVergiDairesi->setText(hesap.vergiDairesi);
    m_edBilgiBirimUcreti->setText(hesap.birimUcreti);
    m_edUcretBirimi->setText(hesap.ucretBirimi);
}

void TfrmCariIslem::btnCariHesapSecimiClick()
{
    const int tip = IslemTipi();
    // The picker is narrowed to the kind of person the operation needs.
    m_secici.setKisiTipi(AramaKisiTipi(tip));
    if (tip == itUretimMalzemesi) {
        // A cash account that cannot be read leaves the fields as they were, while the balances
        // are still recomputed.
        if (const std::optional<TCariHesapBilgisi> kasa = CariHesapBilgisiGetir(m_ana.QryTemp(), kisiNo()))
            hesapAlanlariniDoldur(*kasa);
        ToplamCariBakiyeHesapla();
        m_comboUrunListesi->setFocus();
        return;
    }
    // Cancelling the picker keeps whatever account was shown before.
    if (!m_secici.Sec(this))
        return;
    pdb::DataSet &kisiler = m_secici.VeriKumesi();
    if (!kisiler.isActive() || kisiler.isEmpty())
        return;
    hesapAlanlariniDoldur(CariHesapBilgisiOku(kisiler));
    ToplamCariBakiyeHesapla();
    // Product operations go on to the product; the others go straight to the amount.
    if (tip == itUrunSatisi || tip == itToptancidanAlis)
        m_comboUrunListesi->setFocus();
    else
        m_edCariTutari->setFocus();
}

void TfrmCariIslem::btnCariEkleClick()
{
    // While a save of unknown outcome is kept and not given up, its fields stay on screen, and
    // only the buttons return to adding so Kaydet can ask about it again.
    if (!bekleyenKayittanVazgec()) {
        dugmeleriAyarla(true);
        return;
    }
    CariKutulariBosalt();
    setKayitDurumu(modEkle);
    dugmeleriAyarla(true);
    m_btnCariHesapSecimi->setFocus();
    // Without sequential entry, the clerk chooses the kind and account next.
    if (m_siraylaDevam != cevapEvet)
        return;
    // Sequential entry repeats the last saved kind; the click handler does not open the picker,
    // since the answer is "Evet".
    setIslemTipi(m_sonIslemTipi);
    pdb::DataSet &kisiler = m_secici.VeriKumesi();
    // Sequential entry walks on from the account picked last and stops after the list's
    // last account (which is entered once, not offered a second time).
    if (!kisiler.isActive() || kisiler.isEmpty() || kisiler.recNo() >= kisiler.recordCount()) {
        m_siraylaDevam = cevapHayir;
        return;
    }
    // Records are counted from 1 here: with 5 accounts and the cursor on 4, next moves to 5, fills
    // it, and sequential entry stops because 5 is the last.
    kisiler.next();
    hesapAlanlariniDoldur(CariHesapBilgisiOku(kisiler));
    ToplamCariBakiyeHesapla();
    if (kisiler.recNo() >= kisiler.recordCount())
        m_siraylaDevam = cevapHayir;
}

void TfrmCariIslem::btnCariKaydetClick()
{
    TCariIslemGirdisi girdi;
    girdi.islemTipi = IslemTipi();
    girdi.tarih = m_dtpCariTarih->date();
    girdi.hesap.kisiNo = kisiNo();
    girdi.hesap.unvani = m_edCariUnvani->text();
    girdi.hesap.adi = m_edCariAdi->text();
    girdi.hesap.soyadi = m_edCariSoyadi->text();
    girdi.miktarMetni = m_edCariMiktari->text();
    // The numbers come from the members the change and exit handlers keep, not from parsing the
    // boxes again.
    girdi.miktar = m_miktar;
    girdi.birimFiyat = m_birimFiyat;
    girdi.tutar = m_tutar;
    girdi.aciklama = m_edCariAciklama->text();
    girdi.urunKodu = m_labUrunKodu->text().toInt();
    girdi.irsaliyeNo = m_edIrsaliyeNo->text();
    girdi.plakaNo = m_cBoxPlakaNo->currentText();
    // Trimmed only for the check; the entry keeps the number as typed. An empty number is allowed.
    const QString irsaliyeNo = girdi.irsaliyeNo.trimmed();
    if (!irsaliyeNo.isEmpty() && !IrsaliyeNoGecerli(irsaliyeNo)) {
        pui::messageBox(HataliIrsaliyeNoMetni(irsaliyeNo), HataliIrsaliyeNoBasligi(), pui::MbIconStop, this);
        m_edIrsaliyeNo->setFocus();
        return;
    }
    if (siniriAsanKutuVar())
        return;
    if (!CariGirdiTamam(girdi)) {
        pui::messageBox(EksikBilgiMetni(), EksikBilgiBasligi(), pui::MbIconStop, this);
        return;
    }
    // The checks run in any mode, but only an entry being added is saved.
    if (KayitDurumu() != modEkle)
        return;
    // A failure throws to the default error box; nothing is written and the entry stays. A
    // save that lost the server connection during its COMMIT is never sent again: the
    // database is asked whether it holds it, now and at every Kaydet until it answers.
    if (!m_bekleyenKayit) {
        try {
            CariIslemKaydet(m_ana.SqlTemp(), girdi);
        } catch (const TBelirsizKayit &belirsiz) {
            m_bekleyenKayit = std::make_unique<TBekleyenKayit>(TBekleyenKayit{girdi, belirsiz.sonuc});
        }
    }
    if (m_bekleyenKayit) {
        // Anything but a confirmed save keeps the screen as it is. A save confirmed absent was
        // dropped, so the next Kaydet sends the current entry again.
        if (bekleyenKaydaBak() != TKayitSonu::Kaydedildi)
            return;
        // The kept entry replaces the current fields' entry, so the remembered kind is the one
        // actually stored.
        girdi = m_bekleyenKayit->girdi;
        m_bekleyenKayit.reset();
    }

    CariHareketListesi();
    ToplamCariBakiyeHesapla();
    setKayitDurumu(modGozat);
    dugmeleriAyarla(false);
    m_btnCariEkle->setFocus();
    m_sonIslemTipi = girdi.islemTipi;
    // Asked once, after the first sale while unanswered; Vazgeç sets "Hayir", and FormShow clears
    // the answer so the question can come again.
    if (girdi.islemTipi == itUrunSatisi && m_siraylaDevam.isEmpty()) {
        const int cevap = pui::messageBox(
            QStringLiteral("Lütfen Dikkat!  Sıradaki Müşteri Cari Hesabına Kayıt Girmek İstiyor musunuz?"),
            QStringLiteral("Sırayla Devam Etmek İstiyor musunuz?"),
            pui::MbYesNo | pui::MbIconQuestion | pui::MbDefButton2, this);
        m_siraylaDevam = cevap == pui::IdYes ? cevapEvet : cevapHayir;
    }
    if (m_siraylaDevam == cevapEvet) {
        const pdb::DataSet &kisiler = m_secici.VeriKumesi();
        // Moves on only while the picker's list has an account after the current one.
        if (kisiler.isActive() && kisiler.recNo() < kisiler.recordCount())
            btnCariEkleClick();
    }
}

TKayitSonu TfrmCariIslem::bekleyenKaydaBak()
{
    // The check asks the database whether it holds the kept record.
    const TKayitSonu sonu = BelirsizKaydaBak([&] {
        return CariIslemKayitli(m_ana.SqlTemp(), m_bekleyenKayit->kayit);
    });
    pui::messageBox(BelirsizKayitMetni(sonu), BelirsizKayitBasligi(),
                    sonu == TKayitSonu::Kaydedildi ? pui::MbIconInformation : pui::MbIconWarning, this);
    // Only a confirmed absence drops the kept entry; an unknown answer keeps it for the next
    // Kaydet.
    if (sonu == TKayitSonu::Kaydedilmedi) {
        m_bekleyenKayit.reset();
        CariHareketListesi();
    }
    return sonu;
}

bool TfrmCariIslem::bekleyenKayittanVazgec()
{
    if (!m_bekleyenKayit)
        return true;
    const TKayitSonu sonu = BelirsizKaydaBak([&] {
        return CariIslemKayitli(m_ana.SqlTemp(), m_bekleyenKayit->kayit);
    });
    // When the database cannot say, the entry is given up only on "Evet"; any other answer keeps
    // it and returns false.
    if (sonu == TKayitSonu::Bilinmiyor
        && pui::messageBox(BelirsizKayittanVazgecmeSorusu(), BelirsizKayitBasligi(),
                           pui::MbYesNo | pui::MbIconQuestion | pui::MbDefButton2, this)
               != pui::IdYes)
        return false;
    // The kind is read before the reset destroys the kept entry.
    const int islemTipi = m_bekleyenKayit->girdi.islemTipi;
    m_bekleyenKayit.reset();
    // A save found stored is reported, listed and counted as the last kind for sequential entry.
    // An absent or abandoned one is dropped without a message.
    if (sonu == TKayitSonu::Kaydedildi) {
        pui::messageBox(BelirsizKayitMetni(sonu), BelirsizKayitBasligi(), pui::MbIconInformation, this);
        CariHareketListesi();
        ToplamCariBakiyeHesapla();
        m_sonIslemTipi = islemTipi;
    }
    return true;
}

void TfrmCariIslem::btnCariVazgecClick()
{
    if (!bekleyenKayittanVazgec())
        return;
    CariKutulariBosalt();
    dugmeleriAyarla(false);
    // Vazgeç also ends sequential entry and leaves the mode label empty, which is neither browsing
    // nor adding.
    m_siraylaDevam = cevapHayir;
    setKayitDurumu(QString());
}

void TfrmCariIslem::btnCariTazeleClick()
{
    CariHareketListesi();
    // An entry being added stays, saveable, with its account's balances brought up to date
    // too. (A save of unknown outcome keeps its own way: "&Ekle" looks for it.)
    if (KayitDurumu() == modEkle && !m_bekleyenKayit) {
        if (kisiNo() != 0)
            ToplamCariBakiyeHesapla();
        dugmeleriAyarla(true);
        return;
    }
    // A screen left in no mode by Vazgeç returns to browsing.
    if (KayitDurumu() != modEkle)
        setKayitDurumu(modGozat);
    dugmeleriAyarla(false);
}

void TfrmCariIslem::btnCariSilClick()
{
    const int islemNo = m_liste->SeciliIslemNo();
    // Does nothing on an empty list or when no movement is selected (number 0).
    if (m_liste->KayitSayisi() == 0 || islemNo == 0)
        return;
    if (pui::messageBox(SilmeSorusuMetni(), SilmeSorusuBasligi(),
                        pui::MbYesNo | pui::MbIconQuestion | pui::MbDefButton2, this)
        != pui::IdYes)
        return;
    // The row is deleted only after "Evet"; the default button is "Hayır".
    CariHareketSil(m_ana.SqlTemp(), islemNo);
    CariHareketListesi();
}

void TfrmCariIslem::btnCariKartiClick() { CariKartiYazdir(*this, m_ana); }
void TfrmCariIslem::btnCariYazdirClick() { CariListesiYazdir(*this, m_ana); }

void TfrmCariIslem::ComboUrunListesiChange()
{
    // Item data holds the product code stored when the list was filled.
    const QVariant kod = m_comboUrunListesi->currentData();
    if (!kod.isValid())
        return;
    const TUrunBilgisi urun = UrunBilgisi(m_ana.QryTemp(), kod.toInt());
    m_labBirimi->setText(urun.birimi);
    m_cBoxFiyatlar->clear();
    for (double fiyat : urun.fiyatlar)
        m_cBoxFiyatlar->addItem(Bicimlendir(fiyat));
    m_labUrunKodu->setText(QString::number(urun.urunKodu));
    // The dealer price is preselected, and the amount is recomputed directly, because a
    // programmatic index change emits no activated.
    m_cBoxFiyatlar->setCurrentIndex(BayiFiyatiIndeksi);
    CBoxFiyatlarChange();
}

void TfrmCariIslem::CBoxFiyatlarChange()
{
    const QString metin = m_cBoxFiyatlar->currentText();
    // The chosen entry names the price, not its value: two entries may hold the same price.
    const int giris = m_cBoxFiyatlar->currentIndex();
    // The type label changes only when the edit text is still exactly the selected entry's text; a
    // typed price keeps the previous type label.
    if (giris >= 0 && giris < FiyatTipleri().size() && m_cBoxFiyatlar->itemText(giris) == metin)
        m_labFiyatTipi->setText(FiyatTipleri().at(giris));
    m_birimFiyat = SayiDegeri(metin);
    UrunTutariniHesapla();
}

void TfrmCariIslem::CBoxFiyatlarExit()
{
    // An emptied price box counts as 0.
    if (m_cBoxFiyatlar->currentText().trimmed().isEmpty())
        m_cBoxFiyatlar->setEditText(QStringLiteral("0"));
    m_birimFiyat = SayiDegeri(m_cBoxFiyatlar->currentText());
    // The discount proposal is computed from the account's price unit, its unit value and the
    // current price; the price changes only on "Evet".
    const TIndirimTeklifi teklif = IndirimTeklifi(m_edUcretBirimi->text(), m_edBilgiBirimUcreti->text(), m_birimFiyat);
    if (teklif.sorulacak
        && pui::messageBox(teklif.metin, teklif.baslik, pui::MbYesNo | pui::MbIconQuestion, this) == pui::IdYes)
        m_birimFiyat = teklif.yeniFiyat;
    // The box is rewritten in the standard number format with the final price.
    m_cBoxFiyatlar->setEditText(Bicimlendir(m_birimFiyat));
    UrunTutariniHesapla();
}

void TfrmCariIslem::edCariMiktariChange()
{
    m_miktar = MiktarDegeri(m_edCariMiktari->text());
    UrunTutariniHesapla();
}

void TfrmCariIslem::edCariMiktariExit()
{
    // An emptied quantity counts as 0.
    if (m_edCariMiktari->text().trimmed().isEmpty())
        m_edCariMiktari->setText(QStringLiteral("0"));
    m_miktar = MiktarDegeri(m_edCariMiktari->text());
    m_edCariMiktari->setText(Bicimlendir(m_miktar));
    // The description is rebuilt from the quantity, unit, product, price and the amount box as it
    // stands when the field is left.
    m_edCariAciklama->setText(MiktarAciklamasi(IslemTipi(), m_edCariMiktari->text(), m_labBirimi->text(),
                                               m_comboUrunListesi->currentText(), m_cBoxFiyatlar->currentText(),
                                               m_edCariTutari->text()));
    UrunTutariniHesapla();
}

void TfrmCariIslem::edCariTutariExit()
{
    if (m_edCariTutari->text().trimmed().isEmpty())
        m_edCariTutari->setText(QStringLiteral("0"));
    const double tutar = SayiDegeri(m_edCariTutari->text());
    if (!TutarSinirda(tutar)) {
        // Only pasted text gets here; "&Kaydet" names the box.
        m_tutar = 0;
        return;
    }
    // The amount is rounded to the kuruş before it is shown and stored.
    m_tutar = KurusTutari(tutar);
    m_edCariTutari->setText(Bicimlendir(m_tutar));
    const QString aciklama = TutarAciklamasi(IslemTipi(), m_edCariTutari->text());
    // The description is replaced only when a proposal exists for the kind.
    if (!aciklama.isEmpty())
        m_edCariAciklama->setText(aciklama);
}

void TfrmCariIslem::edCariAciklamaExit()
{
    // Only a sale needs a delivery number and plate, so other kinds jump to Kaydet.
    if (IslemTipi() != itUrunSatisi) {
        m_btnCariKaydet->setFocus();
        return;
    }
    // A number already there (typed, or proposed before) is kept.
    if (!m_edIrsaliyeNo->text().trimmed().isEmpty())
        return;
    const QString oneri = IrsaliyeNoOnerisi(KullanilanIrsaliyeNolari(m_ana.QryDegisken()));
    // An empty proposal means no number is free: the clerk is warned and the box stays empty.
    if (oneri.isEmpty())
        pui::messageBox(IrsaliyeSerisiDoluMetni(), IrsaliyeSerisiDoluBasligi(), pui::MbIconWarning, this);
    m_edIrsaliyeNo->setText(oneri);
}

void TfrmCariIslem::edIrsaliyeNoExit()
{
    // Leaving the number picks the first plate when none is chosen and the list has any.
    if (m_cBoxPlakaNo->currentIndex() < 0 && m_cBoxPlakaNo->count() > 0)
        m_cBoxPlakaNo->setCurrentIndex(0);
}

// ---- methods

void TfrmCariIslem::CariKutulariBosalt()
{
    m_labCariKisiNo->setText(QStringLiteral("0"));
    for (QLineEdit *e : {m_edCariUnvani, m_edCariAdi, m_edCariSoyadi, m_edCariBabaAdi, m_edCariDogTar,
                         m_edCariTCKimlikNo, m_edCariVergiDairesi, m_edCariVergiNo, m_edUcretBirimi})
        e->clear();
    m_edBilgiBirimUcreti->setText(QStringLiteral("0"));
    m_comboUrunListesi->clear();
    m_cBoxFiyatlar->clear();
    m_cBoxFiyatlar->setEditText(QStringLiteral("0"));
    m_labFiyatTipi->clear();
    m_edCariMiktari->setText(QStringLiteral("0"));
    m_edCariTutari->setText(QStringLiteral("0"));
    m_edCariAciklama->clear();
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted around
    // the uncheck.
    m_islemTipleri->setExclusive(false);
    if (QAbstractButton *b = m_islemTipleri->checkedButton())
        b->setChecked(false);
    m_islemTipleri->setExclusive(true);
    m_cariHareketTuru.clear();
    m_birimFiyat = 0;
    m_miktar = 0;
    m_tutar = 0;
    for (QLineEdit *e : {m_edCariTopAlacak, m_edCariTopBorc, m_edCariTopKalan})
        e->clear();
    // The remaining-balance box returns to black on white, undoing the red of a negative balance.
    QPalette p = m_edCariTopKalan->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    m_edCariTopKalan->setPalette(p);
    m_labUrunKodu->setText(QStringLiteral("0"));
    m_edIrsaliyeNo->clear();
    m_cBoxPlakaNo->setCurrentIndex(-1);
    m_cBoxPlakaNo->setEditText(QString());
}

void TfrmCariIslem::CariHareketListesi()
{
    // The listed date is recorded here; the date handler ignores changes back to it.
    m_listelenenTarih = m_dtpCariTarih->date();
    m_liste->Listele(m_listelenenTarih);
    m_labCariKaySay->setText(TCariHareketListesi::KayitSayisiMetni(m_liste->KayitSayisi()));
}

void TfrmCariIslem::ToplamCariBakiyeHesapla()
{
    const TCariBakiye bakiye = ::ToplamCariBakiyeHesapla(m_ana.SqlTemp(), kisiNo(), m_dtpCariTarih->date());
    // The three captions depend on whether the account is the cash account.
    const std::array<QString, 3> etiketler = BakiyeEtiketleri(bakiye.kasa);
    m_labTopAlacak->setText(etiketler[0]);
    m_labTopBorc->setText(etiketler[1]);
    m_labTopKalan->setText(etiketler[2]);
    m_edCariTopAlacak->setText(Bicimlendir(bakiye.alacak));
    m_edCariTopBorc->setText(Bicimlendir(bakiye.borc));
    m_edCariTopKalan->setText(Bicimlendir(bakiye.kalan));
    QPalette p = m_edCariTopKalan->palette();
    // A negative remainder shows white on red.
    const bool eksi = bakiye.kalan < 0;
    p.setColor(QPalette::Base, eksi ? Qt::red : Qt::white);
    p.setColor(QPalette::Text, eksi ? Qt::white : Qt::black);
    m_edCariTopKalan->setPalette(p);
}

void TfrmCariIslem::UrunTutariniHesapla()
{
    // One amount, to the kuruş: the field, the account movement and the product movement agree.
    // A product beyond the largest amount is never rounded into an overflow: it stays 0 and
    // "&Kaydet" names the price box.
    m_tutar = TutarSinirda(static_cast<long double>(m_birimFiyat) * m_miktar) ? KurusTutari(m_birimFiyat * m_miktar)
                                                                              : 0;
    m_edCariTutari->setText(Bicimlendir(m_tutar));
}

// ---- the menu command

void GunlukHareketlerClick(TfrmAnaForm &anaForm)
{
    TfrmKisiAraBul arama(anaForm, &anaForm);
    // The picker refers to the search dialog, which is declared first so it outlives the screen
    // that uses it.
    TKisiAraBulSecici secici(arama);
    TfrmCariIslem pencere(anaForm, secici, &anaForm);
    pencere.exec();
}

void GunlukHareketKomutunuBagla(TfrmAnaForm &anaForm)
{
    // Registers the command under "Günlük Hareketler" on the main window.
    anaForm.KomutuBagla(QStringLiteral("Günlük Hareketler"), &GunlukHareketlerClick);
}
