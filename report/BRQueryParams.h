#pragma once
// Filling the parameters of a report's query from the report's expression environment
// before the record loop starts: a parameter takes the value of the environment entry of
// its name when the value's kind suits the parameter's data type.
namespace platform::db {
class Query;
}
class TBREvEnvironment;

// Whether at least one parameter of query is named by an entry of environment.
bool BRQueryUsesEnvironment(platform::db::Query &query, TBREvEnvironment &environment);

// Closes the query, fills the parameters from environment and opens the query again. A
// date or time text that does not parse raises platform::text::ConvertError; the query then
// stays closed. A parameter without a data type takes the value's own kind.
void SetQueryParamsFromEnvironment(platform::db::Query &query, TBREvEnvironment &environment);
