#pragma once
// The daily movements screen: for one day at a time it records account movements with
// their product lines and the cash till's mirror rows, lists the day's movements, shows the
// chosen account's balances and deletes movements. The form binds widgets and hands each
// action to the plain functions of CariIslemKayit, FiyatIslemleri and CariHareketListesi.
// Created by the main window's command for one modal use, with the account picker; both the
// main window (connection and scratch queries) and the picker outlive it.
#include "app/CariIslemKayit.h"
#include "platform/ui/EnterAsTab.h"

#include <QDate>
#include <QDialog>
#include <QString>

#include <memory>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TCariHareketListesi;
class TfrmAnaForm;
class TfrmKisiAraBul;
struct TCariHesapBilgisi;

namespace platform::db {
class DataSet;
}
namespace platform::ui {
class DBGrid;
}

// The account picker as this screen uses it: preset the kind filter, let the user pick
// (modal; true on OK), and the picker's data set, left on the picked account, which
// sequential entry walks on from.
class TCariHesapSecici
{
public:
    virtual ~TCariHesapSecici() = default;
    // 0..7 one account kind; -1 none (every kind).
    virtual void setKisiTipi(int index) = 0;
    virtual bool Sec(QWidget *parent) = 0;
    virtual platform::db::DataSet &VeriKumesi() = 0;
};

// The picker window behind that interface.
class TKisiAraBulSecici : public TCariHesapSecici
{
public:
    explicit TKisiAraBulSecici(TfrmKisiAraBul &pencere) : m_pencere(pencere) {}
    void setKisiTipi(int index) override;
    bool Sec(QWidget *parent) override;
    platform::db::DataSet &VeriKumesi() override;

private:
    TfrmKisiAraBul &m_pencere;
};

class TfrmCariIslem : public platform::ui::GuardedDialog
{
    Q_OBJECT
public:
    TfrmCariIslem(TfrmAnaForm &anaForm, TCariHesapSecici &secici, QWidget *parent = nullptr);
    ~TfrmCariIslem() override;

    // Screen state.
    QString CariHareketTuru() const { return m_cariHareketTuru; }
    QString SiraylaDevam() const { return m_siraylaDevam; }
    int SonIslemTipi() const { return m_sonIslemTipi; }
    double BirimFiyat() const { return m_birimFiyat; }
    double Miktar() const { return m_miktar; }
    double Tutar() const { return m_tutar; }
    // "Gozat", "Ekle" or empty.
    QString KayitDurumu() const;
    TCariHareketListesi &Liste() const { return *m_liste; }

    // Controls.
    QDateEdit *dtpCariTarih() const { return m_dtpCariTarih; }
    int IslemTipi() const;
    // Chooses an operation kind as a click would (runs RdGrpCariIslemTipiClick).
    void setIslemTipi(int index);
    QLineEdit *Kutu(const QString &name) const;  // any line edit by object name
    QLabel *Etiket(const QString &name) const;   // any label by object name
    QPushButton *Dugme(const QString &name) const;
    QComboBox *ComboUrunListesi() const { return m_comboUrunListesi; }
    QComboBox *CBoxFiyatlar() const { return m_cBoxFiyatlar; }
    QComboBox *CBoxPlakaNo() const { return m_cBoxPlakaNo; }
    QComboBox *CmBxGunSayisi() const { return m_cmBxGunSayisi; }
    platform::ui::DBGrid *CariHarDBGrid() const { return m_grid; }
    QMenu *IrsaliyeFatura() const { return m_irsaliyeFatura; }

    // Handlers.
    void FormShow();
    void dtpCariTarihChange();
    void RdGrpCariIslemTipiClick();
    void btnCariHesapSecimiClick();
    void btnCariEkleClick();
    void btnCariKaydetClick();
    void btnCariVazgecClick();
    void btnCariTazeleClick();
    void btnCariSilClick();
    void btnCariKartiClick();
    void btnCariYazdirClick();
    void ComboUrunListesiChange();
    void CBoxFiyatlarChange();
    void CBoxFiyatlarExit();
    void edCariMiktariChange();
    void edCariMiktariExit();
    void edCariTutariExit();
    void edCariAciklamaExit();
    void edIrsaliyeNoExit();

