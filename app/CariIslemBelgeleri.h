#pragma once
// The daily movements screen's printing: the six document commands of its list's pop-up
// menu and its "Cari Kartı" and "Yazdır" buttons. They read the selected list row, the date
// and the day count from the screen and print through the reports the screen keeps: the
// daily reports' layouts and the document container, created on first use and owned by a
// holder that is a child object of the screen.
#include "app/BelgeKomutlari.h"

#include <QObject>

#include <memory>

class TCariRaporlar;
class TfrmAnaForm;
class TfrmBandReps;
class TfrmCariIslem;
struct TProfil;

class TCariIslemRaporlari : public QObject
{
    Q_OBJECT
public:
    TCariIslemRaporlari(TfrmAnaForm &anaForm, QObject *parent);
    ~TCariIslemRaporlari() override;

    // Load their layouts on first use; raise EBRError when one is faulty. The document
    // reports are the main window's container where it has one.
    TCariRaporlar &Raporlar();
    TfrmBandReps &BandReps();

private:
    TfrmAnaForm &m_ana;
    std::unique_ptr<TCariRaporlar> m_raporlar;
    std::unique_ptr<TfrmBandReps> m_bandReps;
};

// The screen's holder, created on first call.
TCariIslemRaporlari &CariIslemRaporlari(TfrmCariIslem &ekran, TfrmAnaForm &anaForm);

// Shows a document on the container: the customer variants by the installation's database
// name, else letterhead, surname placement, the stationery question and the modal preview.
class TBandRepsOnizleyici : public TBelgeOnizleyici
{
public:
    TBandRepsOnizleyici(TfrmBandReps &bandReps, const TProfil &profil, QWidget *parent);
    void BelgeyiGoster(TBelgeKomutu komut, const TBelgeSonucu &sonuc) override;

private:
    TfrmBandReps &m_bandReps;
    const TProfil &m_profil;
    QWidget *m_parent;
};

// The title of the stationery question and its text for delivery notes or invoices.
QString KirtasiyeSorusuBasligi();
QString KirtasiyeSorusu(bool irsaliye);

// A pop-up menu command (or its key) on the screen's selected row; a warning when the list is
// empty. A day count that is not a number counts as one day and resets the box to "0".
void BelgeKomutunuCalistir(TfrmCariIslem &ekran, TfrmAnaForm &anaForm, TBelgeKomutu komut);
// "Cari Kartı": the account's statement, or a message when no account is chosen.
void CariKartiYazdir(TfrmCariIslem &ekran, TfrmAnaForm &anaForm);
// "Yazdır": the day's movements.
void CariListesiYazdir(TfrmCariIslem &ekran, TfrmAnaForm &anaForm);
// The notice shown when the day count box's list closes.
void GunSayisiBilgisi(QWidget *parent);
