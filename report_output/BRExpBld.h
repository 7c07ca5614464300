#pragma once
// The expression builder: the dialog in which a report designer writes an expression. A
// wrapping text box, buttons that insert operators, data-set fields, library functions (with
// a page asking for each argument) and environment entries at the cursor, a validation that
// computes the expression on the spot, OK and Cancel. One page is shown at a time; the
// sub-pages return to the main page when confirmed or cancelled. Widgets carry their
// designer names as object names. The builder does not own the data sets or environments.
#include "report/BRDataSets.h"

#include <QDialog>
#include <QPlainTextEdit>

#include <functional>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class TBREvEnvironment;

// The expression box: a text box that wraps its text. Enter goes to the dialog's default
// button, Ctrl+Enter starts a new line.
class TWordWrapEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TWordWrapEdit(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// Opens a nested builder for one text (an argument, a named expression): caption, text in
// and out, and the window to embed it in. Returns whether OK was chosen.
using TBRNestedBuilder = std::function<bool(const QString &caption, QString &expression, QWidget *parent)>;

class TBRExpressionBuilder : public QDialog
{
    Q_OBJECT
public:
    // Choice marks of a page.
    enum Choice { Waiting = 0, ChoiceOK = 1, ChoiceCancelled = 2 };
    enum Page { MainPage, DataFieldPage, FunctionPage, FuncParamsPage, VariablePage };

    // component: whose data sets are offered (with those of forms); local: may be null.
    TBRExpressionBuilder(const TBRDataSetOwner *component, TBREvEnvironment *local, QWidget *parent = nullptr,
        const std::vector<const TBRDataSetOwner *> &forms = {});
    ~TBRExpressionBuilder() override;

    // A non-empty caption replaces the heading text.
    void SetCaption(const QString &caption);
    // The text box starts with the expression and the cursor at its end.
    void SetExpression(const QString &expression);
    // The box's text with its line breaks removed.
    QString Expression() const;
    // Replaces the selection of the text box and puts the cursor behind the text.
    void InsertAtCursor(const QString &text);

    Page CurrentPage() const;
    Choice MainChoice() const { return m_choice[MainPage]; }
    Choice PageChoice(Page page) const { return m_choice[page]; }
    bool Aborted() const { return m_abort; }
    // The data sets listed in AvailableDatasets.
    const TBRDataSetList &DataSets() const { return m_dataSets; }

    // How argument rows open their nested builder (default: ShowExpressionBuilder embedded
    // in this window) and how "Modify variables" edits the environment (default:
    // ShowEnvironmentEditor on the local environment with global editing allowed).
    void SetNestedBuilder(TBRNestedBuilder opener) { m_nestedBuilder = std::move(opener); }
    void SetVariablesEditor(std::function<void(TBREvEnvironment *local)> editor)
    {
        m_variablesEditor = std::move(editor);
    }

    // The validation message for an expression: "ERROR: " and the error, or the success
    // text followed by the value.
    QString ValidationText(const QString &expression) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMainPage(QWidget *page);
    void buildDataFieldPage(QWidget *page);
    void buildFunctionPage(QWidget *page);
    void buildFuncParamsPage(QWidget *page);
    void buildVariablePage(QWidget *page);
    void fillLists();
    void fillVariables();
    void showPage(Page page);
    void closePage(Page page, Choice choice);
    void datasetChosen();
    void insertDataField();
    void categoryChosen();
    void functionChosen();
    void continueFunction();
    void openArgumentBuilder(int row);
    void insertFunction();
    void clearArguments();
    void variableChosen();
    void insertVariable();
    void validate();
    void finish(Choice choice);

    const TBRDataSetOwner *m_component;
    std::vector<const TBRDataSetOwner *> m_forms;
    TBREvEnvironment *m_local;
    TBRDataSetList m_dataSets;
    Choice m_choice[5] = { Waiting, Waiting, Waiting, Waiting, Waiting };
    bool m_abort = false;
    TBRNestedBuilder m_nestedBuilder;
    std::function<void(TBREvEnvironment *)> m_variablesEditor;

    QStackedWidget *m_pages = nullptr;
    QLabel *m_heading = nullptr;
    TWordWrapEdit *m_edit = nullptr;
    QListWidget *m_datasets = nullptr;
    QListWidget *m_fields = nullptr;
    QListWidget *m_categories = nullptr;
    QListWidget *m_functions = nullptr;
    QLabel *m_funcName = nullptr;
    QLabel *m_funcDescription = nullptr;
    QLabel *m_copyFuncName = nullptr;
    QLabel *m_copyFuncDescription = nullptr;
    QScrollArea *m_paramBox = nullptr;
    QWidget *m_paramRows = nullptr;
    std::vector<QLineEdit *> m_argumentEdits;
    QString m_functionName;
    QListWidget *m_variables = nullptr;
    QLabel *m_variableValue = nullptr;
};

// Opens the builder on expression. Without a parent window it runs as a modal dialog; with
// one it is placed inside that window (top-left corner, no border) until OK or Cancel. On OK
// returns true and expression becomes the text of the box without line breaks; otherwise
// returns false and expression is emptied.
bool ShowExpressionBuilder(const QString &caption, QString &expression, const TBRDataSetOwner *component,
    TBREvEnvironment *local, QWidget *parent, const std::vector<const TBRDataSetOwner *> &forms = {});
