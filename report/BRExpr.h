#pragma once
// Report expressions: the value record, the compiled elements and the evaluator.
//
// TBREvaluator compiles an expression text once (Prepare) into a queue of elements in prefix
// order and then computes it as often as needed (Value), for example once per record; in
// aggregate mode (UpdateAggregates) the aggregate functions take in the current record.
// Faults inside an expression never raise: they compile to error elements and evaluate to
// results of the error kind. Names (functions, fields, environment entries) are resolved
// only while compiling, so the data-set list and the local environment are set before
// Prepare. The function library lives in BRExprLib.h, environments in BRExprEnv.h.
#include "platform/text/Regional.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

class TBRDataSet;
class TBRDataSetList;
class TBREvEnvironment;
class TBRFiFo;

// ---- the value record

enum class TBREvKind : quint8 { Integer = 0, Float = 1, String = 2, Boolean = 3, Error = 4 };

// One value of an expression, copied by value. Only the field of the current kind is
// meaningful; stringValue is the text of a string and the message of an error. Every text
// stored through the constructors below is cut to BRMaxStringLength characters. Integers
// are 64-bit, as the database's large integers (and every COUNT and SUM over them) are.
// isNull marks the value of an empty field (zero, or the empty text, of the field's kind);
// the aggregates leave such values out.
struct TBREvResult {
    TBREvKind kind = TBREvKind::Integer;
    qint64 intValue = 0;
    double floatValue = 0.0;
    QString stringValue;
    bool boolValue = false;
    bool isNull = false;

    static TBREvResult fromInteger(qint64 value);
    static TBREvResult fromFloat(double value);
    static TBREvResult fromString(const QString &text);
    static TBREvResult fromBoolean(bool value);
    static TBREvResult error(const QString &message);

    bool isError() const { return kind == TBREvKind::Error; }
};

inline constexpr int BRMaxStringLength = 255;

// The text cut to the longest string a result holds.
QString BRCutString(const QString &text);

// The value as text: integer digits, the regional general float format (15 significant
// digits), the string unchanged, "True" or "False". An error result raises EBRError
// "Error in expression : <message>".
QString BREvResultToString(
    const TBREvResult &result, const platform::text::Regional &regional = platform::text::Regional {});

// The character that separates function arguments ("," from start-up).
QChar ArgSeparator();
void SetArgSeparator(QChar separator);

// Texts of the expression messages. Templates carry %1 and %2; they are filled in one pass,
// so a filled-in text is data and never read as a template.
namespace brexpr
{
QString fill(const QString &pattern, const QString &a);
QString fill(const QString &pattern, const QString &a, const QString &b);
// A float result, or the overflow error when the value is beyond the float range.
TBREvResult floatResult(double value);
} // namespace brexpr

// ---- elements of a compiled queue

class TBREvElement
{
public:
    TBREvElement() = default;
    virtual ~TBREvElement() = default;
    Q_DISABLE_COPY_MOVE(TBREvElement)

    // Computes the element's value; elements with operands take them from the queue.
    virtual TBREvResult Value(TBRFiFo &queue);
    // Forgets running state (aggregates start over).
    virtual void Reset() { }

    bool IsAggregate() const { return m_isAggregate; }

protected:
    bool m_isAggregate = false;
};

enum class TBREvOperator : quint8 {
    Less = 0,
    LessEqual = 1,
    Greater = 2,
    GreaterEqual = 3,
    Equal = 4,
    NotEqual = 5,
    Plus = 6,
    Minus = 7,
    Or = 8,
    Multiply = 9,
    Divide = 10,
    And = 11
};

// A binary operator: the next two elements of the queue are its left and right operands.
class TBREvElementOperator : public TBREvElement
{
public:
    explicit TBREvElementOperator(TBREvOperator op)
        : m_operator(op)
    {
    }
    TBREvResult Value(TBRFiFo &queue) override;
    TBREvOperator Operator() const { return m_operator; }

private:
    TBREvOperator m_operator;
};

