/*
 * Keeps an environment's named expressions and evaluates them on demand. Each entry pairs an
 * upper-cased name with a shared TBREvEmbeddedFunction that owns its own evaluator. Prepare and
 * Unprepare keep a nesting count and compile or release every entry only on the steps from 0 to 1
 * and from 1 to 0; AddFunction and LoadStored compile a new entry at once when the count is
 * already above 0. GetElement hands out wrappers built from an entry's shared pointer, GetValue
 * evaluates an entry in place, and GetConstant with the Set*Constant helpers rewrites the first
 * compiled element of an entry.
 */
#include "report/BRExprEnv.h"

#include "platform/text/Format.h"
#include "platform/text/TurkishCase.h"
#include "report/BRDataSets.h"
#include "report/BRError.h"
#include "report/BRExprLib.h"
#include "report/BRExprMessages_p.h"

#include <QGuiApplication>
#include <QDateTime>

using namespace brexpr;

// ---- named expressions

TBREvEmbeddedFunction::TBREvEmbeddedFunction(const QString &expression)
    : m_expression(expression)
    , m_evaluator(std::make_unique<TBREvaluator>())
{
}

namespace
{

// Entries calling entries nest one evaluation inside another; a chain longer than this is
// refused instead of exhausting the stack.
constexpr int kMaxEntryNesting = 256;
// Each thread keeps its own depth, so the limit counts only evaluations nested on the current
// thread.
thread_local int t_entryNesting = 0;

} // namespace

// The queue argument is unused because the entry runs its own compiled expression. m_inUse catches
// an entry reached again while its own evaluation is still running, directly or through other
// entries; the depth counter bounds long chains of distinct entries.
TBREvResult TBREvEmbeddedFunction::Value(TBRFiFo &)
{
    if (m_inUse)
        return TBREvResult::error(msg::recursiveCall());
    if (t_entryNesting >= kMaxEntryNesting)
        return TBREvResult::error(msg::tooComplex());
    m_inUse = true;
    ++t_entryNesting;
    // The destructor undoes both steps on every way out of this function, an exception from Value
    // included, so the entry can be evaluated again afterwards.
    struct Release {
        bool &inUse;
        ~Release()
        {
            inUse = false;
            --t_entryNesting;
        }
    } release { m_inUse };
    return m_evaluator->Value();
}

void TBREvEmbeddedFunction::Reset()
{
    m_evaluator->Reset();
}

TBREvElement *TBREvEmbeddedFunction::Element(int index) const
{
    if (!m_evaluator->Prepared() || !m_evaluator->FiFo())
        return nullptr;
    return m_evaluator->FiFo()->Items(index);
}

// ---- environments

TBREvEnvironment::TBREvEnvironment() = default;

TBREvEnvironment::TBREvEnvironment(GlobalTag)
    : m_isGlobal(true)
{
}

TBREvEnvironment::~TBREvEnvironment()
{
    Clear();
}

void TBREvEnvironment::AddFunction(const QString &name, const QString &expression)
{
    // Look-up ignores ASCII case, so "Total" and "TOTAL" name the same entry and the second call
    // is ignored.
    const QString upper = platform::text::asciiUpper(name);
    if (IndexOf(upper) >= 0)
        return;
    m_entries.push_back({ upper, std::make_shared<TBREvEmbeddedFunction>(expression) });
    if (Prepared())
        PrepareEntry(m_entries.back());
}

void TBREvEnvironment::DeleteFunction(const QString &name)
{
    // The name is matched without regard to ASCII case; an unknown name is ignored.
    const int index = IndexOf(name);
    if (index < 0)
        return;
    // Wrappers only observe the entry, so none is left pointing at a destroyed one.
    m_entries.erase(m_entries.begin() + index);
}

void TBREvEnvironment::Clear()
{
    // Entries are destroyed in reverse order of addition.
    while (!m_entries.empty())
        m_entries.pop_back();
}

QString TBREvEnvironment::Names(int index) const
{
    return index >= 0 && index < Count() ? m_entries[static_cast<size_t>(index)].name : QString();
}

TBREvEmbeddedFunction *TBREvEnvironment::Objects(int index) const
{
    return index >= 0 && index < Count() ? m_entries[static_cast<size_t>(index)].function.get() : nullptr;
}

int TBREvEnvironment::IndexOf(const QString &name) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        // The first match wins.
        if (platform::text::sameIdentifier(m_entries[i].name, name))
            return static_cast<int>(i);
    }
    return -1;
}

std::unique_ptr<TBREvElement> TBREvEnvironment::GetElement(const QString &name) const
{
    const int index = IndexOf(name);
    if (index < 0)
        return std::make_unique<TBREvElementError>(fill(msg::unknownFunction(), name));
    // The wrapper gets the entry's shared pointer and the name as the caller spelled it.
    return std::make_unique<TBREvElementWrapper>(m_entries[static_cast<size_t>(index)].function, name);
}

TBREvResult TBREvEnvironment::GetValue(const QString &name)
{
    const int index = IndexOf(name);
    if (index < 0)
        return TBREvResult::error(fill(msg::unknownFunction(), name));
    // Embedded functions ignore the queue, so an empty local one only satisfies the signature.
    TBRFiFo unused;
    return m_entries[static_cast<size_t>(index)].function->Value(unused);
}

TBREvElement *TBREvEnvironment::GetConstant(const QString &name) const
{
    const int index = IndexOf(name);
    if (index < 0 || !Prepared())
        return nullptr;
    return m_entries[static_cast<size_t>(index)].function->Element(0);
}

