// SAFEARRAY: a descriptor with the bounds of every dimension and a separate
// block of elements. Bounds are stored last dimension first (rgsabound[0] is
// the right-most dimension as passed to SafeArrayCreate) while dimension
// numbers and index arrays count from the left-most one, which varies
// fastest in memory. Redim can therefore only change the right-most
// dimension: that one alone grows or shrinks the end of the element block.
//
// Descriptor block: [12 spare bytes][uint32 element type][descriptor].
#include <korvel/automation.h>

#include <cstdlib>
#include <cstring>

#include "platform/comrt/VarType.h"

namespace {

using korvel::ValueSize;

// The element type fills the last four of these bytes, right before the descriptor. SafeArrayCopy
// and SafeArrayCreate rely on AllocateDescriptor having reserved them.
constexpr size_t kPrefix = 16;
// Any of these flags means that the array's memory is not this code's to free or resize.
// SafeArrayDestroy and SafeArrayRedim test them, and SafeArrayCopy strips them.
constexpr USHORT kForeignMemory = FADF_AUTO | FADF_STATIC | FADF_EMBEDDED;
constexpr USHORT kOwnedKinds = FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT;

// Measured from the start of the bounds, so the size follows `dims` whatever array length the
// struct declares.
size_t DescriptorSize(UINT dims) { return offsetof(SAFEARRAY, rgsabound) + dims * sizeof(SAFEARRAYBOUND); }

// Valid only for descriptors that came from AllocateDescriptor; others have no prefix to step back
// over.
unsigned char* BlockOf(SAFEARRAY* array) { return reinterpret_cast<unsigned char*>(array) - kPrefix; }

void StoreVartype(SAFEARRAY* array, VARTYPE vt) {
    const uint32_t stored = vt;
    std::memcpy(reinterpret_cast<unsigned char*>(array) - sizeof stored, &stored, sizeof stored);
}

// Means something only when FADF_HAVEVARTYPE is set. Callers test that flag first, since a foreign
// descriptor may have unrelated bytes in front of it.
VARTYPE StoredVartype(const SAFEARRAY* array) {
    uint32_t stored;
    std::memcpy(&stored, reinterpret_cast<const unsigned char*>(array) - sizeof stored, sizeof stored);
    return static_cast<VARTYPE>(stored);
}

// The flag chosen here later decides how an element is copied and released. Types without one are
// handled as plain bytes.
USHORT FeaturesOf(VARTYPE vt) {
    switch (vt) {
        case VT_BSTR: return FADF_BSTR;
        case VT_UNKNOWN: return FADF_UNKNOWN;
        case VT_DISPATCH: return FADF_DISPATCH;
        case VT_VARIANT: return FADF_VARIANT;
        default: return 0;
    }
}

bool CanBeElement(VARTYPE vt) { return vt != VT_EMPTY && vt != VT_NULL && ValueSize(vt) != 0; }

// Number of elements, or false when it would not fit in memory.
bool CountCells(UINT dims, const SAFEARRAYBOUND* bounds, size_t elementSize, size_t& cells) {
    cells = 1;
    for (UINT d = 0; d < dims; ++d)
        if (__builtin_mul_overflow(cells, size_t{bounds[d].cElements}, &cells)) return false;
    // The byte total is checked as well as the count, so that later address arithmetic on cells
    // cannot wrap.
    size_t bytes;
    return !__builtin_mul_overflow(cells, elementSize, &bytes);
}

size_t CellCount(const SAFEARRAY* array) {
    size_t cells = 1;
    for (USHORT d = 0; d < array->cDims; ++d) cells *= array->rgsabound[d].cElements;
    return cells;
}

// The descriptor entry of dimension `dim`, counted from 1 at the left.
const SAFEARRAYBOUND* BoundOf(const SAFEARRAY* array, UINT dim) {
    // With three dimensions, number 1 maps to entry 2 and number 3 to entry 0.
    if (dim == 0 || dim > array->cDims) return nullptr;
    return &array->rgsabound[array->cDims - dim];
}

// Turns one index per dimension into a cell number, left-most first. With 3 by 2 elements and
// lower bounds of 0, indices {2, 1} give 2 + 1 * 3 = 5, the last cell.
bool CellOf(const SAFEARRAY* array, const LONG* indices, size_t& cell) {
    if (array->cDims == 0) return false;
    cell = 0;
    size_t stride = 1;
    for (UINT d = 0; d < array->cDims; ++d) {
        const SAFEARRAYBOUND& bound = array->rgsabound[array->cDims - 1 - d];
        // Widened to 64 bits because an index near the top of the LONG range minus a negative
        // lower bound does not fit in 32.
        const int64_t offset = int64_t{indices[d]} - bound.lLbound;
        // A dimension with no elements refuses every index here.
        if (offset < 0 || offset >= int64_t{bound.cElements}) return false;
        cell += static_cast<size_t>(offset) * stride;
        stride *= bound.cElements;
    }
    return true;
}

void* CellAddress(const SAFEARRAY* array, size_t cell) {
    return static_cast<unsigned char*>(array->pvData) + cell * array->cbElements;
}

// Releases what elements [first, last) own; the memory stays.
void ReleaseCells(SAFEARRAY* array, size_t first, size_t last) {
    if (!array->pvData) return;
    for (size_t i = first; i < last; ++i) {
        void* cell = CellAddress(array, i);
        if (array->fFeatures & FADF_BSTR) {
            SysFreeString(*static_cast<BSTR*>(cell));
        } else if (array->fFeatures & FADF_VARIANT) {
            VariantClear(static_cast<VARIANT*>(cell));
        } else if (array->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
            if (auto* unknown = *static_cast<IUnknown**>(cell)) unknown->Release();
        }
        // Leaves a null string, null interface or VT_EMPTY behind, so releasing the cell again
        // does nothing. That matters when the memory lives on: foreign arrays after
        // SafeArrayDestroy, or a SafeArrayRedim whose realloc fails.
        std::memset(cell, 0, array->cbElements);
    }
}

// Copies one element into uninitialised memory, taking its own reference.
HRESULT CopyCell(USHORT features, size_t size, void* to, const void* from) {
    if (features & FADF_BSTR) {
        BSTR source = *static_cast<BSTR const*>(from);
        BSTR copy = nullptr;
        // Copies by stored length, so embedded zeros survive, and a null string stays null instead
        // of becoming an empty one.
        if (source && !(copy = SysAllocStringLen(source, SysStringLen(source)))) return E_OUTOFMEMORY;
        *static_cast<BSTR*>(to) = copy;
        return S_OK;
    }
    if (features & FADF_VARIANT) {
        auto* target = static_cast<VARIANT*>(to);
        // VariantCopy clears its target first, and uninitialised bytes would look like a value to
        // release.
        VariantInit(target);
        return VariantCopy(target, static_cast<const VARIANT*>(from));
    }
    // For interfaces this copies the pointer itself; the AddRef below then gives the copy its own
    // reference.
    std::memcpy(to, from, size);
    if (features & (FADF_UNKNOWN | FADF_DISPATCH))
        if (auto* unknown = *static_cast<IUnknown* const*>(from)) unknown->AddRef();
    return S_OK;
}

SAFEARRAY* AllocateDescriptor(UINT dims) {
    // Zeroed memory gives the new descriptor a lock count of 0 and no data. The caller fills in
    // the rest.
    auto* block = static_cast<unsigned char*>(std::calloc(1, kPrefix + DescriptorSize(dims)));
    return block ? reinterpret_cast<SAFEARRAY*>(block + kPrefix) : nullptr;
}

void FreeDescriptor(SAFEARRAY* array) { std::free(BlockOf(array)); }

}  // namespace

