#pragma once
// The editor of the named expressions of an environment: a two-column grid of names and
// expression texts for the local environment of a report or the global one, with buttons
// to add, edit (through the expression builder) and delete entries. Lives for one call of
// ShowEnvironmentEditor; the environments are not owned.
#include "report_output/BRExpBld.h"

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class TBREvEnvironment;

class TBREnvironmentEditor : public QDialog
{
    Q_OBJECT
public:
    // local may be null: only the global environment is shown then.
    TBREnvironmentEditor(TBREvEnvironment *local, bool globalAllowed, QWidget *parent = nullptr);
    ~TBREnvironmentEditor() override;

    // The environment shown: the local one while "Local defines" is selected, else the global.
    TBREvEnvironment *ShownEnvironment() const;
    // Fills the grid from the shown environment.
    void FillGrid();
    bool Closed() const { return m_closed; }

    // How the builder is opened for an entry (default: ShowExpressionBuilder embedded here).
    void SetBuilder(TBRNestedBuilder builder) { m_builder = std::move(builder); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void cellEdited(int row, int column);
    void editRow(int row);
    void startNewEntry();
    void endNewEntry(bool confirmed);
    void deleteRow();
    // Whether name may name entry row (-1: a new entry) of the shown environment: not empty,
    // not another entry's, and no rename while a report runs; otherwise says why.
    bool acceptName(const QString &name, int row);
    // Rewrites entry index of the shown environment with a name and an expression.
    void rewriteEntry(int index, const QString &name, const QString &expression);

    TBREvEnvironment *m_local;
    bool m_closed = false;
    bool m_filling = false;
    TBRNestedBuilder m_builder;

    QTableWidget *m_grid = nullptr;
    QRadioButton *m_localButton = nullptr;
    QRadioButton *m_globalButton = nullptr;
    QGroupBox *m_listGroup = nullptr;
    QGroupBox *m_newEntry = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_expression = nullptr;
    std::vector<QPushButton *> m_buttons;
};

// Shows the editor and returns when it is closed.
void ShowEnvironmentEditor(TBREvEnvironment *local, bool globalAllowed, QWidget *parent = nullptr);
