// Type information: every object the factory makes describes its interface
// well enough for a late-binding host to list and call its members, with
// the DISPIDs GetIDsOfNames answers.
#include <gtest/gtest.h>

#include <korvel/korvel.h>

#include <map>
#include <string>

#include "KorvelDispatch.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/TypeInfo.h"

namespace korvel {
namespace {

// Takes over the BSTR: the text is copied by its stored length, so an embedded zero would not cut
// it short, and the BSTR is then freed. A null BSTR gives an empty string. The caller must not use
// or free the argument afterwards.
std::u16string Take(BSTR text) {
    std::u16string out = text ? std::u16string(text, SysStringLen(text)) : std::u16string();
    SysFreeString(text);
    return out;
}

// Every interface of the library: GetTypeInfo of a made object when the
// factory makes the class, else the type information of its table.
ComPtr<ITypeInfo> TypeInfoOfClass(const ClassDesc& c, IDispatch** made) {
    *made = nullptr;
    // On the path where the factory makes the class, *made leaves here with a reference the caller
    // has to release; on the table path it stays null, which tells the caller to skip the checks
    // on a live object.
    IUnknown* object = nullptr;
    if (CreateUtil(c.clsid, &object) && object) {
        // The IDispatch pointer carries its own reference, so the IUnknown it came from can be
        // released at once.
        object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(made));
        object->Release();
        UINT count = 0;
        EXPECT_EQ((*made)->GetTypeInfoCount(&count), S_OK);
        EXPECT_EQ(count, 1u);
        ITypeInfo* info = nullptr;
        // A count of 1 makes index 0 the sole valid one, so index 1 is the first that must be
        // refused.
        EXPECT_EQ((*made)->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
        EXPECT_EQ((*made)->GetTypeInfo(0, 0, &info), S_OK);
        // GetTypeInfo hands its caller a reference; Adopt takes that one over, so no Release
        // follows here.
        return ComPtr<ITypeInfo>::Adopt(info);
    }
    // For a class the factory does not make, the table with the same interface id stands in, and
    // the description is built from it without an object.
    for (size_t i = 0; i < kKorvelTypeLibrary.interfaceCount; ++i) {
        const DispatchTable& table = kKorvelTypeLibrary.interfaces[i]();
        if (*table.iid == *c.iid) return ComPtr<ITypeInfo>::Adopt(CreateDispatchTypeInfo(table));
    }
    // Neither an object nor a table: the empty pointer stops the calling test at its
    // ASSERT_TRUE(info).
    return {};
}

// Walks the class list and compares three views of one interface: the type information, the
// dispatch table it should mirror and, where an object could be made, the object's own
// GetIDsOfNames.
TEST(TypeInfo, ListsEveryMemberOfEveryClassWithTheDispidsOfGetIDsOfNames) {
    // The count is pinned, so adding or removing a class fails here until the number is changed on
    // purpose.
    ASSERT_EQ(kKorvelClassCount, 27u);
    for (size_t ci = 0; ci < kKorvelClassCount; ++ci) {
        const ClassDesc& c = kKorvelClasses[ci];
        // The trace puts the class name on each failure in this pass. The char16_t units are
        // narrowed one by one, which is right for ASCII names.
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)).c_str());
        IDispatch* object = nullptr;
        ComPtr<ITypeInfo> info = TypeInfoOfClass(c, &object);
        ASSERT_TRUE(info);
        const DispatchTable* table = nullptr;
        // Finds the table independently of TypeInfoOfClass, so an object's type information is
        // also held against it. The address is kept after the loop, which relies on the accessor
        // returning a reference to a lasting table.
        for (size_t i = 0; i < kKorvelTypeLibrary.interfaceCount; ++i)
            if (*kKorvelTypeLibrary.interfaces[i]().iid == *c.iid) table = &kKorvelTypeLibrary.interfaces[i]();
        ASSERT_NE(table, nullptr);

        TYPEATTR* attr = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
        EXPECT_EQ(attr->guid, *c.iid);
        EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
        EXPECT_EQ(attr->cFuncs, table->memberCount);
        // Copied out because attr must not be read once ReleaseTypeAttr has taken it back.
        const WORD funcs = attr->cFuncs;
        info->ReleaseTypeAttr(attr);

