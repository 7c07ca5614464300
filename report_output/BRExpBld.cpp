/*
 * Implements the expression builder: a fixed-size window with a banner above a stack of five
 * pages. The main page holds the expression editor; the other pages pick a data field, a library
 * function and then its arguments, or an environment variable, and insert the result at the
 * cursor. Each page records its outcome in m_choice: showPage sets Waiting, while closePage and
 * finish set OK or Cancelled. ShowExpressionBuilder reads the main page's choice to decide whether
 * to return the edited text. Argument fields open nested builders, and the variable page opens the
 * environment editor, through replaceable callbacks.
 */
#include "report_output/BRExpBld.h"

#include "report_output/BREnvEd.h"

#include "report/BRExpr.h"
#include "report/BRExprEnv.h"
#include "report/BRExprLib.h"

#include "platform/ui/Dialogs.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

namespace
{

// A builder embedded at (0, 0) in a host of the same client size, such as the environment editor,
// covers the host completely.
constexpr int kClientWidth = 378;
constexpr int kClientHeight = 317;
constexpr int kBannerHeight = 40;
// Also used as the scroll step, so one step on the parameter page moves exactly one row.
constexpr int kRowHeight = 40; // one argument row on the parameter page

// autoDefault is off so that a focused button does not take over Enter from the OK button made
// default on the main page.
QPushButton *button(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    b->setAutoDefault(false);
    return b;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    return l;
}

QListWidget *list(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *l = new QListWidget(parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    return l;
}

// The edit accepts Ctrl+Enter line breaks, but the expression is used as one line. CR and LF are
// removed without putting in a space, so "a\nb" becomes "ab".
QString withoutLineBreaks(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

// The text of an argument-row label for an argument letter, filled with the row number.
QString argumentText(QChar letter, int number)
{
    // The letter is compared without case. Example: 'n' with number 3 gives "Argument 3 - numeric
    // value"; any letter other than B, N or S gives the plain "value" text.
    QString pattern;
    switch (letter.toUpper().unicode()) {
    case 'B':
        pattern = QStringLiteral("Argument %1 - logical value");
        break;
    case 'N':
        pattern = QStringLiteral("Argument %1 - numeric value");
        break;
    case 'S':
        pattern = QStringLiteral("Argument %1 - text Value");
        break;
    default:
        pattern = QStringLiteral("Argument %1 - value");
        break;
    }
    return pattern.arg(number);
}

} // namespace

// ---- TWordWrapEdit

TWordWrapEdit::TWordWrapEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
    // Lines wrap at the widget width with no horizontal scrolling, and Tab moves the focus instead
    // of inserting a tab.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
}

void TWordWrapEdit::keyPressEvent(QKeyEvent *event)
{
    // Plain Enter is passed on to the dialog, which presses its default button.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & Qt::ControlModifier)) {
        event->ignore(); // the dialog's default button
        return;
    }
    // Ctrl+Enter is the only way to type a line break.
    if (enter) {
        insertPlainText(QStringLiteral("\n"));
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// ---- TBRExpressionBuilder

TBRExpressionBuilder::TBRExpressionBuilder(const TBRDataSetOwner *component, TBREvEnvironment *local,
    QWidget *parent, const std::vector<const TBRDataSetOwner *> &forms)
    : QDialog(parent)
    , m_component(component)
    , m_forms(forms)
    , m_local(local)
    , m_dataSets(ListDataSets(component, forms))
{
    // m_dataSets is filled in the initializer list, before the lists below are filled from it.
    setObjectName(QStringLiteral("BRExpressionBuilder"));
    setWindowTitle(QStringLiteral("Expression Builder"));
    setFixedSize(kClientWidth, kClientHeight);

    auto *banner = new QLabel(QStringLiteral("Expression Builder"), this);
    banner->setObjectName(QStringLiteral("Banner"));
    banner->setGeometry(0, 0, kClientWidth, kBannerHeight);
    banner->setAutoFillBackground(true);
    banner->setStyleSheet(
        QStringLiteral("background-color:#000080;color:white;font-weight:bold;padding-left:12px;"));

    m_pages = new QStackedWidget(this);
    m_pages->setGeometry(0, kBannerHeight, kClientWidth, kClientHeight - kBannerHeight);
    // The pages must be added in the order of the Page values, because widget(MainPage) and
    // similar calls, and CurrentPage, use those values as stack indices.
    const char *names[] = { "MainPage", "DataFieldPage", "FunctionPage", "FuncParamsPage", "VariablePage" };
    for (const char *name : names) {
        auto *page = new QWidget;
        page->setObjectName(QLatin1String(name));
        m_pages->addWidget(page);
    }
    buildMainPage(m_pages->widget(MainPage));
    buildDataFieldPage(m_pages->widget(DataFieldPage));
    buildFunctionPage(m_pages->widget(FunctionPage));
    buildFuncParamsPage(m_pages->widget(FuncParamsPage));
    buildVariablePage(m_pages->widget(VariablePage));
    m_pages->setCurrentIndex(MainPage);

    // The nested builder gets the same component, local environment and forms, so it offers the
    // same data sets. Passing this as the parent embeds it in the window that holds this builder.
    m_nestedBuilder = [this](const QString &caption, QString &expression, QWidget *parentWindow) {
        return ShowExpressionBuilder(caption, expression, m_component, m_local, parentWindow, m_forms);
    };
    // The environment editor is opened with the global environment allowed.
    m_variablesEditor
        = [this](TBREvEnvironment *environment) { ShowEnvironmentEditor(environment, true, this); };
    fillLists();
}

TBRExpressionBuilder::~TBRExpressionBuilder() = default;

void TBRExpressionBuilder::buildMainPage(QWidget *page)
{
    m_heading = label(page, "Heading", QStringLiteral("Enter expression:"), QRect(20, 16, 341, 16));
    m_edit = new TWordWrapEdit(page);
    m_edit->setObjectName(QStringLiteral("Expression"));
    m_edit->setGeometry(20, 36, 341, 91);

    auto *group = new QGroupBox(QStringLiteral("Insert at cursor position"), page);
    group->setObjectName(QStringLiteral("InsertGB"));
    group->setGeometry(20, 132, 341, 104);
    connect(button(group, "InsertDataFieldBtn", QStringLiteral("&Database field"), QRect(8, 20, 105, 23)),
        &QPushButton::clicked, this, [this] { showPage(DataFieldPage); });
    connect(button(group, "InsertFunctionBtn", QStringLiteral("&Function"), QRect(118, 20, 105, 23)),
        &QPushButton::clicked, this, [this] { showPage(FunctionPage); });
    connect(button(group, "InsertVariableBtn", QStringLiteral("&Variable"), QRect(228, 20, 105, 23)),
        &QPushButton::clicked, this, [this] {
            // Refilled first, because the environments may have changed since the list was last
            // filled.
            fillVariables();
            showPage(VariablePage);
        });
    struct Operator {
        const char *name;
        const char *caption;
    } const operators[] = {
        { "AddPlus", "+" },
        { "AddMinus", "-" },
        { "AddMul", "*" },
        { "AddDiv", "/" },
        { "AddEqual", "=" },
        { "AddSmaller", "<" },
        { "AddLarger", ">" },
        { "AddNotEqual", "<>" },
        { "AddLessEqual", "<=" },
        { "AddGreaterEqual", ">=" },
        { "AddNot", "Not" },
        { "AddAnd", "And" },
        { "AddOr", "Or" },
    };
    // Operators are laid out seven per row. Example: index 9 ("<=") is row 1, column 2, so it sits
    // at x = 8 + 2*47 = 102, y = 50 + 26 = 76.
    int index = 0;
    for (const Operator &op : operators) {
        const int row = index / 7;
        const int column = index % 7;
        const QString caption = QLatin1String(op.caption);
        auto *b = button(group, op.name, caption, QRect(8 + column * 47, 50 + row * 26, 44, 23));
        connect(b, &QPushButton::clicked, this,
            [this, caption] { InsertAtCursor(QLatin1Char(' ') + caption + QLatin1Char(' ')); });
        ++index;
    }

    connect(button(page, "Clear", QStringLiteral("&Clear"), QRect(20, 244, 75, 25)), &QPushButton::clicked,
        this, [this] { m_edit->clear(); });
    connect(button(page, "ValidateBtn", QStringLiteral("Valida&te"), QRect(100, 244, 75, 25)),
        &QPushButton::clicked, this, &TBRExpressionBuilder::validate);
    auto *ok = button(page, "OK", QStringLiteral("OK"), QRect(206, 244, 75, 25));
    // As the default button, OK receives the plain Enter that the edit passes on.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { finish(ChoiceOK); });
    connect(button(page, "Cancel", QStringLiteral("Cancel"), QRect(286, 244, 75, 25)), &QPushButton::clicked,
        this, [this] { finish(ChoiceCancelled); });
}

void TBRExpressionBuilder::buildDataFieldPage(QWidget *page)
{
    label(page, nullptr, QStringLiteral("Select dataset"), QRect(20, 8, 160, 16));
    m_datasets = list(page, "AvailableDatasets", QRect(20, 26, 160, 208));
    label(page, nullptr, QStringLiteral("Available fields"), QRect(200, 8, 160, 16));
    m_fields = list(page, "AvailableFields", QRect(200, 26, 160, 208));
    // Choosing a data set lists its fields; a double-click on a field inserts it as if OK had been
    // pressed.
    connect(m_datasets, &QListWidget::currentRowChanged, this, &TBRExpressionBuilder::datasetChosen);
    connect(m_fields, &QListWidget::itemDoubleClicked, this, [this] { closePage(DataFieldPage, ChoiceOK); });
    connect(button(page, "DataFieldOKBtn", QStringLiteral("OK"), QRect(206, 244, 75, 25)),
        &QPushButton::clicked, this, [this] { closePage(DataFieldPage, ChoiceOK); });
    connect(button(page, "DataFieldCancelBtn", QStringLiteral("Cancel"), QRect(286, 244, 75, 25)),
        &QPushButton::clicked, this, [this] { closePage(DataFieldPage, ChoiceCancelled); });
}

void TBRExpressionBuilder::buildFunctionPage(QWidget *page)
{
    m_categories = list(page, "Categories", QRect(10, 8, 110, 140));
    m_categories->addItems(BRFunctionCategories());
    m_functions = list(page, "AvailableFunc", QRect(128, 8, 240, 140));
    m_funcName = label(page, "FuncName", QString(), QRect(10, 154, 358, 16));
    QFont bold = m_funcName->font();
    bold.setBold(true);
    m_funcName->setFont(bold);
    m_funcDescription = label(page, "FuncDescription", QString(), QRect(10, 172, 358, 64));
    m_funcDescription->setWordWrap(true);
    m_funcDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(m_categories, &QListWidget::currentRowChanged, this, &TBRExpressionBuilder::categoryChosen);
    connect(m_functions, &QListWidget::currentRowChanged, this, &TBRExpressionBuilder::functionChosen);
    // A double-click and the Continue button both go through continueFunction, never through
    // closePage.
    connect(m_functions, &QListWidget::itemDoubleClicked, this, &TBRExpressionBuilder::continueFunction);
    connect(button(page, "FunctionOKBtn", QStringLiteral("Continue"), QRect(206, 244, 75, 25)),
        &QPushButton::clicked, this, &TBRExpressionBuilder::continueFunction);
    connect(button(page, "FunctionCancelBtn", QStringLiteral("Cancel"), QRect(286, 244, 75, 25)),
        &QPushButton::clicked, this, [this] { closePage(FunctionPage, ChoiceCancelled); });
    // Row 0 lists every function, so the page starts out full.
    m_categories->setCurrentRow(0);
}

void TBRExpressionBuilder::buildFuncParamsPage(QWidget *page)
{
    auto *group = new QGroupBox(QStringLiteral("Enter parameters for function"), page);
    group->setGeometry(10, 4, 358, 234);
    m_copyFuncName = label(group, "CopyFuncName", QString(), QRect(10, 18, 338, 16));
    QFont bold = m_copyFuncName->font();
    bold.setBold(true);
    m_copyFuncName->setFont(bold);
    m_copyFuncDescription = label(group, "CopyFuncDescription", QString(), QRect(10, 36, 338, 40));
    m_copyFuncDescription->setWordWrap(true);
    m_copyFuncDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_paramBox = new QScrollArea(group);
    m_paramBox->setObjectName(QStringLiteral("FuncParamSB"));
    m_paramBox->setGeometry(10, 80, 338, 146);
    m_paramBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar is always on, so the viewport width read by continueFunction does not change
    // once the rows are put in.
    m_paramBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_paramBox->verticalScrollBar()->setSingleStep(kRowHeight);
    connect(button(page, "FuncParamOkBtn", QStringLiteral("OK"), QRect(206, 244, 75, 25)),
        &QPushButton::clicked, this, [this] { closePage(FuncParamsPage, ChoiceOK); });
    connect(button(page, "FuncArgCancelBtn", QStringLiteral("Cancel"), QRect(286, 244, 75, 25)),
        &QPushButton::clicked, this, [this] { closePage(FuncParamsPage, ChoiceCancelled); });
}

void TBRExpressionBuilder::buildVariablePage(QWidget *page)
{
    auto *group = new QGroupBox(QStringLiteral("Select variable"), page);
    group->setGeometry(10, 4, 358, 234);
    m_variables = list(group, "AvailableVariables", QRect(10, 20, 338, 160));
    label(group, nullptr, QStringLiteral("Value :"), QRect(10, 188, 44, 16));
    m_variableValue = label(group, "VariableValue", QString(), QRect(58, 188, 290, 40));
    m_variableValue->setWordWrap(true);
    m_variableValue->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(m_variables, &QListWidget::currentRowChanged, this, &TBRExpressionBuilder::variableChosen);
    connect(
        m_variables, &QListWidget::itemDoubleClicked, this, [this] { closePage(VariablePage, ChoiceOK); });
    connect(button(page, "ModifyVariables", QStringLiteral("&Modify variables"), QRect(10, 244, 120, 25)),
        &QPushButton::clicked, this, [this] {
            // m_local may be null, in which case the editor shows only the global environment. The
            // list is refilled after the editor returns.
            if (m_variablesEditor)
                m_variablesEditor(m_local);
            fillVariables();
        });
    connect(button(page, "VariableOKBtn", QStringLiteral("OK"), QRect(206, 244, 75, 25)),
        &QPushButton::clicked, this, [this] { closePage(VariablePage, ChoiceOK); });
    connect(button(page, "VariableCancelBtn", QStringLiteral("Cancel"), QRect(286, 244, 75, 25)),
        &QPushButton::clicked, this, [this] { closePage(VariablePage, ChoiceCancelled); });
}

void TBRExpressionBuilder::fillLists()
{
    m_datasets->clear();
    for (const TBRDataSet *dataSet : m_dataSets)
        m_datasets->addItem(dataSet->Name());
    fillVariables();
}

void TBRExpressionBuilder::fillVariables()
{
    // The selection is kept by text across the refill. Local names come first, and a name that
    // exists in both environments is listed twice.
    const QString current = m_variables->currentItem() ? m_variables->currentItem()->text() : QString();
    m_variables->clear();
    if (m_local) {
        for (int i = 0; i < m_local->Count(); ++i)
            m_variables->addItem(m_local->Names(i));
    }
    const TBREvEnvironment &global = BRGlobalEnvironment();
    for (int i = 0; i < global.Count(); ++i)
        m_variables->addItem(global.Names(i));
    const auto found = m_variables->findItems(current, Qt::MatchExactly);
    if (!current.isEmpty() && !found.isEmpty())
        m_variables->setCurrentItem(found.first());
    m_variableValue->clear();
}

void TBRExpressionBuilder::SetCaption(const QString &caption)
{
    // An empty caption keeps "Enter expression:".
    if (!caption.isEmpty())
        m_heading->setText(caption);
}

void TBRExpressionBuilder::SetExpression(const QString &expression)
{
    m_edit->setPlainText(expression);
    // The cursor is put at the end, so the first insertion appends.
    m_edit->moveCursor(QTextCursor::End);
}

QString TBRExpressionBuilder::Expression() const
{
    return withoutLineBreaks(m_edit->toPlainText());
}

void TBRExpressionBuilder::InsertAtCursor(const QString &text)
{
    // Replaces any selection; the selection is then cleared so the next insertion does not
    // overwrite the inserted text.
    m_edit->insertPlainText(text);
    QTextCursor cursor = m_edit->textCursor();
    cursor.clearSelection();
    m_edit->setTextCursor(cursor);
}

TBRExpressionBuilder::Page TBRExpressionBuilder::CurrentPage() const
{
    return static_cast<Page>(m_pages->currentIndex());
}

void TBRExpressionBuilder::showPage(Page page)
{
    m_choice[page] = Waiting;
    m_pages->setCurrentIndex(page);
}

void TBRExpressionBuilder::closePage(Page page, Choice choice)
{
    // Ignored unless the page is the one shown, so a signal from a page that is no longer on
    // screen has no effect.
    if (m_pages->currentIndex() != page)
        return;
    m_choice[page] = choice;
    if (page == FunctionPage && choice == ChoiceOK)
        return; // continueFunction moves on
    if (choice == ChoiceOK) {
        switch (page) {
        case DataFieldPage:
            insertDataField();
            break;
        case FuncParamsPage:
            insertFunction();
            break;
        case VariablePage:
            insertVariable();
            break;
        default:
            break;
        }
    }
    // The argument rows are dropped on both OK and Cancel, after insertFunction has read them.
    if (page == FuncParamsPage)
        clearArguments();
    m_pages->setCurrentIndex(MainPage);
    m_edit->setFocus();
}

void TBRExpressionBuilder::datasetChosen()
{
    m_fields->clear();
    const int row = m_datasets->currentRow();
    // Rows match m_dataSets by position, because fillLists added the names in that order.
    if (row < 0 || row >= m_dataSets.Count())
        return;
    const TBRDataSet *dataSet = m_dataSets.Items(row);
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        m_fields->addItem(dataSet->FieldName(i));
}

void TBRExpressionBuilder::insertDataField()
{
    const QListWidgetItem *dataSet = m_datasets->currentItem();
    const QListWidgetItem *field = m_fields->currentItem();
    if (!dataSet || !field)
        return;
    // Example: data set "Orders" with field "Total" inserts "Orders.Total".
    InsertAtCursor(dataSet->text() + QLatin1Char('.') + field->text());
}

void TBRExpressionBuilder::categoryChosen()
{
    m_functions->clear();
    m_funcName->clear();
    m_funcDescription->clear();
    const int category = m_categories->currentRow();
    if (category < 0)
        return;
    const TBRFunctionLibrary &library = BRFunctionLibrary();
    // A category row n above 0 lists the entries whose data starts with the digit for n; for
    // example, row 3 matches data beginning with "3". The library index is kept in UserRole, so
    // the entry can still be found after filtering.
    const QChar digit = QLatin1Char(static_cast<char>('0' + category));
    for (int i = 0; i < library.Count(); ++i) {
        const TBRLibraryEntry *entry = library.GetEntry(i);
        if (!entry)
            continue;
        if (category == 0 || entry->data.startsWith(digit)) {
            auto *item = new QListWidgetItem(entry->name, m_functions);
            item->setData(Qt::UserRole, i);
        }
    }
}

void TBRExpressionBuilder::functionChosen()
{
    const QListWidgetItem *item = m_functions->currentItem();
    if (!item) {
        m_funcName->clear();
        m_funcDescription->clear();
        return;
    }
    const TBRLibraryEntry *entry = BRFunctionLibrary().GetEntry(item->data(Qt::UserRole).toInt());
    if (!entry)
        return;
    // The text before the first '|' is the bold name line and the text after it is the
    // description; without a '|', everything goes on the name line.
    const qsizetype bar = entry->description.indexOf(QLatin1Char('|'));
    m_funcName->setText(bar < 0 ? entry->description : entry->description.left(bar));
    m_funcDescription->setText(bar < 0 ? QString() : entry->description.mid(bar + 1));
}

void TBRExpressionBuilder::continueFunction()
{
    if (m_pages->currentIndex() != FunctionPage)
        return;
    const QListWidgetItem *item = m_functions->currentItem();
    const TBRLibraryEntry *entry
        = item ? BRFunctionLibrary().GetEntry(item->data(Qt::UserRole).toInt()) : nullptr;
    if (!entry)
        return; // nothing selected: the page stays
    m_choice[FunctionPage] = ChoiceOK;
    m_functionName = entry->name;
    // Each character after the category digit is one argument. Data "2NS" gives two rows,
    // "Argument 1 - numeric value" and "Argument 2 - text Value"; data with no letters inserts the
    // bare name with no parentheses.
    const QString letters = entry->data.mid(1);
    if (letters.isEmpty()) {
        m_pages->setCurrentIndex(MainPage);
        InsertAtCursor(m_functionName);
        m_edit->setFocus();
        return;
    }

    m_copyFuncName->setText(m_funcName->text());
    m_copyFuncDescription->setText(m_funcDescription->text());
    clearArguments();
    m_paramRows = new QWidget;
    const int width = m_paramBox->viewport()->width();
    // Each row is 40 pixels high, with the label on top and the edit 15 pixels below it; rows
    // beyond the 146-pixel viewport scroll.
    m_paramRows->setFixedSize(width, kRowHeight * static_cast<int>(letters.size()));
    for (int i = 0; i < letters.size(); ++i) {
        auto *caption = new QLabel(argumentText(letters[i], i + 1), m_paramRows);
        caption->setObjectName(QStringLiteral("ArgLabel%1").arg(i));
        caption->setGeometry(10, kRowHeight * i, width - 20, 15);
        auto *edit = new QLineEdit(m_paramRows);
        edit->setObjectName(QStringLiteral("ArgEdit%1").arg(i));
        edit->setGeometry(10, kRowHeight * i + 15, width - 60, 21);
        auto *more = new QPushButton(QStringLiteral("..."), m_paramRows);
        more->setObjectName(QStringLiteral("ArgButton%1").arg(i));
        more->setAutoDefault(false);
        more->setGeometry(width - 40, kRowHeight * i + 15, 20, 20);
        connect(more, &QPushButton::clicked, this, [this, i] { openArgumentBuilder(i); });
        m_argumentEdits.push_back(edit);
    }
    m_paramBox->setWidget(m_paramRows);
    showPage(FuncParamsPage);
    if (!m_argumentEdits.empty())
        m_argumentEdits.front()->setFocus();
}

void TBRExpressionBuilder::openArgumentBuilder(int row)
{
    if (row < 0 || row >= static_cast<int>(m_argumentEdits.size()) || !m_nestedBuilder)
        return;
    // Guarded, because the nested builder runs its own event loop, during which the rows can be
    // deleted.
    QPointer<QLineEdit> edit = m_argumentEdits[static_cast<size_t>(row)];
    QString text = edit->text();
    const QString caption
        = QStringLiteral("Enter %1. parameter for %2").arg(row + 1).arg(m_copyFuncName->text());
    if (m_nestedBuilder(caption, text, this) && edit)
        edit->setText(text);
    if (edit)
        edit->setFocus();
}

void TBRExpressionBuilder::insertFunction()
{
    QString joined;
    // A comma goes only before a non-empty text that follows something. Texts "a", "", "c" give
    // "a,c", and "", "b" give "b".
    for (const QLineEdit *edit : m_argumentEdits) {
        const QString text = edit->text();
        if (!joined.isEmpty() && !text.isEmpty())
            joined += QLatin1Char(',');
        joined += text;
    }
    InsertAtCursor(m_functionName + QLatin1Char('(') + joined + QLatin1Char(')'));
}

void TBRExpressionBuilder::clearArguments()
{
    m_argumentEdits.clear();
    if (m_paramRows) {
        // Deleting the taken widget also deletes its edits, so m_argumentEdits is cleared first to
        // leave no pointers to them.
        delete m_paramBox->takeWidget();
        m_paramRows = nullptr;
    }
}

void TBRExpressionBuilder::variableChosen()
{
    const QListWidgetItem *item = m_variables->currentItem();
    if (!item) {
        m_variableValue->clear();
        return;
    }
    const QString name = item->text();
    // A name in the local environment takes precedence over the same name in the global one.
    TBREvEnvironment *environment = m_local && m_local->IndexOf(name) >= 0 ? m_local : &BRGlobalEnvironment();
    const int index = environment->IndexOf(name);
    const TBREvEmbeddedFunction *entry = index >= 0 ? environment->Objects(index) : nullptr;
    m_variableValue->setText(entry ? entry->Expression() : QString());
}

void TBRExpressionBuilder::insertVariable()
{
    if (const QListWidgetItem *item = m_variables->currentItem())
        InsertAtCursor(item->text());
}

QString TBRExpressionBuilder::ValidationText(const QString &expression) const
{
    TBREvEnvironment &global = BRGlobalEnvironment();
    // Both environments are prepared before evaluating and unprepared afterwards in reverse order.
    // The evaluator is scoped so that it is destroyed before the Unprepare calls.
    global.Prepare();
    if (m_local)
        m_local->Prepare();
    TBRDataSetList dataSets;
    for (TBRDataSet *dataSet : m_dataSets)
        dataSets.Add(dataSet);
    QString text;
    {
        TBREvaluator evaluator;
        evaluator.SetDataSets(&dataSets);
        evaluator.SetEnvironment(m_local);
        // Line breaks are removed, as in Expression, so the text checked is the text that would be
        // returned.
        const TBREvResult result = evaluator.Calculate(withoutLineBreaks(expression));
        if (result.isError())
            text = QStringLiteral("ERROR: ") + result.stringValue;
        else
            text = QStringLiteral("There are no errors. The result is : ") + BREvResultToString(result);
    }
    if (m_local)
        m_local->Unprepare();
    global.Unprepare();
    return text;
}

void TBRExpressionBuilder::validate()
{
    platform::ui::MessageRequest request;
    request.title = QCoreApplication::applicationName();
    request.text = ValidationText(m_edit->toPlainText());
    request.flags = platform::ui::MbOk;
    platform::ui::dialogs().messageBox(this, request);
}

void TBRExpressionBuilder::finish(Choice choice)
{
    // accept and reject emit finished, which ends the embedded wait in ShowExpressionBuilder.
    m_choice[MainPage] = choice;
    if (choice == ChoiceOK)
        accept();
    else
        reject();
}

void TBRExpressionBuilder::keyPressEvent(QKeyEvent *event)
{
    // Escape or Space while the form itself holds the focus ends the builder.
    if ((event->key() == Qt::Key_Escape || event->key() == Qt::Key_Space) && focusWidget() == nullptr) {
        m_abort = true;
        // The main choice stays OK if it was already OK; otherwise it becomes Cancelled.
        finish(m_choice[MainPage] == ChoiceOK ? ChoiceOK : ChoiceCancelled);
        return;
    }
    if (event->key() == Qt::Key_Escape && m_pages->currentIndex() != MainPage) {
        // Escape on a sub-page cancels only that page and returns to the main page.
        closePage(CurrentPage(), ChoiceCancelled);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        finish(ChoiceCancelled);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TBRExpressionBuilder::closeEvent(QCloseEvent *event)
{
    // Sub-pages become Cancelled, but a main OK is kept, so closing after OK still returns the
    // text.
    for (int page = DataFieldPage; page <= VariablePage; ++page)
        m_choice[page] = ChoiceCancelled;
    if (m_choice[MainPage] != ChoiceOK)
        m_choice[MainPage] = ChoiceCancelled;
    QDialog::closeEvent(event);
}

namespace
{

// Ends the embedded builder's wait when its host window is closed (hidden by the program,
// not minimised).
class HostCloseWatch : public QObject
{
public:
    explicit HostCloseWatch(QEventLoop &loop)
        : m_loop(loop)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Returning false lets the host handle the event as usual. A Hide caused by the program is
        // not spontaneous, while one caused by minimising is.
        if (event->type() == QEvent::Hide && !event->spontaneous())
            m_loop.quit();
        return false;
    }

private:
    QEventLoop &m_loop;
};

} // namespace

bool ShowExpressionBuilder(const QString &caption, QString &expression, const TBRDataSetOwner *component,
    TBREvEnvironment *local, QWidget *parent, const std::vector<const TBRDataSetOwner *> &forms)
{
    QWidget *host = parent ? parent->window() : nullptr;
    // Held in a QPointer because the builder, as a child of the host, can be destroyed with the
    // host during the wait.
    QPointer<TBRExpressionBuilder> builder = new TBRExpressionBuilder(component, local, host, forms);
    builder->SetCaption(caption);
    builder->SetExpression(expression);
    if (host) {
        // Embedded: a borderless child in the caller's window until OK or Cancel, or until
        // the window closes or goes away with the builder in it.
        builder->setWindowFlags(Qt::Widget);
        builder->move(0, 0);
        builder->show();
        builder->raise();
        QEventLoop loop;
        QObject::connect(builder, &QDialog::finished, &loop, &QEventLoop::quit);
        // The loop also ends if the builder is destroyed while the loop waits.
        QObject::connect(builder, &QObject::destroyed, &loop, &QEventLoop::quit);
        HostCloseWatch watch(loop);
        const QPointer<QWidget> hostAlive = host;
        host->installEventFilter(&watch);
        loop.exec();
        // The filter is removed only from a host that still exists; the watch itself goes out of
        // scope right after.
        if (hostAlive)
            host->removeEventFilter(&watch);
    } else {
        // Without a host, the builder runs as an ordinary modal dialog.
        builder->exec();
    }
    const bool ok = builder && builder->MainChoice() == TBRExpressionBuilder::ChoiceOK;
    // On any outcome other than OK, including a destroyed builder, the caller's expression is set
    // to an empty string.
    expression = ok ? builder->Expression() : QString();
    // Deleting a null pointer does nothing, so this is harmless when the builder is already gone.
    delete builder.data();
    return ok;
}
