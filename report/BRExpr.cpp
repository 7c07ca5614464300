/*
 * Compiles an expression text into a queue of elements in prefix order and evaluates it.
 * Compilation descends through relational, additive, multiplicative and factor levels; each level
 * puts its operator element before its operand elements, and a function puts its argument elements
 * followed by an end marker. Evaluation takes the first element, whose Value pulls its operands
 * from the same queue in order, and so on down. Faults travel as error results; only an unprepared
 * evaluator, or an error turned into text, throws EBRError. Depth is bounded while compiling by
 * per-evaluator counters and while evaluating by a per-thread count.
 */
#include "report/BRExpr.h"

#include "platform/text/Format.h"
#include "report/BRDataSets.h"
#include "report/BRError.h"
#include "report/BRExprEnv.h"
#include "report/BRExprLib.h"
#include "report/BRExprMessages_p.h"
#include "report/BRExprText_p.h"
#include "report/BRStack.h"

#include <atomic>
#include <cmath>

using namespace brexpr;

namespace
{

// Nesting bounds. Parentheses and function arguments may nest kMaxNesting levels deep. Each
// such level costs four compile levels and each further term of a sum or product one; the
// compile bound leaves room for the nesting bound. The report thread's stack holds both
// bounds with a margin (kBRReportStackSize); on any thread BRStackHasRoom stops a level the
// stack cannot hold.
constexpr int kMaxCompileDepth = 2000;
// Caps the levels of element evaluation running at once on a thread, counted by TBRFiFo::Enter
// across every evaluator.
constexpr int kMaxEvaluationDepth = 4000;

// Operands computed at this moment on this thread, over every evaluator (environment
// entries evaluate their own queues inside the caller's).
thread_local int t_evaluationDepth = 0;

// Atomic, so any thread may set it; CompileFunction reads it when splitting arguments.
std::atomic<char16_t> g_argSeparator { u',' };

} // namespace

// ---- the value record

QString BRCutString(const QString &text)
{
    // Cuts to BRMaxStringLength units. If the last unit kept would be a high surrogate, the bool
    // subtracts one, so the pair is dropped whole instead of split.
    if (text.size() <= BRMaxStringLength)
        return text;
    // A character of two units (a surrogate pair) at the cut goes whole.
    return text.left(BRMaxStringLength - text[BRMaxStringLength - 1].isHighSurrogate());
}

TBREvResult TBREvResult::fromInteger(qint64 value)
{
    TBREvResult r;
    r.kind = TBREvKind::Integer;
    r.intValue = value;
    return r;
}

TBREvResult TBREvResult::fromFloat(double value)
{
    TBREvResult r;
    r.kind = TBREvKind::Float;
    r.floatValue = value;
    return r;
}

TBREvResult TBREvResult::fromString(const QString &text)
{
    TBREvResult r;
    r.kind = TBREvKind::String;
    // Every string value is cut to the maximum length when it is made.
    r.stringValue = BRCutString(text);
    return r;
}

TBREvResult TBREvResult::fromBoolean(bool value)
{
    TBREvResult r;
    r.kind = TBREvKind::Boolean;
    r.boolValue = value;
    return r;
}

TBREvResult TBREvResult::error(const QString &message)
{
    TBREvResult r;
    r.kind = TBREvKind::Error;
    // Error messages are cut to the same length.
    r.stringValue = BRCutString(message);
    return r;
}

QString BREvResultToString(const TBREvResult &result, const platform::text::Regional &regional)
{
    // Operands reach this conversion already free of errors (TBREvElementOperator::Value checks
    // first). Any other caller that passes an error gets the throw below.
    switch (result.kind) {
    case TBREvKind::Integer:
        return QString::number(result.intValue);
    case TBREvKind::Float:
        return platform::text::floatToStr(result.floatValue, regional);
    case TBREvKind::String:
        return result.stringValue;
    case TBREvKind::Boolean:
        return result.boolValue ? msg::trueText() : msg::falseText();
    case TBREvKind::Error:
        break;
    }
    throw EBRError(fill(msg::errorInExpression(), result.stringValue));
}

