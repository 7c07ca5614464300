#pragma once
// The main work window: the installation's identity, today's date and a running clock, and
// every command of the program in its menu. It owns the one database connection and the
// scratch queries every screen uses, and keeps the login state (working year, user,
// permission string) that the login box sets. Created hidden at start, shown by the first
// login, kept until the program ends; closing it only asks the exit question.
#include "app/Baglanti.h"
#include "app/Profil.h"

#include <QMainWindow>
#include <QPixmap>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class TfrmGirdiKutusu;
class TfrmBandReps;
class TBRExcelFilter;
class TBRRTFFilter;
class TBRTextFilter;
class TBRHTMLFilter;
class TBRPDFFilter;
struct TBakimSonucu;
struct TYedekAyarlari;

namespace platform::db {
class Connection;
class Query;
}

class TfrmAnaForm : public QMainWindow
{
    Q_OBJECT
public:
    // `profilKodu` selects the installation profile (the build's code by default).
    explicit TfrmAnaForm(const QString &profilKodu = QString(), QWidget *parent = nullptr);
    ~TfrmAnaForm() override;

    // The login box (not owned); set once at start.
    void setGirdiKutusu(TfrmGirdiKutusu *kutu) { m_girdiKutusu = kutu; }
    // The report container of the document reports (not owned); set once at start, null
    // where nothing created one.
    void setBandReps(TfrmBandReps *bandReps) { m_bandReps = bandReps; }
    TfrmBandReps *BandReps() const { return m_bandReps; }

    platform::db::Connection &ConnKorvadenMdb() { return *m_conn; }
    platform::db::Query &SqlTemp() { return *m_sqlTemp; }
    platform::db::Query &QryTemp() { return *m_qryTemp; }
    platform::db::Query &QryDegisken() { return *m_qryDegisken; }

    // Installation profile and names of this computer.
    const TProfil &Profil() const { return m_profil; }
    const TBilgisayarAdlari &Adlar() const { return m_adlar; }
    void BilgisayarAdiniBul();
    // Closes, sets the connection string by the database kind, opens. Throws DbError.
    void DBBaglantisi();

    // Login state.
    QString CalismaYili() const { return m_calismaYili; }
    QString KullaniciAdi() const { return m_kullaniciAdi; }
    QString Yetkiler() const { return m_yetkiler; }
    void setCalismaYili(const QString &yil);
    void setKullanici(const QString &adi, const QString &yetkiler);
    // Sets the working-year label's text (the login writes it).
    void CalismaYiliEtiketi(const QString &text);
    // Applies the permission string to the menu commands.
    void YetkiAtamalari();

    // Screen width and height in pixels, read at start, for centring captions.
    double EkranGenisligi() const { return m_ekranGenisligi; }
    double EkranYuksekligi() const { return m_ekranYuksekligi; }

    // The menu commands in menu order, separators left out (18 of them).
    QList<QAction *> MenuKomutlari() const;
    QAction *Komut(const QString &caption) const;
    // Runs `command` when the menu command with this caption is chosen; an error that
    // escapes it goes to the default error box.
    void KomutuBagla(const QString &caption, void (*command)(TfrmAnaForm &));
    QAction *CikisKomutu() const { return m_cikis; }

    // Loads the background picture; a missing or unreadable file leaves none.
    void ArkaResmiYukle(const QString &path);
    bool ArkaResimVar() const { return !m_arkaResim.isNull(); }

    // A control of the window by its name ("LabBaslik", "STxtSaat", ...), for tests.
    QWidget *Kontrol(const QString &name) const;

    // Menu command handlers.
    void CikisClick();
    void YedeklemeYap1Click();
    void VeritabaniBakimiYap1Click();
    void VeritabaniGuncelle1Click();
    void KullaniciDegistir1Click();
    void CalismaYiliDegistirClick();
    void KullaniciYetkilendirme1Click();
    void Hakkinda1Click();
    void LbKoruntevasClick();
    void ImgAnaForm1DblClick();
    void TimerSaatTimer();

    // Set when the program is ending, so that closing the window asks nothing.
    void setProgramBitiyor() { m_programBitiyor = true; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenu();
    void buildPanel();
    void FormShow();
    // The server backup with a progress box that can stop it.
    TBakimSonucu YedekleIlerlemeIle(const TYedekAyarlari &ayarlar);
    void placeLabels();
    QAction *addCommand(QMenu *menu, const QString &caption, const QKeySequence &shortcut,
                        void (TfrmAnaForm::*handler)());
    bool cikisSorusu();
    // Closes the connection and compacts the embedded database; shows the error box and
    // returns false when that fails.
    bool VeritabaniniSikistir();

    TProfil m_profil;
    TBilgisayarAdlari m_adlar;
    std::unique_ptr<platform::db::Connection> m_conn;
    std::unique_ptr<platform::db::Query> m_sqlTemp;
    std::unique_ptr<platform::db::Query> m_qryTemp;
    std::unique_ptr<platform::db::Query> m_qryDegisken;

    // The export components: while they exist, their filters are offered in the preview's
    // save dialog, in this order.
    std::unique_ptr<TBRExcelFilter> m_excelFilter;
    std::unique_ptr<TBRRTFFilter> m_rtfFilter;
    std::unique_ptr<TBRTextFilter> m_textFilter;
    std::unique_ptr<TBRHTMLFilter> m_htmlFilter;
    std::unique_ptr<TBRPDFFilter> m_pdfFilter;

    TfrmGirdiKutusu *m_girdiKutusu = nullptr;
    TfrmBandReps *m_bandReps = nullptr;
    QString m_calismaYili;
    QString m_kullaniciAdi;
    QString m_yetkiler;
    double m_ekranGenisligi = 0;
    double m_ekranYuksekligi = 0;
    bool m_programBitiyor = false;

    // Controls, named by their object names (LabBaslik, STxtSaat, ...).
    QWidget *m_panAnaForm = nullptr;
    QLabel *m_imgAnaForm1 = nullptr;
    QLabel *m_labBaslik = nullptr;
    QLabel *m_labFIRMA_ADI = nullptr;
    QLabel *m_labADRESI = nullptr;
    QLabel *m_labCalismaYili = nullptr;
    QLabel *m_lbKoruntevas = nullptr;
    QLabel *m_labFIRMAKODU = nullptr;
    QLabel *m_sTxtTarih = nullptr;
    QLabel *m_sTxtSaat = nullptr;
    QTimer *m_timerSaat = nullptr;
    QPixmap m_arkaResim;
    QAction *m_cikis = nullptr;
    QList<QMenu *> m_menuler;
};

// The product's web address opened by the link label and "Hakkinda".
QString UrunWebAdresi();
