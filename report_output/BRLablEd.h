#pragma once
// Design-time editors of text controls. TBRPrintableEditor is the editor protocol of a
// printable (colour, font, text, alignment, identification, and an edit dialog);
// TBRLabelEditor edits a TBRLabel through the "Text Settings" dialog. Editors keep a
// non-owning pointer to their control. Sizes in the dialog are in the report's unit
// (millimetres without a report).
#include "report/BRExportIntf.h"

#include "platform/gdi/GdiTypes.h"

#include <QDialog>
#include <QString>

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TBRPrintable;
class TBRCustomLabel;
class TBRLabel;

// The editor protocol of a printable; the base answers neutral values and edits nothing.
class TBRPrintableEditor
{
public:
    explicit TBRPrintableEditor(TBRPrintable *component);
    virtual ~TBRPrintableEditor();
    TBRPrintableEditor(const TBRPrintableEditor &) = delete;
    TBRPrintableEditor &operator=(const TBRPrintableEditor &) = delete;

    virtual platform::gdi::ColorRef GetColor() const;
    virtual platform::gdi::Font GetFont() const;
    virtual QString EditedClassName() const; // "TBRPrintable"
    virtual QString GetText() const;
    virtual QString TypeIdentifier() const;
    virtual QString Description() const;
    virtual TAlignment GetAlignment() const;
    virtual void SetAlignment(TAlignment value);
    virtual void SetColor(platform::gdi::ColorRef value);
    virtual void SetFont(const platform::gdi::Font &font);
    virtual void SetText(const QString &text);
    // Opens the control's settings dialog (modal); true when OK was chosen.
    virtual bool Edit();

    TBRPrintable *Component() const { return m_component; }

private:
    TBRPrintable *m_component;
};

// "Text Settings": the text, AutoSize, Stretch, Transparent, Width and Height.
class TBRLabelEditorForm : public QDialog
{
    Q_OBJECT
public:
    explicit TBRLabelEditorForm(QWidget *parent = nullptr);

    QLineEdit *Value() const { return m_value; }
    QCheckBox *AutoSize() const { return m_autoSize; }
    QCheckBox *Stretch() const { return m_stretch; }
    QCheckBox *Transparent() const { return m_transparent; }
    QLineEdit *WidthBox() const { return m_width; }
    QLineEdit *HeightBox() const { return m_height; }
    QPushButton *OKBtn() const { return m_ok; }

    // Whether both size boxes hold numbers; otherwise tells the user which one does not.
    bool CheckSizes();

protected:
    QGroupBox *m_group = nullptr;
    QLabel *m_valueLabel = nullptr;
    QLineEdit *m_value = nullptr;
    QCheckBox *m_autoSize = nullptr;
    QCheckBox *m_stretch = nullptr;
    QCheckBox *m_transparent = nullptr;
    QLineEdit *m_width = nullptr;
    QLineEdit *m_height = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

class TBRLabelEditor : public TBRPrintableEditor
{
public:
    // control: a TBRLabel (any text control is accepted).
    explicit TBRLabelEditor(TBRPrintable *control);

    platform::gdi::ColorRef GetColor() const override;
    platform::gdi::Font GetFont() const override;
    QString EditedClassName() const override; // "TBRLabel"
    QString GetText() const override; // the Caption
    QString TypeIdentifier() const override; // "BRLABEL"
    QString Description() const override; // "Text Control"
    TAlignment GetAlignment() const override;
    void SetAlignment(TAlignment value) override;
    void SetColor(platform::gdi::ColorRef value) override;
    void SetFont(const platform::gdi::Font &font) override;
    void SetText(const QString &text) override;
    bool Edit() override;

    // The dialog filled from the control, and writing an accepted dialog back: false (and
    // nothing written) when a size box does not hold a number.
    virtual std::unique_ptr<TBRLabelEditorForm> CreateForm(QWidget *parent = nullptr);
    virtual bool ApplyForm(const TBRLabelEditorForm &form);

protected:
    TBRCustomLabel *Control() const { return m_control; }
    void FillCommon(TBRLabelEditorForm &form) const;
    bool ApplyCommon(const TBRLabelEditorForm &form);

private:
    TBRCustomLabel *m_control;
};
