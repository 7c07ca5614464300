// The expression builder and the expression, label and environment editors, driven
// without modal loops: dialogs are opened non-modally, buttons clicked, results read.
#include "WidgetTestApp.h"

#include "report_output/BREnvEd.h"
#include "report_output/BRExpBld.h"
#include "report_output/BRExprEd.h"
#include "report_output/BRLablEd.h"

#include "report/BRCtrls.h"
#include "report/BRDataSets.h"
#include "report/BRExprEnv.h"
#include "report/BRExprLib.h"

#include "platform/ui/ScriptedDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

// Returns the first descendant with this object name and type; a missing one fails the current
// test through EXPECT but still returns nullptr, so each caller must cope with null.
template <class T> T *child(const QWidget &parent, const char *name)
{
    T *found = parent.findChild<T *>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Clicks a named push button; when none is found only the expectation inside child fails and
// nothing is clicked, so the test goes on.
void click(const QWidget &parent, const char *name)
{
    if (auto *button = child<QPushButton>(parent, name))
        button->click();
}

// Collects every row text in row order, so a whole list can be compared with a QStringList in one
// expectation.
QStringList items(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Makes the row with exactly this text current; ASSERT here returns from this helper only, so the
// calling test keeps running with the failure recorded.
void select(QListWidget *list, const QString &text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    list->setCurrentItem(found.first());
}

// Each test gets one in-memory dataset with one positioned record under an owner, plus a local
// environment with one entry; message boxes go to a scripted service whose messages the tests read
// back.
class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An application object must exist before any widget is built.
        ensureWidgetApp();
        BRGlobalEnvironment();
        // The record is appended before the dataset is activated and First positions on it, so
        // field expressions read this record (validation expects the two fields joined by a
        // blank).
        m_data.AppendRecord({ QStringLiteral("Ayşe"), QStringLiteral("Yılmaz") });
        m_data.SetActive(true);
        m_data.First();
        m_owner.AddDataSet(&m_data);
        // Listed later in upper case as TOPLAM; its expression 1+2 gives 3, so "TOPLAM * 2"
        // validates to 6.
        m_local.AddFunction(QStringLiteral("Toplam"), QStringLiteral("1+2"));
    }

    QString editText(const TBRExpressionBuilder &builder) const
    {
        return child<QPlainTextEdit>(builder, "Expression")->toPlainText();
    }

    // Dataset QryKisi with the string fields ADI and SOYADI; inserted field names take the form
    // QryKisi.SOYADI.
    TBRMemoryDataSet m_data { QStringLiteral("QryKisi"),
        { { QStringLiteral("ADI"), TBRFieldKind::String },
            { QStringLiteral("SOYADI"), TBRFieldKind::String } } };
    TBRDataSetOwner m_owner;
    TBREvEnvironment m_local;
    platform::ui::ScriptedDialogs m_dialogs;
    // Members are built in declaration order and destroyed in reverse, so this scope starts after
    // m_dialogs and ends before it; moving it above m_dialogs would hand it a service not yet
    // constructed.
    platform::ui::ScopedDialogService m_scope { m_dialogs };
};

} // namespace

