#pragma once
// The bakeries in FIRIN. Opening it on an empty table creates the installation's own bakery
// (key 1), which can never be deleted.
#include "app/TanitimEkrani.h"

class TfrmFirinTanitim : public TTanitimEkrani
{
    Q_OBJECT
public:
    explicit TfrmFirinTanitim(TfrmAnaForm &anaForm, QWidget *parent = nullptr);

    platform::db::Table &tblFirinTanitim() const { return Tablo(); }
    platform::ui::DBNavigator *FirinDBNav() const { return Navigator(); }

    void FirinDBNavBeforeAction(platform::ui::DBNavigator::Button button);
    void FirinDBNavClick(platform::ui::DBNavigator::Button button);

protected:
    void FormShow() override;
};

// "Fırın Tanıtımı": the bakeries screen, shown modally.
void FirinTanitimiClick(TfrmAnaForm &anaForm);
