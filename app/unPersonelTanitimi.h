#pragma once
// The account cards: customers, suppliers, personnel and the cash till in KISI. Opening it
// on an empty table creates the cash-till row; the cash till, the firm's own row and accounts
// with movements cannot be deleted. "Ara Bul" finds an account through the search picker,
// which the menu command creates before this screen and destroys after it.
#include "app/TanitimEkrani.h"

class TfrmKisiAraBul;

class TfrmPersonelTanitimi : public TTanitimEkrani
{
    Q_OBJECT
public:
    // `araBul` may be null (no "Ara Bul"); it must outlive the screen.
    TfrmPersonelTanitimi(TfrmAnaForm &anaForm, TfrmKisiAraBul *araBul, QWidget *parent = nullptr);

    platform::db::Table &tblKisiTanitim() const { return Tablo(); }
    platform::ui::DBNavigator *DBNaviKisiTanitim() const { return Navigator(); }
    platform::ui::DBRadioGroup *DBRdGrpTipi() const { return m_dbRdGrpTipi; }

    void DBNaviKisiTanitimBeforeAction(platform::ui::DBNavigator::Button button);
    void DBNaviKisiTanitimClick(platform::ui::DBNavigator::Button button);
    void DBRdGrpTipiChange(int index);
    void btnKisiAraBulClick();

protected:
    void FormShow() override;

private:
    TfrmKisiAraBul *m_araBul;
    platform::ui::DBRadioGroup *m_dbRdGrpTipi = nullptr;
};

// "Cari Hesap Tanıtımı": the search picker, then the account cards, shown modally.
void PersonelTanitimiClick(TfrmAnaForm &anaForm);
