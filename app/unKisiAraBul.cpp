/*
 * Builds the account search picker around one query on the main window's connection. Three text
 * filters and a kind group all feed Yenile, which rebuilds the query through KisiAramaSorgusu,
 * reopens it and returns to the account that was current before. Each filter change reruns the
 * search, wrapped in platform::ui::guarded with this window. The grid shows the columns in the
 * fixed order of the Kolon enum, and SeciliDeger reads the current row by that position once the
 * dialog is accepted. Each show the program requests refreshes the list and puts focus in the
 * first-name box.
 */
#include "app/unKisiAraBul.h"

#include "app/KisiArama.h"
#include "app/unAnaForm.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/EnterAsTab.h"
#include "platform/ui/ErrorBox.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

using platform::db::DataSetModel;

TfrmKisiAraBul::TfrmKisiAraBul(TfrmAnaForm &anaForm, QWidget *parent)
    : QDialog(parent)
    , m_qryKisiTemp(std::make_unique<platform::db::Query>(anaForm.ConnKorvadenMdb()))
{
    setObjectName(QStringLiteral("frmKisiAraBul"));
    setWindowTitle(QStringLiteral("Kişi Ara Bul Ekranı"));
    m_qryKisiTemp->setObjectName(QStringLiteral("QryKisiTemp"));
    resize(780, 520);

    auto *filtre = new QFormLayout;
    // Each box gets a Latin-1 object name and a row in the filter form. Enter moves focus onward,
    // and a textChanged hook reruns Yenile, so every keystroke queries again.
    const auto kutu = [&](const char *name, const QString &caption) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        filtre->addRow(caption, e);
        platform::ui::enterMovesFocus(e);
        connect(e, &QLineEdit::textChanged, this, [this] { platform::ui::guarded([&] { Yenile(); }, this); });
        return e;
    };
    m_edAdi = kutu("edAdi", QStringLiteral("Adı"));
    m_edSoyadi = kutu("edSoyadi", QStringLiteral("Soyadı"));
    m_edUnvani = kutu("edUnvani", QStringLiteral("Ünvanı"));

    auto *tipKutusu = new QGroupBox(QStringLiteral("Kişi Tipi"), this);
    tipKutusu->setObjectName(QStringLiteral("RdGrpKisiTipi"));
    auto *tipDuzen = new QGridLayout(tipKutusu);
    m_rdGrpKisiTipi = new QButtonGroup(this);
    // The kinds come first and the "Tümü" option last. Buttons are placed at row i % 3 and column
    // i / 3, so they fill three rows column by column; for example, index 4 lands at row 1, column
    // 1.
    const QStringList tipler = KisiTipleri() << TumuSecenegi();
    for (int i = 0; i < tipler.size(); ++i) {
        auto *r = new QRadioButton(tipler[i], tipKutusu);
        tipDuzen->addWidget(r, i % 3, i / 3);
        m_rdGrpKisiTipi->addButton(r, i);
    }
    // The group starts with the button at TumuIndeksi checked.
    m_rdGrpKisiTipi->button(TumuIndeksi)->setChecked(true);
    // idClicked fires on clicks, including click(), but not on the setChecked call above, so
    // building the window runs no query.
    connect(m_rdGrpKisiTipi, &QButtonGroup::idClicked, this,
        [this] { platform::ui::guarded([&] { Yenile(); }, this); });

    m_grid = new platform::ui::DBGrid(this);
    m_grid->setObjectName(QStringLiteral("KisiAraBulDbGrid"));
    // This column order must match the Kolon enum, because callers read values by position through
    // SeciliDeger. Only the KISI_NO entry has its third member set to true.
    m_grid->setDataSet(m_qryKisiTemp.get(),
        { { QStringLiteral("KISI_NO"), QStringLiteral("No"), true },
            { QStringLiteral("UNVANI"), QStringLiteral("Ünvanı"), false },
            { QStringLiteral("ADI"), QStringLiteral("Adı"), false },
            { QStringLiteral("SOYADI"), QStringLiteral("Soyadı"), false },
            { QStringLiteral("BABA_ADI"), QStringLiteral("Baba Adı"), false },
            { QStringLiteral("DOG_TARIHI"), QStringLiteral("Doğum Tarihi"), false },
            { QStringLiteral("TC_KIMLIK_NO"), QStringLiteral("T.C. Kimlik No"), false },
            { QStringLiteral("TIPI"), QStringLiteral("Tipi"), false },
            { QStringLiteral("VERGI_NO"), QStringLiteral("Vergi No"), false },
            { QStringLiteral("BIRIM_UCRETI"), QStringLiteral("Birim Ücreti"), false },
            { QStringLiteral("UCRET_BIRIMI"), QStringLiteral("Ücret Birimi"), false },
            { QStringLiteral("VERGI_DAIRESI"), QStringLiteral("Vergi Dairesi"), false } });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { KisiAraBulDbGridDblClick(); });

    m_labKayitSayisi = new QLabel(this);
    m_labKayitSayisi->setObjectName(QStringLiteral("LabKayitSayisi"));
    m_btnSec = new QPushButton(QStringLiteral("&SEÇ ve ÇIK"), this);
    m_btnSec->setObjectName(QStringLiteral("btnSecCik"));
    m_btnVazgec = new QPushButton(QStringLiteral("&VAZGEÇ ve ÇIK"), this);
    m_btnVazgec->setObjectName(QStringLiteral("btnVazgecCik"));
    // With autoDefault off, Enter never presses either button, so Enter in the boxes only moves
    // focus as enterMovesFocus arranges.
    m_btnSec->setAutoDefault(false);
    m_btnVazgec->setAutoDefault(false);
    connect(m_btnSec, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnVazgec, &QPushButton::clicked, this, &QDialog::reject);

    auto *ust = new QHBoxLayout;
    ust->addLayout(filtre, 1);
    ust->addWidget(tipKutusu, 2);
    auto *alt = new QHBoxLayout;
    alt->addWidget(m_labKayitSayisi, 1);
    alt->addWidget(m_btnSec);
    alt->addWidget(m_btnVazgec);
    auto *duzen = new QVBoxLayout(this);
    duzen->addLayout(ust);
    duzen->addWidget(m_grid, 1);
    duzen->addLayout(alt);

    // afterOpen runs after every open, so the display formats are applied again on each Yenile.
    // findField is checked for a result because the query's columns come from KisiAramaSorgusu.
    m_qryKisiTemp->events().afterOpen = [this](platform::db::DataSet &) {
        if (platform::db::Field *f = m_qryKisiTemp->findField(QStringLiteral("BIRIM_UCRETI")))
            f->setDisplayFormat(QStringLiteral("0.00"));
        if (platform::db::Field *f = m_qryKisiTemp->findField(QStringLiteral("DOG_TARIHI")))
            f->setDisplayFormat(QStringLiteral("dd.mm.yyyy"));
    };
}

