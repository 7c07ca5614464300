#pragma once
// The delivery-note and invoice selection window: two dates, the document kind and a
// choice of nine lists. It carries no behaviour of its own; its menu command is hidden.
#include <QDialog>

class QButtonGroup;
class QDateEdit;
class TfrmAnaForm;

class TfrmIrsaliyeFatura : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmIrsaliyeFatura(QWidget *parent = nullptr);

    QDateEdit *dtpBasTar() const { return m_dtpBasTar; }
    QDateEdit *dtpBitTar() const { return m_dtpBitTar; }
    QButtonGroup *RdGrpBelgeTuru() const { return m_rdGrpBelgeTuru; }
    QButtonGroup *RdGrpRaporSecimi() const { return m_rdGrpRaporSecimi; }

private:
    QDateEdit *m_dtpBasTar;
    QDateEdit *m_dtpBitTar;
    QButtonGroup *m_rdGrpBelgeTuru;
    QButtonGroup *m_rdGrpRaporSecimi;
};

// Binds "İrsaliye ve Fatura İşlemleri" of the main window's menu to the window.
void IrsaliyeFaturaKomutunuBagla(TfrmAnaForm &anaForm);
