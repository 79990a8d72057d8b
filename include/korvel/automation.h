// Automation types and functions of the Korvel library.
//
// Hosts reach every Korvel object through the COM-style interfaces declared
// here and in the generated korvel.h. Layouts follow the 64-bit automation
// ABI: interfaces are classes of pure virtual functions with single
// inheritance (so the vtable is the usual one), OLECHAR is UTF-16, an
// interface `long` is int32_t and a VARIANT is 24 bytes.
#ifndef KORVEL_AUTOMATION_H
#define KORVEL_AUTOMATION_H

#include <cstddef>
#include <cstdint>

#if defined(KORVEL_BUILDING)
// C linkage keeps the names unmangled, and default visibility exports them even when the library
// is compiled with hidden symbols.
#define KORVEL_API extern "C" __attribute__((visibility("default")))
#else
#define KORVEL_API extern "C"
#endif

using HRESULT = int32_t;
using SCODE = int32_t;
using ULONG = uint32_t;
using LONG = int32_t;
using USHORT = uint16_t;
using UINT = uint32_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using BYTE = uint8_t;
using LCID = uint32_t;
using DISPID = int32_t;
using MEMBERID = int32_t;
using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using DATE = double;
using OLE_COLOR = uint32_t;
using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;

// Success and failure codes.
constexpr HRESULT S_OK = 0;
// This is a success code too, so a test for S_OK and a test with SUCCEEDED differ on it.
constexpr HRESULT S_FALSE = 1;
// Failure codes have the top bit set, so the cast makes them negative: 0x80004001 becomes
// -2147467263.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = static_cast<HRESULT>(0x80020001u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
// Also marks an omitted optional argument, passed as a VT_ERROR VARIANT with this value in scode.
constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004u);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
constexpr HRESULT DISP_E_NONAMEDARGS = static_cast<HRESULT>(0x80020007u);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);
constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000Au);
constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000Bu);
constexpr HRESULT DISP_E_ARRAYISLOCKED = static_cast<HRESULT>(0x8002000Du);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = static_cast<HRESULT>(0x8002000Fu);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = static_cast<HRESULT>(0x8002802Bu);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);

// Only the sign decides, so every non-negative code counts as success.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// True has all 16 bits set. A C++ true converts to 1, which does not equal this, so test against
// VARIANT_FALSE instead.
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_INVARIANT = 0x007F;