QChar ArgSeparator()
{
    return QChar(g_argSeparator.load());
}

void SetArgSeparator(QChar separator)
{
    g_argSeparator.store(separator.unicode());
}

TBREvResult brexpr::floatResult(double value)
{
    // A result beyond the float range is an overflow: an error, as a division by zero is.
    if (!std::isfinite(value))
        return TBREvResult::error(msg::floatOverflow());
    return TBREvResult::fromFloat(value);
}

QString brexpr::fill(const QString &pattern, const QString &a)
{
    // QString::arg replaces the lowest-numbered marker in the pattern.
    return pattern.arg(a);
}

QString brexpr::fill(const QString &pattern, const QString &a, const QString &b)
{
    // The two-argument overload replaces both markers in one pass.
    return pattern.arg(a, b);
}

// ---- the queue

TBREvElement *TBRFiFo::Get()
{
    // Advances the read position and returns null at the end of the queue. Start, called from
    // TBREvaluator::Value, rewinds it.
    if (m_position >= Count())
        return nullptr;
    return m_elements[static_cast<size_t>(m_position++)].get();
}

TBREvElement *TBRFiFo::Items(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_elements[static_cast<size_t>(index)].get();
}

bool TBRFiFo::Enter()
{
    // Fails at the depth cap or when the stack is short. Leave must be called exactly once for
    // each Enter that succeeded.
    if (t_evaluationDepth >= kMaxEvaluationDepth || !BRStackHasRoom())
        return false;
    ++t_evaluationDepth;
    return true;
}

void TBRFiFo::Leave()
{
    --t_evaluationDepth;
}

