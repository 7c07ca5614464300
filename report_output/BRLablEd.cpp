/*
 * Edits a text control at design time. The printable editor base answers neutral values, and the
 * label editor reads and writes the control's caption, colour, font, alignment and size through a
 * modal "Text Settings" dialog. Edit asks the virtual CreateForm for a dialog filled by FillCommon
 * and runs it. On OK it hands the dialog to the virtual ApplyForm, whose ApplyCommon writes it
 * back, and subclasses reuse these steps for their own dialogs. Sizes are converted both ways
 * between the control's native units and the report's display unit.
 */
#include "report_output/BRLablEd.h"

#include "report/BRCtrls.h"
#include "report/BRPrintable.h"
#include "report/BRUnits.h"
#include "report/BandRpt.h"

#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace
{

// The unit the control's sizes are shown in: its report's, else millimetres.
TBRUnit sizeUnit(const TBRPrintable &control)
{
    // A report set to native units still shows millimetres, and a control outside a band report
    // also gets millimetres.
    if (const auto *report = dynamic_cast<const TCustomBandRep *>(control.ParentReport()))
        return report->Units() == TBRUnit::Native ? TBRUnit::MM : report->Units();
    return TBRUnit::MM;
}

std::optional<double> sizeValue(const QLineEdit &box)
{
    // Surrounding spaces are dropped before parsing. An empty optional marks a box that does not
    // hold a number, which both CheckSizes and ApplyCommon test for.
    return platform::text::textToFloat(box.text().trimmed());
}

} // namespace

// ---- TBRPrintableEditor

TBRPrintableEditor::TBRPrintableEditor(TBRPrintable *component)
    : m_component(component)
{
}

TBRPrintableEditor::~TBRPrintableEditor() = default;

// With no control to read, the base answers zero colour, a default font, empty strings and left
// alignment, and its setters and Edit change nothing.
platform::gdi::ColorRef TBRPrintableEditor::GetColor() const
{
    return 0;
}
platform::gdi::Font TBRPrintableEditor::GetFont() const
{
    return {};
}
QString TBRPrintableEditor::EditedClassName() const
{
    return QStringLiteral("TBRPrintable");
}
QString TBRPrintableEditor::GetText() const
{
    return {};
}
QString TBRPrintableEditor::TypeIdentifier() const
{
    return {};
}
QString TBRPrintableEditor::Description() const
{
    return {};
}
TAlignment TBRPrintableEditor::GetAlignment() const
{
    return taLeftJustify;
}
void TBRPrintableEditor::SetAlignment(TAlignment) { }
void TBRPrintableEditor::SetColor(platform::gdi::ColorRef) { }
void TBRPrintableEditor::SetFont(const platform::gdi::Font &) { }
void TBRPrintableEditor::SetText(const QString &) { }
bool TBRPrintableEditor::Edit()
{
    return false;
}

// ---- TBRLabelEditorForm

TBRLabelEditorForm::TBRLabelEditorForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("BRLabelEditorForm"));
    setWindowTitle(QStringLiteral("Text Settings"));
    // Every child widget is placed by fixed geometry, so a subclass that adds widgets must also
    // resize the dialog, as the expression dialog does.
    setFixedSize(300, 196);
    m_group = new QGroupBox(QStringLiteral("Properties"), this);
    m_group->setGeometry(8, 8, 284, 146);
    m_valueLabel = new QLabel(QStringLiteral("Text"), m_group);
    m_valueLabel->setGeometry(10, 22, 70, 16);
    m_value = new QLineEdit(m_group);
    m_value->setObjectName(QStringLiteral("Value"));
    m_value->setGeometry(10, 40, 236, 21);
    m_autoSize = new QCheckBox(QStringLiteral("Autosize"), m_group);
    m_autoSize->setObjectName(QStringLiteral("AutoSize"));
    m_autoSize->setGeometry(10, 70, 90, 20);
    m_stretch = new QCheckBox(QStringLiteral("Stretch"), m_group);
    m_stretch->setObjectName(QStringLiteral("Stretch"));
    m_stretch->setGeometry(10, 92, 90, 20);
    m_transparent = new QCheckBox(QStringLiteral("Transparent"), m_group);
    m_transparent->setObjectName(QStringLiteral("Transparent"));
    m_transparent->setGeometry(10, 114, 100, 20);
    // Sizes: digits and one decimal separator.
    auto *number
        = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*([.,][0-9]*)?")), this);
    auto *widthLabel = new QLabel(QStringLiteral("Width"), m_group);
    widthLabel->setGeometry(140, 70, 50, 16);
    m_width = new QLineEdit(m_group);
    m_width->setObjectName(QStringLiteral("Width"));
    m_width->setGeometry(196, 68, 60, 21);
    // One validator, owned by the dialog, serves both size boxes. It accepts partial input such as
    // an empty box, so CheckSizes still decides on OK.
    m_width->setValidator(number);
    auto *heightLabel = new QLabel(QStringLiteral("Height"), m_group);
    heightLabel->setGeometry(140, 98, 50, 16);
    m_height = new QLineEdit(m_group);
    m_height->setObjectName(QStringLiteral("Height"));
    m_height->setGeometry(196, 96, 60, 21);
    m_height->setValidator(number);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OKBtn"));
    m_ok->setGeometry(136, 162, 75, 25);
    // OK is the default button and Cancel is not auto-default, so Enter confirms through the size
    // check.
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("Button4"));
    m_cancel->setGeometry(217, 162, 75, 25);
    m_cancel->setAutoDefault(false);
    // OK closes the dialog only when both sizes parse; otherwise the dialog stays open with the
    // bad box focused.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (CheckSizes())
            accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TBRLabelEditorForm::CheckSizes()
{
    // Width is checked before height, and only the first failing box is reported: a bad width and
    // a bad height give one message, about the width.
    for (QLineEdit *box : { m_width, m_height }) {
        if (sizeValue(*box))
            continue;
        platform::ui::MessageRequest request;
        request.title = QCoreApplication::applicationName();
        request.text = QStringLiteral("'%1' is not a valid floating point value").arg(box->text());
        request.flags = platform::ui::MbOk | platform::ui::MbIconStop;
        platform::ui::dialogs().messageBox(this, request);
        box->setFocus();
        return false;
    }
    return true;
}