// The fields fill 16 bytes without padding. The first three are numbers in host byte order; Data4
// is plain bytes in written order.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_NULL = GUID_NULL;
// COM fixes these identifiers and QueryInterface matches them by value, so one changed digit makes
// an interface unreachable.
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IErrorInfo = {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
inline constexpr IID IID_ICreateErrorInfo = {0x22F03340, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
inline constexpr IID IID_ISupportErrorInfo = {0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

struct ITypeInfo;

// The three members take vtable slots 0 to 2 of every interface. There is no virtual destructor
// because it would add slots and shift all derived members; objects end through Release.
struct IUnknown {
    // On success the caller gets a counted reference and owes one Release.
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

// VARIANT type tags.
enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    // A database null, distinct from VT_EMPTY, which means no value was set.
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_USERDEFINED = 29,
    // VT_ARRAY and VT_BYREF are flags added to an element type: 0x2008 is an array of BSTR, 0x4003
    // a pointer to a 32-bit integer.
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    // Strips the flags: 0x6008 & 0x0FFF leaves 8, VT_BSTR.
    VT_TYPEMASK = 0x0FFF,
};

// Korvel's private VARIANT types: they carry a borrowed pointer to a host's
// table reader (VT_TABLEREADER) or spatial reader (VT_SPATIALREADER) in
// byref. Clearing such a VARIANT never releases the pointer and copying it
// copies the pointer.
constexpr VARTYPE VT_TABLEREADER = 0xDDDD;
// Both private tags contain the VT_BYREF bit, so compare the whole tag before testing flags or
// masking; masked, this one leaves 0x0DDE, which is no listed type.
constexpr VARTYPE VT_SPATIALREADER = 0xDDDE;

// VariantChangeType flags.
constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
// Asks for booleans to become the words True or False rather than -1 or 0 when converted to text.
constexpr USHORT VARIANT_ALPHABOOL = 0x02;
constexpr USHORT VARIANT_NOUSEROVERRIDE = 0x04;
constexpr USHORT VARIANT_LOCALBOOL = 0x10;

// A fixed-point amount scaled by 10000: 12.34 is stored as 123400.
struct CY {
    int64_t int64;
};

// The value is the 96-bit integer Hi32:Lo64 divided by ten to the power of scale, so 12.34 is Lo64
// = 1234 with scale 2.
struct DECIMAL {
    USHORT wReserved;
    BYTE scale;
    BYTE sign;  // 0x80 when negative
    uint32_t Hi32;
    uint64_t Lo64;
};
// The sign is kept apart from the magnitude, so negating flips this bit and leaves the digits
// alone.
constexpr BYTE DECIMAL_NEG = 0x80;

// The upper bound is lLbound + cElements - 1: five elements from 1 run to 5, and zero elements
// give an upper bound one below the lower.
struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

// Feature flags of a SAFEARRAY.
constexpr USHORT FADF_AUTO = 0x0001;
// FADF_AUTO, FADF_STATIC and FADF_EMBEDDED mark arrays living on the stack, in static storage or
// inside a structure, not in heap memory of their own.
constexpr USHORT FADF_STATIC = 0x0002;
constexpr USHORT FADF_EMBEDDED = 0x0004;
constexpr USHORT FADF_FIXEDSIZE = 0x0010;
// This flag and the next three mark elements that own something, a string, a reference or a
// VARIANT, which must be released with the array.
constexpr USHORT FADF_BSTR = 0x0100;
constexpr USHORT FADF_UNKNOWN = 0x0200;
constexpr USHORT FADF_DISPATCH = 0x0400;
constexpr USHORT FADF_VARIANT = 0x0800;
constexpr USHORT FADF_HAVEVARTYPE = 0x0080;

// A header for a variable-length block: one dimension takes 32 bytes and each further one 8 more,
// so a plain SAFEARRAY variable has room for a single dimension.
struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    // While this is above zero the data must stay in place; destroying or resizing is refused with
    // DISP_E_ARRAYISLOCKED.
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];  // cDims entries, the first dimension last
};

struct IDispatch;

// A tagged union: vt says which member is valid, and reading another one reinterprets its bytes.
// The tag and three reserved words fill 8 bytes, so values start at offset 8.
struct VARIANT {
    union {
        struct {
            VARTYPE vt;
            WORD wReserved1;
            WORD wReserved2;
            WORD wReserved3;
            union {
                int64_t llVal;
                int32_t lVal;
                BYTE bVal;
                int16_t iVal;
                float fltVal;
                double dblVal;
                VARIANT_BOOL boolVal;
                SCODE scode;
                CY cyVal;
                DATE date;
                BSTR bstrVal;
                IUnknown* punkVal;
                IDispatch* pdispVal;
                SAFEARRAY* parray;
                BYTE* pbVal;
                int16_t* piVal;
                int32_t* plVal;
                int64_t* pllVal;
                float* pfltVal;
                double* pdblVal;
                VARIANT_BOOL* pboolVal;
                SCODE* pscode;
                CY* pcyVal;
                DATE* pdate;
                BSTR* pbstrVal;
                IUnknown** ppunkVal;
                IDispatch** ppdispVal;
                SAFEARRAY** pparray;
                VARIANT* pvarVal;
                void* byref;
                char cVal;
                USHORT uiVal;
                ULONG ulVal;
                uint64_t ullVal;
                int32_t intVal;
                uint32_t uintVal;
                DECIMAL* pdecVal;
                // At two pointers this is the largest value member, and it brings the whole to 8 +
                // 16 = 24 bytes.
                struct {
                    void* pvRecord;
                    void* pRecInfo;
                } brecord;
            };
        };
        // Overlays the structure from offset 0, with wReserved on top of vt. Store the decimal
        // first and set vt to VT_DECIMAL afterwards, or the tag is overwritten.
        DECIMAL decVal;
    };
};
using VARIANTARG = VARIANT;
// Host and library step through VARIANT arrays by this size, so any change breaks hosts already
// compiled.
static_assert(sizeof(VARIANT) == 24, "VARIANT must keep the 64-bit automation layout");

// Dispatch calls.
constexpr WORD DISPATCH_METHOD = 0x1;
// The flags may be combined: script hosts that cannot tell a call from a property read pass
// DISPATCH_METHOD | DISPATCH_PROPERTYGET, which is 3.
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
// The new value of a property put travels as a named argument under this id.
constexpr DISPID DISPID_PROPERTYPUT = -3;

// For a call f(a, b, c), rgvarg[0] is c and rgvarg[2] is a. Named arguments come first, with
// rgdispidNamedArgs[i] naming rgvarg[i].
struct DISPPARAMS {
    VARIANTARG* rgvarg;  // arguments in reverse order
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

// Filled in when Invoke returns DISP_E_EXCEPTION; the three strings then belong to the caller, who
// frees them. The error is in either wCode or scode, with the other zero.
struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    // When set, the caller runs this before reading the other fields, which may not be filled
    // until then.
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};

// Late binding takes two steps: GetIDsOfNames turns names into ids, and Invoke runs a member by
// id. These members take slots 3 to 6, so a derived interface's own start at slot 7.
struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
    // The first name is the member; any others are names of its parameters.
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
    // For a type mismatch or a missing parameter, argErr receives an index into rgvarg, so it
    // counts from the last argument.
    virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* excepinfo, UINT* argErr) = 0;
};

