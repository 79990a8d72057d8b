// The table a command text reads, as SQLite reads the text: each text that
// names one table gives that table's name exactly, whatever its quoting,
// line breaks, comments or schema prefix; texts that read several tables,
// or none, give nothing.
#include "datasources/ado/CommandTable.h"

#include <gtest/gtest.h>

#include "platform/comrt/WideString.h"

namespace korvel {
namespace {

TEST(CommandTableTest, OneTableNamedWhole) {
    const struct {
        const char16_t* text;
        const char16_t* schema;
        const char16_t* name;  // null: no single table
    } cases[] = {
        {u"SELECT * FROM nc", u"", u"nc"},
        {u"select name, geom from städte where x > 1", u"", u"städte"},
        {u"SELECT * FROM \"ny8 tracts\" ORDER BY ogc_fid", u"", u"ny8 tracts"},
        {u"SELECT * FROM \"q\"\"uote\"", u"", u"q\"uote"},
        {u"SELECT * FROM [ny8 tracts] t", u"", u"ny8 tracts"},
        {u"SELECT * FROM `ny8 tracts` AS t WHERE t.x < 0;  ", u"", u"ny8 tracts"},
        {u"SELECT * FROM 'o''hare'", u"", u"o'hare"},
        {u"SELECT *\nFROM\tstädte\r\nWHERE 1", u"", u"städte"},
        {u"SELECT *\nFROM\n\"ny8 tracts\"", u"", u"ny8 tracts"},
        {u"SELECT * FROM main.städte", u"main", u"städte"},
        {u"SELECT * FROM \"main\" . \"q\"\"uote\"", u"main", u"q\"uote"},
        {u"SELECT * -- FROM other\nFROM /* FROM elsewhere */ nc", u"", u"nc"},
        {u"SELECT (SELECT count(*) FROM b) AS n, 'FROM x' FROM a", u"", u"a"},
        {u"SELECT * FROM nc WHERE fips IN (SELECT fips FROM other, more)", u"", u"nc"},
        {u"SELECT * FROM nc INDEXED BY nc_fips", u"", u"nc"},
        // The bare names a table opened directly reports.
        {u"nc", u"", u"nc"},
        {u"\"ny8 tracts\"", u"", u"ny8 tracts"},
        {u"main.städte;", u"main", u"städte"},
        // Not one table.
        {u"SELECT * FROM a, b", nullptr, nullptr},
        {u"SELECT * FROM a JOIN b USING (id)", nullptr, nullptr},
        {u"SELECT * FROM a NATURAL LEFT OUTER JOIN b", nullptr, nullptr},
        {u"SELECT * FROM (SELECT * FROM a)", nullptr, nullptr},
        {u"SELECT * FROM json_each('[1]')", nullptr, nullptr},
        {u"SELECT * FROM a UNION SELECT * FROM b", nullptr, nullptr},
        {u"WITH t AS (SELECT * FROM a) SELECT * FROM t", nullptr, nullptr},
        {u"SELECT 1", nullptr, nullptr},
        {u"ny8 tracts", nullptr, nullptr},
        {u"SELECT * FROM \"open", nullptr, nullptr},
        {u"SELECT * FROM a /* open", nullptr, nullptr},
        {u"SELECT * FROM a; SELECT * FROM b", nullptr, nullptr},
        {u"", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        const std::optional<CommandTable> table = CommandTableOf(c.text);
        if (!c.name) {
            EXPECT_FALSE(table.has_value()) << ToUtf8(table->name);
            continue;
        }
        ASSERT_TRUE(table.has_value());
        EXPECT_EQ(table->schema, c.schema);
        EXPECT_EQ(table->name, c.name);
    }
}

// SQLite folds the case of ASCII letters only.
TEST(CommandTableTest, NamesCompareWithoutAsciiCase) {
    EXPECT_TRUE(EqualsSqlName(u"MixedCase", u"mixedCASE"));
    EXPECT_TRUE(EqualsSqlName(u"STädte", u"städte"));
    EXPECT_FALSE(EqualsSqlName(u"STÄDTE", u"städte"));
    EXPECT_FALSE(EqualsSqlName(u"nc", u"nc "));
}

}  // namespace
}  // namespace korvel
