#pragma once
// The delivery vehicles in ARABA: plate, driver, tax details and telephones.
#include "app/TanitimEkrani.h"

class TfrmAracTanitim : public TTanitimEkrani
{
    Q_OBJECT
public:
    explicit TfrmAracTanitim(TfrmAnaForm &anaForm, QWidget *parent = nullptr);

    platform::db::Table &tblAracTanitim() const { return Tablo(); }
    platform::ui::DBNavigator *AracDBNav() const { return Navigator(); }

    void AracDBNavClick(platform::ui::DBNavigator::Button button);

protected:
    void FormShow() override;
};

// "Araç Tanıtımı": the vehicles screen, shown modally.
void UrunDagitimAraciClick(TfrmAnaForm &anaForm);
