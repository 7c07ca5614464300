/*
 * Holds the digit filter and the number box used by the master-data screens. SadeceRakam installs
 * a RakamSuzgeci that swallows any key press carrying a character it does not allow. TDegerKutusu
 * ties its text to a field through its FieldLink: a field change calls showValue, each edit calls
 * typed to write the value at once, and editingFinished calls finished for the last write with
 * error reporting. m_typing keeps typed's own write from redrawing the text under the cursor, and
 * a price box checks each key and each write against SinirAsimi.
 */
#include "app/TanitimKontrolleri.h"

#include "app/FiyatIslemleri.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EnterAsTab.h"
#include "platform/ui/ErrorBox.h"

#include <QKeyEvent>

namespace
{

using platform::db::DataSet;

class RakamSuzgeci : public QObject
{
public:
    RakamSuzgeci(const QString &ek, QObject *parent)
        : QObject(parent)
        , m_ek(ek)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent *>(event)->text();
            for (const QChar c : text) {
                // With ek "," typing "5" or "," passes and "a" is swallowed; keys with empty text,
                // such as arrows, never enter the loop.
                const bool gecer = c.isDigit() || m_ek.contains(c) || c == u'\b' || c == u'\r' || c == u'\n'
                    || c == u'\t' || c.category() == QChar::Other_Control;
                if (!gecer)
                    return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString m_ek;
};

bool yaziliyor(const DataSet &ds)
{
    return ds.state() == DataSet::State::Edit || ds.state() == DataSet::State::Insert;
}

} // namespace

TDegerKutusu::TDegerKutusu(QWidget *parent)
    : QLineEdit(parent)
{
    connect(&m_link, &platform::ui::FieldLink::changed, this, &TDegerKutusu::showValue);
    connect(this, &QLineEdit::textEdited, this, &TDegerKutusu::typed);
    connect(this, &QLineEdit::editingFinished, this, &TDegerKutusu::finished);
}

void TDegerKutusu::setDataField(DataSet *dataSet, const QString &fieldName)
{
    m_link.setField(dataSet, fieldName);
}

void TDegerKutusu::showValue()
{
    if (m_typing)
        return;
    // The earlier reading flag is restored, not cleared, so a showValue reached during another
    // read keeps that read marked.
    const bool before = m_link.isReading();
    m_link.setReading(true);
    const platform::db::Field *f = m_link.field();
    // While the table is editing, the raw value is shown; while browsing, the formatted display
    // text is shown.
    setText(!f ? QString() : yaziliyor(f->dataSet()) ? f->asString() : f->displayText());
    setReadOnly(!m_link.canEdit());
    m_link.setReading(before);
}

void TDegerKutusu::setTutarKutusu(const QString &kutuAdi)
{
    m_tutarKutusu = kutuAdi;
}

bool TDegerKutusu::sinirda(const QString &text) const
{
    return m_tutarKutusu.isEmpty() || SinirAsimi(text) == TSinirAsimi::Yok;
}

void TDegerKutusu::keyPressEvent(QKeyEvent *event)
{
    // A refused key never reaches QLineEdit, so the text stays as it was.
    if (const std::optional<QString> text = platform::ui::textAfterKey(event, this); text && !sinirda(*text)) {
        platform::ui::messageBox(SinirAsimiMetni(m_tutarKutusu, TSinirAsimi::Deger), SinirAsimiBasligi(),
            platform::ui::MbIconWarning, this);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TDegerKutusu::typed(const QString &text)
{
    // A value past the largest amount (pasted) is never written into the field.
    if (m_link.isReading() || !sinirda(text) || !m_link.beginEdit())
        return;
    m_typing = true;
    try {
        // Blank or whitespace-only text writes null.
        m_link.field()->setValue(text.trimmed().isEmpty() ? QVariant() : QVariant(text));
    } catch (const platform::db::DbError &) {
        // Half-typed: the field keeps its last value until the text reads as one.
    }
    m_typing = false;
}

void TDegerKutusu::finished()
{
    platform::db::Field *f = m_link.field();
    // Leaving a box whose table is not in an edit writes nothing.
    if (!f || !yaziliyor(f->dataSet()) || !m_link.canEdit())
        return;
    const QString text = this->text();
    if (!sinirda(text)) {
        platform::ui::messageBox(SinirAsimiMetni(m_tutarKutusu, TSinirAsimi::Deger), SinirAsimiBasligi(),
            platform::ui::MbIconWarning, this);
        // showValue puts the stored value back in place of the refused text.
        showValue();
        return;
    }
    const bool ok = platform::ui::guarded(
        [&] { f->setValue(text.trimmed().isEmpty() ? QVariant() : QVariant(text)); }, this);
    if (!ok)
        showValue();
}

void SadeceRakam(QWidget *kutu, const QString &ekKarakterler)
{
    // The filter is parented to the box, so it is deleted with it.
    platform::ui::filterInputOf(kutu, new RakamSuzgeci(ekKarakterler, kutu));
}

void GirisiKoru(QWidget *ekran, std::function<bool()> suruyor, std::function<void()> vazgec)
{
    namespace pui = platform::ui;
    pui::guardEditInProgress(
        ekran, {std::move(suruyor), std::move(vazgec), [ekran] {
                    // Yes lets the screen close without saving; No is the default button.
                    return pui::messageBox(QStringLiteral("Lütfen Dikkat! Kaydedilmemiş Bilgi (ler) Var. Kaydetmeden "
                                                          "Çıkmak İstiyor musunuz?"),
                                           QStringLiteral("Kaydedilmemiş Bilgi"),
                                           pui::MbYesNo | pui::MbIconQuestion | pui::MbDefButton2, ekran)
                           == pui::IdYes;
                }});
}