// Type information: what IDispatch::GetTypeInfo hands out, so that a
// late-binding host can list an object's members, their kinds, parameter
// names and types, and the enumerations they use.
using HREFTYPE = DWORD;
constexpr MEMBERID MEMBERID_NIL = -1;

enum TYPEKIND : int32_t {
    TKIND_ENUM = 0,
    TKIND_RECORD = 1,
    TKIND_MODULE = 2,
    TKIND_INTERFACE = 3,
    TKIND_DISPATCH = 4,
    TKIND_COCLASS = 5,
    TKIND_ALIAS = 6,
    TKIND_UNION = 7,
};
enum FUNCKIND : int32_t { FUNC_VIRTUAL = 0, FUNC_PUREVIRTUAL = 1, FUNC_NONVIRTUAL = 2, FUNC_STATIC = 3, FUNC_DISPATCH = 4 };
// The values equal the DISPATCH_ flags, so a description can be matched against the flags of a
// call with a bitwise and.
enum INVOKEKIND : int32_t {
    INVOKE_FUNC = 1,
    INVOKE_PROPERTYGET = 2,
    INVOKE_PROPERTYPUT = 4,
    INVOKE_PROPERTYPUTREF = 8,
};
enum CALLCONV : int32_t { CC_CDECL = 1, CC_STDCALL = 4 };
enum VARKIND : int32_t { VAR_PERINSTANCE = 0, VAR_STATIC = 1, VAR_CONST = 2, VAR_DISPATCH = 3 };

// The flags add up: an optional input with a default is 0x01 | 0x10 | 0x20 = 0x31, and a return
// value is 0x02 | 0x08 = 0x0A.
constexpr USHORT PARAMFLAG_NONE = 0x00;
constexpr USHORT PARAMFLAG_FIN = 0x01;
constexpr USHORT PARAMFLAG_FOUT = 0x02;
constexpr USHORT PARAMFLAG_FRETVAL = 0x08;
constexpr USHORT PARAMFLAG_FOPT = 0x10;
constexpr USHORT PARAMFLAG_FHASDEFAULT = 0x20;

constexpr WORD TYPEFLAG_FDUAL = 0x40;
constexpr WORD TYPEFLAG_FDISPATCHABLE = 0x1000;

// A type: `vt` alone for automation types; VT_PTR with `lptdesc` the type
// pointed to; VT_USERDEFINED with `hreftype` for an enumeration or an
// interface of the library (ITypeInfo::GetRefTypeInfo resolves it).
struct TYPEDESC {
    // Read only the member that vt selects. A BSTR* parameter is VT_PTR whose lptdesc leads to a
    // second description holding VT_BSTR.
    union {
        TYPEDESC* lptdesc;
        void* lpadesc;
        HREFTYPE hreftype;
    };
    VARTYPE vt;
};

struct PARAMDESCEX {
    ULONG cBytes;
    VARIANT varDefaultValue;
};

struct PARAMDESC {
    PARAMDESCEX* pparamdescex;  // set when wParamFlags has PARAMFLAG_FHASDEFAULT
    USHORT wParamFlags;
};

