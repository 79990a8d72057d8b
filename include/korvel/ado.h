// Data access objects of the Korvel library: ADO-style Connection and
// Recordset objects over SQLite databases, which a Map takes as database
// layers and a Layer as related tables.
//
// A host creates them as on any COM platform:
//
//   CLSID clsid;
//   CLSIDFromProgID(u"ADODB.Recordset", &clsid);
//   _Recordset* rs = nullptr;
//   CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID__Recordset, (void**)&rs);
//   rs->put_CursorLocation(adUseClient);
//   // Open(u"SELECT * FROM cities", u"Data Source=/data/world.sqlite",
//   //      adOpenStatic, adLockReadOnly, adCmdText) with VT_BSTR VARIANTs
//
// Databases open read-only; the connection string needs "Data Source=" and
// the path of the file. Every object also answers IDispatch, so script
// hosts reach the same members by name. The interfaces and constants are in
// the generated <korvel/adodb.h>.
#ifndef KORVEL_ADO_H
#define KORVEL_ADO_H

#include <korvel/adodb.h>

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);

// The class identifier of "ADODB.Recordset" or "ADODB.Connection" (without
// regard to case; a version suffix such as ".6.0" is accepted).
// CO_E_CLASSSTRING for any other name.
KORVEL_API HRESULT CLSIDFromProgID(const OLECHAR* progId, CLSID* clsid);

// A new object of the class, asked for `iid`; the reference is the
// caller's. REGDB_E_CLASSNOTREG for a class this library does not make,
// CLASS_E_NOAGGREGATION when `outer` is given.
KORVEL_API HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid, void** object);

#endif
