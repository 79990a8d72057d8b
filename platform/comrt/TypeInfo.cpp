/*
 * Answers type information queries from a DispatchTable or an EnumDesc that the object points at
 * but does not own. Descriptors are built on demand: a Get call allocates a block that begins with
 * the descriptor, and the matching Release call casts the pointer back and deletes the whole
 * block, so the pairs must not be mixed. A parameter that names another type carries a tagged
 * reference, which the client hands to GetRefTypeInfo to obtain a further object of the same
 * class. Name lookup and calls are forwarded to DispatchGetIDsOfNames and DispatchInvoke with the
 * table.
 */
#include "platform/comrt/TypeInfo.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace korvel {

namespace {

// References to other types of the library: interfaces and enumerations by
// their index, tagged so that the two never mix.
constexpr HREFTYPE kInterfaceRef = 0x10000;
// The tags sit above the 16 index bits, so the enumeration at index 2 is 0x20002 and the interface
// at index 2 is 0x10002.
constexpr HREFTYPE kEnumRef = 0x20000;
constexpr HREFTYPE kRefIndexMask = 0xFFFF;

// IUnknown and IDispatch come before an interface's own slots.
constexpr int kDispatchSlots = 7;

// A null name matches nothing, not even another null. The length plus one takes in the terminator,
// so "Foo" does not match "FooBar".
bool SameName(const char16_t* a, const char16_t* b) {
    if (!a || !b) return false;
    return std::char_traits<char16_t>::compare(a, b, std::char_traits<char16_t>::length(a) + 1) == 0;
}

// The reference for a parameter's named type, or 0 when it names none.
HREFTYPE RefOfTypeName(const TypeLibraryDesc* library, const char16_t* typeName) {
    if (!library || !typeName) return 0;
    // Enumerations are searched first, so a name used by both kinds resolves to the enumeration.
    for (size_t i = 0; i < library->enumCount; ++i)
        if (SameName(library->enums[i].name, typeName)) return kEnumRef | static_cast<HREFTYPE>(i);
    for (size_t i = 0; i < library->interfaceCount; ++i)
        if (SameName(library->interfaces[i]().interfaceName, typeName)) return kInterfaceRef | static_cast<HREFTYPE>(i);
    // Zero cannot be mistaken for a real reference, because even index 0 carries a tag.
    return 0;
}

// One FUNCDESC with everything it points to in one allocation, so that
// ReleaseFuncDesc frees it whole. `desc` comes first: the caller's pointer
// is this object's address.
struct FuncDescBlock {
    FUNCDESC desc{};
    std::vector<ELEMDESC> params;
    // ELEMDESC entries point into this vector, so it must not reallocate once the first default
    // has been added.
    std::vector<PARAMDESCEX> defaults;
    // Each TYPEDESC has its own allocation, so the addresses stored in lptdesc stay valid while
    // the vector grows.
    std::vector<std::unique_ptr<TYPEDESC>> pointees;

    ~FuncDescBlock() {
        // A default may own memory, such as a BSTR, which the vector's own destructor would not
        // free.
        for (auto& d : defaults) VariantClear(&d.varDefaultValue);
    }