struct IDLDESC {
    uintptr_t dwReserved;
    USHORT wIDLFlags;
};

struct ELEMDESC {
    TYPEDESC tdesc;
    union {
        IDLDESC idldesc;
        PARAMDESC paramdesc;
    };
};

// lprgelemdescParam holds cParams entries in declared order, unlike the reversed DISPPARAMS;
// elemdescFunc describes the return type. A property with both accessors has two descriptions
// sharing one memid, told apart by invkind.
struct FUNCDESC {
    MEMBERID memid;
    SCODE* lprgscode;
    ELEMDESC* lprgelemdescParam;
    FUNCKIND funckind;
    INVOKEKIND invkind;
    CALLCONV callconv;
    int16_t cParams;
    int16_t cParamsOpt;
    // A byte offset, not a slot number: with 8-byte pointers slot 7 is at 56.
    int16_t oVft;
    int16_t cScodes;
    ELEMDESC elemdescFunc;
    WORD wFuncFlags;
};

struct VARDESC {
    MEMBERID memid;
    LPOLESTR lpstrSchema;
    // lpvarValue is valid when varkind is VAR_CONST, as for enumeration members; oInst serves
    // VAR_PERINSTANCE.
    union {
        ULONG oInst;
        VARIANT* lpvarValue;
    };
    ELEMDESC elemdescVar;
    WORD wVarFlags;
    VARKIND varkind;
};

// The starting point for listing a type: cFuncs, cVars and cImplTypes are the limits for the
// zero-based indices of GetFuncDesc, GetVarDesc and GetRefTypeOfImplType.
struct TYPEATTR {
    GUID guid;
    LCID lcid;
    DWORD dwReserved;
    MEMBERID memidConstructor;
    MEMBERID memidDestructor;
    LPOLESTR lpstrSchema;
    ULONG cbSizeInstance;
    TYPEKIND typekind;
    WORD cFuncs;
    WORD cVars;
    WORD cImplTypes;
    WORD cbSizeVft;
    WORD cbAlignment;
    WORD wTypeFlags;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    TYPEDESC tdescAlias;
    IDLDESC idldescType;
};

// Used only through pointers here, so a declaration is enough.
struct ITypeComp;
struct ITypeLib;

inline constexpr IID IID_ITypeInfo = {0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Descriptions handed out by Get*Desc and GetTypeAttr belong to the caller
// until it gives them back through the matching Release* member. Members
// this library has no use for (type composition, modules, instances)
// answer E_NOTIMPL.
struct ITypeInfo : IUnknown {
    // The order of declaration is the vtable layout, so inserting or moving a member breaks
    // compiled hosts.
    virtual HRESULT GetTypeAttr(TYPEATTR** attr) = 0;
    virtual HRESULT GetTypeComp(ITypeComp** comp) = 0;
    virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** desc) = 0;
    virtual HRESULT GetVarDesc(UINT index, VARDESC** desc) = 0;
    // The member's name first, then its parameters' names.
    virtual HRESULT GetNames(MEMBERID id, BSTR* names, UINT maxNames, UINT* count) = 0;
    // Gives a handle, not an interface; GetRefTypeInfo turns it into an ITypeInfo.
    virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* ref) = 0;
    virtual HRESULT GetImplTypeFlags(UINT index, int32_t* flags) = 0;
    virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
    virtual HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* excepinfo, UINT* argErr) = 0;
    // MEMBERID_NIL describes the type itself.
    virtual HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* helpContext, BSTR* helpFile) = 0;
    virtual HRESULT GetDllEntry(MEMBERID id, INVOKEKIND kind, BSTR* dll, BSTR* name, WORD* ordinal) = 0;
    virtual HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) = 0;
    virtual HRESULT AddressOfMember(MEMBERID id, INVOKEKIND kind, void** address) = 0;
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT GetMops(MEMBERID id, BSTR* mops) = 0;
    virtual HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR* attr) = 0;
    virtual void ReleaseFuncDesc(FUNCDESC* desc) = 0;
    virtual void ReleaseVarDesc(VARDESC* desc) = 0;
};

// The reading side of an error object; the strings it returns are the caller's to free.
struct IErrorInfo : IUnknown {
    virtual HRESULT GetGUID(GUID* guid) = 0;
    virtual HRESULT GetSource(BSTR* source) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
    virtual HRESULT GetHelpContext(DWORD* helpContext) = 0;
};

