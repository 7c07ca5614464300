/*
 * Gives the four master-data screens one frame around a Table opened on the main window's
 * connection, with new keys taken through PKeySonNoyuGetir. A screen must call ekraniKur first,
 * because it creates the box columns and the button row that the box builders, satirEkle and dugme
 * add to. tabloyuAc comes after the boxes, since it labels fields with the captions they recorded.
 * navigatorSonrasi, given the button that acted, applies the read-only switch and moves focus, and
 * FormShow runs under guarded on each non-spontaneous show.
 */
#include "app/TanitimEkrani.h"

#include "app/Anahtar.h"
#include "app/TanitimKontrolleri.h"
#include "app/unAnaForm.h"
#include "platform/db/Table.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/EnterAsTab.h"
#include "platform/ui/ErrorBox.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using platform::ui::DBNavigator;

TTanitimEkrani::TTanitimEkrani(
    TfrmAnaForm &anaForm, const QString &tablo, const QString &anahtar, QWidget *parent)
    : GuardedDialog(parent)
    , m_ana(anaForm)
    , m_tabloAdi(tablo)
    , m_anahtar(anahtar)
    , m_tbl(std::make_unique<platform::db::Table>(anaForm.ConnKorvadenMdb()))
{
    m_tbl->setTableName(tablo);
    // The key shown on insert is a proposal; the save takes the next key inside its own
    // transaction, so two workstations adding at once never take the same one.
    m_tbl->setNewKey(anahtar, [this] { return PKeySonNoyuGetir(m_ana.SqlTemp(), m_tabloAdi, m_anahtar); });
}

TTanitimEkrani::~TTanitimEkrani() = default;

QWidget *TTanitimEkrani::Kontrol(const QString &name) const
{
    // findChild searches all descendants and returns the first widget with that name, or nullptr
    // when none has it.
    return findChild<QWidget *>(name);
}

void TTanitimEkrani::ekraniKur(
    const QList<std::pair<QString, QString>> &gridKolonlari, const QList<DBNavigator::Button> &dugmeler)
{
    m_grid = new platform::ui::DBGrid(this);
    QList<platform::db::DataSetModel::Column> kolonlar;
    // Grid columns keep the order of gridKolonlari.
    for (const auto &[alan, baslik] : gridKolonlari)
        kolonlar.append({ alan, baslik, false });
    m_grid->setDataSet(m_tbl.get(), kolonlar);

    auto *kutular = new QHBoxLayout;
    // Each array slot is taken by reference so the new layout is stored in m_sutunlar; both
    // columns get stretch 1 and share the width equally.
    for (QFormLayout *&sutun : m_sutunlar) {
        sutun = new QFormLayout;
        kutular->addLayout(sutun, 1);
    }

    m_nav = new DBNavigator(this);
    m_nav->setDataSet(m_tbl.get());
    m_nav->setVisibleButtons(dugmeler);
    // Escape and close are guarded only while the table is in Edit or Insert; cancelling goes
    // through the navigator's Cancel button rather than the table itself.
    GirisiKoru(
        this,
        [this] {
            const auto durum = m_tbl->state();
            return durum == platform::db::DataSet::State::Edit || durum == platform::db::DataSet::State::Insert;
        },
        [this] { m_nav->click(DBNavigator::Cancel); });
    // The button row exists only from here on, so dugme and cikisDugmesi must come after
    // ekraniKur.
    m_dugmeler = new QHBoxLayout;
    m_dugmeler->addWidget(m_nav);
    m_dugmeler->addStretch(1);

    m_panel = new QWidget(this);
    auto *duzen = new QVBoxLayout(m_panel);
    duzen->addWidget(m_grid, 1);
    duzen->addLayout(kutular);
    duzen->addLayout(m_dugmeler);
    auto *disDuzen = new QVBoxLayout(this);
    disDuzen->setContentsMargins(0, 0, 0, 0);
    disDuzen->addWidget(m_panel);
}

platform::ui::DBEdit *TTanitimEkrani::metinKutusu(int sutun, const QString &alan, const QString &baslik)
{
    auto *e = new platform::ui::DBEdit(this);
    // The name joins a prefix and the field, for example ADI gives "DBEdADI", which Kontrol looks
    // up; degerKutusu uses the same prefix.
    e->setObjectName(QStringLiteral("DBEd") + alan);
    e->setDataField(m_tbl.get(), alan);
    m_etiketler.append({ alan, baslik });
    platform::ui::enterMovesFocus(e);
    m_sutunlar[sutun]->addRow(baslik, e);
    // Only the first box created, in call order across both columns, becomes the focus target.
    ilkKutuOlabilir(e);
    return e;
}