TfrmKisiAraBul::~TfrmKisiAraBul() = default;

int TfrmKisiAraBul::KisiTipi() const
{
    // Returns the id of the checked button, which is the index into the kinds plus "Tümü".
    return m_rdGrpKisiTipi->checkedId();
}

void TfrmKisiAraBul::setKisiTipi(int index)
{
    // Uses click() rather than setChecked so that idClicked fires and the list refreshes. An index
    // with no button is ignored.
    if (QAbstractButton *b = m_rdGrpKisiTipi->button(index))
        b->click();
}

QVariant TfrmKisiAraBul::SeciliDeger(int kolon) const
{
    // Reads the value from the grid model's column at the given position, not by field name. The
    // result is null when that column does not exist or the query has no rows.
    const DataSetModel *model = m_grid->dataSetModel();
    const platform::db::Field *f = model ? model->fieldAt(kolon) : nullptr;
    if (!f || m_qryKisiTemp->isEmpty())
        return {};
    return f->value();
}

void TfrmKisiAraBul::Yenile()
{
    platform::db::Query &qry = *m_qryKisiTemp;
    // The current KISI_NO is saved before the query is rebuilt, because reopening loses the
    // position. Only an active query with rows has a current account.
    const QVariant onceki
        = qry.isActive() && !qry.isEmpty() ? qry.fieldByName(QStringLiteral("KISI_NO")).value() : QVariant();
    TKisiAramaKosulu kosul;
    kosul.tip = KisiTipi();
    kosul.adi = m_edAdi->text();
    kosul.soyadi = m_edSoyadi->text();
    kosul.unvani = m_edUnvani->text();
    KisiAramaSorgusu(qry, kosul);
    qry.open();
    // The saved account is looked up only if there was one; a search that had no current account
    // keeps the position that open leaves.
    if (!onceki.isNull())
        qry.locate(QStringLiteral("KISI_NO"), onceki);
    m_labKayitSayisi->setText(KayitSayisiMetni(qry.recordCount()));
}

void TfrmKisiAraBul::KisiAraBulDbGridDblClick()
{
    // The double-click accepts only when the list has rows.
    if (!m_qryKisiTemp->isEmpty())
        accept();
}

void TfrmKisiAraBul::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system. Only shows the program asks for, such as each
    // exec, refresh the list and move focus to the first-name box.
    if (!event->spontaneous()) {
        platform::ui::guarded([&] { Yenile(); }, this);
        m_edAdi->setFocus();
    }
}
