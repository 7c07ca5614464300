#pragma once
// The account search picker: a modal window in which the user finds an account by kind,
// first name, surname and title while typing, and picks it. The calling screen creates it
// beforehand, shows it modally (possibly many times: the filters and the picked row stay for
// sequential entry) and on OK reads the picked row from the grid by column position.
// The query runs on the main window's connection, which must outlive the picker.
#include <QDialog>

#include <memory>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class TfrmAnaForm;

namespace platform::db
{
class Query;
}
namespace platform::ui
{
class DBGrid;
}

class TfrmKisiAraBul : public QDialog
{
    Q_OBJECT
public:
    // Grid columns by position; callers rely on them.
    enum Kolon {
        KolKISI_NO,
        KolUNVANI,
        KolADI,
        KolSOYADI,
        KolBABA_ADI,
        KolDOG_TARIHI,
        KolTC_KIMLIK_NO,
        KolTIPI,
        KolVERGI_NO,
        KolBIRIM_UCRETI,
        KolUCRET_BIRIMI,
        KolVERGI_DAIRESI
    };

    explicit TfrmKisiAraBul(TfrmAnaForm &anaForm, QWidget *parent = nullptr);
    ~TfrmKisiAraBul() override;

    platform::db::Query &QryKisiTemp() { return *m_qryKisiTemp; }
    platform::ui::DBGrid *KisiAraBulDbGrid() const { return m_grid; }
    QLineEdit *edAdi() const { return m_edAdi; }
    QLineEdit *edSoyadi() const { return m_edSoyadi; }
    QLineEdit *edUnvani() const { return m_edUnvani; }
    QLabel *LabKayitSayisi() const { return m_labKayitSayisi; }
    QPushButton *btnSec() const { return m_btnSec; }
    QPushButton *btnVazgec() const { return m_btnVazgec; }

    // The kind group: 0..7 the kinds, 8 "Tümü"; choosing one refreshes the list.
    int KisiTipi() const;
    void setKisiTipi(int index);

    // The value in grid column `kolon` of the current row (null when there is none).
    QVariant SeciliDeger(int kolon) const;

    // Runs the search again with the boxes and the kind; the current account stays current
    // when it is still listed.
    void Yenile();

    void KisiAraBulDbGridDblClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<platform::db::Query> m_qryKisiTemp;
    platform::ui::DBGrid *m_grid = nullptr;
    QLineEdit *m_edAdi = nullptr;
    QLineEdit *m_edSoyadi = nullptr;
    QLineEdit *m_edUnvani = nullptr;
    QButtonGroup *m_rdGrpKisiTipi = nullptr;
    QLabel *m_labKayitSayisi = nullptr;
    QPushButton *m_btnSec = nullptr;
    QPushButton *m_btnVazgec = nullptr;
};