// The writing side: fill in the fields, query the object for IErrorInfo and pass that to
// SetErrorInfo.
struct ICreateErrorInfo : IUnknown {
    virtual HRESULT SetGUID(REFGUID guid) = 0;
    virtual HRESULT SetSource(LPOLESTR source) = 0;
    virtual HRESULT SetDescription(LPOLESTR description) = 0;
    virtual HRESULT SetHelpFile(LPOLESTR helpFile) = 0;
    virtual HRESULT SetHelpContext(DWORD helpContext) = 0;
};

struct ISupportErrorInfo : IUnknown {
    // S_OK means yes and S_FALSE no. Both pass SUCCEEDED, so compare with S_OK.
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;
};

// BSTR: UTF-16 text with a 32-bit byte length before it and a zero after it.
KORVEL_API BSTR SysAllocString(const OLECHAR* text);
// The length is in characters without the closing zero, and the text may contain zeros.
KORVEL_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// The length is in bytes and may be odd, which suits binary data; nothing is converted to UTF-16.
KORVEL_API BSTR SysAllocStringByteLen(const char* bytes, UINT length);
// Returns a truth value, not an HRESULT, so 0 means failure and FAILED would misread it.
KORVEL_API int SysReAllocString(BSTR* target, const OLECHAR* text);
KORVEL_API int SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length);
KORVEL_API void SysFreeString(BSTR text);
// Counts characters from the stored length, so embedded zeros are included; for "abc" it gives 3
// and SysStringByteLen gives 6.
KORVEL_API UINT SysStringLen(BSTR text);
KORVEL_API UINT SysStringByteLen(BSTR text);

// VARIANT.
KORVEL_API void VariantInit(VARIANT* value);
// Reads vt to decide what to release, so the VARIANT must have been initialised first.
KORVEL_API HRESULT VariantClear(VARIANT* value);
KORVEL_API HRESULT VariantCopy(VARIANT* target, const VARIANT* source);
// Follows VT_BYREF and copies the value behind it, where VariantCopy would copy just the pointer.
KORVEL_API HRESULT VariantCopyInd(VARIANT* target, const VARIANT* source);
// Target and source may be the same VARIANT, which converts it in place.
KORVEL_API HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, USHORT flags, VARTYPE type);
KORVEL_API HRESULT VariantChangeTypeEx(VARIANT* target, const VARIANT* source, LCID lcid, USHORT flags, VARTYPE type);

// SAFEARRAY.
KORVEL_API SAFEARRAY* SafeArrayCreate(VARTYPE type, UINT dims, SAFEARRAYBOUND* bounds);
KORVEL_API SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG elements);
KORVEL_API HRESULT SafeArrayDestroy(SAFEARRAY* array);
KORVEL_API HRESULT SafeArrayLock(SAFEARRAY* array);
KORVEL_API HRESULT SafeArrayUnlock(SAFEARRAY* array);
// Locks the array as well as giving its data pointer, so each successful call needs one
// SafeArrayUnaccessData.
KORVEL_API HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
KORVEL_API HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
KORVEL_API UINT SafeArrayGetDim(SAFEARRAY* array);
KORVEL_API UINT SafeArrayGetElemsize(SAFEARRAY* array);
// Dimensions are numbered from 1, not 0.
KORVEL_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
KORVEL_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
KORVEL_API HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* type);
// Hands out a copy, so a string or interface obtained this way is the caller's to release.
KORVEL_API HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value);
// Stores a copy. For strings and interfaces, value is the BSTR or interface pointer itself, not
// its address.
KORVEL_API HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value);
KORVEL_API HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, LONG* indices, void** element);
KORVEL_API HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** target);
// Only the last dimension can change, since resizing another would move the existing elements.
KORVEL_API HRESULT SafeArrayRedim(SAFEARRAY* array, SAFEARRAYBOUND* lastDimension);

// Error information of the calling thread.
KORVEL_API HRESULT CreateErrorInfo(ICreateErrorInfo** info);
KORVEL_API HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
// Takes the error object out of the thread's slot, so a second call finds none and returns
// S_FALSE; the caller releases the object.
KORVEL_API HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);

#endif
