/*
 * Builds the daily report dialog in code: a date range, three radio groups, a plate combo and an
 * account-number label, which are reset each time the program shows the dialog. "Raporu Göster"
 * turns the controls into a TCariRaporKosulu and passes it to TCariRaporlar::Goster, along with
 * the main window's profile and scratch query. The debit/credit filter is not read straight from
 * its group: clicks and setBorcAlacak store a filter text, and Kosul maps that text back to an
 * index. For the account statement report, the account picker runs first and the chosen KISI_NO is
 * written to the label that Kosul reads.
 */
#include "app/unCariRaporlar.h"

#include "app/CariIslemKayit.h"
#include "app/CariRaporlar.h"
#include "app/KisiArama.h"
#include "app/unAnaForm.h"
#include "app/unCariIslem.h"
#include "app/unKisiAraBul.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/EnterAsTab.h"
#include "platform/ui/ErrorBox.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pui = platform::ui;

namespace
{

// A radio group of captions laid out in `sutun` columns, the first item checked.
QButtonGroup *radyoGrubu(QWidget *parent, QVBoxLayout *yerlesim, const QString &ad, const QString &baslik,
    const QStringList &secenekler, int sutun)
{
    // The box is the Qt parent of the grid, the button group and every radio button, so all of
    // them are freed with the box.
    auto *kutu = new QGroupBox(baslik, parent);
    kutu->setObjectName(ad);
    auto *izgara = new QGridLayout(kutu);
    izgara->setContentsMargins(4, 2, 4, 2);
    izgara->setVerticalSpacing(0);
    auto *grup = new QButtonGroup(kutu);
    grup->setObjectName(ad);
    // Rows are the caption count divided by the columns, rounded up, and items fill column by
    // column. For example, 4 captions in 3 columns give 2 rows: items 0 and 1 go in column 0 and
    // items 2 and 3 in column 1, so the third column stays empty.
    const int satir = (static_cast<int>(secenekler.size()) + sutun - 1) / sutun;
    for (int i = 0; i < secenekler.size(); ++i) {
        auto *dugme = new QRadioButton(secenekler.at(i), kutu);
        // The id is the caption's position, so checkedId() returns an index into the same list the
        // caller passed.
        grup->addButton(dugme, i);
        izgara->addWidget(dugme, i % satir, i / satir);
    }
    // The caption list must not be empty, because the first button is dereferenced here.
    grup->button(0)->setChecked(true);
    yerlesim->addWidget(kutu);
    return grup;
}

// Checks the button with this id. An id with no button leaves the current choice unchanged.
// setChecked emits no clicked or idClicked signal, so callers that need the click handler must
// call it themselves.
void sec(QButtonGroup *grup, int index)
{
    if (QAbstractButton *dugme = grup->button(index))
        dugme->setChecked(true);
}

} // namespace

TfrmCariRaporlar::TfrmCariRaporlar(TfrmAnaForm &anaForm, TCariHesapSecici &secici, QWidget *parent)
    : QDialog(parent)
    , m_ana(anaForm)
    , m_secici(secici)
    , m_raporlar(std::make_unique<TCariRaporlar>(anaForm.ConnKorvadenMdb()))
{
    setObjectName(QStringLiteral("frmCariRaporlar"));
    setWindowTitle(QStringLiteral("Cari Hesap ve Cari İşlem Raporları"));
    buildControls();
}

TfrmCariRaporlar::~TfrmCariRaporlar() = default;

