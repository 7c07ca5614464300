/*
 * Configures the shared TTanitimEkrani base for the FIRIN table, keyed by FIRIN_NO: four grid
 * columns, the navigator's buttons, edit boxes for the remaining fields and an exit button. On
 * show, it opens the table, passes it to KendiFiriniOlustur together with the main window's
 * queries and profile, and then calls the base's tabloyuAc. A delete goes ahead only when
 * FirinSilmeKarari returns Silinebilir; otherwise it is aborted in the navigator's before-action
 * hook. After any navigator click, navigatorSonrasi runs.
 */
#include "app/unFirinTanitim.h"

#include "app/unAnaForm.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/ui/DataControls.h"

using platform::ui::DBNavigator;

TfrmFirinTanitim::TfrmFirinTanitim(TfrmAnaForm &anaForm, QWidget *parent)
    : TTanitimEkrani(anaForm, QStringLiteral("FIRIN"), QStringLiteral("FIRIN_NO"), parent)
{
    setObjectName(QStringLiteral("frmFirinTanitim"));
    setWindowTitle(QStringLiteral("Fırın Tanıtımları"));
    m_tbl->setObjectName(QStringLiteral("tblFirinTanitim"));
    resize(760, 560);

    // The grid shows only these four columns. The tax and contact fields further down are edited
    // only through the boxes.
    ekraniKur({ { QStringLiteral("FIRIN_NO"), QStringLiteral("No") },
                  { QStringLiteral("FIRIN_ADI"), QStringLiteral("Fırın Adı") },
                  { QStringLiteral("YETKILI"), QStringLiteral("Yetkili") },
                  { QStringLiteral("TELEFON"), QStringLiteral("Telefon") } },
        { DBNavigator::Prior, DBNavigator::Next, DBNavigator::Insert, DBNavigator::Delete, DBNavigator::Edit,
            DBNavigator::Post, DBNavigator::Cancel, DBNavigator::Refresh });
    m_nav->setObjectName(QStringLiteral("FirinDBNav"));

    metinKutusu(0, QStringLiteral("FIRIN_ADI"), QStringLiteral("Fırın Adı"));
    metinKutusu(0, QStringLiteral("YETKILI"), QStringLiteral("Yetkili Kişi"));
    metinKutusu(0, QStringLiteral("VERGI_DAIRESI"), QStringLiteral("Vergi Dairesi"));
    metinKutusu(0, QStringLiteral("VERGI_NO"), QStringLiteral("Vergi No"));
    metinKutusu(1, QStringLiteral("TELEFON"), QStringLiteral("Telefon"));
    metinKutusu(1, QStringLiteral("FAKS"), QStringLiteral("Faks"));
    metinKutusu(1, QStringLiteral("CEPTEL"), QStringLiteral("Cep Telefonu"));
    metinKutusu(1, QStringLiteral("ADRESI"), QStringLiteral("Adresi"));
    notKutusu(1, QStringLiteral("ACIKLAMA"), QStringLiteral("Açıklama"));
    cikisDugmesi();

    // The delete check has to be a before-action hook so that aborting can stop the delete before
    // it reaches the table.
    m_nav->beforeAction = [this](DBNavigator::Button b) { FirinDBNavBeforeAction(b); };
    m_nav->onClick = [this](DBNavigator::Button b) { FirinDBNavClick(b); };
}

void TfrmFirinTanitim::FormShow()
{
    // The table is opened before KendiFiriniOlustur runs, because that call is given the table
    // itself.
    m_tbl->open();
    KendiFiriniOlustur(m_ana.QryDegisken(), m_ana.SqlTemp(), *m_tbl, m_ana.Profil());
    tabloyuAc();
}

void TfrmFirinTanitim::FirinDBNavBeforeAction(DBNavigator::Button button)
{
    // Only Delete is checked. Every other navigator action passes this hook untouched.
    if (button == DBNavigator::Delete
        && FirinSilmeKarari(*m_tbl, m_ana.Profil()) != TSilmeKarari::Silinebilir)
        platform::db::abortOperation();
}

void TfrmFirinTanitim::FirinDBNavClick(DBNavigator::Button button)
{
    navigatorSonrasi(button);
}

void FirinTanitimiClick(TfrmAnaForm &anaForm)
{
    // The screen lives on the stack for one modal run and is destroyed when exec returns.
    TfrmFirinTanitim ekran(anaForm, &anaForm);
    ekran.exec();
}
