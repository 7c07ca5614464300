#pragma once
// The products and raw materials in URUN, with four prices (VAT included) and a VAT rate.
// The navigator has no delete: "Ürün Sil" deletes a product after a question, and refuses
// one that product movements name. A row without a special price is not posted.
#include "app/TanitimEkrani.h"

class QLabel;

class TfrmUrunTanitim : public TTanitimEkrani
{
    Q_OBJECT
public:
    explicit TfrmUrunTanitim(TfrmAnaForm &anaForm, QWidget *parent = nullptr);

    platform::db::Table &tblUrun() const { return Tablo(); }
    platform::ui::DBNavigator *DBNaviURUN() const { return Navigator(); }
    QLabel *LabUrunKaySay() const { return m_labUrunKaySay; }

    void DBNaviURUNBeforeAction(platform::ui::DBNavigator::Button button);
    void DBNaviURUNClick(platform::ui::DBNavigator::Button button);
    void btnUrunSilClick();

protected:
    void FormShow() override;

private:
    void kayitSayisiniYaz();

    QLabel *m_labUrunKaySay = nullptr;
};

// "Ürün Tanıtımı": the products screen at its fixed size, shown modally.
void UrunTanitimiClick(TfrmAnaForm &anaForm);