    // The type a parameter declares, through a pointer when it is an out
    // parameter and `byPointer` is set.
    TYPEDESC TypeOf(const TypeLibraryDesc* library, const ParamDesc& p, bool byPointer) {
        // An interface is described as a pointer to a user-defined type, an enumeration as the
        // user-defined type itself, and the rest by their plain tag. With `byPointer` one more
        // level is added, so an out interface reads VT_PTR, VT_PTR, VT_USERDEFINED.
        TYPEDESC value{};
        const HREFTYPE ref = RefOfTypeName(library, p.typeName);
        if (ref & kInterfaceRef) {
            auto target = std::make_unique<TYPEDESC>();
            target->vt = VT_USERDEFINED;
            target->hreftype = ref;
            value.vt = VT_PTR;
            value.lptdesc = target.get();
            pointees.push_back(std::move(target));
        } else if (ref & kEnumRef) {
            value.vt = VT_USERDEFINED;
            value.hreftype = ref;
        } else {
            value.vt = p.vt;
        }
        if (!byPointer) return value;
        // The value is copied to the heap because the returned descriptor points at it after this
        // local has gone.
        auto target = std::make_unique<TYPEDESC>(value);
        TYPEDESC pointer{};
        pointer.vt = VT_PTR;
        pointer.lptdesc = target.get();
        pointees.push_back(std::move(target));
        return pointer;
    }
};
static_assert(offsetof(FuncDescBlock, desc) == 0);

// The descriptor points at `value` in the same block, so both are freed together. The value is a
// VT_I4 and owns nothing, so no clearing is needed on delete.
struct VarDescBlock {
    VARDESC desc{};
    VARIANT value;
    VarDescBlock() { VariantInit(&value); }
};
static_assert(offsetof(VarDescBlock, desc) == 0);

struct TypeAttrBlock {
    TYPEATTR attr{};
};

// The default flag tells the client that pparamdescex is set, so its condition has to match the
// one GetFuncDesc uses to fill that pointer.
USHORT FlagsOf(const ParamDesc& p) {
    USHORT flags = 0;
    switch (p.dir) {
        case ParamDir::In: flags = PARAMFLAG_FIN; break;
        case ParamDir::Out: flags = PARAMFLAG_FOUT; break;
        case ParamDir::InOut: flags = PARAMFLAG_FIN | PARAMFLAG_FOUT; break;
        case ParamDir::RetVal: flags = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL; break;
    }
    if (p.optional) flags |= PARAMFLAG_FOPT;
    if (p.defaultVt != VT_EMPTY) flags |= PARAMFLAG_FHASDEFAULT;
    return flags;
}

// The count starts at zero, so whoever creates an object must call AddRef before handing it out.
// The methods take the enumeration path when `table_` is null and then use `enum_` without a
// check, which is why one of the two must be set.
class CTableTypeInfo final : public ITypeInfo {
public:
    // Exactly one of `table` and `enumeration` is set.
    CTableTypeInfo(const DispatchTable* table, const TypeLibraryDesc* library, const EnumDesc* enumeration)
        : table_(table), library_(library), enum_(enumeration) {}

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_ITypeInfo) {
            *object = static_cast<ITypeInfo*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG n = --refs_;
        // The count is read from the decrement itself, since another thread may change `refs_`
        // right after it.
        if (n == 0) delete this;
        return n;
    }

    HRESULT GetTypeAttr(TYPEATTR** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        auto* block = new (std::nothrow) TypeAttrBlock;
        if (!block) return E_OUTOFMEMORY;
        TYPEATTR& a = block->attr;
        a.memidConstructor = MEMBERID_NIL;
        a.memidDestructor = MEMBERID_NIL;
        a.wMajorVerNum = 1;
        a.cbAlignment = alignof(void*);
        if (table_) {
            a.guid = *table_->iid;
            a.typekind = TKIND_DISPATCH;
            a.cFuncs = static_cast<WORD>(table_->memberCount);
            // This covers just the seven IUnknown and IDispatch slots, 56 bytes with 8-byte
            // pointers, and not the member slots that oVft numbers.
            a.cbSizeVft = static_cast<WORD>(kDispatchSlots * sizeof(void*));
            a.cbSizeInstance = sizeof(void*);
            a.wTypeFlags = TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE;
        } else {
            a.typekind = TKIND_ENUM;
            a.cVars = static_cast<WORD>(enum_->memberCount);
            a.cbSizeInstance = sizeof(int32_t);
        }
        *out = &block->attr;
        return S_OK;
    }
    void ReleaseTypeAttr(TYPEATTR* attr) override {
        // The cast is valid because `attr` is the first member of the block. Deleting null does
        // nothing.
        delete reinterpret_cast<TypeAttrBlock*>(attr);
    }

    HRESULT GetTypeComp(ITypeComp** comp) override {
        if (comp) *comp = nullptr;
        return E_NOTIMPL;
    }