TEST_F(DialogTest, BuilderInsertsOperatorsAtTheCursor)
{
    TBRExpressionBuilder builder(&m_owner, &m_local);
    builder.show();
    // Expected size of the builder once shown.
    EXPECT_EQ(builder.size(), QSize(378, 317));
    EXPECT_EQ(child<QLabel>(builder, "Heading")->text(), QStringLiteral("Enter expression:"));
    // An empty caption leaves the default heading instead of blanking it.
    builder.SetCaption(QString());
    EXPECT_EQ(child<QLabel>(builder, "Heading")->text(), QStringLiteral("Enter expression:"));
    builder.SetCaption(QStringLiteral("Toplam tutar"));
    EXPECT_EQ(child<QLabel>(builder, "Heading")->text(), QStringLiteral("Toplam tutar"));

    builder.SetExpression(QStringLiteral("A"));
    // Each operator goes in with a blank on both sides: "A" becomes "A And " and then "A And  <=
    // ", hence the double blank.
    click(builder, "AddAnd");
    click(builder, "AddLessEqual");
    EXPECT_EQ(editText(builder), QStringLiteral("A And  <= "));
    // A selection is replaced.
    auto *edit = child<QPlainTextEdit>(builder, "Expression");
    // Selects the single character "A" from position 0 to 1.
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(1, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    // " Not " replaces the selection; the cursor ends just past it at 5, the length of " Not ",
    // with nothing selected.
    click(builder, "AddNot");
    EXPECT_EQ(editText(builder), QStringLiteral(" Not  And  <= "));
    EXPECT_FALSE(edit->textCursor().hasSelection());
    EXPECT_EQ(edit->textCursor().position(), 5);
    click(builder, "Clear");
    EXPECT_EQ(editText(builder), QString());
}

// OK returns true with the edited text; Cancel returns false and clears the in/out string.
TEST_F(DialogTest, ShowExpressionBuilderReturnsTheTextOnOneLineOrNothing)
{
    struct Case {
        const char *name;
        const char *button;
        bool ok;
        QString result;
    } const cases[] = {
        { "ok", "OK", true, QStringLiteral("1+2*3") },
        { "cancel", "Cancel", false, QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        host.resize(400, 400);
        host.show();
        // A zero-delay timer fires only once ShowExpressionBuilder is waiting in its own event
        // loop, so the builder already exists as a child of host.
        QTimer::singleShot(0, &host, [&] {
            auto *builder = host.findChild<TBRExpressionBuilder *>();
            // ASSERT here leaves only the lambda; the builder is then never closed and the wait
            // would not end.
            ASSERT_NE(builder, nullptr);
            // Embedded in the caller's window at its top-left corner.
            EXPECT_EQ(builder->pos(), QPoint(0, 0));
            EXPECT_EQ(child<QLabel>(*builder, "Heading")->text(), QStringLiteral("Parametre"));
            // Typed on several lines; the line breaks are removed, not replaced by blanks.
            child<QPlainTextEdit>(*builder, "Expression")->setPlainText(QStringLiteral("1+\r\n2*\n3"));
            click(*builder, c.button);
        });
        // Starts non-empty so that a cancel visibly clears it.
        QString expression = QStringLiteral("eski");
        EXPECT_EQ(
            ShowExpressionBuilder(QStringLiteral("Parametre"), expression, &m_owner, &m_local, &host), c.ok);
        EXPECT_EQ(expression, c.result);
        // Once the call returns the builder is no longer a child of the host.
        EXPECT_EQ(host.findChild<TBRExpressionBuilder *>(), nullptr);
    }
}

// The wait in ShowExpressionBuilder must end when its host is closed or deleted; both ways it
// returns false and clears the expression.
TEST_F(DialogTest, EmbeddedBuilderEndsWithItsHostWindow)
{
    struct Case {
        const char *name;
        bool destroyHost;
    } const cases[] = { { "host closed", false }, { "host destroyed", true } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Allocated on the heap so the timer lambda can delete it; the QPointer turns null when
        // that happens.
        auto *host = new QWidget;
        host->resize(400, 400);
        host->show();
        const QPointer<QWidget> hostAlive = host;
        // The lambda captures host and c by reference; both outlive it because the call below
        // blocks until the builder is gone.
        QTimer::singleShot(0, host, [&] {
            ASSERT_NE(host->findChild<TBRExpressionBuilder *>(), nullptr);
            if (c.destroyHost)
                delete host;
            else
                host->close();
        });
        // Should the wait outlive its host, this ends it and the test fails.
        bool stuck = false;
        // After 5000 ms the rescue rejects a still-waiting builder, turning a hang into a test
        // failure instead of a blocked run.
        QTimer rescue;
        rescue.setSingleShot(true);
        QObject::connect(&rescue, &QTimer::timeout, [&] {
            stuck = true;
            // Guards against touching a host the destroy case already deleted.
            if (hostAlive)
                if (auto *builder = hostAlive->findChild<TBRExpressionBuilder *>())
                    builder->reject();
        });
        rescue.start(5000);
        QString expression = QStringLiteral("eski");
        EXPECT_FALSE(ShowExpressionBuilder(QStringLiteral("Parametre"), expression, &m_owner, &m_local, host));
        EXPECT_FALSE(stuck);
        EXPECT_EQ(expression, QString());
        // Only the close case leaves the host alive; the test then deletes it itself.
        if (hostAlive) {
            EXPECT_EQ(hostAlive->findChild<TBRExpressionBuilder *>(), nullptr);
            delete hostAlive.data();
        }
    }
}

TEST_F(DialogTest, FunctionsAreInsertedWithTheirArguments)
{
    TBRExpressionBuilder builder(&m_owner, &m_local);
    builder.show();
    auto *categories = child<QListWidget>(builder, "Categories");
    auto *functions = child<QListWidget>(builder, "AvailableFunc");
    // The category list matches BRFunctionCategories in the same order.
    EXPECT_EQ(items(categories), BRFunctionCategories());

    click(builder, "InsertFunctionBtn");
    EXPECT_EQ(builder.CurrentPage(), TBRExpressionBuilder::FunctionPage);
    // SUM is listed under Statistical while TRUE is not.
    select(categories, QStringLiteral("Statistical"));
    EXPECT_TRUE(items(functions).contains(QStringLiteral("SUM")));
    EXPECT_FALSE(items(functions).contains(QStringLiteral("TRUE")));
    select(functions, QStringLiteral("SUM"));
    EXPECT_EQ(child<QLabel>(builder, "FuncName")->text(), QStringLiteral("SUM(<X>)"));
    EXPECT_EQ(child<QLabel>(builder, "FuncDescription")->text(), QStringLiteral("Sums the numeric <X>"));
    // SUM has an argument, so OK opens the parameter page instead of inserting.
    click(builder, "FunctionOKBtn");
    ASSERT_EQ(builder.CurrentPage(), TBRExpressionBuilder::FuncParamsPage);
    EXPECT_EQ(child<QLabel>(builder, "CopyFuncName")->text(), QStringLiteral("SUM(<X>)"));
    EXPECT_EQ(child<QLabel>(builder, "ArgLabel0")->text(), QStringLiteral("Argument 1 - numeric value"));
    // One argument "x" gives "SUM(x)", and the argument editors are removed once the main page is
    // back.
    child<QLineEdit>(builder, "ArgEdit0")->setText(QStringLiteral("x"));
    click(builder, "FuncParamOkBtn");
    EXPECT_EQ(builder.CurrentPage(), TBRExpressionBuilder::MainPage);
    EXPECT_EQ(editText(builder), QStringLiteral("SUM(x)"));
    EXPECT_EQ(builder.findChild<QLineEdit *>(QStringLiteral("ArgEdit0")), nullptr);

    // A function without arguments goes in bare.
    click(builder, "Clear");
    click(builder, "InsertFunctionBtn");
    // TRUE is found under All, which the Statistical list above lacked.
    select(categories, QStringLiteral("All"));
    select(functions, QStringLiteral("TRUE"));
    // A function with no arguments skips the parameter page and is inserted at once.
    click(builder, "FunctionOKBtn");
    EXPECT_EQ(builder.CurrentPage(), TBRExpressionBuilder::MainPage);
    EXPECT_EQ(editText(builder), QStringLiteral("TRUE"));

    // Empty arguments add nothing; "..." opens a nested builder on its row.
    click(builder, "Clear");
    QString askedCaption;
    // This hook stands in for the nested dialog: it records the caption and answers "c".
    builder.SetNestedBuilder([&](const QString &caption, QString &expression, QWidget *) {
        askedCaption = caption;
        expression = QStringLiteral("c");
        return true;
    });
    click(builder, "InsertFunctionBtn");
    select(functions, QStringLiteral("COPY"));
    click(builder, "FunctionOKBtn");
    EXPECT_EQ(child<QLabel>(builder, "ArgLabel0")->text(), QStringLiteral("Argument 1 - text Value"));
    child<QLineEdit>(builder, "ArgEdit0")->setText(QStringLiteral("a"));
    // ArgButton2 belongs to the third argument; the caption counts from 1 and shows the function's
    // full signature.
    click(builder, "ArgButton2");
    EXPECT_EQ(askedCaption, QStringLiteral("Enter 3. parameter for COPY(<X>, <St>,<Len>)"));
    EXPECT_EQ(child<QLineEdit>(builder, "ArgEdit2")->text(), QStringLiteral("c"));
    click(builder, "FuncParamOkBtn");
    // Arguments "a", empty and "c" give "COPY(a,c)": the empty one is skipped rather than left as
    // an empty slot.
    EXPECT_EQ(editText(builder), QStringLiteral("COPY(a,c)"));

    // Cancel on either page inserts nothing.
    click(builder, "InsertFunctionBtn");
    select(functions, QStringLiteral("SUM"));
    click(builder, "FunctionOKBtn");
    child<QLineEdit>(builder, "ArgEdit0")->setText(QStringLiteral("y"));
    // Cancel on the parameter page, then on the function page, leaves the text as it was; the
    // function page records the cancel.
    click(builder, "FuncArgCancelBtn");
    click(builder, "InsertFunctionBtn");
    click(builder, "FunctionCancelBtn");
    EXPECT_EQ(editText(builder), QStringLiteral("COPY(a,c)"));
    EXPECT_EQ(builder.PageChoice(TBRExpressionBuilder::FunctionPage), TBRExpressionBuilder::ChoiceCancelled);
}

TEST_F(DialogTest, DataFieldsAndVariablesAreInsertedByName)
{
    TBRExpressionBuilder builder(&m_owner, &m_local);
    builder.show();
    auto *datasets = child<QListWidget>(builder, "AvailableDatasets");
    auto *fields = child<QListWidget>(builder, "AvailableFields");
    EXPECT_EQ(items(datasets), QStringList { QStringLiteral("QryKisi") });

    // Without a field nothing goes in.
    click(builder, "InsertDataFieldBtn");
    EXPECT_EQ(builder.CurrentPage(), TBRExpressionBuilder::DataFieldPage);
    select(datasets, QStringLiteral("QryKisi"));
    EXPECT_EQ(items(fields), (QStringList { QStringLiteral("ADI"), QStringLiteral("SOYADI") }));
    // A dataset alone, with no field selected, inserts nothing.
    click(builder, "DataFieldOKBtn");
    EXPECT_EQ(editText(builder), QString());
    click(builder, "InsertDataFieldBtn");
    select(datasets, QStringLiteral("QryKisi"));
    select(fields, QStringLiteral("SOYADI"));
    click(builder, "DataFieldOKBtn");
    EXPECT_EQ(editText(builder), QStringLiteral("QryKisi.SOYADI"));

    // AddPlus adds " + " after the field, and the variable goes after it.
    click(builder, "AddPlus");
    click(builder, "InsertVariableBtn");
    auto *variables = child<QListWidget>(builder, "AvailableVariables");
    const QStringList names = items(variables);
    // The local entry comes first, in upper case, and global names such as APPNAME follow it.
    ASSERT_GE(names.size(), 4);
    EXPECT_EQ(names.front(), QStringLiteral("TOPLAM"));
    EXPECT_TRUE(names.contains(QStringLiteral("APPNAME")));
    select(variables, QStringLiteral("TOPLAM"));
    // Shows the selected variable's expression, not its computed value.
    EXPECT_EQ(child<QLabel>(builder, "VariableValue")->text(), QStringLiteral("1+2"));
    // "Modify variables" edits the local environment; the list follows.
    TBREvEnvironment *edited = nullptr;
    // The hook receives the builder's local environment; an entry it adds appears as KDV once it
    // returns.
    builder.SetVariablesEditor([&](TBREvEnvironment *local) {
        edited = local;
        local->AddFunction(QStringLiteral("Kdv"), QStringLiteral("18"));
    });
    click(builder, "ModifyVariables");
    EXPECT_EQ(edited, &m_local);
    EXPECT_TRUE(items(variables).contains(QStringLiteral("KDV")));
    select(variables, QStringLiteral("TOPLAM"));
    click(builder, "VariableOKBtn");
    EXPECT_EQ(editText(builder), QStringLiteral("QryKisi.SOYADI + TOPLAM"));
}

TEST_F(DialogTest, ValidateComputesTheExpression)
{
    TBRExpressionBuilder builder(&m_owner, &m_local);
    builder.show();
    struct Case {
        QString expression;
        QString message;
    } const cases[] = {
        { QStringLiteral("1/0"), QStringLiteral("ERROR: Cannot divide by 0") },
        { QStringLiteral("'ab' + 'c'"), QStringLiteral("There are no errors. The result is : abc") },
        { QStringLiteral("''"), QStringLiteral("There are no errors. The result is : ") },
        { QStringLiteral("QryKisi.ADI +\n' ' + QryKisi.SOYADI"),
            QStringLiteral("There are no errors. The result is : Ayşe Yılmaz") },
        { QStringLiteral("TOPLAM * 2"), QStringLiteral("There are no errors. The result is : 6") },
    };
    // The global prepare count is taken once; after each validation it must match again and the
    // local count must stay 0, so every prepare during validation is undone.
    const int globalPrepared = BRGlobalEnvironment().PrepareCount();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expression.toStdString());
        builder.SetExpression(c.expression);
        click(builder, "ValidateBtn");
        // Each click reports through the scripted message service, errors included.
        EXPECT_EQ(m_dialogs.lastMessage().text, c.message);
        // Preparing is balanced around the validation.
        EXPECT_EQ(BRGlobalEnvironment().PrepareCount(), globalPrepared);
        EXPECT_EQ(m_local.PrepareCount(), 0);
    }
    // Exactly one message per validation.
    EXPECT_EQ(m_dialogs.messages.size(), std::size(cases));
}

