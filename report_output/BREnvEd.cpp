/*
 * Runs a dialog that lists the named expressions of either a report's local environment or the
 * global one in a two-column grid, and lets the user add, rename, re-edit and delete them. Each
 * accepted edit is written into the environment returned by ShownEnvironment, and the grid is then
 * refilled from it, so the grid shows what the environment stored. m_filling marks refills so that
 * the cellChanged signals they raise are not taken as user edits. Adding swaps the list panel for
 * a new-entry panel at the same place and back again. ShowEnvironmentEditor runs the dialog in a
 * local event loop until it emits finished.
 */
#include "report_output/BREnvEd.h"

#include "report/BRExprEnv.h"

#include "platform/text/TurkishCase.h"
#include "platform/ui/Dialogs.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace
{

// Builds a positioned push button with autoDefault off, so the button does not become the dialog's
// default just by taking focus.
QPushButton *button(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Both panels take the same rectangle (8, 8, 362, 264), so only one is shown at a time. m_buttons
// holds Add, Edit, Delete and Close in that order, and the connections below index it by position.
TBREnvironmentEditor::TBREnvironmentEditor(TBREvEnvironment *local, bool globalAllowed, QWidget *parent)
    : QDialog(parent)
    , m_local(local)
{
    setObjectName(QStringLiteral("BREnvironmentEditor"));
    setWindowTitle(QStringLiteral("User Defined Functions Edtor"));
    // The size of the expression builder, which opens embedded in this window.
    setFixedSize(378, 317);

    m_listGroup = new QGroupBox(QStringLiteral("Available User Defined Functions"), this);
    m_listGroup->setObjectName(QStringLiteral("AvailableGB"));
    m_listGroup->setGeometry(8, 8, 362, 264);
    m_grid = new QTableWidget(0, 2, m_listGroup);
    m_grid->setObjectName(QStringLiteral("UDFGrid"));
    m_grid->setGeometry(8, 20, 346, 206);
    m_grid->setHorizontalHeaderLabels({ QStringLiteral("Name"), QStringLiteral("Expression") });
    m_grid->setColumnWidth(0, 123);
    m_grid->setColumnWidth(1, 165);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Double-click is left out of the triggers because it opens the expression builder through
    // cellDoubleClicked instead of editing in place.
    m_grid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
        | QAbstractItemView::SelectedClicked);
    m_localButton = new QRadioButton(QStringLiteral("&Local defines"), m_listGroup);
    m_localButton->setObjectName(QStringLiteral("LocalCB"));
    m_localButton->setGeometry(8, 234, 130, 20);
    m_globalButton = new QRadioButton(QStringLiteral("&Global defines"), m_listGroup);
    m_globalButton->setObjectName(QStringLiteral("GlobalCB"));
    m_globalButton->setGeometry(150, 234, 130, 20);
    m_localButton->setChecked(true);

    m_buttons = {
        button(this, "AddBtn", QStringLiteral("&Add"), QRect(8, 282, 75, 25)),
        button(this, "EditBtn", QStringLiteral("&Edit"), QRect(88, 282, 75, 25)),
        button(this, "DeleteBtn", QStringLiteral("&Delete"), QRect(168, 282, 75, 25)),
        button(this, "VariableOKBtn", QStringLiteral("Close"), QRect(295, 282, 75, 25)),
    };

    m_newEntry = new QGroupBox(QStringLiteral("New entry"), this);
    m_newEntry->setObjectName(QStringLiteral("NewEntryGB"));
    m_newEntry->setGeometry(8, 8, 362, 264);
    auto *nameLabel = new QLabel(QStringLiteral("Name :"), m_newEntry);
    nameLabel->setGeometry(10, 28, 80, 16);
    m_name = new QLineEdit(m_newEntry);
    m_name->setObjectName(QStringLiteral("Name"));
    m_name->setGeometry(10, 46, 342, 21);
    auto *expressionLabel = new QLabel(QStringLiteral("Expression :"), m_newEntry);
    expressionLabel->setGeometry(10, 78, 80, 16);
    m_expression = new QLineEdit(m_newEntry);
    m_expression->setObjectName(QStringLiteral("Expression"));
    m_expression->setGeometry(10, 96, 314, 21);
    auto *more = button(m_newEntry, "SpeedButton1", QStringLiteral("..."), QRect(330, 96, 21, 21));
    auto *newOk = button(m_newEntry, "NewOKBtn", QStringLiteral("&OK"), QRect(196, 230, 75, 25));
    auto *newCancel = button(m_newEntry, "NewCancelBtn", QStringLiteral("&Cancel"), QRect(277, 230, 75, 25));
    m_newEntry->hide();

    // With no local environment only the global one can be shown. Its button is checked even when
    // globalAllowed has hidden it, and ShownEnvironment falls back to the global environment in
    // any case.
    if (!globalAllowed)
        m_globalButton->hide();
    if (!m_local) {
        m_localButton->hide();
        m_globalButton->setChecked(true);
    }

    // Default builder: it has no data-set owner and sees only m_local. SetBuilder can replace it,
    // and a true result means the text was accepted.
    m_builder = [this](const QString &caption, QString &expression, QWidget *parentWindow) {
        return ShowExpressionBuilder(caption, expression, nullptr, m_local, parentWindow);
    };

    connect(m_localButton, &QRadioButton::clicked, this, &TBREnvironmentEditor::FillGrid);
    connect(m_globalButton, &QRadioButton::clicked, this, &TBREnvironmentEditor::FillGrid);
    // cellChanged also fires for setItem and setText calls made by code, which is why cellEdited
    // checks m_filling.
    connect(m_grid, &QTableWidget::cellChanged, this, &TBREnvironmentEditor::cellEdited);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { editRow(row); });
    connect(m_buttons[0], &QPushButton::clicked, this, &TBREnvironmentEditor::startNewEntry);
    connect(m_buttons[1], &QPushButton::clicked, this, [this] { editRow(m_grid->currentRow()); });
    connect(m_buttons[2], &QPushButton::clicked, this, &TBREnvironmentEditor::deleteRow);
    connect(m_buttons[3], &QPushButton::clicked, this, [this] { close(); });
    connect(newOk, &QPushButton::clicked, this, [this] { endNewEntry(true); });
    connect(newCancel, &QPushButton::clicked, this, [this] { endNewEntry(false); });
    // The name typed so far becomes the builder's caption; the expression field changes only when
    // the builder returns true.
    connect(more, &QPushButton::clicked, this, [this] {
        QString text = m_expression->text();
        if (m_builder && m_builder(m_name->text(), text, this))
            m_expression->setText(text);
    });
    FillGrid();
}