void TBREvEnvironment::SetStringConstant(TBREvElement *element, const QString &text)
{
    if (auto *string = dynamic_cast<TBREvElementString *>(element))
        string->SetText(text);
}

void TBREvEnvironment::SetIntegerConstant(TBREvElement *element, qint32 value)
{
    if (auto *constant = dynamic_cast<TBREvElementConstant *>(element))
        constant->SetConstant(TBREvResult::fromInteger(value));
}

void TBREvEnvironment::SetConstant(TBREvElement *element, const TBREvResult &value)
{
    if (auto *constant = dynamic_cast<TBREvElementConstant *>(element)) {
        // A copy is cut, so the caller's value is left unchanged; stringValue is cut whatever the
        // kind.
        TBREvResult cut = value;
        cut.stringValue = BRCutString(cut.stringValue);
        constant->SetConstant(cut);
    } else if (auto *string = dynamic_cast<TBREvElementString *>(element)) {
        // A string element takes only a string result; any other kind leaves it unchanged.
        if (value.kind == TBREvKind::String)
            string->SetText(value.stringValue);
    }
}

void TBREvEnvironment::SetDataSets(TBRDataSetList *dataSets)
{
    // A list the environment created is freed only when a different pointer replaces it; setting
    // the same pointer again keeps it. Setting nullptr frees it, and the next GetDataSets creates
    // a fresh one.
    if (m_ownedDataSets && dataSets != m_ownedDataSets.get())
        m_ownedDataSets.reset();
    m_dataSets = dataSets;
}

TBRDataSetList *TBREvEnvironment::GetDataSets()
{
    if (!m_dataSets) {
        m_ownedDataSets = std::make_unique<TBRDataSetList>();
        m_dataSets = m_ownedDataSets.get();
    }
    return m_dataSets;
}

void TBREvEnvironment::PrepareEntry(Entry &entry)
{
    TBREvaluator &evaluator = entry.function->Evaluator();
    // The global environment's own entries do not count on it, so that its count stays
    // balanced and reaches 0 when no evaluator is prepared.
    evaluator.SetCountsGlobal(!m_isGlobal);
    // GetDataSets may create the environment's own list here, so an entry compiled before any
    // SetDataSets still has a list to resolve fields against.
    evaluator.SetDataSets(GetDataSets());
    // Names inside an entry resolve against this environment, which lets entries refer to one
    // another.
    evaluator.SetEnvironment(this);
    evaluator.Prepare(entry.function->Expression());
}

void TBREvEnvironment::Prepare()
{
    ++m_prepareCount;
    // Only the call that raises the count from 0 to 1 compiles; nested calls merely count.
    if (m_prepareCount != 1)
        return;
    for (size_t i = 0; i < m_entries.size(); ++i)
        PrepareEntry(m_entries[i]);
}

void TBREvEnvironment::Unprepare()
{
    --m_prepareCount;
    // Only the step to exactly 0 releases. A further Unprepare makes the count -1 and does
    // nothing; a later Prepare then reaches 0, not 1, and compiles nothing.
    if (m_prepareCount != 0)
        return;
    for (const Entry &entry : m_entries)
        entry.function->Evaluator().Unprepare();
}

QStringList TBREvEnvironment::StoredNames() const
{
    QStringList names;
    for (const Entry &entry : m_entries)
        names.append(entry.name);
    return names;
}

QStringList TBREvEnvironment::StoredData() const
{
    QStringList data;
    for (const Entry &entry : m_entries)
        data.append(entry.function->Expression());
    return data;
}

void TBREvEnvironment::LoadStored(const QStringList &names, const QStringList &data)
{
    // Only the counts are compared: with 3 names and 2 texts the third name is dropped; with 2
    // names and 3 texts EBRError is raised before Clear, so the current entries survive.
    if (data.size() > names.size())
        throw EBRError(QStringLiteral("List index out of bounds (%1)").arg(names.size()));
    Clear();
    for (qsizetype i = 0; i < data.size(); ++i) {
        // Unlike AddFunction, no duplicate check is made here, so a repeated name yields two
        // entries and IndexOf finds only the first.
        m_entries.push_back(
            { platform::text::asciiUpper(names[i]), std::make_shared<TBREvEmbeddedFunction>(data[i]) });
        if (Prepared())
            PrepareEntry(m_entries.back());
    }
}

// ---- the global environment

TBREvEnvironment &BRGlobalEnvironment()
{
    // Never destroyed: evaluators released late in the process's exit still find it.
    static TBREvEnvironment *const global = [] {
        auto *created = new TBREvEnvironment(TBREvEnvironment::GlobalTag {});
        // The time is read once, when the global environment is first built.
        const QDateTime start = QDateTime::currentDateTime();
        // Each value becomes a single-quoted expression text, e.g. a display name X is stored as
        // the expression 'X'.
        auto quoted = [](const QString &text) { return QStringLiteral("'") + text + QStringLiteral("'"); };
        created->AddFunction(QStringLiteral("AppStartTime"), quoted(platform::text::timeToStr(start.time())));
        created->AddFunction(QStringLiteral("AppStartDate"), quoted(platform::text::dateToStr(start.date())));
        created->AddFunction(QStringLiteral("AppName"), quoted(QGuiApplication::applicationDisplayName()));
        return created;
    }();
    return *global;
}

void BRExprStartup()
{
    SetArgSeparator(u',');
    // Calling both singletons now fixes the start time and date at start-up instead of at the
    // first expression that needs them.
    BRFunctionLibrary();
    BRGlobalEnvironment();
}