    HRESULT GetFuncDesc(UINT index, FUNCDESC** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // An index is a position in the table, not a DISPID, and an enumeration has no functions
        // to offer.
        if (!table_ || index >= table_->memberCount) return TYPE_E_ELEMENTNOTFOUND;
        const MemberDesc& m = table_->members[index];
        // The smart pointer frees a half-built block on every early exit; ownership passes to the
        // caller only at the release below.
        std::unique_ptr<FuncDescBlock> block(new (std::nothrow) FuncDescBlock);
        if (!block) return E_OUTOFMEMORY;
        try {
            FUNCDESC& d = block->desc;
            d.memid = m.id;
            d.funckind = FUNC_DISPATCH;
            d.invkind = static_cast<INVOKEKIND>(m.kind);
            d.callconv = CC_STDCALL;
            // Slots follow the seven inherited ones: with 8-byte pointers, member 2 is at (7 + 2)
            // * 8 = 72.
            d.oVft = static_cast<int16_t>((kDispatchSlots + index) * sizeof(void*));
            // This stays VT_VOID unless a retval parameter replaces it in the loop below.
            d.elemdescFunc.tdesc.vt = VT_VOID;
            // The dispatch view: the retval is the function's value, every
            // other parameter is an argument.
            size_t count = 0;
            for (size_t i = 0; i < m.paramCount; ++i)
                if (m.params[i].dir != ParamDir::RetVal) ++count;
            // Both vectors get their final room before pointers into them are taken. Without the
            // reserve, adding a second default could move the first and leave its pparamdescex
            // dangling.
            block->params.resize(count);
            block->defaults.reserve(count);
            size_t k = 0;
            for (size_t i = 0; i < m.paramCount; ++i) {
                const ParamDesc& p = m.params[i];
                if (p.dir == ParamDir::RetVal) {
                    // The retval is delivered as the result, so its type is given without the
                    // pointer it is written through.
                    d.elemdescFunc.tdesc = block->TypeOf(table_->library, p, false);
                    continue;
                }
                // `k` advances only for arguments, which keeps the array dense wherever the retval
                // stands in the list.
                ELEMDESC& e = block->params[k++];
                e.tdesc = block->TypeOf(table_->library, p, p.dir != ParamDir::In);
                e.paramdesc.wParamFlags = FlagsOf(p);
                if (p.defaultVt != VT_EMPTY) {
                    block->defaults.push_back(PARAMDESCEX{sizeof(PARAMDESCEX), {}});
                    PARAMDESCEX& ex = block->defaults.back();
                    VariantInit(&ex.varDefaultValue);
                    VARIANT text;
                    VariantInit(&text);
                    text.vt = VT_BSTR;
                    // The table keeps the default as text, and it is converted to the declared
                    // type here: "5" with VT_I4 becomes a VARIANT whose lVal is 5. The temporary
                    // string is freed after the conversion, which produces a value of its own.
                    text.bstrVal = SysAllocString(p.defaultText);
                    VariantChangeType(&ex.varDefaultValue, &text, 0, p.defaultVt);
                    VariantClear(&text);
                    e.paramdesc.pparamdescex = &ex;
                }
            }
            // The retval is left out of the count, so a member with two arguments and a retval
            // reports 2.
            d.cParams = static_cast<int16_t>(count);
            d.lprgelemdescParam = count ? block->params.data() : nullptr;
        } catch (const std::bad_alloc&) {
            // The vectors and make_unique report exhaustion by throwing, and an exception must not
            // cross the COM interface.
            return E_OUTOFMEMORY;
        }
        *out = &block.release()->desc;
        return S_OK;
    }
    void ReleaseFuncDesc(FUNCDESC* desc) override {
        delete reinterpret_cast<FuncDescBlock*>(desc);
    }

