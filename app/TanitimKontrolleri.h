#pragma once
// Small controls of the master-data screens: an edit box for number and date fields that
// keeps half-typed text ("12," or "01.0") without an error box while the user types, and
// the key-press filter that lets only digits (and given characters) into a box.
// Both are owned by their Qt parent; the bound data set must outlive the box.
#include "platform/ui/DataControls.h"

#include <QLineEdit>
#include <QString>

#include <functional>

namespace platform::db
{
class DataSet;
}

// A data-aware edit for a number or date field. What is typed is written into the field
// whenever it reads as a value; a text that does not is kept on screen, and leaving the
// box with it shows the conversion error and the stored value again.
class TDegerKutusu : public QLineEdit
{
    Q_OBJECT
public:
    explicit TDegerKutusu(QWidget *parent = nullptr);
    void setDataField(platform::db::DataSet *dataSet, const QString &fieldName);
    platform::ui::FieldLink &link() { return m_link; }
    // Makes the box a price box: it takes only values up to the largest amount, and a key
    // that would go past it is refused with a message naming the box by `kutuAdi`.
    void setTutarKutusu(const QString &kutuAdi);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool sinirda(const QString &text) const;
    void showValue();
    void typed(const QString &text);
    void finished();

    platform::ui::FieldLink m_link;
    bool m_typing = false;
    QString m_tutarKutusu;  // the caption of a price box; empty: no limit
};

// Lets into `kutu` only digits and the characters of `ekKarakterler`; Backspace, Enter and
// keys that type nothing (arrows, Delete, Tab) pass.
void SadeceRakam(QWidget *kutu, const QString &ekKarakterler = QString());

// Keeps an unsaved entry of the screen `ekran` from being lost: Escape cancels it (`vazgec`)
// and the screen stays; closing the screen while `suruyor` asks "Kaydedilmemiş Bilgi" first.
void GirisiKoru(QWidget *ekran, std::function<bool()> suruyor, std::function<void()> vazgec);
