// Owners of SQLite's handles. SQLite is reached from this folder only.
#ifndef KORVEL_PLATFORM_ADO_SQLITEHANDLES_H
#define KORVEL_PLATFORM_ADO_SQLITEHANDLES_H

#include <sqlite3.h>

#include <memory>

namespace korvel {

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct SqliteFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using SqliteDatabasePtr = std::unique_ptr<sqlite3, SqliteCloser>;
using SqliteStatementPtr = std::unique_ptr<sqlite3_stmt, SqliteFinalizer>;

}  // namespace korvel

#endif
