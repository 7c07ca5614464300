/*
 * A modal definition screen for the delivery vehicles, built on TTanitimEkrani over table ARABA
 * keyed by ARAC_NO. The constructor hands the base the grid's field captions and navigator
 * buttons, adds edit boxes and an exit button, and routes navigator clicks through AracDBNavClick
 * to the base's navigatorSonrasi. FormShow opens the table, and UrunDagitimAraciClick builds the
 * screen on the stack and runs it until it closes.
 */
#include "app/unAracTanitim.h"

#include "app/unAnaForm.h"
#include "platform/db/Table.h"
#include "platform/ui/DataControls.h"

using platform::ui::DBNavigator;

TfrmAracTanitim::TfrmAracTanitim(TfrmAnaForm &anaForm, QWidget *parent)
    : TTanitimEkrani(anaForm, QStringLiteral("ARABA"), QStringLiteral("ARAC_NO"), parent)
{
    setObjectName(QStringLiteral("frmAracTanitim"));
    setWindowTitle(QStringLiteral("Dağıtım Yapan Araba Tanıtımları"));
    m_tbl->setObjectName(QStringLiteral("tblAracTanitim"));
    resize(760, 520);

    ekraniKur({ { QStringLiteral("ARAC_NO"), QStringLiteral("No") },
                  { QStringLiteral("PLAKA_NO"), QStringLiteral("Plaka No") },
                  { QStringLiteral("SOFOR_ADI"), QStringLiteral("Şoför Adı") },
                  { QStringLiteral("TELEFON"), QStringLiteral("Araç Telefonu") },
                  { QStringLiteral("CEPTEL"), QStringLiteral("Cep Telefonu") } },
        { DBNavigator::Prior, DBNavigator::Next, DBNavigator::Insert, DBNavigator::Delete, DBNavigator::Edit,
            DBNavigator::Post, DBNavigator::Cancel, DBNavigator::Refresh });
    m_nav->setObjectName(QStringLiteral("AracDBNav"));

    // The boxes fall in two groups by the first argument: plate, driver and the two tax fields
    // under 0, the telephones and description under 1. The tax fields and the description have
    // boxes but no grid column.
    metinKutusu(0, QStringLiteral("PLAKA_NO"), QStringLiteral("Plaka No"));
    metinKutusu(0, QStringLiteral("SOFOR_ADI"), QStringLiteral("Şoför Adı"));
    metinKutusu(0, QStringLiteral("VERGI_DAIRESI"), QStringLiteral("Vergi Dairesi"));
    metinKutusu(0, QStringLiteral("VERGI_NO"), QStringLiteral("Vergi No"));
    metinKutusu(1, QStringLiteral("TELEFON"), QStringLiteral("Araç Telefonu"));
    metinKutusu(1, QStringLiteral("CEPTEL"), QStringLiteral("Cep Telefonu"));
    metinKutusu(1, QStringLiteral("ACIKLAMA"), QStringLiteral("Açıklama"));
    cikisDugmesi();

    m_nav->onClick = [this](DBNavigator::Button b) { AracDBNavClick(b); };
}

void TfrmAracTanitim::FormShow()
{
    tabloyuAc();
}

void TfrmAracTanitim::AracDBNavClick(DBNavigator::Button button)
{
    navigatorSonrasi(button);
}

void UrunDagitimAraciClick(TfrmAnaForm &anaForm)
{
    // The screen lives on the stack: exec blocks until it closes, and it is destroyed on return.
    TfrmAracTanitim ekran(anaForm, &anaForm);
    ekran.exec();
}