namespace
{

// The value of the next element of the queue, which consumes its own operands.
TBREvResult nextOperand(TBRFiFo &queue)
{
    // A missing element means an operator has fewer operands than it needs.
    TBREvElement *element = queue.Get();
    if (!element)
        return TBREvResult::error(fill(msg::missing(), msg::operandWord()));
    if (!TBRFiFo::Enter())
        return TBREvResult::error(msg::tooComplex());
    // The guard undoes Enter after Value, even when Value throws.
    struct Leave {
        ~Leave() { TBRFiFo::Leave(); }
    } leave;
    return element->Value(queue);
}

// The integer result of an operation (qAddOverflow, ...), or the overflow error when it does
// not fit in 64 bits.
template <bool (*Operation)(qint64, qint64, qint64 *)> TBREvResult integerResult(qint64 a, qint64 b, const char *op)
{
    // The Qt overflow helpers return true when the result does not fit, and op only names the
    // operation in the message: qint64 max + 1 gives the error.
    qint64 value = 0;
    if (Operation(a, b, &value))
        return TBREvResult::error(fill(msg::integerOverflow(), QString::fromLatin1(op)));
    return TBREvResult::fromInteger(value);
}

QString comparisonText(TBREvOperator op)
{
    switch (op) {
    case TBREvOperator::Less:
        return QStringLiteral("<");
    case TBREvOperator::LessEqual:
        return QStringLiteral("<=");
    case TBREvOperator::Greater:
        return QStringLiteral(">");
    default:
        return QStringLiteral(">=");
    }
}

template <typename T> bool compareBy(TBREvOperator op, const T &a, const T &b)
{
    switch (op) {
    case TBREvOperator::Less:
        return a < b;
    case TBREvOperator::LessEqual:
        return a <= b;
    case TBREvOperator::Greater:
        return a > b;
    case TBREvOperator::GreaterEqual:
        return a >= b;
    case TBREvOperator::Equal:
        return a == b;
    default:
        return a != b;
    }
}

bool isComparison(TBREvOperator op)
{
    // Relies on the comparison operators coming first in the enum, up to NotEqual.
    return static_cast<int>(op) <= static_cast<int>(TBREvOperator::NotEqual);
}

TBREvResult operateIntegers(TBREvOperator op, qint64 a, qint64 b)
{
    if (isComparison(op))
        return TBREvResult::fromBoolean(compareBy(op, a, b));
    switch (op) {
    case TBREvOperator::Plus:
        return integerResult<qAddOverflow<qint64>>(a, b, "+");
    case TBREvOperator::Minus:
        return integerResult<qSubOverflow<qint64>>(a, b, "-");
    case TBREvOperator::Multiply:
        return integerResult<qMulOverflow<qint64>>(a, b, "*");
    case TBREvOperator::Divide:
        if (b == 0)
            return TBREvResult::error(msg::cannotDivideByZero());
        // Integer division gives a float: 7 / 2 is 3.5.
        return floatResult(static_cast<double>(a) / static_cast<double>(b));
    case TBREvOperator::Or:
        // On integers OR and AND work bit by bit: 6 or 3 gives 7, and 6 and 3 gives 2.
        return TBREvResult::fromInteger(a | b);
    default:
        return TBREvResult::fromInteger(a & b);
    }
}

TBREvResult operateFloats(TBREvOperator op, double a, double b)
{
    if (isComparison(op))
        return TBREvResult::fromBoolean(compareBy(op, a, b));
    switch (op) {
    case TBREvOperator::Plus:
        return floatResult(a + b);
    case TBREvOperator::Minus:
        return floatResult(a - b);
    case TBREvOperator::Multiply:
        return floatResult(a * b);
    case TBREvOperator::Divide:
        // Zero and negative zero both compare equal to 0.0, so neither reaches infinity.
        if (b == 0.0)
            return TBREvResult::error(msg::cannotDivideByZero());
        return floatResult(a / b);
    case TBREvOperator::Or:
        return TBREvResult::error(
            fill(msg::operatorNotCompatible(), QStringLiteral("OR"), msg::numericWord()));
    default:
        return TBREvResult::error(
            fill(msg::operatorNotCompatible(), QStringLiteral("AND"), msg::numericWord()));
    }
}

TBREvResult operateStrings(TBREvOperator op, const QString &a, const QString &b)
{
    // Equality compares texts exactly; ordering uses the sign of compareSingleByte against 0.
    if (op == TBREvOperator::Equal || op == TBREvOperator::NotEqual)
        return TBREvResult::fromBoolean((a == b) == (op == TBREvOperator::Equal));
    if (isComparison(op))
        return TBREvResult::fromBoolean(compareBy(op, compareSingleByte(a, b), 0));
    switch (op) {
    case TBREvOperator::Plus:
        return TBREvResult::fromString(a + b);
    case TBREvOperator::Minus:
        return TBREvResult::error(fill(msg::cannotOperate(), msg::subtractWord(), msg::stringWord()));
    case TBREvOperator::Multiply:
        return TBREvResult::error(fill(msg::cannotOperate(), msg::multiplyWord(), msg::stringWord()));
    case TBREvOperator::Divide:
        return TBREvResult::error(fill(msg::cannotOperate(), msg::divideWord(), msg::stringWord()));
    case TBREvOperator::Or:
        return TBREvResult::error(
            fill(msg::operatorNotCompatible(), QStringLiteral("OR"), msg::stringWord()));
    default:
        return TBREvResult::error(
            fill(msg::operatorNotCompatible(), QStringLiteral("AND"), msg::stringWord()));
    }
}

TBREvResult operateBooleans(TBREvOperator op, bool a, bool b)
{
    switch (op) {
    case TBREvOperator::Equal:
        return TBREvResult::fromBoolean(a == b);
    case TBREvOperator::NotEqual:
        return TBREvResult::fromBoolean(a != b);
    case TBREvOperator::Plus:
        return TBREvResult::error(fill(msg::cannotOperate(), msg::addWord(), msg::booleanWord()));
    case TBREvOperator::Minus:
        return TBREvResult::error(fill(msg::cannotOperate(), msg::subtractWord(), msg::booleanWord()));
    case TBREvOperator::Multiply:
        return TBREvResult::error(fill(msg::cannotOperate(), msg::multiplyWord(), msg::booleanWord()));
    case TBREvOperator::Divide:
        return TBREvResult::error(fill(msg::cannotOperate(), msg::divideWord(), msg::booleanWord()));
    case TBREvOperator::Or:
        return TBREvResult::fromBoolean(a || b);
    case TBREvOperator::And:
        return TBREvResult::fromBoolean(a && b);
    default:
        // Ordering comparisons between booleans are refused.
        return TBREvResult::error(fill(msg::operatorNotCompatible(), comparisonText(op), msg::booleanWord()));
    }
}

} // namespace

