/*
 * Stores script values and converts them to and from VARIANT. A string is a reference-counted
 * buffer that copies share, written in place only while one owner holds it; a Value is a type tag
 * with a small union for scalars, object and array pointers, and a separate text member. Copying a
 * Value adds a reference to whatever it points at, moving leaves the source Empty, and Drop gives
 * the reference back, so the tag and the union must change together. ToVariant hands out storage
 * the receiver must clear, while FromVariant copies what it is given or takes its own reference.
 */
#include "platform/script/ScriptValue.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/script/ScriptError.h"

namespace korvel::script {

// --- ScriptString ----------------------------------------------------------

void CheckStringLength(size_t length) {
    if (length > kMaxStringLength) throw ScriptError(kOutOfStringSpace);
}

struct ScriptString::Rep {
    std::atomic<uint32_t> refs;
    uint32_t bytes;
    uint32_t capacity;  // bytes the text may grow to in place
    char16_t units[1];  // bytes/2 units, the odd byte, then zero units

    // Room for `capacity` bytes (at least `byteCount`), all zero, so that
    // whatever follows the text is its terminator.
    static Rep* Allocate(size_t byteCount, size_t capacity = 0) {
        CheckStringLength(byteCount / 2);
        capacity = std::max(capacity, byteCount);
        // Two units beyond the whole ones leave room for an odd byte and a zero unit after it: 5
        // bytes get 4 units, 8 bytes in all, of which the last 3 stay zero.
        const size_t unitCount = capacity / 2 + 2;
        void* memory = ::operator new(offsetof(Rep, units) + unitCount * sizeof(char16_t));
        Rep* rep = static_cast<Rep*>(memory);
        new (&rep->refs) std::atomic<uint32_t>(1);
        rep->bytes = static_cast<uint32_t>(byteCount);
        rep->capacity = static_cast<uint32_t>(capacity);
        std::memset(rep->units, 0, unitCount * sizeof(char16_t));
        return rep;
    }
};

void ScriptString::Append(const ScriptString& tail) {
    const size_t add = tail.ByteLength();
    if (add == 0) return;
    const size_t have = ByteLength();
    CheckStringLength((have + add) / 2);
    // Only a sole owner may write, as other strings would see the change. The acquire load pairs
    // with the release in Drop, so a former owner on another thread has finished with the buffer.
    if (rep_ && rep_->refs.load(std::memory_order_acquire) == 1 && have + add <= rep_->capacity) {
        // The tail cannot be this text's own storage here: it would hold a
        // second reference. Bytes past the text are zero already.
        std::memcpy(reinterpret_cast<uint8_t*>(rep_->units) + have, tail.Bytes(), add);
        rep_->bytes = static_cast<uint32_t>(have + add);
        return;
    }
    // Doubling keeps repeated appends from copying each time: 10 bytes plus 2 get room for 20, and
    // the next 8 go in place. The cap is the largest byte count that CheckStringLength accepts,
    // the odd byte included.
    const size_t capacity = std::min(std::max(have + add, 2 * have), 2 * kMaxStringLength + 1);
    Rep* grown = Rep::Allocate(have + add, capacity);
    std::memcpy(grown->units, Bytes(), have);
    std::memcpy(reinterpret_cast<uint8_t*>(grown->units) + have, tail.Bytes(), add);
    // Released only after both copies, because the tail may share the old buffer, as when a string
    // is appended to itself.
    Drop();
    rep_ = grown;
}

ScriptString::ScriptString(std::u16string_view text) {
    // Empty text is a null rep_ and takes no allocation; the accessors below allow for it.
    if (text.empty()) return;
    rep_ = Rep::Allocate(text.size() * 2);
    std::memcpy(rep_->units, text.data(), text.size() * 2);
}

ScriptString ScriptString::FromBytes(const void* bytes, size_t count) {
    ScriptString s;
    if (count == 0) return s;
    s.rep_ = Rep::Allocate(count);
    std::memcpy(s.rep_->units, bytes, count);
    return s;
}

ScriptString::ScriptString(const ScriptString& other) noexcept : rep_(other.rep_) {
    if (rep_) rep_->refs.fetch_add(1, std::memory_order_relaxed);
}

ScriptString& ScriptString::operator=(const ScriptString& other) noexcept {
    // Adding before Drop keeps the buffer alive when a string is assigned to itself or to one
    // sharing it.
    if (other.rep_) other.rep_->refs.fetch_add(1, std::memory_order_relaxed);
    Drop();
    rep_ = other.rep_;
    return *this;
}

ScriptString& ScriptString::operator=(ScriptString&& other) noexcept {
    if (this != &other) {
        Drop();
        rep_ = other.rep_;
        other.rep_ = nullptr;
    }
    return *this;
}

void ScriptString::Drop() noexcept {
    // fetch_sub returns the earlier count, so 1 means this was the last owner. The block came from
    // ::operator new and goes back the same way.
    if (rep_ && rep_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) ::operator delete(rep_);
    rep_ = nullptr;
}

std::u16string_view ScriptString::View() const noexcept {
    if (!rep_) return {};
    // Halving drops an odd last byte: 5 bytes show as 2 units. Code that must keep it uses Bytes
    // and ByteLength.
    return {rep_->units, rep_->bytes / 2};
}

size_t ScriptString::ByteLength() const noexcept { return rep_ ? rep_->bytes : 0; }

const uint8_t* ScriptString::Bytes() const noexcept {
    // Empty strings point here, so callers of Bytes get a readable address and need no null check.
    static const uint8_t kNone[2] = {0, 0};
    return rep_ ? reinterpret_cast<const uint8_t*>(rep_->units) : kNone;
}

BSTR ScriptString::ToBstr() const {
    // Counting in bytes keeps an odd last byte. The caller owns the BSTR and frees it with
    // SysFreeString.
    BSTR out = SysAllocStringByteLen(reinterpret_cast<const char*>(Bytes()), static_cast<UINT>(ByteLength()));
    if (!out) throw std::bad_alloc();
    return out;
}

// --- Value -----------------------------------------------------------------

struct Value::SharedArray {
    std::atomic<uint32_t> refs{1};
    ArrayData data;
};

const ArrayData& Value::AsArray() const noexcept { return bits_.array->data; }

bool Value::IsNumber() const noexcept {
    switch (type_) {
        case VT_UI1: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: return true;
        default: return false;
    }
}

Value Value::Boolean(bool v) {
    Value r(VT_BOOL);
    r.bits_.b = v;
    return r;
}
Value Value::Byte(uint8_t v) {
    Value r(VT_UI1);
    r.bits_.ui1 = v;
    return r;
}
Value Value::Integer(int16_t v) {
    Value r(VT_I2);
    r.bits_.i2 = v;
    return r;
}
Value Value::Long(int32_t v) {
    Value r(VT_I4);
    r.bits_.i4 = v;
    return r;
}
Value Value::Single(float v) {
    Value r(VT_R4);
    r.bits_.r4 = v;
    return r;
}
Value Value::Double(double v) {
    Value r(VT_R8);
    r.bits_.r8 = v;
    return r;
}
Value Value::Currency(int64_t scaled) {
    Value r(VT_CY);
    r.bits_.i8 = scaled;
    return r;
}
Value Value::Date(double v) {
    Value r(VT_DATE);
    r.bits_.r8 = v;
    return r;
}
bool Value::AppendText(const ScriptString& tail) {
    if (type_ != VT_BSTR) return false;
    text_.Append(tail);
    return true;
}

Value Value::String(ScriptString text) {
    Value r(VT_BSTR);
    r.text_ = std::move(text);
    return r;
}
Value Value::Object(IDispatch* object) {
    Value r(VT_DISPATCH);
    r.bits_.object = object;
    if (object) object->AddRef();
    return r;
}
Value Value::Error(HRESULT scode) {
    Value r(VT_ERROR);
    r.bits_.scode = scode;
    return r;
}
Value Value::Array(ArrayData data) {
    Value r(static_cast<VARTYPE>(VT_ARRAY | data.elementType));
    r.bits_.array = new SharedArray;
    r.bits_.array->data = std::move(data);
    return r;
}

Value::Value(const Value& other) noexcept : type_(other.type_), bits_(other.bits_), text_(other.text_) {
    if (type_ == VT_DISPATCH && bits_.object) bits_.object->AddRef();
    // Copies of an array Value share one block of elements; only the count changes.
    if (type_ & VT_ARRAY) bits_.array->refs.fetch_add(1, std::memory_order_relaxed);
}

Value::Value(Value&& other) noexcept : type_(other.type_), bits_(other.bits_), text_(std::move(other.text_)) {
    // The union was copied bit for bit, so the source must forget the pointer, or one reference
    // would be released twice.
    other.type_ = VT_EMPTY;
    other.bits_.i8 = 0;
}

Value& Value::operator=(const Value& other) noexcept {
    if (this != &other) {
        // Copied before the old value is dropped, because `other` may live inside the array this
        // Value owns and would vanish with it.
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        Drop();
        type_ = other.type_;
        bits_ = other.bits_;
        text_ = std::move(other.text_);
        other.type_ = VT_EMPTY;
        other.bits_.i8 = 0;
    }
    return *this;
}

void Value::Drop() noexcept {
    if (type_ == VT_DISPATCH && bits_.object) bits_.object->Release();
    if ((type_ & VT_ARRAY) && bits_.array->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete bits_.array;
    text_ = ScriptString();
    // Back to Empty, so that a second Drop finds nothing to release.
    type_ = VT_EMPTY;
    bits_.i8 = 0;
}

HRESULT Value::ToVariant(VARIANT* out) const {
    VariantInit(out);
    switch (type_) {
        case VT_EMPTY: case VT_NULL: break;
        case VT_BOOL: out->boolVal = bits_.b ? VARIANT_TRUE : VARIANT_FALSE; break;
        case VT_UI1: out->bVal = bits_.ui1; break;
        case VT_I2: out->iVal = bits_.i2; break;
        case VT_I4: out->lVal = bits_.i4; break;
        case VT_R4: out->fltVal = bits_.r4; break;
        case VT_R8: out->dblVal = bits_.r8; break;
        case VT_CY: out->cyVal.int64 = bits_.i8; break;
        case VT_DATE: out->date = bits_.r8; break;
        case VT_ERROR: out->scode = bits_.scode; break;
        case VT_BSTR:
            out->bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(text_.Bytes()),
                                                 static_cast<UINT>(text_.ByteLength()));
            if (!out->bstrVal) return E_OUTOFMEMORY;
            break;
        case VT_DISPATCH:
            out->pdispVal = bits_.object;
            if (bits_.object) bits_.object->AddRef();
            break;
        default: {
            if (!(type_ & VT_ARRAY)) return DISP_E_BADVARTYPE;
            const ArrayData& a = bits_.array->data;
            const VARTYPE element = a.elementType;
            SAFEARRAY* array = SafeArrayCreateVector(element, a.lowerBound, static_cast<ULONG>(a.items.size()));
            if (!array) return E_OUTOFMEMORY;
            for (size_t i = 0; i < a.items.size(); ++i) {
                LONG index = a.lowerBound + static_cast<LONG>(i);
                VARIANT item;
                HRESULT hr = a.items[i].ToVariant(&item);
                // Elements of a typed array are converted because the array stores raw data of
                // that one type, not tagged values.
                if (SUCCEEDED(hr) && element != VT_VARIANT) hr = VariantChangeType(&item, &item, 0, element);
                if (SUCCEEDED(hr)) {
                    // SafeArrayPutElement expects the BSTR or the interface pointer itself, but
                    // the address of the data for other types; the VARIANT's scalar members share
                    // one address, so llVal serves them.
                    void* slot = element == VT_VARIANT ? static_cast<void*>(&item)
                                 : element == VT_BSTR  ? static_cast<void*>(item.bstrVal)
                                 : element == VT_DISPATCH ? static_cast<void*>(item.pdispVal)
                                                          : static_cast<void*>(&item.llVal);
                    hr = SafeArrayPutElement(array, &index, slot);
                }
                // The put made its own copy, so the temporary is cleared on success and failure
                // alike.
                VariantClear(&item);
                if (FAILED(hr)) {
                    SafeArrayDestroy(array);
                    return hr;
                }
            }
            out->parray = array;
            break;
        }
    }
    // Set last, so an early failure return leaves `out` as VT_EMPTY with nothing for the receiver
    // to clear.
    out->vt = type_;
    return S_OK;
}

namespace {

Value ElementOf(SAFEARRAY* array, VARTYPE element, LONG index) {
    void* slot = nullptr;
    if (FAILED(SafeArrayPtrOfIndex(array, &index, &slot))) throw ScriptError(kSubscriptOutOfRange);
    if (element == VT_VARIANT) return Value::FromVariant(*static_cast<VARIANT*>(slot));
    VARIANT v;
    VariantInit(&v);
    // Marked as a reference into the array's own memory, so FromVariant copies the value out and v
    // owns nothing to clear.
    v.vt = static_cast<VARTYPE>(element | VT_BYREF);
    v.byref = slot;
    return Value::FromVariant(v);
}

}  // namespace

Value Value::FromVariant(const VARIANT& value) {
    const VARTYPE vt = value.vt;
    if (vt & VT_ARRAY) {
        SAFEARRAY* array = (vt & VT_BYREF) ? *value.pparray : value.parray;
        const VARTYPE element = static_cast<VARTYPE>(vt & VT_TYPEMASK);
        if (!array) return Value::Array(ArrayData{0, element, {}});
        if (SafeArrayGetDim(array) != 1) throw ScriptError(kUnsupportedAutomationType);
        // An array without elements reports an upper bound one below the lower, so the loop does
        // not run; these starting values describe the same.
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(array, 1, &lower);
        SafeArrayGetUBound(array, 1, &upper);
        ArrayData data;
        data.lowerBound = lower;
        data.elementType = element;
        if (upper >= lower) data.items.reserve(static_cast<size_t>(upper - lower + 1));
        for (LONG i = lower; i <= upper; ++i) data.items.push_back(ElementOf(array, element, i));
        return Value::Array(std::move(data));
    }
    if (vt & VT_BYREF) {
        switch (vt & VT_TYPEMASK) {
            case VT_VARIANT: return FromVariant(*value.pvarVal);
            case VT_BOOL: return Boolean(*value.pboolVal != VARIANT_FALSE);
            case VT_UI1: return Byte(*value.pbVal);
            case VT_I2: return Integer(*value.piVal);
            case VT_I4: return Long(*value.plVal);
            case VT_R4: return Single(*value.pfltVal);
            case VT_R8: return Double(*value.pdblVal);
            case VT_CY: return Currency(value.pcyVal->int64);
            case VT_DATE: return Date(*value.pdate);
            case VT_ERROR: return Error(*value.pscode);
            case VT_BSTR: {
                // A null BSTR has byte length 0 and becomes empty text.
                BSTR s = *value.pbstrVal;
                return String(ScriptString::FromBytes(s, SysStringByteLen(s)));
            }
            case VT_DISPATCH: return Object(*value.ppdispVal);
            default: {
                VARIANT copy;
                VariantInit(&copy);
                // For other referenced types VariantCopyInd fetches the value behind the pointer,
                // and the second pass uses the by-value switch below, which raises for a type it
                // lacks.
                if (FAILED(VariantCopyInd(&copy, &value))) throw ScriptError(kUnsupportedAutomationType);
                Value r = FromVariant(copy);
                VariantClear(&copy);
                return r;
            }
        }
    }
    switch (vt) {
        case VT_EMPTY: return Value();
        case VT_NULL: return Null();
        case VT_BOOL: return Boolean(value.boolVal != VARIANT_FALSE);
        case VT_UI1: return Byte(value.bVal);
        case VT_I2: return Integer(value.iVal);
        case VT_I4: return Long(value.lVal);
        case VT_R4: return Single(value.fltVal);
        case VT_R8: return Double(value.dblVal);
        case VT_CY: return Currency(value.cyVal.int64);
        case VT_DATE: return Date(value.date);
        case VT_ERROR: return Error(value.scode);
        case VT_BSTR: return String(ScriptString::FromBytes(value.bstrVal, SysStringByteLen(value.bstrVal)));
        case VT_DISPATCH: return Object(value.pdispVal);
        case VT_UNKNOWN: {
            if (!value.punkVal) return Nothing();
            IDispatch* dispatch = nullptr;
            if (FAILED(value.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) || !dispatch)
                throw ScriptError(kUnsupportedAutomationType);
            Value r = Object(dispatch);
            // QueryInterface gave one reference and Object added its own, so the first is returned
            // here.
            dispatch->Release();
            return r;
        }
        case VT_DECIMAL: {
            VARIANT asDouble;
            VariantInit(&asDouble);
            // A Decimal is held as a Double, which keeps about 15 to 17 significant digits against
            // up to 29, so long values are rounded.
            if (FAILED(VariantChangeType(&asDouble, &value, 0, VT_R8))) throw ScriptError(kOverflow);
            return Double(asDouble.dblVal);
        }
        default:
            throw ScriptError(kUnsupportedAutomationType);
    }
}

}  // namespace korvel::script