TBREnvironmentEditor::~TBREnvironmentEditor() = default;

// A null m_local always gives the global environment, whatever the radio buttons show.
TBREvEnvironment *TBREnvironmentEditor::ShownEnvironment() const
{
    if (m_local && m_localButton->isChecked())
        return m_local;
    return &BRGlobalEnvironment();
}

// Rows whose entry has no object get an empty expression cell. m_filling is held for the whole
// refill so that the setItem calls do not reach cellEdited.
void TBREnvironmentEditor::FillGrid()
{
    const TBREvEnvironment *environment = ShownEnvironment();
    m_filling = true;
    m_grid->setRowCount(environment->Count());
    for (int row = 0; row < environment->Count(); ++row) {
        const TBREvEmbeddedFunction *entry = environment->Objects(row);
        m_grid->setItem(row, 0, new QTableWidgetItem(environment->Names(row)));
        m_grid->setItem(row, 1, new QTableWidgetItem(entry ? entry->Expression() : QString()));
    }
    m_filling = false;
}

// Reads the whole stored name and data lists, replaces the pair at index and loads both back. An
// index outside either list leaves the environment unchanged. The name is stored through
// asciiUpper, which is the form acceptName compares against.
void TBREnvironmentEditor::rewriteEntry(int index, const QString &name, const QString &expression)
{
    TBREvEnvironment *environment = ShownEnvironment();
    QStringList names = environment->StoredNames();
    QStringList data = environment->StoredData();
    if (index < 0 || index >= names.size() || index >= data.size())
        return;
    names[index] = platform::text::asciiUpper(name);
    data[index] = expression;
    environment->LoadStored(names, data);
}

// Column 0 is a rename, checked by acceptName, and a refused name is undone by refilling. Column 1
// is an expression, which is put back to the stored text while the environment is Prepared.
void TBREnvironmentEditor::cellEdited(int row, int column)
{
    if (m_filling)
        return;
    TBREvEnvironment *environment = ShownEnvironment();
    if (row < 0 || row >= environment->Count())
        return;
    const QTableWidgetItem *item = m_grid->item(row, column);
    const QString text = item ? item->text() : QString();
    const TBREvEmbeddedFunction *entry = environment->Objects(row);
    const QString stored = entry ? entry->Expression() : QString();
    if (column == 0) {
        if (!acceptName(text, row)) {
            FillGrid();
            return;
        }
        // A rename keeps the stored expression of the entry.
        rewriteEntry(row, text.trimmed(), stored);
    } else if (environment->Prepared()) {
        // A running report keeps the expression it compiled.
        m_filling = true;
        // The guard keeps this restore from re-entering cellEdited.
        m_grid->item(row, 1)->setText(stored);
        m_filling = false;
        return;
    } else {
        // An expression edit keeps the entry's current name.
        rewriteEntry(row, environment->Names(row), text);
    }
    // The refill shows the stored form, such as the name after asciiUpper.
    FillGrid();
}