// ---- elements

TBREvResult TBREvElement::Value(TBRFiFo &)
{
    // The base element yields a default-constructed record.
    return TBREvResult {};
}

TBREvResult TBREvElementOperator::Value(TBRFiFo &queue)
{
    // Both operands are always computed, so each consumes its elements of the queue.
    TBREvResult left = nextOperand(queue);
    TBREvResult right = nextOperand(queue);
    // Errors are checked only after both operands have been consumed, and the left one's error
    // wins.
    if (left.isError())
        return left;
    if (right.isError())
        return right;
    // Integer with float promotes the integer: 1 + 2.5 gives 3.5. Any other mix turns both sides
    // into text, so 1 + 'a' gives '1a' and a float is formatted with the queue's regional
    // settings.
    if (left.kind != right.kind) {
        if (left.kind == TBREvKind::Integer && right.kind == TBREvKind::Float) {
            left = TBREvResult::fromFloat(left.intValue);
        } else if (left.kind == TBREvKind::Float && right.kind == TBREvKind::Integer) {
            right = TBREvResult::fromFloat(right.intValue);
        } else {
            left = TBREvResult::fromString(BREvResultToString(left, queue.Regional()));
            right = TBREvResult::fromString(BREvResultToString(right, queue.Regional()));
        }
    }
    switch (left.kind) {
    case TBREvKind::Integer:
        return operateIntegers(m_operator, left.intValue, right.intValue);
    case TBREvKind::Float:
        return operateFloats(m_operator, left.floatValue, right.floatValue);
    case TBREvKind::String:
        return operateStrings(m_operator, left.stringValue, right.stringValue);
    case TBREvKind::Boolean:
        return operateBooleans(m_operator, left.boolValue, right.boolValue);
    case TBREvKind::Error:
        break;
    }
    return left;
}

TBREvResult TBREvElementNot::Value(TBRFiFo &queue)
{
    const TBREvResult operand = nextOperand(queue);
    // An error operand is reported as an invalid NOT too, which replaces its own message.
    if (operand.kind != TBREvKind::Boolean)
        return TBREvResult::error(msg::invalidNot());
    return TBREvResult::fromBoolean(!operand.boolValue);
}

TBREvResult TBREvElementDataField::Value(TBRFiFo &)
{
    // Checked on each evaluation, since the field count belongs to the data set rather than to the
    // compiled queue.
    if (!m_dataSet || m_fieldIndex < 0 || m_fieldIndex >= m_dataSet->FieldCount())
        return TBREvResult::error(fill(msg::unknownFieldType(), QString::number(m_fieldIndex)));
    const QVariant value = m_dataSet->FieldValue(m_fieldIndex);
    TBREvResult result;
    switch (m_dataSet->FieldKind(m_fieldIndex)) {
    case TBRFieldKind::String:
    case TBRFieldKind::Memo:
    case TBRFieldKind::Date:
    case TBRFieldKind::DateTime:
        // Date kinds arrive as the data set's field text, not as numbers.
        result = TBREvResult::fromString(m_dataSet->FieldText(m_fieldIndex));
        break;
    case TBRFieldKind::Integer:
        result = TBREvResult::fromInteger(value.toLongLong());
        break;
    case TBRFieldKind::Float:
        result = TBREvResult::fromFloat(value.toDouble());
        break;
    case TBRFieldKind::Boolean:
        result = TBREvResult::fromBoolean(value.toBool());
        break;
    case TBRFieldKind::Other:
        return TBREvResult::error(fill(msg::unknownFieldType(), m_dataSet->FieldName(m_fieldIndex)));
    }
    // A null field keeps its kind and only gets isNull set.
    result.isNull = value.isNull();
    return result;
}

