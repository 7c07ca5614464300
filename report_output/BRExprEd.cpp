/*
 * Builds the "Expression settings" dialog on top of the label settings dialog. It relabels the
 * value box, adds a "..." button that runs an expression builder on the box's text, and adds an
 * editable format-mask box. TBRExprEditor fills this dialog through the label editor's common
 * steps, then adds the component and the mask. It writes the mask back only after the common
 * fields succeed. BRCreatePrintableEditor picks the editor from the control's own editor class.
 */
#include "report_output/BRExprEd.h"

#include "report_output/BRExpBld.h"

#include "report/BRCtrls.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// ---- TBRExprEditorForm

TBRExprEditorForm::TBRExprEditorForm(QWidget *parent)
    : TBRLabelEditorForm(parent)
{
    setObjectName(QStringLiteral("BRExprEditorForm"));
    setWindowTitle(QStringLiteral("Expression settings"));
    m_valueLabel->setText(QStringLiteral("Expression"));
    m_showBuilder = new QPushButton(QStringLiteral("..."), m_group);
    m_showBuilder->setObjectName(QStringLiteral("ShowExprBuilder"));
    m_showBuilder->setGeometry(250, 40, 24, 21);
    m_showBuilder->setAutoDefault(false);

    // Room for the format mask below the properties.
    setFixedSize(300, 236);
    auto *maskLabel = new QLabel(QStringLiteral("Format mask"), this);
    maskLabel->setGeometry(18, 166, 80, 16);
    m_mask = new QComboBox(this);
    m_mask->setObjectName(QStringLiteral("Mask"));
    m_mask->setEditable(true);
    m_mask->setGeometry(104, 162, 188, 22);
    // The buttons move down 40 pixels, from 162 to 202, to match the 40 extra pixels of dialog
    // height (196 to 236).
    m_ok->move(136, 202);
    m_cancel->move(217, 202);

    // The default builder reads m_component at click time, so a SetComponent after construction
    // still reaches it.
    m_builder = [this](QString &expression) {
        return ShowExpressionBuilder(QString(), expression, m_component, nullptr, nullptr);
    };
    connect(m_showBuilder, &QPushButton::clicked, this, [this] {
        // The builder edits a copy, and the box changes only when the builder returns true; an
        // empty m_builder leaves the button doing nothing.
        QString text = m_value->text();
        if (m_builder && m_builder(text))
            m_value->setText(text);
    });
}

// ---- TBRExprEditor

TBRExprEditor::TBRExprEditor(TBRPrintable *control)
    : TBRLabelEditor(control)
    , m_expr(dynamic_cast<TBRExpr *>(control))
{
}

QString TBRExprEditor::EditedClassName() const
{
    return QStringLiteral("TBRExpr");
}
QString TBRExprEditor::GetText() const
{
    return m_expr ? m_expr->Expression() : QString();
}
QString TBRExprEditor::TypeIdentifier() const
{
    return QStringLiteral("BREXPR");
}
QString TBRExprEditor::Description() const
{
    return QStringLiteral("Expression Control");
}

void TBRExprEditor::SetText(const QString &text)
{
    if (m_expr)
        m_expr->SetExpression(text);
}

std::unique_ptr<TBRLabelEditorForm> TBRExprEditor::CreateForm(QWidget *parent)
{
    auto form = std::make_unique<TBRExprEditorForm>(parent);
    // The component is set before the dialog is filled, and FillCommon calls this class's GetText,
    // so the value box receives the expression.
    form->SetComponent(m_component);
    FillCommon(*form);
    if (m_expr)
        form->Mask()->setEditText(m_expr->Mask());
    return form;
}

bool TBRExprEditor::ApplyForm(const TBRLabelEditorForm &form)
{
    if (!ApplyCommon(form))
        return false;
    // A failed common apply returns before this line, so the mask is never written on its own; a
    // form that is not the expression form leaves the mask untouched.
    if (const auto *exprForm = dynamic_cast<const TBRExprEditorForm *>(&form); exprForm && m_expr)
        m_expr->SetMask(exprForm->Mask()->currentText());
    return true;
}

std::unique_ptr<TBRPrintableEditor> BRCreatePrintableEditor(TBRPrintable *control)
{
    // A null control ends at the neutral editor, which edits nothing, as any unmatched editor
    // class would.
    switch (control ? control->GetEditorClass() : TBREditorClass::Printable) {
    case TBREditorClass::Expr:
        return std::make_unique<TBRExprEditor>(control);
    case TBREditorClass::Label:
        return std::make_unique<TBRLabelEditor>(control);
    case TBREditorClass::Printable:
        break;
    }
    return std::make_unique<TBRPrintableEditor>(control);
}
