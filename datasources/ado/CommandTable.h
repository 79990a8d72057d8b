// The one table a recordset's command text reads, found the way SQLite
// reads the text: quoted names are taken whole (with their doubled quotes
// undone), line breaks and comments separate words like blanks, and a
// schema prefix ("main.") is split off.
#ifndef KORVEL_DATASOURCES_ADO_COMMANDTABLE_H
#define KORVEL_DATASOURCES_ADO_COMMANDTABLE_H

#include <optional>
#include <string>
#include <string_view>

namespace korvel {

struct CommandTable {
    std::u16string schema;  // empty when the text names none
    std::u16string name;
};

// The table of a SELECT whose FROM clause names exactly one table, or of a
// text that is nothing but a (possibly schema-qualified) table name, as a
// table-direct recordset reports its source. Nothing for a join, a list
// of tables, a subquery or a table-valued function in FROM, a compound
// SELECT, a WITH clause, or text SQLite would not read as one statement.
std::optional<CommandTable> CommandTableOf(std::u16string_view commandText);

// Names as SQLite compares table and column names: equal when they differ
// only in the case of ASCII letters.
[[nodiscard]] bool EqualsSqlName(std::u16string_view a, std::u16string_view b);

// Text for a command: as a literal in single quotes, and as a name in
// double quotes, the quotes inside doubled.
std::u16string SqlTextLiteral(std::u16string_view text);
std::u16string SqlQuotedName(std::u16string_view name);

}  // namespace korvel

#endif