TBREvResult TBREvElementFunction::Value(TBRFiFo &queue)
{
    // Kept for Calculate, which runs inside this call.
    m_regional = &queue.Regional();
    GetArguments(queue);
    // In aggregate mode the function accumulates its arguments before computing.
    if (queue.Aggregate())
        Aggregate();
    TBREvResult result = Calculate();
    FreeArguments();
    return result;
}

TBREvResult TBREvElementFunction::Calculate()
{
    return TBREvResult::error(msg::noCalculation());
}

void TBREvElementFunction::GetArguments(TBRFiFo &queue)
{
    m_arguments.clear();
    // Reads until the end marker or the end of the queue. Each argument element consumes its own
    // operands before the next one is read.
    while (TBREvElement *element = queue.Get()) {
        if (dynamic_cast<TBREvElementArgumentEnd *>(element))
            break;
        if (!TBRFiFo::Enter()) {
            // An argument too deep to evaluate becomes an error value in its slot.
            m_arguments.push_back(TBREvResult::error(msg::tooComplex()));
            continue;
        }
        TBREvResult value = element->Value(queue);
        TBRFiFo::Leave();
        m_arguments.push_back(std::move(value));
    }
}

const TBREvResult &TBREvElementFunction::Argument(int index) const
{
    // A missing index returns one shared error value, so callers must not keep the reference as if
    // it were their own argument.
    static const TBREvResult missingArgument = TBREvResult::error(fill(msg::missing(), msg::operandWord()));
    if (index < 0 || index >= ArgumentCount())
        return missingArgument;
    return m_arguments[static_cast<size_t>(index)];
}

const platform::text::Regional &TBREvElementFunction::Regional() const
{
    static const platform::text::Regional turkish;
    // Before the first Value call there is no queue, so a default-constructed Regional is used.
    return m_regional ? *m_regional : turkish;
}

TBREvResult TBREvElementWrapper::Value(TBRFiFo &queue)
{
    // The target is held weakly. Once it is gone, the call reports an unknown function under the
    // wrapper's name.
    const std::shared_ptr<TBREvElement> target = m_target.lock();
    if (!target)
        return TBREvResult::error(fill(msg::unknownFunction(), m_name));
    // An entry may name another entry, which names a third, ...: each is one level deeper.
    if (!TBRFiFo::Enter())
        return TBREvResult::error(msg::tooComplex());
    TBREvResult result = target->Value(queue);
    TBRFiFo::Leave();
    return result;
}

// ---- the evaluator

// Counts one level of a recursion for as long as the level lasts.
class TBREvaluator::DepthGuard
{
public:
    // Increments on construction and decrements on destruction, so every return path restores the
    // count.
    explicit DepthGuard(int &depth)
        : m_depth(++depth)
    {
    }
    ~DepthGuard() { --m_depth; }
    int depth() const { return m_depth; }

private:
    int &m_depth;
};

TBREvaluator::TBREvaluator() = default;

TBREvaluator::~TBREvaluator()
{
    // Unpreparing here keeps the global environment's Prepare and Unprepare calls balanced.
    if (m_prepared)
        Unprepare();
}

void TBREvaluator::SetDataSets(TBRDataSetList *dataSets)
{
    // An owned list is dropped only when a different list is set; setting the same pointer keeps
    // it.
    if (m_ownedDataSets && dataSets != m_ownedDataSets.get())
        m_ownedDataSets.reset();
    m_dataSets = dataSets;
}

TBRDataSetList *TBREvaluator::GetDataSets()
{
    // Creates an empty owned list on first use, so callers always get a list.
    if (!m_dataSets) {
        m_ownedDataSets = std::make_unique<TBRDataSetList>();
        m_dataSets = m_ownedDataSets.get();
    }
    return m_dataSets;
}

