#pragma once
// The stock screen in two modes: "Kayit" records that a quantity of a product or material
// came in or went out on a day, optionally with a debit or credit on an account; "Rapor"
// lists the product movements over a date range. Both show running totals, print the list,
// show who received a product and a product's remaining stock, and delete one stock line.
// The form binds widgets and hands each action to the plain functions of StokIslem. Created
// by the main window's commands for one modal use; the main window, the report container
// and the account picker outlive it.
#include "app/StokIslem.h"

#include "platform/ui/EnterAsTab.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TCariHesapSecici;
class TfrmAnaForm;
class TfrmYeniRaporlar;

namespace platform::db {
class Query;
}
namespace platform::ui {
class DBGrid;
}

class TfrmStokIslemRapor : public platform::ui::GuardedDialog
{
    Q_OBJECT
public:
    // `mod` is "Kayit" or "Rapor".
    TfrmStokIslemRapor(TfrmAnaForm &anaForm, TfrmYeniRaporlar &raporlar, TCariHesapSecici &secici,
                       const QString &mod, QWidget *parent = nullptr);
    ~TfrmStokIslemRapor() override;

    static QString KayitModu() { return QStringLiteral("Kayit"); }
    static QString RaporModu() { return QStringLiteral("Rapor"); }
    QString Mod() const { return m_mod; }

    // Screen state: unit price P, amount A and the kind of the last save.
    double BirimFiyat() const { return m_birimFiyat; }
    double Tutar() const { return m_tutar; }
    QString HareketTuru() const { return m_hareketTuru; }
    // The list query (owned by the report container, whose stock list prints it).
    platform::db::Query &QryStokDurumu() const;

    // Controls.
    QDateEdit *dtpStokBasTar() const { return m_dtpStokBasTar; }
    QDateEdit *dtpStokBitTar() const { return m_dtpStokBitTar; }
    QComboBox *CmBoxUrunler() const { return m_cmBoxUrunler; }
    QLineEdit *edStokMiktar() const { return m_edStokMiktar; }
    QLineEdit *edStokKisiBilgisi() const { return m_edStokKisiBilgisi; }
    QPushButton *btnStokKaydet() const { return m_btnStokKaydet; }
    platform::ui::DBGrid *StokDBGrid() const { return m_grid; }
    QMenu *PopupMenu() const { return m_popup; }
    QLabel *Etiket(const QString &name) const;   // any label by object name
    QLineEdit *Kutu(const QString &name) const;  // any line edit by object name
    QPushButton *Dugme(const QString &name) const;
    int StokTuru() const;
    void setStokTuru(int stokTuru);  // as a click would (runs RGrpGirdiCiktiClick)
    int FiyatSecimi() const;
    void setFiyatSecimi(int index);  // as a click would
    int UrunKodu() const;

    // Handlers.
    void FormShow();
    void RGrpGirdiCiktiClick();
    void CmBoxUrunlerChange();
    void FiyatSecimiClick();
    void edStokMiktarChange();
    void dtpStokBasTarChange();
    void dtpStokBasTarExit();
    void dtpStokBitTarExit();
    void edStokKisiBilgisiChange();
    void SBStokKisiBulClick();
    void btnStokKaydetClick();
    void btnListeYazdirClick();
    void btnKalanStokClick();
    void UrunVerildigiKisilerClick();
    void SeciliKaydiSilClick();

    // Methods.
    void StokListesiYenile();
    void FiyatVeTutarHesapla();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void fiyatKutulariniDoldur();
    void kaydiAc();  // a disabled save button enabled again, the account cleared
    // Asks the database about the save whose outcome is unknown and tells the clerk: stored,
    // the save is done; not stored, the entry waits for its Kaydet; out of reach, unknown still.
    void bekleyenKaydaBak();
    // Letting the entry go asks this first. With a save whose outcome is unknown it looks:
    // stored, the save is done as above; not stored, the save is dropped; still unknown, the
    // clerk is asked, and "Hayır" keeps the entry and the save (false). True when it may go.
    bool bekleyenKayittanVazgec();
    // After a save: the list again, the save button off until something changes.
    void kayitBitti(bool cari);
    const TStokUrunu *seciliUrun() const;
    // The chosen price of the chosen product, to the kuruş (0 without a product).
    double secilenFiyat() const;
    // The quantity text priced with it stays within the largest amount (a text that is no
    // number is left to its own check).
    bool tutarSinirda(const QString &miktar) const;
    int calismaYili() const;

    TfrmAnaForm &m_ana;
    TfrmYeniRaporlar &m_raporlar;
    TCariHesapSecici &m_secici;
    QString m_mod;
    QList<TStokUrunu> m_urunler;
    double m_birimFiyat = 0;
    double m_tutar = 0;
    QString m_hareketTuru;
    bool m_yukleniyor = false;
    // The save whose COMMIT lost the server connection, until the database tells its outcome:
    // never sent again before that.
    struct TBekleyenKayit
    {
        TStokGirdisi girdi;
        platform::db::TransactionMark islem;
        bool cari = false;  // it booked an account movement too
    };
    std::optional<TBekleyenKayit> m_bekleyenKayit;

    QGroupBox *m_rGrpGirdiCikti = nullptr;
    QButtonGroup *m_turler = nullptr;
    QComboBox *m_cmBoxUrunler = nullptr;
    QLabel *m_labStokUrunKodu = nullptr;
    QButtonGroup *m_fiyatlar = nullptr;
    QList<QLineEdit *> m_fiyatKutulari;  // BIRIM_FIYATI, TEZGAH_FIYATI, BAYI_FIYATI, OZEL_FIYAT
    QLineEdit *m_edKdvOrani = nullptr;
    QLineEdit *m_edBirimi = nullptr;
    QLabel *m_labTarih = nullptr;
    QDateEdit *m_dtpStokBasTar = nullptr;
    QDateEdit *m_dtpStokBitTar = nullptr;
    QLineEdit *m_edStokMiktar = nullptr;
    QLabel *m_sTxtTutari = nullptr;
    QLabel *m_labKisiSiraNo = nullptr;
    QLineEdit *m_edStokKisiBilgisi = nullptr;
    QPushButton *m_sbStokKisiBul = nullptr;
    QPushButton *m_btnStokKaydet = nullptr;
    QPushButton *m_btnListeYazdir = nullptr;
    QPushButton *m_btnKalanStok = nullptr;
    QLabel *m_labToplamMiktar = nullptr;
    QLabel *m_labToplamTutar = nullptr;
    QLabel *m_labListelenen = nullptr;
    platform::ui::DBGrid *m_grid = nullptr;
    QMenu *m_popup = nullptr;
    QList<QWidget *> m_kayitKontrolleri;
};

// The main window's "Stok Giriş-Çıkış İşlemleri" and "Stok İşlem Raporları" commands: the
// report container, the picker, then this screen in the mode, shown modally.
void StokIslemleri1Click(TfrmAnaForm &anaForm);
void StokRaporlari1Click(TfrmAnaForm &anaForm);
// Connects those two commands of the main window's menu.
void StokKomutlariniBagla(TfrmAnaForm &anaForm);