        BSTR typeName = nullptr;
        // MEMBERID_NIL asks about the type itself rather than a member, so the name returned is
        // the interface's.
        ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &typeName, nullptr, nullptr, nullptr), S_OK);
        EXPECT_EQ(Take(typeName), std::u16string(table->interfaceName));

        // Function f is compared with table row f, so the order of the descriptions is part of
        // what is tested. The get and the put of a property are separate functions and need
        // separate rows.
        for (UINT f = 0; f < funcs; ++f) {
            FUNCDESC* desc = nullptr;
            ASSERT_EQ(info->GetFuncDesc(f, &desc), S_OK);
            const MemberDesc& m = table->members[f];
            // GetNames fills the member's name first and its parameters' names after it, so 16
            // slots hold a member with up to 15 named parameters. The strings belong to the
            // caller.
            BSTR names[16] = {};
            UINT count = 0;
            ASSERT_EQ(info->GetNames(desc->memid, names, 16, &count), S_OK);
            ASSERT_GE(count, 1u);
            // The name is copied before the loop below frees the BSTRs, and it is used for both
            // lookups further on.
            std::u16string name(names[0], SysStringLen(names[0]));
            for (UINT k = 0; k < count; ++k) SysFreeString(names[k]);
            EXPECT_EQ(name, std::u16string(m.name));
            // The cast holds only while the table's kinds have the same numeric values as the
            // INVOKE_ constants.
            EXPECT_EQ(desc->invkind, static_cast<INVOKEKIND>(m.kind));
            EXPECT_EQ(desc->funckind, FUNC_DISPATCH);

            DISPID id = 0;
            LPOLESTR lookup[] = {name.data()};
            EXPECT_EQ(info->GetIDsOfNames(lookup, 1, &id), S_OK);
            EXPECT_EQ(id, desc->memid);
            // A host may look a name up through the object or through its type information; both
            // must give the same DISPID, or a call would reach another member.
            if (object) {
                DISPID fromObject = 0;
                EXPECT_EQ(object->GetIDsOfNames(IID_NULL, lookup, 1, 0, &fromObject), S_OK);
                EXPECT_EQ(fromObject, desc->memid);
            }
            // Every named type resolves to the library's own description.
            for (int16_t p = 0; p < desc->cParams; ++p) {
                // Pointers are peeled off until the innermost type is reached: VT_PTR to VT_PTR to
                // VT_USERDEFINED takes two steps. Plain types such as VT_I4 or VT_VARIANT are then
                // skipped, as hreftype has a meaning for VT_USERDEFINED alone.
                TYPEDESC* t = &desc->lprgelemdescParam[p].tdesc;
                while (t->vt == VT_PTR) t = t->lptdesc;
                if (t->vt != VT_USERDEFINED) continue;
                ITypeInfo* ref = nullptr;
                EXPECT_EQ(info->GetRefTypeInfo(t->hreftype, &ref), S_OK);
                if (ref) ref->Release();
            }
            // The TYPEDESCs walked above live inside desc, so it is released after the last
            // parameter.
            info->ReleaseFuncDesc(desc);
        }
        if (object) object->Release();
    }
}