void TBREvaluator::Prepare(const QString &expression)
{
    if (m_prepared)
        Unprepare();
    // Paired with the Unprepare in Unprepare(), which runs only when m_prepared is set.
    if (m_countsGlobal)
        BRGlobalEnvironment().Prepare();
    m_prepared = true;
    m_fifo = std::make_unique<TBRFiFo>(m_regional);
    m_compileDepth = 0;
    m_nesting = 0;
    // One working copy, detached so that views into it stay valid while it is changed.
    m_source = expression.isEmpty() ? QStringLiteral("' '") : expression;
    m_source.detach();
    CompileRelational(m_source);
    // The text is needed only while compiling, since elements keep their own copies of names and
    // strings; squeeze frees its memory.
    m_source.clear();
    m_source.squeeze();
}

void TBREvaluator::Unprepare()
{
    m_fifo.reset();
    if (m_prepared && m_countsGlobal)
        BRGlobalEnvironment().Unprepare();
    m_prepared = false;
}

TBREvResult TBREvaluator::Value()
{
    if (!m_prepared || !m_fifo)
        throw EBRError(msg::notPrepared());
    // Rewinding lets one compiled queue be evaluated any number of times.
    m_fifo->Start();
    TBREvElement *first = m_fifo->Get();
    if (!first)
        return TBREvResult::error(msg::emptyQueue());
    // The first element pulls every other element it needs through the queue.
    return first->Value(*m_fifo);
}

void TBREvaluator::Reset()
{
    if (!m_fifo)
        return;
    for (int i = 0; i < m_fifo->Count(); ++i)
        m_fifo->Items(i)->Reset();
}

void TBREvaluator::UpdateAggregates()
{
    if (!m_prepared || !m_fifo)
        throw EBRError(msg::notPrepared());
    // The guard turns aggregate mode off even if Value throws.
    struct AggregateMode {
        TBRFiFo &queue;
        ~AggregateMode() { queue.SetAggregate(false); }
    } mode { *m_fifo };
    m_fifo->SetAggregate(true);
    // The result is dropped: only the functions' accumulation counts.
    Value();
}

bool TBREvaluator::IsAggregate() const
{
    if (!m_fifo)
        return false;
    for (int i = 0; i < m_fifo->Count(); ++i) {
        if (m_fifo->Items(i)->IsAggregate())
            return true;
    }
    return false;
}

TBREvResult TBREvaluator::Calculate(const QString &expression)
{
    // A one-shot evaluation. The guard unprepares after the return value has been built.
    Prepare(expression);
    struct Unprepared {
        TBREvaluator &evaluator;
        ~Unprepared() { evaluator.Unprepare(); }
    } unprepared { *this };
    return Value();
}

void TBREvaluator::Put(std::unique_ptr<TBREvElement> element)
{
    m_fifo->Put(std::move(element));
}

void TBREvaluator::PutError(const QString &message)
{
    Put(std::make_unique<TBREvElementError>(message));
}

// Relational level: one comparison at most; both sides at the additive level.
void TBREvaluator::CompileRelational(QStringView text)
{
    // Entered once for the whole expression and once more per parenthesis or argument.
    const DepthGuard nesting(m_nesting);
    // The outermost call counts as 1, so depth - 1 is the number of parenthesis and argument
    // levels: "((a))" reaches 3, which is 2 levels.
    if (nesting.depth() - 1 > msg::kMaxNesting)
        return PutError(msg::tooDeeplyNested());
    const DepthGuard guard(m_compileDepth);
    if (guard.depth() > kMaxCompileDepth || !BRStackHasRoom())
        return PutError(msg::tooComplex());
    const OperatorMatch match = findRelationalOperator(text);
    if (match.position < 0)
        return CompileAdditive(text);
    // The operator goes in before its operands: "a<b+1" becomes Less, a, Plus, b, 1.
    Put(std::make_unique<TBREvElementOperator>(static_cast<TBREvOperator>(match.code)));
    CompileAdditive(text.left(match.position));
    CompileAdditive(text.mid(match.position + match.length));
}

void TBREvaluator::Exchange(QStringView text, char16_t a, char16_t b)
{
    // Maps the view back to its offset in m_source and rewrites the characters there in place. The
    // text must therefore be a view into m_source, and the later compile of the same view reads
    // the exchanged characters.
    QChar *begin = m_source.data() + (text.data() - m_source.constData());
    exchangeTopLevel(begin, text.size(), a, b);
}

