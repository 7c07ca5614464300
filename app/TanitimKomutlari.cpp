/*
 * Binds the four master-data menu commands of the main window, pairing each caption with the
 * function that opens its screen and calling KomutuBagla once per entry in table order.
 */
#include "app/TanitimKomutlari.h"

#include "app/unAnaForm.h"
#include "app/unAracTanitim.h"
#include "app/unFirinTanitim.h"
#include "app/unPersonelTanitimi.h"
#include "app/unUrunTanitim.h"
#include "platform/ui/ErrorBox.h"

#include <QAction>

void TanitimKomutlariniBagla(TfrmAnaForm &anaForm)
{
    const struct {
        const char16_t *baslik;
        void (*ac)(TfrmAnaForm &);
    } komutlar[] = {
        { u"Cari Hesap Tanıtımı", &PersonelTanitimiClick },
        { u"Ürün Tanıtımı", &UrunTanitimiClick },
        { u"Araç Tanıtımı", &UrunDagitimAraciClick },
        { u"Fırın Tanıtımı", &FirinTanitimiClick },
    };
    for (const auto &k : komutlar)
        anaForm.KomutuBagla(QString::fromUtf16(k.baslik), k.ac);
}
