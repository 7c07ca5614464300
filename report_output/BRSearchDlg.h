#pragma once
// TSearchDlg: the small dialog in which the preview window asks for the text to search in
// the stored pages and whether the case must match. Owned by whoever shows it (modal).
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TSearchDlg : public QDialog
{
public:
    explicit TSearchDlg(QWidget *parent = nullptr);

    QLabel *Label1() const { return m_label1; }
    QLineEdit *Edit1() const { return m_edit1; }
    QCheckBox *CheckBox1() const { return m_checkBox1; }
    QPushButton *SpeedButton1() const { return m_speedButton1; } // cancel
    QPushButton *SpeedButton2() const { return m_speedButton2; } // search

    // False until Cancel is pressed: closing the dialog any other way counts as Search.
    bool Cancelled() const { return m_cancelled; }
    QString SearchText() const;
    bool MatchCase() const;

    void SpeedButton1Click();
    void SpeedButton2Click();

private:
    QLabel *m_label1;
    QLineEdit *m_edit1;
    QCheckBox *m_checkBox1;
    QPushButton *m_speedButton1;
    QPushButton *m_speedButton2;
    bool m_cancelled = false;
};