// Reached by a double-click and by the Edit button; with no current row, currentRow is -1 and
// nothing happens. The text from the builder goes back into the cell, so cellEdited does the
// storing and the Prepared check.
void TBREnvironmentEditor::editRow(int row)
{
    TBREvEnvironment *environment = ShownEnvironment();
    if (row < 0 || row >= environment->Count() || !m_builder)
        return;
    QString text = m_grid->item(row, 1) ? m_grid->item(row, 1)->text() : QString();
    if (!m_builder(environment->Names(row), text, this))
        return;
    // Applied as if typed into the cell.
    m_grid->item(row, 1)->setText(text);
}

void TBREnvironmentEditor::startNewEntry()
{
    // All four buttons are hidden, Close included, so the panel's OK and Cancel are the way back
    // to the list.
    for (QPushButton *b : m_buttons)
        b->hide();
    m_name->clear();
    m_expression->clear();
    m_listGroup->hide();
    m_newEntry->show();
    m_newEntry->raise();
    m_name->setFocus();
}

bool TBREnvironmentEditor::acceptName(const QString &name, int row)
{
    const TBREvEnvironment *environment = ShownEnvironment();
    QString message;
    // Checks run in order, and the first failure gives the message. existing == row is allowed, so
    // an entry may keep its own name. Example: renaming row 2 to a name found at index 0 reports
    // entry 0's stored name.
    const int existing = environment->IndexOf(name.trimmed());
    if (name.trimmed().isEmpty())
        message = QStringLiteral("A function must have a name.");
    else if (existing >= 0 && existing != row)
        message = QStringLiteral("A function named '%1' already exists.").arg(environment->Names(existing));
    else if (row >= 0 && environment->Prepared()
             && platform::text::asciiUpper(name.trimmed()) != environment->Names(row))
        message = QStringLiteral("Functions cannot be renamed while a report runs.");
    if (message.isEmpty())
        return true;
    platform::ui::MessageRequest request;
    request.title = windowTitle();
    request.text = message;
    request.flags = platform::ui::MbOk | platform::ui::MbIconStop;
    platform::ui::dialogs().messageBox(this, request);
    return false;
}

void TBREnvironmentEditor::endNewEntry(bool confirmed)
{
    if (confirmed) {
        // A refused name keeps the entry open with what was typed.
        if (!acceptName(m_name->text(), -1)) {
            m_name->setFocus();
            return;
        }
        // The name is trimmed before it is added; the expression is kept as typed.
        ShownEnvironment()->AddFunction(m_name->text().trimmed(), m_expression->text());
        FillGrid();
    }
    // Cancel, or OK after a successful add, brings back the list panel and its buttons.
    m_newEntry->hide();
    m_listGroup->show();
    for (QPushButton *b : m_buttons)
        b->show();
}

void TBREnvironmentEditor::deleteRow()
{
    TBREvEnvironment *environment = ShownEnvironment();
    const int row = m_grid->currentRow();
    if (row < 0 || row >= environment->Count())
        return;
    // Deletes by the row's name rather than by its index.
    environment->DeleteFunction(environment->Names(row));
    FillGrid();
}

void TBREnvironmentEditor::closeEvent(QCloseEvent *event)
{
    // Recorded so that ShowEnvironmentEditor does not start its loop if the dialog closed before
    // then, since finished would already have fired and nothing would end the loop.
    m_closed = true;
    QDialog::closeEvent(event);
}

// The editor lives on the stack and is application-modal. The loop quits on finished, which a
// close through closeEvent also emits.
void ShowEnvironmentEditor(TBREvEnvironment *local, bool globalAllowed, QWidget *parent)
{
    TBREnvironmentEditor editor(local, globalAllowed, parent);
    QEventLoop loop;
    QObject::connect(&editor, &QDialog::finished, &loop, &QEventLoop::quit);
    editor.setWindowModality(Qt::ApplicationModal);
    editor.show();
    if (!editor.Closed())
        loop.exec();
}
