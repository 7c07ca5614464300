#pragma once
// Design-time editor of an expression control (TBRExpr): the "Expression settings" dialog,
// which adds the format mask and a "..." button opening the expression builder on the text.
#include "report_output/BRLablEd.h"

#include <functional>
#include <vector>

class QComboBox;
class TBRDataSetOwner;
class TBRExpr;

class TBRExprEditorForm : public TBRLabelEditorForm
{
    Q_OBJECT
public:
    explicit TBRExprEditorForm(QWidget *parent = nullptr);

    QPushButton *ShowExprBuilder() const { return m_showBuilder; }
    QComboBox *Mask() const { return m_mask; }
    // Whose data sets the builder offers (not owned; may be null).
    void SetComponent(const TBRDataSetOwner *component) { m_component = component; }
    const TBRDataSetOwner *Component() const { return m_component; }
    // How "..." opens the builder (default: ShowExpressionBuilder as a modal dialog).
    void SetBuilder(std::function<bool(QString &expression)> builder) { m_builder = std::move(builder); }

private:
    QPushButton *m_showBuilder = nullptr;
    QComboBox *m_mask = nullptr;
    const TBRDataSetOwner *m_component = nullptr;
    std::function<bool(QString &)> m_builder;
};

class TBRExprEditor : public TBRLabelEditor
{
public:
    // control: a TBRExpr.
    explicit TBRExprEditor(TBRPrintable *control);

    QString EditedClassName() const override; // "TBRExpr"
    QString GetText() const override; // the Expression
    QString TypeIdentifier() const override; // "BREXPR"
    QString Description() const override; // "Expression Control"
    void SetText(const QString &text) override;

    // The form that holds the report: its data sets are offered by the builder (not owned).
    void SetComponent(const TBRDataSetOwner *component) { m_component = component; }

    std::unique_ptr<TBRLabelEditorForm> CreateForm(QWidget *parent = nullptr) override;
    bool ApplyForm(const TBRLabelEditorForm &form) override;

private:
    TBRExpr *m_expr;
    const TBRDataSetOwner *m_component = nullptr;
};

// The design-time editor of a control: TBRExprEditor for an expression control,
// TBRLabelEditor for a label, the neutral TBRPrintableEditor for any other printable.
std::unique_ptr<TBRPrintableEditor> BRCreatePrintableEditor(TBRPrintable *control);