// "not": the next element is the operand; a boolean is negated, anything else is an error.
class TBREvElementNot : public TBREvElement
{
public:
    TBREvResult Value(TBRFiFo &queue) override;
};

class TBREvElementConstant : public TBREvElement
{
public:
    explicit TBREvElementConstant(const TBREvResult &value)
        : m_value(value)
    {
    }
    TBREvResult Value(TBRFiFo &) override { return m_value; }
    const TBREvResult &Constant() const { return m_value; }
    void SetConstant(const TBREvResult &value) { m_value = value; }

private:
    TBREvResult m_value;
};

class TBREvElementString : public TBREvElement
{
public:
    explicit TBREvElementString(const QString &text)
        : m_text(BRCutString(text))
    {
    }
    TBREvResult Value(TBRFiFo &) override { return TBREvResult::fromString(m_text); }
    QString Text() const { return m_text; }
    void SetText(const QString &text) { m_text = BRCutString(text); }

private:
    QString m_text;
};

// The current value of one field of a data set (neither is owned).
class TBREvElementDataField : public TBREvElement
{
public:
    TBREvElementDataField(TBRDataSet *dataSet, int fieldIndex)
        : m_dataSet(dataSet)
        , m_fieldIndex(fieldIndex)
    {
    }
    TBREvResult Value(TBRFiFo &queue) override;

private:
    TBRDataSet *m_dataSet;
    int m_fieldIndex;
};

class TBREvElementError : public TBREvElement
{
public:
    explicit TBREvElementError(const QString &message)
        : m_message(BRCutString(message))
    {
    }
    TBREvResult Value(TBRFiFo &) override { return TBREvResult::error(m_message); }
    QString Message() const { return m_message; }

private:
    QString m_message;
};

// Marks the end of a function's arguments in the queue.
class TBREvElementArgumentEnd : public TBREvElement
{
};

// Base of the library functions. Value evaluates the arguments from the queue, lets an
// aggregate take them in when the queue is in aggregate mode, then calls Calculate.
class TBREvElementFunction : public TBREvElement
{
public:
    TBREvResult Value(TBRFiFo &queue) override;

    // Takes the current record into the running value (aggregate mode only).
    virtual void Aggregate() { }
    // The result from the evaluated arguments; the base gives the error kind.
    virtual TBREvResult Calculate();

protected:
    void GetArguments(TBRFiFo &queue);
    int ArgumentCount() const { return static_cast<int>(m_arguments.size()); }
    // The i-th evaluated argument (0-based); an error result past the end.
    const TBREvResult &Argument(int index) const;
    void FreeArguments() { m_arguments.clear(); }
    // The regional settings of the running evaluation (valid inside Aggregate and Calculate).
    const platform::text::Regional &Regional() const;

private:
    std::vector<TBREvResult> m_arguments;
    const platform::text::Regional *m_regional = nullptr;
};

// Forwards Value to an environment entry. The entry is not owned; when the entry has been
// deleted the wrapper gives the error "Unknown function : <name>".
class TBREvElementWrapper : public TBREvElement
{
public:
    TBREvElementWrapper(std::weak_ptr<TBREvElement> target, const QString &name)
        : m_target(std::move(target))
        , m_name(name)
    {
    }
    TBREvResult Value(TBRFiFo &queue) override;

private:
    std::weak_ptr<TBREvElement> m_target;
    QString m_name;
};

// ---- the compiled queue

// Owns its elements; Get hands them out from the read position in order.
class TBRFiFo
{
public:
    explicit TBRFiFo(const platform::text::Regional &regional = platform::text::Regional {})
        : m_regional(regional)
    {
    }
    Q_DISABLE_COPY_MOVE(TBRFiFo)

    void Put(std::unique_ptr<TBREvElement> element) { m_elements.push_back(std::move(element)); }
    void Start() { m_position = 0; }
    TBREvElement *Get();