    HRESULT GetVarDesc(UINT index, VARDESC** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!enum_ || index >= enum_->memberCount) return TYPE_E_ELEMENTNOTFOUND;
        auto* block = new (std::nothrow) VarDescBlock;
        if (!block) return E_OUTOFMEMORY;
        block->value.vt = VT_I4;
        block->value.lVal = enum_->members[index].value;
        // Enumeration members have no id of their own, so position plus one serves: the third
        // member is 3. GetNames and GetDocumentation subtract the one again, so the three must
        // change together.
        block->desc.memid = static_cast<MEMBERID>(index + 1);
        block->desc.varkind = VAR_CONST;
        block->desc.lpvarValue = &block->value;
        block->desc.elemdescVar.tdesc.vt = VT_I4;
        *out = &block->desc;
        return S_OK;
    }
    void ReleaseVarDesc(VARDESC* desc) override {
        delete reinterpret_cast<VarDescBlock*>(desc);
    }

    // The caller owns the returned strings. The first is the member's name and the others are its
    // parameters in order, cut off at `maxNames`.
    HRESULT GetNames(MEMBERID id, BSTR* names, UINT maxNames, UINT* count) override {
        if (!names || !count) return E_POINTER;
        *count = 0;
        if (enum_) {
            // The lower bound is tested first because a negative id would turn into a huge size_t.
            if (id < 1 || static_cast<size_t>(id) > enum_->memberCount) return TYPE_E_ELEMENTNOTFOUND;
            if (maxNames == 0) return S_OK;
            names[0] = SysAllocString(enum_->members[id - 1].name);
            *count = 1;
            return names[0] ? S_OK : E_OUTOFMEMORY;
        }
        // A property's get and put share the DISPID: the get (or the
        // method) names the parameters, the put adds its value.
        const MemberDesc* member = nullptr;
        for (size_t i = 0; i < table_->memberCount; ++i) {
            const MemberDesc& m = table_->members[i];
            if (m.id != id) continue;
            // paramCount includes the retval, so a get with an index and a retval ties at 2 with a
            // put taking an index and a value. On a tie the entry listed first stays.
            if (!member || m.paramCount > member->paramCount) member = &m;
        }
        if (!member) return TYPE_E_ELEMENTNOTFOUND;
        if (maxNames == 0) return S_OK;
        names[(*count)++] = SysAllocString(member->name);
        for (size_t i = 0; i < member->paramCount && *count < maxNames; ++i)
            if (member->params[i].dir != ParamDir::RetVal) names[(*count)++] = SysAllocString(member->params[i].name);
        return S_OK;
    }

    HRESULT GetRefTypeOfImplType(UINT, HREFTYPE* ref) override {
        // No base types are listed here, so an index of any value is reported as not found.
        if (ref) *ref = 0;
        return TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT GetImplTypeFlags(UINT, int32_t* flags) override {
        if (flags) *flags = 0;
        return TYPE_E_ELEMENTNOTFOUND;
    }

    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
        // An enumeration has no callable members, so a lookup by name fails before the table would
        // be dereferenced.
        if (!table_) return DISP_E_UNKNOWNNAME;
        return DispatchGetIDsOfNames(*table_, names, count, ids);
    }

    HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepinfo, UINT* argErr) override {
        if (!table_) return DISP_E_MEMBERNOTFOUND;
        if (!instance) return E_INVALIDARG;
        return DispatchInvoke(*table_, instance, id, flags, params, result, excepinfo, argErr);
    }

    HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* helpContext, BSTR* helpFile) override {
        const char16_t* nameText = nullptr;
        const char16_t* docText = nullptr;
        // MEMBERID_NIL asks about the type itself rather than one of its members.
        if (id == MEMBERID_NIL) {
            nameText = table_ ? table_->interfaceName : enum_->name;
            docText = table_ ? table_->doc : enum_->doc;
        } else if (table_) {
            // Name and comment are searched separately, because the first entry with this DISPID
            // may have no comment while a later one, such as the put of the same property, does.
            for (size_t i = 0; i < table_->memberCount && !nameText; ++i)
                if (table_->members[i].id == id) nameText = table_->members[i].name;
            // The first comment written for any kind of the member.
            for (size_t i = 0; i < table_->memberCount && !docText; ++i)
                if (table_->members[i].id == id) docText = table_->members[i].doc;
        } else if (id >= 1 && static_cast<size_t>(id) <= enum_->memberCount) {
            nameText = enum_->members[id - 1].name;
        }
        // An unknown id returns before an output is written. After this point each output is
        // optional.
        if (!nameText) return TYPE_E_ELEMENTNOTFOUND;
        if (name) *name = SysAllocString(nameText);
        if (doc) *doc = docText ? SysAllocString(docText) : nullptr;
        if (helpContext) *helpContext = 0;
        if (helpFile) *helpFile = nullptr;
        return S_OK;
    }

    HRESULT GetDllEntry(MEMBERID, INVOKEKIND, BSTR* dll, BSTR* entry, WORD* ordinal) override {
        if (dll) *dll = nullptr;
        if (entry) *entry = nullptr;
        if (ordinal) *ordinal = 0;
        return E_NOTIMPL;
    }

    HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        // The mask strips the tag: 0x10003 gives index 3.
        const size_t index = ref & kRefIndexMask;
        CTableTypeInfo* made = nullptr;
        // The new object stores the address of the table the accessor returns, so that table must
        // outlive it. The library is passed on so that references found in the new object resolve
        // too.
        if ((ref & kInterfaceRef) && library_ && index < library_->interfaceCount) {
            made = new (std::nothrow) CTableTypeInfo(&library_->interfaces[index](), library_, nullptr);
        } else if ((ref & kEnumRef) && library_ && index < library_->enumCount) {
            made = new (std::nothrow) CTableTypeInfo(nullptr, library_, &library_->enums[index]);
        } else {
            return TYPE_E_ELEMENTNOTFOUND;
        }
        if (!made) return E_OUTOFMEMORY;
        // This is the caller's reference, as the constructor leaves the count at zero.
        made->AddRef();
        *info = made;
        return S_OK;
    }

    HRESULT AddressOfMember(MEMBERID, INVOKEKIND, void** address) override {
        if (address) *address = nullptr;
        return E_NOTIMPL;
    }
    HRESULT CreateInstance(IUnknown*, REFIID, void** object) override {
        if (object) *object = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetMops(MEMBERID, BSTR* mops) override {
        if (mops) *mops = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) override {
        if (lib) *lib = nullptr;
        if (index) *index = 0;
        return E_NOTIMPL;
    }

private:
    // Being private, it keeps outside code from deleting or stack-allocating an object; Release is
    // where it ends.
    ~CTableTypeInfo() = default;

    // These pointers are borrowed, so the tables must live at least as long as the object.
    const DispatchTable* table_;
    const TypeLibraryDesc* library_;
    const EnumDesc* enum_;
    std::atomic<ULONG> refs_{0};
};

}  // namespace

// The library comes from the table itself. If it is null, named parameter types fall back to their
// plain tag and GetRefTypeInfo finds nothing.
ITypeInfo* CreateDispatchTypeInfo(const DispatchTable& table) {
    auto* info = new (std::nothrow) CTableTypeInfo(&table, table.library, nullptr);
    if (info) info->AddRef();
    return info;
}

}  // namespace korvel