// Additive level: split at the first "+", "-" or " or "; the right side is read again at this
// level, after a "-" with its top-level signs exchanged, so that a - b + c means a - (b - c).
void TBREvaluator::CompileAdditive(QStringView text)
{
    const DepthGuard guard(m_compileDepth);
    if (guard.depth() > kMaxCompileDepth || !BRStackHasRoom())
        return PutError(msg::tooComplex());
    const OperatorMatch match = findAdditiveOperator(text);
    if (match.position < 0)
        return CompileMultiplicative(text);
    const auto op = static_cast<TBREvOperator>(match.code);
    Put(std::make_unique<TBREvElementOperator>(op));
    CompileMultiplicative(text.left(match.position));
    const QStringView right = text.mid(match.position + match.length);
    // "a-b+c": Minus goes in, then a, then the right side "b+c" is rewritten to "b-c" and compiled
    // as b - c. The result a - (b - c) equals a - b + c.
    if (op == TBREvOperator::Minus)
        Exchange(right, u'+', u'-');
    CompileAdditive(right);
}

// Multiplicative level: as the additive one with "*", "/" and " and "; after a "/" the
// right side's "*" and "/" are exchanged.
void TBREvaluator::CompileMultiplicative(QStringView text)
{
    const DepthGuard guard(m_compileDepth);
    if (guard.depth() > kMaxCompileDepth || !BRStackHasRoom())
        return PutError(msg::tooComplex());
    const OperatorMatch match = findMultiplicativeOperator(text);
    if (match.position < 0)
        return CompileFactor(text);
    const auto op = static_cast<TBREvOperator>(match.code);
    Put(std::make_unique<TBREvElementOperator>(op));
    CompileFactor(text.left(match.position));
    const QStringView right = text.mid(match.position + match.length);
    // "a/b*c": the right side becomes "b/c", and a / (b / c) equals a * c / b.
    if (op == TBREvOperator::Divide)
        Exchange(right, u'*', u'/');
    CompileMultiplicative(right);
}

void TBREvaluator::CompileFactor(QStringView rawText)
{
    const DepthGuard guard(m_compileDepth);
    if (guard.depth() > kMaxCompileDepth || !BRStackHasRoom())
        return PutError(msg::tooComplex());
    const QStringView text = trimBlanks(rawText);
    if (text.isEmpty())
        return PutError(fill(msg::missing(), msg::operandWord()));
    // The rest is read at the additive level, so everything after the word falls under the NOT.
    if (startsWithWord(text, u"not")) {
        Put(std::make_unique<TBREvElementNot>());
        return CompileAdditive(text.mid(3));
    }
    const QChar first = text.front();
    const QChar last = text.back();
    // A digit starts a number and a letter starts a name or function call; anything else is
    // decided by its first character below.
    if (isAsciiDigit(first))
        return CompileNumber(text);
    if (isAsciiLetter(first))
        return CompileName(text);
    // A lone opening character has no closing one, although it is also the last character.
    const bool closed = text.size() >= 2;
    switch (first.unicode()) {
    case u'[':
        if (!closed || last != u']')
            return PutError(fill(msg::missing(), QStringLiteral("]")));
        // The text between the brackets is taken as a field name as it stands, spaces included.
        return CompileDataField(text.mid(1, text.size() - 2).toString());
    case u'\'':
        if (!closed || last != u'\'')
            return PutError(fill(msg::missing(), QStringLiteral("'")));
        // The text between the quotes becomes the string as it stands.
        return Put(std::make_unique<TBREvElementString>(text.mid(1, text.size() - 2).toString()));
    case u'(':
        if (!closed || last != u')')
            return PutError(fill(msg::missing(), QStringLiteral(")")));
        // Parentheses restart at the relational level, which counts one nesting level.
        return CompileRelational(text.mid(1, text.size() - 2));
    case u'+':
        // A unary plus is simply dropped.
        return CompileFactor(text.mid(1));
    case u'-':
        return CompileNegative(text.mid(1));
    default:
        return PutError(fill(msg::errorInExpression(), BRCutString(text.toString())));
    }
}

