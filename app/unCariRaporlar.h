#pragma once
// The daily reports window: the user picks one of eleven account, cash and delivery reports,
// a date range, a debit/credit filter, an account kind and (report 9) a vehicle plate, and
// "Raporu Göster" shows the report in its modal preview. The form binds widgets and hands the
// work to TCariRaporlar. Created by the main window's command for one modal use, with the
// account picker; the main window (connection, scratch queries, profile) outlives both.
#include <QDialog>

#include <memory>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class TCariHesapSecici;
class TCariRaporlar;
class TfrmAnaForm;
struct TCariRaporKosulu;

class TfrmCariRaporlar : public QDialog
{
    Q_OBJECT
public:
    // Loads the report layouts; raises EBRError when one is faulty.
    TfrmCariRaporlar(TfrmAnaForm &anaForm, TCariHesapSecici &secici, QWidget *parent = nullptr);
    ~TfrmCariRaporlar() override;

    TCariRaporlar &Raporlar() const { return *m_raporlar; }

    // Controls.
    QDateEdit *dtpCariBasTar() const { return m_dtpCariBasTar; }
    QDateEdit *dtpCariBitTar() const { return m_dtpCariBitTar; }
    QComboBox *CBoxPlakaNo() const { return m_cBoxPlakaNo; }
    QLabel *LabRaporKisiNo() const { return m_labRaporKisiNo; }
    QPushButton *btnRaporuGoster() const { return m_btnRaporuGoster; }
    QPushButton *btnCikis() const { return m_btnCikis; }
    // Items of the three groups; setting one acts as a click.
    int KisiTipi() const;
    void setKisiTipi(int index);
    int BorcAlacak() const;
    void setBorcAlacak(int index);
    int RaporSecimi() const;
    void setRaporSecimi(int index);
    // The debit/credit filter text F set by the last click on its group.
    QString BorcAlacakFiltresi() const { return m_borcAlacakFiltresi; }

    // What the controls hold now, as the report statements take it.
    TCariRaporKosulu Kosul() const;

    // Handlers.
    void FormShow();
    void dtpCariTarihExit();
    void RdGrpBorcAlacakClick();
    void btnRaporuGosterClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();

    TfrmAnaForm &m_ana;
    TCariHesapSecici &m_secici;
    std::unique_ptr<TCariRaporlar> m_raporlar;
    QString m_borcAlacakFiltresi;

    QDateEdit *m_dtpCariBasTar = nullptr;
    QDateEdit *m_dtpCariBitTar = nullptr;
    QButtonGroup *m_rdGrpKisiTipi = nullptr;
    QButtonGroup *m_rdGrpBorcAlacak = nullptr;
    QButtonGroup *m_rdGrpRaporSecimi = nullptr;
    QComboBox *m_cBoxPlakaNo = nullptr;
    QLabel *m_labRaporKisiNo = nullptr;
    QPushButton *m_btnRaporuGoster = nullptr;
    QPushButton *m_btnCikis = nullptr;
};

// The main window's "Günlük Raporlar" command: the picker, then this window, shown modally.
void GunlukRaporlarClick(TfrmAnaForm &anaForm);
// Connects that command of the main window's menu.
void GunlukRaporKomutunuBagla(TfrmAnaForm &anaForm);