TEST_F(DialogTest, EnvironmentEditorShowsAndEditsEntries)
{
    // With true both radio buttons are offered; the next test shows false hides the global one.
    TBREnvironmentEditor editor(&m_local, true);
    editor.show();
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("User Defined Functions Edtor"));
    auto *grid = child<QTableWidget>(editor, "UDFGrid");
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Name"));
    // Expected column widths of the name and expression columns.
    EXPECT_EQ(grid->columnWidth(0), 123);
    EXPECT_EQ(grid->columnWidth(1), 165);
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("1+2"));

    // A name typed in the grid is stored in upper case.
    grid->item(0, 0)->setText(QStringLiteral("pagenumber"));
    EXPECT_EQ(m_local.Names(0), QStringLiteral("PAGENUMBER"));
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("PAGENUMBER"));

    // While the environment is prepared (a report runs) the expression stays.
    m_local.Prepare();
    grid->item(0, 1)->setText(QStringLiteral("5"));
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("1+2"));
    EXPECT_EQ(m_local.Objects(0)->Expression(), QStringLiteral("1+2"));
    m_local.Unprepare();
    grid->item(0, 1)->setText(QStringLiteral("5"));
    EXPECT_EQ(m_local.Objects(0)->Expression(), QStringLiteral("5"));

    // Edit opens the builder on the row.
    editor.SetBuilder([](const QString &caption, QString &expression, QWidget *) {
        expression = caption + QStringLiteral("+1");
        return true;
    });
    grid->setCurrentCell(0, 0);
    click(editor, "EditBtn");
    EXPECT_EQ(m_local.Objects(0)->Expression(), QStringLiteral("PAGENUMBER+1"));

    // Adding a new entry, then ones whose name exists or is empty: those are refused with a
    // message and the entry stays open with what was typed.
    struct Case {
        const char *name;
        const char *expression;
        const char *message; // empty: accepted
    } const cases[] = { { "Kdv", "18", "" }, { "KDV", "99", "A function named 'KDV' already exists." },
        { "  ", "99", "A function must have a name." } };
    // The first case adds KDV; the next two are a duplicate differing only in case and an
    // all-blank name treated as empty.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t messages = m_dialogs.messages.size();
        click(editor, "AddBtn");
        // Add opens the new-entry box and hides the Add button until the entry ends.
        EXPECT_FALSE(child<QGroupBox>(editor, "NewEntryGB")->isHidden());
        EXPECT_TRUE(child<QPushButton>(editor, "AddBtn")->isHidden());
        child<QLineEdit>(editor, "Name")->setText(QLatin1String(c.name));
        child<QLineEdit>(editor, "Expression")->setText(QLatin1String(c.expression));
        click(editor, "NewOKBtn");
        // An empty message string marks the case as accepted.
        const bool accepted = *c.message == 0;
        EXPECT_EQ(child<QGroupBox>(editor, "NewEntryGB")->isHidden(), accepted);
        if (!accepted) {
            EXPECT_EQ(m_dialogs.messages.size(), messages + 1);
            EXPECT_EQ(m_dialogs.lastMessage().text, QLatin1String(c.message));
            EXPECT_EQ(child<QLineEdit>(editor, "Name")->text(), QLatin1String(c.name));
            // A refused entry stays open, so the test cancels it before the next case.
            click(editor, "NewCancelBtn");
        }
        EXPECT_FALSE(child<QPushButton>(editor, "AddBtn")->isHidden());
        // Refused entries add nothing: two entries and two rows remain through all cases.
        EXPECT_EQ(m_local.Count(), 2);
        EXPECT_EQ(grid->rowCount(), 2);
        EXPECT_EQ(m_local.Objects(m_local.IndexOf(QStringLiteral("KDV")))->Expression(), QStringLiteral("18"));
    }

    // Renaming in the grid: to another entry's name, to nothing, or while a report runs, is
    // refused with a message and the name stays.
    struct Rename {
        const char *name;
        bool prepared;
        const char *message;
    } const renames[] = { { "kdv", false, "A function named 'KDV' already exists." },
        { "", false, "A function must have a name." },
        { "TOPLAM", true, "Functions cannot be renamed while a report runs." } };
    for (const Rename &r : renames) {
        SCOPED_TRACE(r.message);
        if (r.prepared)
            m_local.Prepare();
        // Setting the name cell tries a rename; each refusal restores PAGENUMBER in both the
        // environment and the grid.
        grid->item(0, 0)->setText(QLatin1String(r.name));
        if (r.prepared)
            m_local.Unprepare();
        EXPECT_EQ(m_dialogs.lastMessage().text, QLatin1String(r.message));
        EXPECT_EQ(m_local.Names(0), QStringLiteral("PAGENUMBER"));
        EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("PAGENUMBER"));
    }
    grid->setCurrentCell(1, 0);
    // Row 1 is KDV, which was added after the existing entry.
    click(editor, "DeleteBtn");
    EXPECT_EQ(m_local.IndexOf(QStringLiteral("KDV")), -1);

    // The global entries behind the other radio button.
    child<QRadioButton>(editor, "GlobalCB")->click();
    EXPECT_EQ(grid->rowCount(), BRGlobalEnvironment().Count());
    EXPECT_EQ(grid->item(0, 0)->text(), BRGlobalEnvironment().Names(0));
}