void TfrmCariRaporlar::buildControls()
{
    auto *ana = new QVBoxLayout(this);
    ana->setContentsMargins(6, 4, 6, 4);
    ana->setSpacing(2);

    auto *tarihler = new QHBoxLayout;
    // Each date box uses a Turkish locale and a dd.MM.yyyy format. It lets Enter move focus and
    // sends its events through this dialog's eventFilter, which is where the start/end order is
    // enforced.
    const auto tarihKutusu = [&](const QString &ad, const QString &baslik) {
        auto *etiket = new QLabel(baslik, this);
        auto *kutu = new QDateEdit(this);
        kutu->setObjectName(ad);
        kutu->setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
        kutu->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        kutu->setCalendarPopup(true);
        kutu->installEventFilter(this);
        pui::enterMovesFocus(kutu);
        tarihler->addWidget(etiket);
        tarihler->addWidget(kutu);
        return kutu;
    };
    m_dtpCariBasTar = tarihKutusu(QStringLiteral("dtpCariBasTar"), QStringLiteral("Başlangıç"));
    m_dtpCariBitTar = tarihKutusu(QStringLiteral("dtpCariBitTar"), QStringLiteral("Bitiş"));
    ana->addLayout(tarihler);

    m_rdGrpRaporSecimi = radyoGrubu(this, ana, QStringLiteral("RdGrpRaporSecimi"),
        QStringLiteral(" Rapor Seçimi "), CariRaporSecenekleri(), 1);
    m_rdGrpBorcAlacak = radyoGrubu(this, ana, QStringLiteral("RdGrpBorcAlacak"),
        QStringLiteral(" Borç / Alacak "), BorcAlacakSecenekleri(), 3);
    // Only this group is connected. The other two groups are read when a report is shown, but this
    // one updates m_borcAlacakFiltresi, which Kosul uses.
    connect(m_rdGrpBorcAlacak, &QButtonGroup::idClicked, this,
        [this](int) { pui::guarded([&] { RdGrpBorcAlacakClick(); }, this); });
    // The "all" choice is appended after the account kinds, so it is the last button of the group.
    QStringList tipler = KisiTipleri();
    tipler << TumuSecenegi();
    m_rdGrpKisiTipi = radyoGrubu(
        this, ana, QStringLiteral("RdGrpKisiTipi"), QStringLiteral(" Cari Hesap Tipi "), tipler, 2);

    auto *alt = new QHBoxLayout;
    alt->addWidget(new QLabel(QStringLiteral("Plaka No"), this));
    m_cBoxPlakaNo = new QComboBox(this);
    m_cBoxPlakaNo->setObjectName(QStringLiteral("CBoxPlakaNo"));
    pui::enterMovesFocus(m_cBoxPlakaNo);
    alt->addWidget(m_cBoxPlakaNo, 1);
    // The label stays at its initial text until the picker sets it. Kosul parses whatever it holds
    // through RaporKisiNo.
    m_labRaporKisiNo = new QLabel(QStringLiteral("000"), this);
    m_labRaporKisiNo->setObjectName(QStringLiteral("LabRaporKisiNo"));
    alt->addWidget(m_labRaporKisiNo);
    ana->addLayout(alt);

    auto *dugmeler = new QHBoxLayout;
    m_btnRaporuGoster = new QPushButton(QStringLiteral("Raporu Göster"), this);
    m_btnRaporuGoster->setObjectName(QStringLiteral("btnRaporuGoster"));
    connect(m_btnRaporuGoster, &QPushButton::clicked, this,
        [this] { pui::guarded([&] { btnRaporuGosterClick(); }, this); });
    m_btnCikis = new QPushButton(QStringLiteral("Çıkış"), this);
    m_btnCikis->setObjectName(QStringLiteral("btnCikis"));
    connect(m_btnCikis, &QPushButton::clicked, this, &QDialog::close);
    dugmeler->addWidget(m_btnRaporuGoster);
    dugmeler->addWidget(m_btnCikis);
    ana->addLayout(dugmeler);

    resize(400, 510);
    // The window's size is also its largest, unless the captions need more room.
    setMaximumSize(QSize(400, 510).expandedTo(minimumSizeHint()));
}

int TfrmCariRaporlar::KisiTipi() const
{
    return m_rdGrpKisiTipi->checkedId();
}
void TfrmCariRaporlar::setKisiTipi(int index)
{
    sec(m_rdGrpKisiTipi, index);
}
int TfrmCariRaporlar::BorcAlacak() const
{
    return m_rdGrpBorcAlacak->checkedId();
}
// Calls the click handler itself because sec raises no click signal. This keeps
// m_borcAlacakFiltresi in step with the checked button.
void TfrmCariRaporlar::setBorcAlacak(int index)
{
    sec(m_rdGrpBorcAlacak, index);
    RdGrpBorcAlacakClick();
}
int TfrmCariRaporlar::RaporSecimi() const
{
    return m_rdGrpRaporSecimi->checkedId();
}
void TfrmCariRaporlar::setRaporSecimi(int index)
{
    sec(m_rdGrpRaporSecimi, index);
}

TCariRaporKosulu TfrmCariRaporlar::Kosul() const
{
    TCariRaporKosulu kosul;
    kosul.rapor = RaporSecimi();
    kosul.basTar = m_dtpCariBasTar->date();
    kosul.bitTar = m_dtpCariBitTar->date();
    // The filter is the one the last click on the group set.
    kosul.borcAlacak = BorcAlacakSecenekleri().indexOf(m_borcAlacakFiltresi);
    // indexOf returns -1 when the stored filter text is not one of the options, for example while
    // it is still empty. In that case the index falls back to 2, the same choice FormShow selects.
    if (kosul.borcAlacak < 0)
        kosul.borcAlacak = 2;
    kosul.kisiTipi = KisiTipi();
    kosul.kisiNo = RaporKisiNo(m_labRaporKisiNo->text());
    kosul.plakaNo = m_cBoxPlakaNo->currentText();
    return kosul;
}

