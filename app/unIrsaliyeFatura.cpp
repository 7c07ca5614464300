/*
 * Builds the delivery-note and invoice selection dialog from two date pickers and two radio-button
 * groups, and binds it to a main-window menu command. Each run of the command creates a new dialog
 * on the stack, shows it modally and discards it, so no choice carries over from one run to the
 * next.
 */
#include "app/unIrsaliyeFatura.h"

#include "app/unAnaForm.h"

#include <QButtonGroup>
#include <QDate>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Each button's id is the group's button count before it is added, so ids run 0, 1, 2… in caption
// order. The first button starts checked so the group always has a choice, which means the caption
// list must not be empty.
QButtonGroup *radioGroup(QGroupBox *box, const QStringList &captions)
{
    auto *group = new QButtonGroup(box);
    auto *layout = new QVBoxLayout(box);
    for (const QString &caption : captions) {
        auto *button = new QRadioButton(caption, box);
        group->addButton(button, int(group->buttons().size()));
        layout->addWidget(button);
    }
    group->button(0)->setChecked(true);
    return group;
}

QDateEdit *dateEdit(QWidget *parent)
{
    // Both pickers start at today's date, shown as day.month.year, with a calendar popup for
    // picking.
    auto *edit = new QDateEdit(QDate::currentDate(), parent);
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edit->setCalendarPopup(true);
    return edit;
}

}  // namespace

TfrmIrsaliyeFatura::TfrmIrsaliyeFatura(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmIrsaliyeFatura"));
    setWindowTitle(QStringLiteral("İrsaliye ve Fatura İşlemleri"));

    auto *layout = new QVBoxLayout(this);
    auto *dates = new QFormLayout;
    m_dtpBasTar = dateEdit(this);
    m_dtpBitTar = dateEdit(this);
    dates->addRow(QStringLiteral("Başlangıç Tarihi"), m_dtpBasTar);
    dates->addRow(QStringLiteral("Bitiş Tarihi"), m_dtpBitTar);
    layout->addLayout(dates);

    auto *tur = new QGroupBox(this);
    // The document kinds get ids 0 to 2, and the nine report choices below get ids 0 to 8, both in
    // the order listed.
    m_rdGrpBelgeTuru = radioGroup(tur, {QStringLiteral("İrsaliye"), QStringLiteral("Fatura"),
                                        QStringLiteral("İrsaliyeli Fatura")});
    layout->addWidget(tur);

    auto *secim = new QGroupBox(QStringLiteral(" Rapor Seçimi "), this);
    m_rdGrpRaporSecimi = radioGroup(secim, {
        QStringLiteral("İki Tarih Arası Tüm İrsaliyeler"),
        QStringLiteral("İki Tarih Arası Tüm Faturalar"),
        QStringLiteral("İki Tarih Arası Tüm İrsaliyeli Faturalar"),
        QStringLiteral("İrsaliyesi Kesilmiş Hareketler"),
        QStringLiteral("Faturası Kesilmiş Hareketler"),
        QStringLiteral("İrsaliyeli Faturası Kesilmiş Hareketler"),
        QStringLiteral("İrsaliyesi Eksik Olan Hareketler"),
        QStringLiteral("Faturası Eksik Olan Hareketler"),
        QStringLiteral("İrsaliyeli Faturası Eksik Olan Hareketler"),
    });
    layout->addWidget(secim);
}

namespace {

void IrsaliyeFaturaIslemleriClick(TfrmAnaForm &anaForm)
{
    // The dialog is parented to the main window and is destroyed when exec returns.
    TfrmIrsaliyeFatura pencere(&anaForm);
    pencere.exec();
}

}  // namespace

void IrsaliyeFaturaKomutunuBagla(TfrmAnaForm &anaForm)
{
    // The command text must match the main window's menu item exactly for the binding to apply.
    anaForm.KomutuBagla(QStringLiteral("İrsaliye ve Fatura İşlemleri"), &IrsaliyeFaturaIslemleriClick);
}
