#pragma once
// TBRProgressForm: the small window that shows how far printing, generating or exporting
// has come ("40%  Completed") and lets the user cancel the printer object it reports on.
// It shares the printer object; the engine reaches it through TBRProgressWindow once
// BRRegisterProgressForm() has registered it.
#include "report/BRPrntr.h"

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

class TBRProgressForm : public QDialog, public TBRProgressWindow
{
public:
    // caption: the window title; empty gives "Printing progress".
    explicit TBRProgressForm(std::shared_ptr<TBRPrinter> printer, const QString &caption = QString(),
                             QWidget *parent = nullptr);
    ~TBRProgressForm() override;

    void ShowProgressWindow() override;
    // 1024: shows the printer's progress when it is a multiple of 5.
    void HandleBRMessage(const TBRMessage &message) override;

    QLabel *Info() const { return m_info; }
    QProgressBar *Gauge() const { return m_gauge; }
    QPushButton *CancelButton() const { return m_cancelButton; }
    TBRPrinter *Printer() const { return m_printer.get(); }

private:
    std::shared_ptr<TBRPrinter> m_printer;
    QLabel *m_info;
    QProgressBar *m_gauge;
    QPushButton *m_cancelButton;
};

// Makes TBRProgressForm the engine's progress window. The form is a child of the window that
// opens it (the modal window on top, else the active one): a modal preview would otherwise
// block its Cancel. That window may take the form with it when it goes; the engine's hold on
// the form then shows nothing more.
void BRRegisterProgressForm();
// The form behind a progress window that the registered maker made (null for others, or
// once the form is gone).
TBRProgressForm *BRProgressFormOf(TBRProgressWindow *window);
