#pragma once
// Checks of the SQL fragments DbHelper builds into its statements: column
// and order lists are expressions over identifiers, numbers and function
// calls ("count(*)", "max(id) + 1", "lower(name) desc"), never quotes,
// statement separators, comments, placeholders or subqueries, so that no
// such text can change what a statement does. Any thread. Not exported.
#include <QString>

namespace paneworks
{

enum class SqlListKind {
    Columns, // each item may end in an alias: "expr [as] name"
    Order,   // each item may end in asc or desc
};

// Whether `text` is a non-empty comma-separated list of such items.
bool isSqlExpressionList(const QString &text, SqlListKind kind);

} // namespace paneworks