// A minus sign before a factor reads as "0-" followed by the operand at the additive level.
void TBREvaluator::CompileNegative(QStringView operand)
{
    if (operand.isEmpty()) // "0-" alone is a number with a stray sign
        return PutError(fill(msg::illegalNumeric(), QStringLiteral("0-")));
    const DepthGuard guard(m_compileDepth);
    if (guard.depth() > kMaxCompileDepth || !BRStackHasRoom())
        return PutError(msg::tooComplex());
    // Compiles as 0 minus the operand. The exchange keeps the meaning: for an operand "b+c" it
    // gives "b-c", and 0 - (b - c) equals -b + c.
    Put(std::make_unique<TBREvElementOperator>(TBREvOperator::Minus));
    Put(std::make_unique<TBREvElementConstant>(TBREvResult::fromInteger(0)));
    Exchange(operand, u'+', u'-');
    CompileAdditive(operand);
}

void TBREvaluator::CompileNumber(QStringView text)
{
    // Number syntax follows the evaluator's regional settings.
    const std::optional<TBREvResult> number = parseNumber(text, m_regional);
    if (!number)
        return PutError(fill(msg::illegalNumeric(), BRCutString(text.toString())));
    Put(std::make_unique<TBREvElementConstant>(*number));
}

void TBREvaluator::CompileName(QStringView text)
{
    const qsizetype open = text.indexOf(u'(');
    if (open < 0)
        return CompileFunction(text.toString(), {});
    if (text.back() != u')')
        return CompileFunction(QString(), {});
    // "SUM(a,b)" gives the name "SUM" and the argument text "a,b".
    CompileFunction(text.left(open).toString(), text.mid(open + 1, text.size() - open - 2));
}

void TBREvaluator::CompileFunction(const QString &name, QStringView arguments)
{
    // A name that is not a known function is tried as a field or environment name when it has no
    // arguments; with arguments it is an error.
    std::unique_ptr<TBREvElement> function = BRFunctionLibrary().GetFunctionIfKnown(name);
    if (!function) {
        if (arguments.isEmpty())
            return CompileDataField(name);
        return PutError(fill(msg::unknownFunction(), name));
    }
    Put(std::move(function));
    if (!arguments.isEmpty()) {
        // Each argument is compiled at the relational level and costs one nesting level. The end
        // marker after them tells GetArguments where to stop.
        for (const QStringView piece : splitArguments(arguments, ArgSeparator()))
            CompileRelational(piece);
    }
    Put(std::make_unique<TBREvElementArgumentEnd>());
}

void TBREvaluator::CompileDataField(const QString &name)
{
    // An unqualified name binds to the first data set, in list order, that has a field of that
    // name. A dotted name such as "Orders.Total" looks only in the set named before the dot.
    if (m_dataSets) {
        const qsizetype dot = name.indexOf(u'.');
        if (dot < 0) {
            for (TBRDataSet *dataSet : *m_dataSets) {
                const int index = dataSet ? dataSet->FindField(name) : -1;
                if (index >= 0)
                    return Put(std::make_unique<TBREvElementDataField>(dataSet, index));
            }
        } else if (TBRDataSet *dataSet = m_dataSets->FindByName(name.left(dot))) {
            const int index = dataSet->FindField(name.mid(dot + 1));
            if (index >= 0)
                return Put(std::make_unique<TBREvElementDataField>(dataSet, index));
        }
    }
    // Anything not found as a field falls through to the environments.
    CompileEnvironmentName(name);
}

void TBREvaluator::CompileEnvironmentName(const QString &name)
{
    if (m_environment) {
        std::unique_ptr<TBREvElement> element = m_environment->GetElement(name);
        // The evaluator's own environment wins unless it answers with an error element. The global
        // environment's answer is then put, even if that answer is an error.
        if (!dynamic_cast<TBREvElementError *>(element.get()))
            return Put(std::move(element));
    }
    Put(BRGlobalEnvironment().GetElement(name));
}