// One member of each shape, read as a bridge reads it.
TEST(TypeInfo, DescribesParametersRetvalsDefaultsAndEnumerations) {
    ComPtr<ITypeInfo> info = ComPtr<ITypeInfo>::Adopt(CreateDispatchTypeInfo(DispatchTableOf<ICMap>()));
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    // The key includes the invoke kind because the get and the put of a property share a name; by
    // name alone the later one would replace the earlier. A member that is absent makes at()
    // throw, which fails the test.
    std::map<std::pair<std::u16string, INVOKEKIND>, UINT> index;
    for (UINT f = 0; f < attr->cFuncs; ++f) {
        FUNCDESC* d = nullptr;
        info->GetFuncDesc(f, &d);
        BSTR name = nullptr;
        info->GetDocumentation(d->memid, &name, nullptr, nullptr, nullptr);
        index[{Take(name), d->invkind}] = f;
        info->ReleaseFuncDesc(d);
    }
    info->ReleaseTypeAttr(attr);

    // Width: a long property, get without arguments returning VT_I4, put
    // taking one VT_I4.
    FUNCDESC* d = nullptr;
    ASSERT_EQ(info->GetFuncDesc(index.at({u"Width", INVOKE_PROPERTYGET}), &d), S_OK);
    // The retval is not counted as a parameter; its type stands in elemdescFunc instead.
    EXPECT_EQ(d->cParams, 0);
    EXPECT_EQ(d->elemdescFunc.tdesc.vt, VT_I4);
    info->ReleaseFuncDesc(d);
    ASSERT_EQ(info->GetFuncDesc(index.at({u"Width", INVOKE_PROPERTYPUT}), &d), S_OK);
    ASSERT_EQ(d->cParams, 1);
    EXPECT_EQ(d->lprgelemdescParam[0].tdesc.vt, VT_I4);
    EXPECT_EQ(d->lprgelemdescParam[0].paramdesc.wParamFlags, PARAMFLAG_FIN);
    info->ReleaseFuncDesc(d);

    // ImageFormat: an enumeration, resolved to its constants.
    ASSERT_EQ(info->GetFuncDesc(index.at({u"ImageFormat", INVOKE_PROPERTYGET}), &d), S_OK);
    ASSERT_EQ(d->elemdescFunc.tdesc.vt, VT_USERDEFINED);
    ITypeInfo* enumInfo = nullptr;
    ASSERT_EQ(info->GetRefTypeInfo(d->elemdescFunc.tdesc.hreftype, &enumInfo), S_OK);
    // The description can go here: its hreftype has been used, and enumInfo is a reference of its
    // own.
    info->ReleaseFuncDesc(d);
    TYPEATTR* enumAttr = nullptr;
    ASSERT_EQ(enumInfo->GetTypeAttr(&enumAttr), S_OK);
    EXPECT_EQ(enumAttr->typekind, TKIND_ENUM);
    std::map<std::u16string, int32_t> constants;
    for (UINT v = 0; v < enumAttr->cVars; ++v) {
        VARDESC* var = nullptr;
        ASSERT_EQ(enumInfo->GetVarDesc(v, &var), S_OK);
        EXPECT_EQ(var->varkind, VAR_CONST);
        BSTR name = nullptr;
        UINT n = 0;
        enumInfo->GetNames(var->memid, &name, 1, &n);
        // A VAR_CONST variable keeps its value behind lpvarValue, which belongs to var, so it is
        // read before ReleaseVarDesc.
        constants[Take(name)] = var->lpvarValue->lVal;
        enumInfo->ReleaseVarDesc(var);
    }
    enumInfo->ReleaseTypeAttr(enumAttr);
    enumInfo->Release();
    EXPECT_EQ(constants.at(u"mcPNG"), mcPNG);
    EXPECT_EQ(constants.at(u"mcJPEG"), mcJPEG);

    // Layer: an interface returned through the retval, one VARIANT argument
    // with its name.
    ASSERT_EQ(info->GetFuncDesc(index.at({u"Layer", INVOKE_PROPERTYGET}), &d), S_OK);
    ASSERT_EQ(d->cParams, 1);
    EXPECT_EQ(d->lprgelemdescParam[0].tdesc.vt, VT_VARIANT);
    // An interface is described as VT_PTR to VT_USERDEFINED, one level deeper than the enumeration
    // above, which is VT_USERDEFINED directly.
    ASSERT_EQ(d->elemdescFunc.tdesc.vt, VT_PTR);
    ASSERT_EQ(d->elemdescFunc.tdesc.lptdesc->vt, VT_USERDEFINED);
    ITypeInfo* layerInfo = nullptr;
    ASSERT_EQ(info->GetRefTypeInfo(d->elemdescFunc.tdesc.lptdesc->hreftype, &layerInfo), S_OK);
    TYPEATTR* layerAttr = nullptr;
    layerInfo->GetTypeAttr(&layerAttr);
    EXPECT_EQ(layerAttr->guid, IID_ICLayer);
    layerInfo->ReleaseTypeAttr(layerAttr);
    layerInfo->Release();
    BSTR names[4] = {};
    UINT count = 0;
    ASSERT_EQ(info->GetNames(d->memid, names, 4, &count), S_OK);
    // Two names are the member's and its one argument's; the retval adds none. Take frees both.
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(Take(names[0]), u"Layer");
    EXPECT_EQ(Take(names[1]), u"index");
    info->ReleaseFuncDesc(d);

    // The definition's comment is the member's documentation.
    BSTR doc = nullptr;
    // The 1 is a DISPID, not a function index as GetFuncDesc takes.
    ASSERT_EQ(info->GetDocumentation(1, nullptr, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(Take(doc), u"The layer at an index (0 is the top layer) or with a name.");

    // An index past the last function and a type handle that was not handed out must both fail
    // with an error code.
    EXPECT_EQ(info->GetFuncDesc(9999, &d), TYPE_E_ELEMENTNOTFOUND);
    ITypeInfo* none = nullptr;
    EXPECT_EQ(info->GetRefTypeInfo(0x7777, &none), TYPE_E_ELEMENTNOTFOUND);
}

// A member reached through ITypeInfo::Invoke runs as through IDispatch.
TEST(TypeInfo, InvokesThroughTheObject) {
    IUnknown* object = nullptr;
    ASSERT_EQ(CreateUtil(&CLSID_Point, &object), 1);
    IDispatch* point = nullptr;
    object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&point));
    object->Release();
    ITypeInfo* info = nullptr;
    ASSERT_EQ(point->GetTypeInfo(0, 0, &info), S_OK);
    // LPOLESTR is not const, so the name sits in a writable array rather than being passed as a
    // literal.
    OLECHAR x[] = u"X";
    LPOLESTR names[] = {x};
    MEMBERID id = 0;
    ASSERT_EQ(info->GetIDsOfNames(names, 1, &id), S_OK);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R8;
    value.dblVal = 4.5;
    // By the Automation convention the new value of a property put is a named argument with the
    // DISPID DISPID_PROPERTYPUT; hence one argument in params, of which one is named.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &put, 1, 1};
    EXPECT_EQ(info->Invoke(point, id, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr), S_OK);
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(info->Invoke(point, id, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
    // The value comes back with the type it was put with, and 4.5 has an exact binary form, so
    // plain equality is enough.
    EXPECT_EQ(result.vt, VT_R8);
    EXPECT_EQ(result.dblVal, 4.5);
    info->Release();
    point->Release();
}

}  // namespace
}  // namespace korvel