void TfrmCariRaporlar::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore after minimising. Only a
    // show made by the program resets the controls, so a restore keeps the user's choices.
    if (!event->spontaneous())
        pui::guarded([&] { FormShow(); }, this);
}

void TfrmCariRaporlar::FormShow()
{
    const QDate bugun = QDate::currentDate();
    bool yilGecerli = false;
    // A working year that is not a number falls back to the current year. If the year gives an
    // invalid date, the start date is again 1 January of the current year. For example, a year
    // text Y becomes 1 January of Y.
    const int yil = m_ana.CalismaYili().toInt(&yilGecerli);
    const QDate yilBasi(yilGecerli ? yil : bugun.year(), 1, 1);
    m_dtpCariBasTar->setDate(yilBasi.isValid() ? yilBasi : QDate(bugun.year(), 1, 1));
    m_dtpCariBitTar->setDate(bugun);
    // Goes through setBorcAlacak, not sec, so the stored filter is set for the first report
    // without needing a click.
    setBorcAlacak(2);
    setRaporSecimi(0);
    setKisiTipi(0);
    m_cBoxPlakaNo->clear();
    // The plate list is reloaded from the main window's shared query on every show, so plates
    // added meanwhile appear.
    m_cBoxPlakaNo->addItems(PlakaListesi(m_ana.QryDegisken()));
    if (m_cBoxPlakaNo->count() > 0)
        m_cBoxPlakaNo->setCurrentIndex(0);
}

bool TfrmCariRaporlar::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_dtpCariBasTar || watched == m_dtpCariBitTar) && pui::isFocusExit(event))
        dtpCariTarihExit();
    // The event is still passed on after the check, so the date box gets its focus change as
    // usual.
    return QDialog::eventFilter(watched, event);
}

void TfrmCariRaporlar::dtpCariTarihExit()
{
    // Only the end date moves. For example, a start on day 10 and an end on day 1 of the same
    // month set the end to day 10; an end after the start is left alone.
    if (m_dtpCariBasTar->date() > m_dtpCariBitTar->date())
        m_dtpCariBitTar->setDate(m_dtpCariBasTar->date());
}

void TfrmCariRaporlar::RdGrpBorcAlacakClick()
{
    m_borcAlacakFiltresi = ::BorcAlacakFiltresi(BorcAlacak());
}

void TfrmCariRaporlar::btnRaporuGosterClick()
{
    // Only the statement report asks for an account. Other reports use the label as it stands,
    // which may still hold a number picked earlier.
    if (RaporSecimi() == crCariHesapEkstresi) {
        const int tip = KisiTipi();
        // The "all" choice is passed as -1; any other choice is passed as its kind index.
        m_secici.setKisiTipi(tip == TumuIndeksi ? -1 : tip);
        // If the picker is cancelled, the label keeps its previous number and the report is still
        // shown.
        if (m_secici.Sec(this)) {
            const platform::db::Field *alan = m_secici.VeriKumesi().findField(QStringLiteral("KISI_NO"));
            // A missing KISI_NO field or a blank value writes "0" to the label.
            const QString no = alan ? alan->asString().trimmed() : QString();
            m_labRaporKisiNo->setText(no.isEmpty() ? QStringLiteral("0") : no);
        }
    }
    // Kosul is read only now, after the label may have changed, so the statement uses the account
    // just picked.
    m_raporlar->Goster(Kosul(), m_ana.Profil(), m_ana.SqlTemp());
}

// ---- the menu command

void GunlukRaporlarClick(TfrmAnaForm &anaForm)
{
    // The search form is built first because the picker takes it by reference and the dialog takes
    // the picker. Stack order then destroys them in reverse after exec returns.
    TfrmKisiAraBul arama(anaForm, &anaForm);
    TKisiAraBulSecici secici(arama);
    TfrmCariRaporlar pencere(anaForm, secici, &anaForm);
    pencere.exec();
}

void GunlukRaporKomutunuBagla(TfrmAnaForm &anaForm)
{
    // Registers GunlukRaporlarClick with the main window under this caption.
    anaForm.KomutuBagla(QStringLiteral("Günlük Raporlar"), &GunlukRaporlarClick);
}