    // Methods.
    void CariKutulariBosalt();
    void CariHareketListesi();
    void ToplamCariBakiyeHesapla();
    void UrunTutariniHesapla();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildControls();
    void hesapAlanlariniDoldur(const TCariHesapBilgisi &hesap);
    void dugmeleriAyarla(bool ekleniyor);
    void setKayitDurumu(const QString &durum);
    int kisiNo() const;
    // An entry has been begun with "&Ekle" and given a kind or an account.
    bool girisSuruyor() const;
    // A key that would take a number box beyond the largest amount: refused with a message.
    bool siniriAsanTus(QObject *watched, QEvent *event);
    // The first number box of the entry beyond the largest amount: named, focused, true.
    bool siniriAsanKutuVar();
    // Asks the database about the save whose outcome is unknown and tells the clerk.
    TKayitSonu bekleyenKaydaBak();
    // Every way of letting the entry go asks this first. With a save whose outcome is unknown
    // it looks: stored, the clerk is told and the list and balances show it; not stored, the
    // save is dropped; still unknown, the clerk is asked, and "Hayır" keeps the entry and the
    // save (false). True when the entry may go.
    bool bekleyenKayittanVazgec();

    TfrmAnaForm &m_ana;
    TCariHesapSecici &m_secici;
    std::unique_ptr<TCariHareketListesi> m_liste;

    QString m_cariHareketTuru;
    QString m_siraylaDevam;
    // The save whose COMMIT lost the server connection, until the database tells its outcome.
    struct TBekleyenKayit
    {
        TCariIslemGirdisi girdi;
        TCariKayitSonucu kayit;
    };
    std::unique_ptr<TBekleyenKayit> m_bekleyenKayit;
    int m_sonIslemTipi = -1;
    QDate m_listelenenTarih;        // the day the list shows
    bool m_tarihSoruluyor = false;  // the date-change question is on screen
    double m_birimFiyat = 0;
    double m_miktar = 0;
    double m_tutar = 0;

    QDateEdit *m_dtpCariTarih = nullptr;
    QGroupBox *m_rdGrpCariIslemTipi = nullptr;
    QButtonGroup *m_islemTipleri = nullptr;
    QLabel *m_labCariKisiNo = nullptr;
    QLabel *m_labKayitDurumu = nullptr;
    QLabel *m_labBirimi = nullptr;
    QLabel *m_labUrunKodu = nullptr;
    QLabel *m_labFiyatTipi = nullptr;
    QLabel *m_labCariKaySay = nullptr;
    QLabel *m_labTopAlacak = nullptr;
    QLabel *m_labTopBorc = nullptr;
    QLabel *m_labTopKalan = nullptr;
    QLineEdit *m_edCariUnvani = nullptr;
    QLineEdit *m_edCariAdi = nullptr;
    QLineEdit *m_edCariSoyadi = nullptr;
    QLineEdit *m_edCariBabaAdi = nullptr;
    QLineEdit *m_edCariDogTar = nullptr;
    QLineEdit *m_edCariTCKimlikNo = nullptr;
    QLineEdit *m_edCariVergiDairesi = nullptr;
    QLineEdit *m_edCariVergiNo = nullptr;
    QLineEdit *m_edBilgiBirimUcreti = nullptr;
    QLineEdit *m_edUcretBirimi = nullptr;
    QLineEdit *m_edCariMiktari = nullptr;
    QLineEdit *m_edCariTutari = nullptr;
    QLineEdit *m_edCariAciklama = nullptr;
    QLineEdit *m_edIrsaliyeNo = nullptr;
    QLineEdit *m_edCariTopAlacak = nullptr;
    QLineEdit *m_edCariTopBorc = nullptr;
    QLineEdit *m_edCariTopKalan = nullptr;
    QComboBox *m_comboUrunListesi = nullptr;
    QComboBox *m_cBoxFiyatlar = nullptr;
    QComboBox *m_cBoxPlakaNo = nullptr;
    QComboBox *m_cmBxGunSayisi = nullptr;
    QPushButton *m_btnCariHesapSecimi = nullptr;
    QPushButton *m_btnCariEkle = nullptr;
    QPushButton *m_btnCariSil = nullptr;
    QPushButton *m_btnCariKaydet = nullptr;
    platform::ui::DBGrid *m_grid = nullptr;
    QMenu *m_irsaliyeFatura = nullptr;
};

// The main window's "Günlük Hareketler" command: the picker, then this screen, shown modally.
void GunlukHareketlerClick(TfrmAnaForm &anaForm);
// Connects that command of the main window's menu.
void GunlukHareketKomutunuBagla(TfrmAnaForm &anaForm);
