#pragma once
// The expression function library: a process-wide list of named function classes, filled
// with the 21 built-in functions when it is first used and grown by RegisterBRFunction. The
// compiler creates a fresh element of the registered class for every call it meets; the
// expression builder lists the entries by category. Functions never raise: a bad call
// gives a result of the error kind.
#include "report/BRExpr.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

// Creates a fresh element of a function class.
using TBREvFunctionClass = std::unique_ptr<TBREvElementFunction> (*)();

template <typename T> std::unique_ptr<TBREvElementFunction> BRFunctionClass()
{
    return std::make_unique<T>();
}

// One registered function. description is the call syntax, "|", then the explanation; data
// is a category digit (see BRFunctionCategories) followed by one letter per argument
// (B logical, N numeric, S text, V any value).
struct TBRLibraryEntry {
    QString name;
    QString description;
    QString vendor;
    QString data;
    TBREvFunctionClass elementClass = nullptr;
};

// Entries in registration order; look-up ignores ASCII case and finds the first match.
// Entries stay until the library is destroyed, so entry pointers remain valid.
class TBRLibrary
{
public:
    TBRLibrary() = default;
    virtual ~TBRLibrary() = default;
    Q_DISABLE_COPY_MOVE(TBRLibrary)

    // The entry at an index; nullptr past the end.
    virtual const TBRLibraryEntry *GetEntry(int index) const;
    int Count() const;
    int IndexOf(const QString &name) const;
    void Add(TBRLibraryEntry entry);

private:
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<TBRLibraryEntry>> m_entries;
};

class TBRFunctionLibrary : public TBRLibrary
{
public:
    // A new element of the named function, or a TBREvElementError "Unknown function : name".
    std::unique_ptr<TBREvElement> GetFunction(const QString &name) const;
    // A new element of the named function, or nullptr when no such function is registered.
    std::unique_ptr<TBREvElementFunction> GetFunctionIfKnown(const QString &name) const;
};

// The global function library (created with the built-ins on first use).
TBRFunctionLibrary &BRFunctionLibrary();

// Appends an entry to the global library; a second entry of an existing name is listed but
// never found by the compiler.
void RegisterBRFunction(TBREvFunctionClass elementClass, const QString &name, const QString &description,
    const QString &vendor, const QString &data);

// The expression builder's categories: index 0 "All", then the categories of the data digits.
QStringList BRFunctionCategories();

// Helpers of function classes, for the built-in ones and those registered from outside.
namespace brexpr
{
bool isNumeric(const TBREvResult &r);                 // an integer or a float
double numericValue(const TBREvResult &r);            // of a numeric result
TBREvResult wrongArguments(const QString &name);      // "Wrong arguments for <name>"
} // namespace brexpr

// ---- the built-in functions

class TBREvTrue : public TBREvElementFunction
{
public:
    TBREvResult Calculate() override;
};

class TBREvFalse : public TBREvElementFunction
{
public:
    TBREvResult Calculate() override;
};

class TBREvIfFunction : public TBREvElementFunction
{
public:
    TBREvResult Calculate() override;
};

class TBREvTypeOfFunction : public TBREvElementFunction
{
public:
    TBREvResult Calculate() override;
};

class TBREvIntFunction : public TBREvElementFunction
{
public:
    TBREvResult Calculate() override;
};

class TBREvFracFunction : public TBREvElementFunction
{
public:
    TBREvResult Calculate() override;
};

class TBREvSQRTFunction : public TBREvElementFunction
{
public:
    TBREvResult Calculate() override;
};

class TBREvDivFunction : public TBREvElementFunction
{
public:
    TBREvResult Calculate() override;
};

class TBREvStrFunction : public TBREvElementFunction
{
public:
    TBREvResult Calculate() override;
};

// UPPER, LOWER and PRETTY follow the Turkish case rules.
class TBREvUpperFunction : public TBREvElementFunction
{
public:
    TBREvResult Calculate() override;
};

class TBREvLowerFunction : public TBREvElementFunction
{
public:
    TBREvResult Calculate() override;
};

class TBREvPrettyFunction : public TBREvElementFunction
{
public:
    TBREvResult Calculate() override;
};

class TBREvTimeFunction : public TBREvElementFunction
{
public:
    TBREvResult Calculate() override;
};

class TBREvDateFunction : public TBREvElementFunction
{
public:
    TBREvResult Calculate() override;
};

class TBREvCopyFunction : public TBREvElementFunction
{
public:
    TBREvResult Calculate() override;
};

class TBREvFormatNumericFunction : public TBREvElementFunction
{
public:
    TBREvResult Calculate() override;
};

// ---- aggregates: running state taken in by Aggregate, read by Calculate, cleared by Reset

class TBREvSumFunction : public TBREvElementFunction
{
public:
    TBREvSumFunction() { m_isAggregate = true; }
    void Aggregate() override;
    TBREvResult Calculate() override;
    void Reset() override;

protected:
    // The function named in the running total's error messages.
    explicit TBREvSumFunction(QString name)
        : m_name(std::move(name))
    {
        m_isAggregate = true;
    }

    TBREvResult m_total; // integer 0 before any value
    bool m_hasValue = false;

private:
    QString m_name = QStringLiteral("SUM");
};

class TBREvAverageFunction : public TBREvSumFunction
{
public:
    TBREvAverageFunction()
        : TBREvSumFunction(QStringLiteral("AVERAGE"))
    {
    }
    void Aggregate() override;
    TBREvResult Calculate() override;
    void Reset() override;

private:
    qint32 m_count = 0;
    TBREvResult m_average; // integer 0 until the first reset, then a float
};

class TBREvCountFunction : public TBREvElementFunction
{
public:
    TBREvCountFunction() { m_isAggregate = true; }
    void Aggregate() override;
    TBREvResult Calculate() override;
    void Reset() override { m_count = 0; }

private:
    qint32 m_count = 0;
};

// MAX and MIN keep the first value whole and then the higher (lower) one.
class TBREvMaxFunction : public TBREvElementFunction
{
public:
    TBREvMaxFunction() { m_isAggregate = true; }
    void Aggregate() override;
    TBREvResult Calculate() override;
    void Reset() override;

protected:
    // Whether candidate replaces the kept value.
    virtual bool Replaces(const TBREvResult &candidate, const TBREvResult &kept) const;
    virtual QString FunctionName() const { return QStringLiteral("MAX"); }

    TBREvResult m_kept;
    bool m_hasValue = false;
};

class TBREvMinFunction : public TBREvMaxFunction
{
protected:
    bool Replaces(const TBREvResult &candidate, const TBREvResult &kept) const override;
    QString FunctionName() const override { return QStringLiteral("MIN"); }
};
