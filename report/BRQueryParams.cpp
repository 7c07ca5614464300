/*
 * Matches each query parameter to the environment entry of the same upper-cased name and copies
 * that entry's value in when its kind fits the parameter's field type.
 * SetQueryParamsFromEnvironment closes the query, keeps the environment prepared for the whole
 * loop through a scoped guard, fills the matching parameters and reopens the query.
 * BRQueryUsesEnvironment runs the same name match without changing anything.
 */
#include "report/BRQueryParams.h"

#include "report/BRExpr.h"
#include "report/BRExprEnv.h"

#include "platform/db/Query.h"
#include "platform/text/Format.h"

using platform::db::FieldType;
using platform::db::Parameter;
namespace text = platform::text;

bool BRQueryUsesEnvironment(platform::db::Query &query, TBREvEnvironment &environment)
{
    platform::db::Parameters &params = query.parameters();
    for (int i = 0; i < params.count(); ++i) {
        if (environment.IndexOf(params[i].name().toUpper()) >= 0)
            return true;
    }
    return false;
}

namespace {

// A value of any other kind than the case expects leaves the parameter untouched, so an Integer
// value never fills a Float parameter. Date and time types take only String values and parse them
// with the platform text conversions.
void fill(Parameter &p, const TBREvResult &v)
{
    switch (p.dataType()) {
    case FieldType::String:
    case FieldType::Memo:
        if (v.kind == TBREvKind::String)
            p.setAsString(v.stringValue);
        break;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
        if (v.kind == TBREvKind::Integer)
            p.setValue(v.intValue);
        break;
    case FieldType::Boolean:
        if (v.kind == TBREvKind::Boolean)
            p.setAsBoolean(v.boolValue);
        break;
    case FieldType::Float:
        if (v.kind == TBREvKind::Float)
            p.setAsFloat(v.floatValue);
        break;
    case FieldType::Date:
        if (v.kind == TBREvKind::String)
            p.setAsDate(text::strToDate(v.stringValue));
        break;
    case FieldType::Time:
        if (v.kind == TBREvKind::String)
            p.setValue(text::strToTime(v.stringValue));
        break;
    case FieldType::DateTime:
        if (v.kind == TBREvKind::String)
            p.setAsDateTime(text::strToDateTime(v.stringValue));
        break;
    default:
        // Another type, or none at all: the parameter keeps its value.
        break;
    }
}

// Keeps the environment's entries compiled while the parameters read them (preparing nests).
class PreparedEnvironment
{
public:
    explicit PreparedEnvironment(TBREvEnvironment &environment)
        : m_environment(environment)
    {
        m_environment.Prepare();
    }
    ~PreparedEnvironment() { m_environment.Unprepare(); }
    PreparedEnvironment(const PreparedEnvironment &) = delete;
    PreparedEnvironment &operator=(const PreparedEnvironment &) = delete;

private:
    TBREvEnvironment &m_environment;
};

} // namespace

void SetQueryParamsFromEnvironment(platform::db::Query &query, TBREvEnvironment &environment)
{
    query.close();
    // Created after close, so the destructor's Unprepare runs both on return and when a conversion
    // throws before open is reached.
    const PreparedEnvironment prepared(environment);
    platform::db::Parameters &params = query.parameters();
    for (int i = 0; i < params.count(); ++i) {
        Parameter &p = params[i];
        // The lookup uses the upper-cased name, so a parameter named custId matches an entry
        // CUSTID; unmatched parameters keep their current value.
        if (environment.IndexOf(p.name().toUpper()) < 0)
            continue;
        fill(p, environment.GetValue(p.name().toUpper()));
    }
    query.open();
}