KORVEL_API SAFEARRAY* SafeArrayCreate(VARTYPE type, UINT dims, SAFEARRAYBOUND* bounds) {
    // cDims is 16 bits wide, so a larger count would be cut short. Every failure in this function
    // returns null without telling the cause.
    if (dims == 0 || dims > 0xFFFF || !bounds || !CanBeElement(type)) return nullptr;
    const size_t elementSize = ValueSize(type);
    size_t cells = 0;
    if (!CountCells(dims, bounds, elementSize, cells)) return nullptr;
    SAFEARRAY* array = AllocateDescriptor(dims);
    if (!array) return nullptr;
    // calloc: a fresh array holds zeros, null strings and null interfaces,
    // which is VT_EMPTY for VARIANT elements. One byte at least, so an empty
    // array still has data to access.
    array->pvData = std::calloc(cells ? cells : 1, elementSize);
    if (!array->pvData) {
        FreeDescriptor(array);
        return nullptr;
    }
    array->cDims = static_cast<USHORT>(dims);
    array->fFeatures = FADF_HAVEVARTYPE | FeaturesOf(type);
    array->cbElements = static_cast<ULONG>(elementSize);
    // Reverses the caller's order: bounds of 3 and 2 elements are stored as 2, 3, leaving the
    // right-most dimension in entry 0, where SafeArrayRedim expects it.
    for (UINT d = 0; d < dims; ++d) array->rgsabound[d] = bounds[dims - 1 - d];
    StoreVartype(array, type);
    return array;
}

KORVEL_API SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG elements) {
    SAFEARRAYBOUND bound{elements, lowerBound};
    return SafeArrayCreate(type, 1, &bound);
}