// ---- TBRLabelEditor

TBRLabelEditor::TBRLabelEditor(TBRPrintable *control)
    : TBRPrintableEditor(control)
    , m_control(dynamic_cast<TBRCustomLabel *>(control))
{
}

// m_control is null when the control is not a TBRCustomLabel. Each getter then returns its neutral
// value, and each setter does nothing.
platform::gdi::ColorRef TBRLabelEditor::GetColor() const
{
    return m_control ? m_control->Color() : 0;
}
platform::gdi::Font TBRLabelEditor::GetFont() const
{
    return m_control ? m_control->Font() : platform::gdi::Font {};
}
QString TBRLabelEditor::EditedClassName() const
{
    return QStringLiteral("TBRLabel");
}
QString TBRLabelEditor::GetText() const
{
    return m_control ? m_control->Caption() : QString();
}
QString TBRLabelEditor::TypeIdentifier() const
{
    return QStringLiteral("BRLABEL");
}
QString TBRLabelEditor::Description() const
{
    return QStringLiteral("Text Control");
}
TAlignment TBRLabelEditor::GetAlignment() const
{
    return m_control ? m_control->Alignment() : taLeftJustify;
}

void TBRLabelEditor::SetAlignment(TAlignment value)
{
    if (m_control)
        m_control->SetAlignment(value);
}

void TBRLabelEditor::SetColor(platform::gdi::ColorRef value)
{
    if (m_control)
        m_control->SetColor(value);
}

void TBRLabelEditor::SetFont(const platform::gdi::Font &font)
{
    if (m_control)
        m_control->SetFont(font);
}

void TBRLabelEditor::SetText(const QString &text)
{
    if (m_control)
        m_control->SetCaption(text);
}

void TBRLabelEditor::FillCommon(TBRLabelEditorForm &form) const
{
    if (!m_control)
        return;
    // The unit is looked up on each fill, so a change of the report's units shows the next time
    // the dialog opens.
    const TBRUnit unit = sizeUnit(*m_control);
    const TBRUnitContext context;
    // GetText is virtual, so a subclass fills the value box with its own text.
    form.Value()->setText(GetText());
    form.WidthBox()->setText(
        platform::text::floatToStr(BRFromNative(unit, true, m_control->Size().Width(), context)));
    form.HeightBox()->setText(
        platform::text::floatToStr(BRFromNative(unit, false, m_control->Size().Height(), context)));
    form.AutoSize()->setChecked(m_control->AutoSize());
    form.Stretch()->setChecked(m_control->AutoStretch());
    form.Transparent()->setChecked(m_control->Transparent());
}

bool TBRLabelEditor::ApplyCommon(const TBRLabelEditorForm &form)
{
    if (!m_control)
        return false;
    // Both sizes are parsed before anything is written, so a bad box returns false and leaves the
    // control wholly unchanged.
    const std::optional<double> width = sizeValue(*form.WidthBox());
    const std::optional<double> height = sizeValue(*form.HeightBox());
    if (!width || !height)
        return false;
    const TBRUnit unit = sizeUnit(*m_control);
    const TBRUnitContext context;
    // SetText is virtual, so this writes whatever text the subclass edits, such as an expression.
    SetText(form.Value()->text());
    m_control->Size().SetWidth(BRToNative(unit, true, *width, context));
    m_control->Size().SetHeight(BRToNative(unit, false, *height, context));
    m_control->SetAutoSize(form.AutoSize()->isChecked());
    m_control->SetAutoStretch(form.Stretch()->isChecked());
    m_control->SetTransparent(form.Transparent()->isChecked());
    return true;
}

std::unique_ptr<TBRLabelEditorForm> TBRLabelEditor::CreateForm(QWidget *parent)
{
    auto form = std::make_unique<TBRLabelEditorForm>(parent);
    FillCommon(*form);
    return form;
}

bool TBRLabelEditor::ApplyForm(const TBRLabelEditorForm &form)
{
    return ApplyCommon(form);
}

bool TBRLabelEditor::Edit()
{
    // CreateForm and ApplyForm are virtual, so a subclass changes the dialog without changing this
    // flow. false means the user cancelled or the apply failed, and the form is destroyed on
    // return.
    const std::unique_ptr<TBRLabelEditorForm> form = CreateForm();
    if (form->exec() != QDialog::Accepted)
        return false;
    return ApplyForm(*form);
}