TEST_F(DialogTest, EnvironmentEditorRadioButtonsFollowTheCall)
{
    {
        // No local environment: only the global entries, the local button hidden.
        TBREnvironmentEditor editor(nullptr, true);
        EXPECT_TRUE(child<QRadioButton>(editor, "LocalCB")->isHidden());
        EXPECT_TRUE(child<QRadioButton>(editor, "GlobalCB")->isChecked());
        EXPECT_EQ(editor.ShownEnvironment(), &BRGlobalEnvironment());
        EXPECT_EQ(child<QTableWidget>(editor, "UDFGrid")->rowCount(), BRGlobalEnvironment().Count());
    }
    {
        TBREnvironmentEditor editor(&m_local, false);
        EXPECT_TRUE(child<QRadioButton>(editor, "GlobalCB")->isHidden());
        EXPECT_EQ(editor.ShownEnvironment(), &m_local);
    }
    // ShowEnvironmentEditor returns once "Close" is clicked.
    QWidget host;
    // A zero-delay timer finds the visible editor among top-level windows and clicks its close
    // button, named VariableOKBtn.
    QTimer::singleShot(0, &host, [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *editor = qobject_cast<TBREnvironmentEditor *>(w); editor && editor->isVisible())
                click(*editor, "VariableOKBtn");
        }
    });
    ShowEnvironmentEditor(&m_local, true, &host);
    // Reaching this line is the check, since the call above returns only after the close.
    SUCCEED();
}