KORVEL_API HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (!array) return S_OK;
    // A lock means that someone may still hold a pointer to the data, so nothing is released until
    // the count is back to zero.
    if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    // Has to come before the memory is freed, as the strings and references are reachable only
    // through the cells. It also runs for foreign memory.
    ReleaseCells(array, 0, CellCount(array));
    // Memory the array does not own (on a caller's stack or inside another
    // block) is left where it is.
    if (!(array->fFeatures & kForeignMemory)) {
        std::free(array->pvData);
        FreeDescriptor(array);
    }
    return S_OK;
}

KORVEL_API HRESULT SafeArrayLock(SAFEARRAY* array) {
    if (!array) return E_INVALIDARG;
    // One more lock would wrap the count to zero and make the array look unlocked.
    if (array->cLocks == 0xFFFFFFFFu) return E_UNEXPECTED;
    ++array->cLocks;
    return S_OK;
}

KORVEL_API HRESULT SafeArrayUnlock(SAFEARRAY* array) {
    if (!array) return E_INVALIDARG;
    if (array->cLocks == 0) return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

KORVEL_API HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (!array || !data) return E_INVALIDARG;
    // The lock stays held after a successful return. Until the matching SafeArrayUnaccessData,
    // SafeArrayDestroy and SafeArrayRedim refuse the array, which keeps the returned pointer
    // valid.
    const HRESULT hr = SafeArrayLock(array);
    if (FAILED(hr)) return hr;
    *data = array->pvData;
    return S_OK;
}

KORVEL_API HRESULT SafeArrayUnaccessData(SAFEARRAY* array) { return SafeArrayUnlock(array); }

KORVEL_API UINT SafeArrayGetDim(SAFEARRAY* array) { return array ? array->cDims : 0; }

KORVEL_API UINT SafeArrayGetElemsize(SAFEARRAY* array) { return array ? array->cbElements : 0; }

KORVEL_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
    if (!array || !bound) return E_INVALIDARG;
    const SAFEARRAYBOUND* b = BoundOf(array, dim);
    if (!b) return DISP_E_BADINDEX;
    *bound = b->lLbound;
    return S_OK;
}

KORVEL_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
    if (!array || !bound) return E_INVALIDARG;
    const SAFEARRAYBOUND* b = BoundOf(array, dim);
    if (!b) return DISP_E_BADINDEX;
    // An empty dimension has its upper bound one below the lower.
    *bound = static_cast<LONG>(int64_t{b->lLbound} + int64_t{b->cElements} - 1);
    return S_OK;
}

KORVEL_API HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* type) {
    if (!array || !type) return E_INVALIDARG;
    // The stored type is asked first because it is exact. The feature flags tell only strings,
    // interfaces and variants apart, so an array of plain numbers without a stored type ends in
    // E_INVALIDARG.
    if (array->fFeatures & FADF_HAVEVARTYPE) {
        *type = StoredVartype(array);
    } else if (array->fFeatures & FADF_BSTR) {
        *type = VT_BSTR;
    } else if (array->fFeatures & FADF_UNKNOWN) {
        *type = VT_UNKNOWN;
    } else if (array->fFeatures & FADF_DISPATCH) {
        *type = VT_DISPATCH;
    } else if (array->fFeatures & FADF_VARIANT) {
        *type = VT_VARIANT;
    } else {
        return E_INVALIDARG;
    }
    return S_OK;
}

// Gives out the address of the element itself, not a copy, and takes no lock. A later
// SafeArrayRedim may move the block and leave the pointer stale.
KORVEL_API HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, LONG* indices, void** element) {
    if (!array || !indices || !element) return E_INVALIDARG;
    size_t cell = 0;
    if (!CellOf(array, indices, cell)) return DISP_E_BADINDEX;
    *element = CellAddress(array, cell);
    return S_OK;
}

KORVEL_API HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value) {
    if (!array || !indices || !value) return E_INVALIDARG;
    size_t cell = 0;
    if (!CellOf(array, indices, cell)) return DISP_E_BADINDEX;
    // The value is an out-parameter: whatever it held is not released.
    return CopyCell(array->fFeatures, array->cbElements, value, CellAddress(array, cell));
}

