#pragma once
// Expression environments: lists of named expressions that any expression can use by name.
// One global environment (BRGlobalEnvironment: APPSTARTTIME, APPSTARTDATE, APPNAME) lives for
// the whole process; each report has its own. An evaluator asks its local environment first,
// then the global one. Each entry is compiled by its own evaluator while the environment is
// prepared. Preparing, unpreparing and evaluating run on one thread at a time (the report
// run's thread while the GUI thread waits in the preview); nothing here locks.
#include "report/BRExpr.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// A named expression as an element: Value computes its own evaluator, refusing to recurse
// into itself. Owned by its environment; compiled queues refer to it through wrappers.
class TBREvEmbeddedFunction : public TBREvElement
{
public:
    explicit TBREvEmbeddedFunction(const QString &expression);

    TBREvResult Value(TBRFiFo &queue) override;
    void Reset() override; // aggregates inside the named expression start over

    QString Expression() const { return m_expression; }
    // The element at that position of the compiled queue; nullptr when not prepared or past
    // the end.
    TBREvElement *Element(int index) const;
    TBREvaluator &Evaluator() { return *m_evaluator; }

private:
    QString m_expression;
    std::unique_ptr<TBREvaluator> m_evaluator;
    bool m_inUse = false;
};

class TBREvEnvironment
{
public:
    TBREvEnvironment();
    virtual ~TBREvEnvironment();
    Q_DISABLE_COPY_MOVE(TBREvEnvironment)

    // Appends an entry (the name upper-cased) unless one of that name exists, whose
    // expression is then kept. In a prepared environment the new entry is prepared at once.
    void AddFunction(const QString &name, const QString &expression);
    void DeleteFunction(const QString &name);
    void Clear();

    int Count() const { return static_cast<int>(m_entries.size()); }
    QString Names(int index) const;
    TBREvEmbeddedFunction *Objects(int index) const;
    int IndexOf(const QString &name) const; // ASCII case ignored; -1 when absent

    // A new wrapper around the named entry, or a TBREvElementError "Unknown function : name".
    std::unique_ptr<TBREvElement> GetElement(const QString &name) const;
    // The named entry's value; the error kind for an unknown name. Raises EBRError
    // "Evaluator not prepared" when the environment is not prepared.
    TBREvResult GetValue(const QString &name);
    // The first element of the named entry's compiled queue (the constant of a constant
    // entry); nullptr when unknown or not prepared.
    TBREvElement *GetConstant(const QString &name) const;

    // Rewrite a constant obtained from GetConstant; elements of other classes are left alone.
    static void SetStringConstant(TBREvElement *element, const QString &text);
    static void SetIntegerConstant(TBREvElement *element, qint32 value);
    static void SetConstant(TBREvElement *element, const TBREvResult &value);

    // The data sets the entries' fields resolve against; not owned, except a list the
    // environment created itself (GetDataSets), which is destroyed when another is set.
    void SetDataSets(TBRDataSetList *dataSets);
    TBRDataSetList *GetDataSets();

    // Prepare and Unprepare nest: entries are compiled on the step from 0 to 1 and released
    // on the step from 1 to 0 (more Unprepare calls make the count negative).
    void Prepare();
    void Unprepare();
    bool Prepared() const { return m_prepareCount > 0; }
    int PrepareCount() const { return m_prepareCount; }

    // The stored form: the names, and the expression texts in the same order.
    QStringList StoredNames() const;
    QStringList StoredData() const;
    // Replaces the entries with the stored ones. More texts than names raises EBRError
    // (list index out of bounds); names without a text are dropped.
    void LoadStored(const QStringList &names, const QStringList &data);

private:
    struct Entry {
        QString name;
        std::shared_ptr<TBREvEmbeddedFunction> function;
    };
    struct GlobalTag {
    };
    explicit TBREvEnvironment(GlobalTag);
    friend TBREvEnvironment &BRGlobalEnvironment();

    void PrepareEntry(Entry &entry);

    std::vector<Entry> m_entries;
    int m_prepareCount = 0;
    TBRDataSetList *m_dataSets = nullptr;
    std::unique_ptr<TBRDataSetList> m_ownedDataSets;
    bool m_isGlobal = false;
};

// The process-wide environment, created on first use (BRExprStartup creates it at start-up)
// with APPSTARTTIME, APPSTARTDATE and APPNAME, each a quoted string of its text.
TBREvEnvironment &BRGlobalEnvironment();

// Start-up of the expression modules: argument separator ",", the function library with
// its built-ins and the global environment, whose start time and date are taken now and
// whose AppName is the application's name.
void BRExprStartup();
