#pragma once
// The login box: the application's main window (closing it ends the program). One panel
// logs a user in (name, password, working year, bakery); the other administers users and
// their command permissions. It serves the first login, re-login from the main window and
// user administration. Created once at start and kept until the program ends; it works on
// the main window's connection and login state.
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QComboBox;
class QPushButton;
class TfrmAnaForm;

namespace platform::db {
class Table;
}
namespace platform::ui {
class CheckList;
class DBEdit;
class DBGrid;
class DBNavigator;
}

class TfrmGirdiKutusu : public QWidget
{
    Q_OBJECT
public:
    enum class TKapanis { Kapat, Gizle };

    explicit TfrmGirdiKutusu(TfrmAnaForm &anaForm, QWidget *parent = nullptr);
    ~TfrmGirdiKutusu() override;

    // Re-login ("Kullanıcı Değiştir", "Çalışma Yılı Değiştir") and user administration.
    void YenidenGiris();
    void KullaniciYonetimi();
    // Ends the program: the box closes whatever its close mode.
    void ProgramiKapat();

    // Handlers, as the controls call them.
    void btnTamamClick();
    void btnVazgecClick();
    void edCalismaYiliExit();
    void btnYetkiCikisClick();
    void KullaniciDBGridCellClick();

    // State, for the main window and tests.
    int KalanHak() const { return m_kalanHak; }
    TKapanis Kapanis() const { return m_kapanis; }
    bool ProgramBitti() const { return m_programBitti; }
    bool YonetimPaneliAcik() const;
    QString DuzenlenenYetki() const { return m_duzenlenenYetki; }

    QLineEdit *edKul_Adi() const { return m_edKulAdi; }
    QLineEdit *edSifre() const { return m_edSifre; }
    QLineEdit *edCalismaYili() const { return m_edCalismaYili; }
    QComboBox *CmBxFirinAdi() const { return m_cmBxFirinAdi; }
    QLabel *LabKalanHak() const { return m_labKalanHak; }
    platform::db::Table &tblKullanici() { return *m_tblKullanici; }
    platform::ui::DBGrid *KullaniciDBGrid() const { return m_grid; }
    platform::ui::DBNavigator *DBNavKullanici() const { return m_nav; }
    platform::ui::CheckList *ChkLstMenuItems() const { return m_chkLst; }
    platform::ui::DBEdit *edYetkiKulAdi() const { return m_edYetkiKulAdi; }
    QLineEdit *edYetkiSifre() const { return m_edYetkiSifre; }

signals:
    // The program should end (the box was closed in close mode "Kapat").
    void programSonu();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLoginPanel();
    void buildAdminPanel();
    void FormShow();
    bool YoneticiVarsayilanSifrede();
    void YetkiYerlestir();
    QString AtananYetkiler();
    void alanlariAc(bool acik);
    void tblKullaniciBeforeInsert();
    void tblKullaniciBeforePost();
    void tblKullaniciBeforeDelete();
    void DBNavKullaniciClick(int button);
    void bitir();

    TfrmAnaForm &m_ana;
    int m_kalanHak = 3;
    TKapanis m_kapanis = TKapanis::Kapat;
    bool m_programBitti = false;
    QString m_duzenlenenYetki;
    std::unique_ptr<platform::db::Table> m_tblKullanici;

    QWidget *m_panGirdiKutusu = nullptr;
    QLineEdit *m_edKulAdi = nullptr;
    QLineEdit *m_edSifre = nullptr;
    QLineEdit *m_edCalismaYili = nullptr;
    QComboBox *m_cmBxFirinAdi = nullptr;
    QLabel *m_labKalanHak = nullptr;
    QPushButton *m_btnTamam = nullptr;
    QPushButton *m_btnVazgec = nullptr;

    QWidget *m_panYetkiler = nullptr;
    platform::ui::DBGrid *m_grid = nullptr;
    platform::ui::DBNavigator *m_nav = nullptr;
    platform::ui::DBEdit *m_edYetkiKulAdi = nullptr;
    QLineEdit *m_edYetkiSifre = nullptr;
    platform::ui::CheckList *m_chkLst = nullptr;
    QPushButton *m_btnYetkiCikis = nullptr;
};
