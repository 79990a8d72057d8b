// The Fields collection of a recordset, its Field objects and their
// Properties. Each object holds its recordset, so it lives as long as the
// caller keeps it; after the recordset closes (or reopens) it fails with
// "object closed". A Field's Value always reads the recordset's current
// row.
//
// Fields offer the dynamic property "Optimize" only on client cursors
// (adUseClient): setting it true builds a hash index of the column that
// Find then uses for "=" criteria. A column that comes from a table also
// names it: "BASESCHEMANAME" (the database: "main", "temp" or an attached
// name), "BASETABLENAME" and "BASECOLUMNNAME", read-only.
#ifndef KORVEL_PLATFORM_ADO_CADOFIELDS_H
#define KORVEL_PLATFORM_ADO_CADOFIELDS_H

#include <korvel/adodb.h>

namespace korvel {

class CAdoRecordset;

// A new Fields collection with one reference; null when memory ran out.
Fields* NewAdoFields(CAdoRecordset* recordset);

}  // namespace korvel

#endif
