/*
 * Builds a fixed-size modal search dialog with a text field, a case-match check box and two
 * buttons placed by absolute geometry. Each button handler records whether the search was
 * cancelled and closes the dialog, and the caller then reads the flag, the text and the case
 * setting through the getters.
 */
#include "report_output/BRSearchDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TSearchDlg::TSearchDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_label1(new QLabel(this))
    , m_edit1(new QLineEdit(this))
    , m_checkBox1(new QCheckBox(this))
    , m_speedButton1(new QPushButton(this))
    , m_speedButton2(new QPushButton(this))
{
    setObjectName(QStringLiteral("SearchDlg"));
    setFixedSize(305, 118);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_checkBox1->setObjectName(QStringLiteral("CheckBox1"));
    m_speedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    m_speedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    m_label1->setGeometry(8, 8, 289, 16);
    m_edit1->setGeometry(8, 26, 289, 22);
    m_checkBox1->setGeometry(8, 54, 289, 18);
    m_speedButton2->setGeometry(120, 84, 85, 25);
    m_speedButton1->setGeometry(212, 84, 85, 25);
    // Makes Enter press Search, so typing the text and pressing Enter runs the search.
    m_speedButton2->setDefault(true);

    // FormCreate: the captions.
    m_label1->setText(QStringLiteral("Metin Ara"));
    m_checkBox1->setText(QStringLiteral("Match case"));
    m_speedButton2->setText(QStringLiteral("Search"));
    m_speedButton1->setText(QStringLiteral("Vazgeç"));
    setWindowTitle(QStringLiteral("Search for Text"));

    connect(m_speedButton1, &QPushButton::clicked, this, &TSearchDlg::SpeedButton1Click);
    connect(m_speedButton2, &QPushButton::clicked, this, &TSearchDlg::SpeedButton2Click);
}

QString TSearchDlg::SearchText() const { return m_edit1->text(); }
bool TSearchDlg::MatchCase() const { return m_checkBox1->isChecked(); }

void TSearchDlg::SpeedButton1Click()
{
    m_cancelled = true;
    close();
}

void TSearchDlg::SpeedButton2Click()
{
    // Reset here, so a dialog shown again after a Cancel reports a search.
    m_cancelled = false;
    close();
}