    int Count() const { return static_cast<int>(m_elements.size()); }
    TBREvElement *Items(int index) const;

    bool Aggregate() const { return m_aggregate; }
    void SetAggregate(bool aggregate) { m_aggregate = aggregate; }
    const platform::text::Regional &Regional() const { return m_regional; }

    // Evaluation depth guard: nested operands are computed recursively, also across the
    // evaluators of environment entries; Enter refuses a level too deep for the bound or for
    // the running thread's stack. Each successful Enter is matched by one Leave.
    static bool Enter();
    static void Leave();

private:
    std::vector<std::unique_ptr<TBREvElement>> m_elements;
    int m_position = 0;
    bool m_aggregate = false;
    platform::text::Regional m_regional;
};

// ---- the evaluator

class TBREvaluator
{
public:
    TBREvaluator();
    virtual ~TBREvaluator();
    Q_DISABLE_COPY_MOVE(TBREvaluator)

    // The data sets field names resolve against; not owned. A list the evaluator created
    // itself (GetDataSets) is destroyed when another one is set.
    void SetDataSets(TBRDataSetList *dataSets);
    TBRDataSetList *GetDataSets();

    // The local environment, asked before the global one; not owned.
    TBREvEnvironment *Environment() const { return m_environment; }
    void SetEnvironment(TBREvEnvironment *environment) { m_environment = environment; }

    // Regional settings for numbers, dates and times inside the expression (Turkish by default).
    const platform::text::Regional &Regional() const { return m_regional; }
    void SetRegional(const platform::text::Regional &regional) { m_regional = regional; }

    // Compiles the text (an empty text compiles as ' '); never fails. Memory is linear in the
    // length of the text; nesting too deep for the bounds or the stack compiles to an error.
    void Prepare(const QString &expression);
    void Unprepare();
    bool Prepared() const { return m_prepared; }

    // Raises EBRError "Evaluator not prepared" when not prepared.
    TBREvResult Value();
    void Reset();
    void UpdateAggregates();
    bool IsAggregate() const;
    // Prepare, Value, Unprepare.
    TBREvResult Calculate(const QString &expression);

    // The compiled queue (nullptr when not prepared).
    TBRFiFo *FiFo() const { return m_fifo.get(); }

    // Whether Prepare and Unprepare also prepare and unprepare the global environment (true
    // for every evaluator except those of the global environment's own entries).
    void SetCountsGlobal(bool counts) { m_countsGlobal = counts; }

protected:
    // A name with the text between its parentheses (empty: no argument text).
    virtual void CompileFunction(const QString &name, QStringView arguments);
    virtual void CompileDataField(const QString &name);

    void Put(std::unique_ptr<TBREvElement> element);
    void PutError(const QString &message);
    // Texts being compiled are views of the expression's one working copy.
    void CompileRelational(QStringView text);

private:
    class DepthGuard;

    void CompileAdditive(QStringView text);
    void CompileMultiplicative(QStringView text);
    void CompileFactor(QStringView text);
    void CompileNegative(QStringView operand);
    void CompileNumber(QStringView text);
    void CompileName(QStringView text);
    void CompileEnvironmentName(const QString &name);
    // Exchanges a and b at the top level of a right-hand side, in the working copy: the
    // right side is read only after its left neighbour, so it is changed in place.
    void Exchange(QStringView text, char16_t a, char16_t b);

    TBRDataSetList *m_dataSets = nullptr;
    std::unique_ptr<TBRDataSetList> m_ownedDataSets;
    std::unique_ptr<TBRFiFo> m_fifo;
    bool m_prepared = false;
    bool m_countsGlobal = true;
    TBREvEnvironment *m_environment = nullptr;
    platform::text::Regional m_regional;
    QString m_source; // the working copy of the text being compiled
    int m_compileDepth = 0;
    int m_nesting = 0; // parentheses and function arguments being compiled, plus one
};