TDegerKutusu *TTanitimEkrani::degerKutusu(int sutun, const QString &alan, const QString &baslik)
{
    auto *e = new TDegerKutusu(this);
    e->setObjectName(QStringLiteral("DBEd") + alan);
    e->setDataField(m_tbl.get(), alan);
    m_etiketler.append({ alan, baslik });
    platform::ui::enterMovesFocus(e);
    m_sutunlar[sutun]->addRow(baslik, e);
    ilkKutuOlabilir(e);
    return e;
}

platform::ui::DBComboBox *TTanitimEkrani::listeKutusu(
    int sutun, const QString &alan, const QString &baslik, const QStringList &liste)
{
    auto *c = new platform::ui::DBComboBox(this);
    c->setObjectName(QStringLiteral("DBCBox") + alan);
    c->addItems(liste);
    c->setDataField(m_tbl.get(), alan);
    m_etiketler.append({ alan, baslik });
    platform::ui::enterMovesFocus(c);
    m_sutunlar[sutun]->addRow(baslik, c);
    ilkKutuOlabilir(c);
    return c;
}

platform::ui::DBMemo *TTanitimEkrani::notKutusu(int sutun, const QString &alan, const QString &baslik)
{
    auto *m = new platform::ui::DBMemo(this);
    m->setObjectName(QStringLiteral("DBMemo") + alan);
    m->setDataField(m_tbl.get(), alan);
    m_etiketler.append({ alan, baslik });
    // The memo stays at most 70 pixels high; Tab leaves it, and since enterMovesFocus is not
    // applied, Enter types a new line.
    m->setMaximumHeight(70);
    m->setTabChangesFocus(true);
    m_sutunlar[sutun]->addRow(baslik, m);
    ilkKutuOlabilir(m);
    return m;
}

void TTanitimEkrani::ilkKutuOlabilir(QWidget *kutu)
{
    if (!m_ilkKutu)
        m_ilkKutu = kutu;
}

void TTanitimEkrani::satirEkle(int sutun, QWidget *widget)
{
    m_sutunlar[sutun]->addRow(widget);
}

QPushButton *TTanitimEkrani::dugme(const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    m_dugmeler->addWidget(b);
    return b;
}

void TTanitimEkrani::cikisDugmesi()
{
    connect(dugme(QStringLiteral("btnCikis"), QStringLiteral("Çıkış")), &QPushButton::clicked, this,
        &QDialog::close);
}

void TTanitimEkrani::tabloyuAc()
{
    // Fields can be looked up only after opening; a recorded field the table lacks is skipped
    // because findField gives null.
    m_tbl->open();
    // Messages about a field name it as its box's caption.
    for (const auto &[alan, baslik] : m_etiketler) {
        if (platform::db::Field *f = m_tbl->findField(alan))
            f->setDisplayLabel(baslik.simplified());
    }
    // Each opening starts read-only; only insert or edit through the navigator makes fields
    // writable.
    AlanlariKapatAc(*m_tbl, QStringLiteral("Kapat"));
}

void TTanitimEkrani::navigatorSonrasi(DBNavigator::Button button)
{
    // Insert and Edit map to their own actions; every other button, such as Post, Cancel or
    // Delete, maps to Diger.
    const TNavigatorIslemi islem = button == DBNavigator::Insert ? TNavigatorIslemi::Ekle
        : button == DBNavigator::Edit                            ? TNavigatorIslemi::Duzenle
                                                                 : TNavigatorIslemi::Diger;
    NavigatorSonrasi(islem, *m_tbl, m_ana.SqlTemp(), m_tabloAdi, m_anahtar);
    // The button just pressed may now be disabled, and keys would reach no control: a new or
    // edited row is typed into its first box; after saving, cancelling or deleting the next
    // row is added with "+" (the list when adding is not allowed).
    QWidget *odak = nullptr;
    // For Diger, focus stays where it is when the pressed button is still enabled, else goes to
    // the Insert button when enabled, else to the grid; a null button counts as not enabled.
    if (islem != TNavigatorIslemi::Diger)
        odak = m_ilkKutu;
    else if (QWidget *basilan = m_nav->button(button); basilan && basilan->isEnabled())
        return;
    else if (QWidget *ekle = m_nav->button(DBNavigator::Insert); ekle && ekle->isEnabled())
        odak = ekle;
    else
        odak = m_grid;
    if (odak)
        odak->setFocus(Qt::OtherFocusReason);
}

void TTanitimEkrani::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, so FormShow runs only when the application itself shows the screen.
    if (!event->spontaneous())
        platform::ui::guarded([&] { FormShow(); }, this);
}