TEST_F(DialogTest, LabelEditorWritesBackTheSettings)
{
    TBRLabel label;
    label.SetCaption(QStringLiteral("Müşteri"));
    // Size is held in tenths of a millimetre: 254 shows as "25,4" and 50 as "5" in the form.
    label.Size().SetWidth(254);
    label.Size().SetHeight(50);
    label.SetAutoSize(false);
    TBRLabelEditor editor(&label);
    struct Case {
        QString got;
        const char *expected;
    } const protocol[] = {
        { editor.EditedClassName(), "TBRLabel" },
        { editor.TypeIdentifier(), "BRLABEL" },
        { editor.Description(), "Text Control" },
        { editor.GetText(), "Müşteri" },
    };
    for (const Case &c : protocol)
        EXPECT_EQ(c.got, QString::fromUtf8(c.expected));
    TBRExpr expr;
    TBRShape shape;
    // The factory chooses an editor by control type; a shape gets the generic editor reporting
    // TBRPrintable.
    EXPECT_EQ(BRCreatePrintableEditor(&label)->TypeIdentifier(), QStringLiteral("BRLABEL"));
    EXPECT_EQ(BRCreatePrintableEditor(&expr)->TypeIdentifier(), QStringLiteral("BREXPR"));
    EXPECT_EQ(BRCreatePrintableEditor(&shape)->EditedClassName(), QStringLiteral("TBRPrintable"));

    const std::unique_ptr<TBRLabelEditorForm> form = editor.CreateForm();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Text Settings"));
    EXPECT_EQ(form->Value()->text(), QStringLiteral("Müşteri"));
    // Millimetres in the regional general float format.
    EXPECT_EQ(form->WidthBox()->text(), QStringLiteral("25,4"));
    EXPECT_EQ(form->HeightBox()->text(), QStringLiteral("5"));
    EXPECT_FALSE(form->AutoSize()->isChecked());

    // A box without a number writes nothing at all.
    form->Value()->setText(QStringLiteral("Tedarikçi"));
    // With an empty width, OK shows a message and the form stays open; ApplyForm then returns
    // false and nothing is written, not even the changed caption.
    form->WidthBox()->setText(QString());
    form->show();
    form->OKBtn()->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(m_dialogs.lastMessage().text, QStringLiteral("'' is not a valid floating point value"));
    EXPECT_FALSE(editor.ApplyForm(*form));
    EXPECT_EQ(label.Caption(), QStringLiteral("Müşteri"));

    // Width "30" is stored as 300; height stays 50 and the check boxes map to AutoStretch and
    // Transparent.
    form->WidthBox()->setText(QStringLiteral("30"));
    form->Stretch()->setChecked(true);
    form->Transparent()->setChecked(true);
    form->OKBtn()->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    ASSERT_TRUE(editor.ApplyForm(*form));
    EXPECT_EQ(label.Caption(), QStringLiteral("Tedarikçi"));
    EXPECT_NEAR(static_cast<double>(label.Size().Width()), 300.0, 1e-9);
    EXPECT_NEAR(static_cast<double>(label.Size().Height()), 50.0, 1e-9);
    EXPECT_TRUE(label.AutoStretch());
    EXPECT_TRUE(label.Transparent());
}