KORVEL_API HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value) {
    if (!array || !indices) return E_INVALIDARG;
    size_t cell = 0;
    if (!CellOf(array, indices, cell)) return DISP_E_BADINDEX;
    void* target = CellAddress(array, cell);
    const USHORT features = array->fFeatures;
    // Strings and interfaces are passed as themselves, every other type
    // through a pointer to the value.
    if (features & FADF_BSTR) {
        BSTR source = static_cast<BSTR>(value);
        BSTR copy = nullptr;
        // The copy is made before the old string is freed: `value` may be the very string stored
        // in this element, and when memory runs out the element keeps its old text.
        if (source && !(copy = SysAllocStringLen(source, SysStringLen(source)))) return E_OUTOFMEMORY;
        SysFreeString(*static_cast<BSTR*>(target));
        *static_cast<BSTR*>(target) = copy;
        return S_OK;
    }
    if (features & (FADF_UNKNOWN | FADF_DISPATCH)) {
        auto* fresh = static_cast<IUnknown*>(value);
        // Taken before the old reference is dropped, since both may be the same object and
        // releasing first could destroy it.
        if (fresh) fresh->AddRef();
        auto* old = *static_cast<IUnknown**>(target);
        *static_cast<IUnknown**>(target) = fresh;
        // Comes after the slot is overwritten, so code run by this Release finds the new pointer
        // in the array.
        if (old) old->Release();
        return S_OK;
    }
    // Checked only here because null is a legitimate string or interface in the branches above.
    if (!value) return E_INVALIDARG;
    if (features & FADF_VARIANT) return VariantCopy(static_cast<VARIANT*>(target), static_cast<const VARIANT*>(value));
    std::memcpy(target, value, array->cbElements);
    return S_OK;
}

KORVEL_API HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** target) {
    if (!target) return E_INVALIDARG;
    *target = nullptr;
    if (!source) return S_OK;
    SAFEARRAY* copy = AllocateDescriptor(source->cDims);
    if (!copy) return E_OUTOFMEMORY;
    // Brings over the bounds and element size, but also the source's data pointer, lock count and
    // flags, each of which is replaced below. Until then the copy must not be passed to
    // SafeArrayDestroy, which would release the source's elements.
    std::memcpy(copy, source, DescriptorSize(source->cDims));
    // Only our own descriptors carry the element type in front of them.
    StoreVartype(copy, (source->fFeatures & FADF_HAVEVARTYPE) ? StoredVartype(source) : VARTYPE{VT_EMPTY});
    // The copy lives on the heap even if the source does not. With these flags left in,
    // SafeArrayDestroy would never free it.
    copy->fFeatures = source->fFeatures & ~kForeignMemory;
    // Locks belong to holders of the source. A copied count would also make the SafeArrayDestroy
    // in the failure path below refuse to act.
    copy->cLocks = 0;
    const size_t cells = CellCount(source);
    // The zeroing matters if an element fails to copy: SafeArrayDestroy then walks all cells, and
    // those not yet reached must read as empty.
    copy->pvData = std::calloc(cells ? cells : 1, source->cbElements ? source->cbElements : 1);
    if (!copy->pvData) {
        FreeDescriptor(copy);
        return E_OUTOFMEMORY;
    }
    for (size_t i = 0; i < cells; ++i) {
        const HRESULT hr = CopyCell(copy->fFeatures, copy->cbElements, CellAddress(copy, i), CellAddress(source, i));
        if (FAILED(hr)) {
            SafeArrayDestroy(copy);
            return hr;
        }
    }
    *target = copy;
    return S_OK;
}

KORVEL_API HRESULT SafeArrayRedim(SAFEARRAY* array, SAFEARRAYBOUND* lastDimension) {
    if (!array || !lastDimension || array->cDims == 0) return E_INVALIDARG;
    if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    // realloc works only on a block this code allocated itself, and a fixed-size array must keep
    // its bounds.
    if (array->fFeatures & (kForeignMemory | FADF_FIXEDSIZE)) return E_INVALIDARG;
    const size_t oldCells = CellCount(array);
    size_t inner = 1;  // cells in one step of the right-most dimension
    // Starts at 1 to leave out entry 0, the dimension being changed. For 3 by 2 elements `inner`
    // is 3, so growing the right side to 4 goes from 6 cells to 12 and zeroes cells 6 to 11.
    for (USHORT d = 1; d < array->cDims; ++d) inner *= array->rgsabound[d].cElements;
    size_t newCells = 0, bytes = 0;
    // Done before anything is touched, so a size that overflows leaves the array as it was.
    if (__builtin_mul_overflow(inner, size_t{lastDimension->cElements}, &newCells) ||
        __builtin_mul_overflow(newCells, size_t{array->cbElements}, &bytes))
        return E_OUTOFMEMORY;
    // Cells about to be cut off must give up their strings and references now; after realloc
    // nothing would point to them.
    if (newCells < oldCells) ReleaseCells(array, newCells, oldCells);
    // Asks for at least one byte, because a zero-size realloc may free the block and return null,
    // which would look like a failure.
    void* data = std::realloc(array->pvData, bytes ? bytes : 1);
    // The old block is still valid here and the bounds are unchanged, though cells released for a
    // shrink stay empty.
    if (!data) return E_OUTOFMEMORY;
    array->pvData = data;
    if (newCells > oldCells)
        std::memset(CellAddress(array, oldCells), 0, (newCells - oldCells) * array->cbElements);
    // Updated last, once the block matches. The lower bound is replaced too, so surviving elements
    // keep their place in memory but may answer to different indices.
    array->rgsabound[0] = *lastDimension;
    return S_OK;
}