TEST_F(DialogTest, ExpressionEditorUsesTheBuilderAndTheMask)
{
    TBRExpr expr;
    expr.SetExpression(QStringLiteral("SUM(QryKisi.TUTAR)"));
    expr.SetMask(QStringLiteral("#,##0.00"));
    TBRExprEditor editor(&expr);
    // The component given here is passed on to the form it creates.
    editor.SetComponent(&m_owner);
    EXPECT_EQ(editor.EditedClassName(), QStringLiteral("TBRExpr"));
    EXPECT_EQ(editor.TypeIdentifier(), QStringLiteral("BREXPR"));
    EXPECT_EQ(editor.Description(), QStringLiteral("Expression Control"));

    const std::unique_ptr<TBRLabelEditorForm> base = editor.CreateForm();
    // For an expression the base form pointer holds the derived expression form.
    auto *form = dynamic_cast<TBRExprEditorForm *>(base.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Expression settings"));
    EXPECT_EQ(form->Component(), &m_owner);
    EXPECT_EQ(form->Value()->text(), QStringLiteral("SUM(QryKisi.TUTAR)"));
    EXPECT_EQ(form->Mask()->currentText(), QStringLiteral("#,##0.00"));

    QString offered;
    // The hook receives the form's current expression and its answer replaces the value field.
    form->SetBuilder([&](QString &expression) {
        offered = expression;
        expression = QStringLiteral("COUNT");
        return true;
    });
    form->ShowExprBuilder()->click();
    EXPECT_EQ(offered, QStringLiteral("SUM(QryKisi.TUTAR)"));
    EXPECT_EQ(form->Value()->text(), QStringLiteral("COUNT"));
    // Text typed into the mask combo is what ApplyForm writes to the control.
    form->Mask()->setEditText(QStringLiteral("0"));
    ASSERT_TRUE(editor.ApplyForm(*form));
    EXPECT_EQ(expr.Expression(), QStringLiteral("COUNT"));
    EXPECT_EQ(expr.Mask(), QStringLiteral("0"));
}
