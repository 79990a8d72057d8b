// BSTR allocation. A BSTR points at UTF-16 text that has its length in bytes
// stored in the four bytes before it and a zero unit after it, so the length
// survives embedded zeros and the pointer still reads as a C string.
//
// Block layout: [4 spare bytes][uint32 byte length][text][zero padding].
// The spare bytes keep the text 8-byte aligned, which callers that read the
// text a word at a time expect.
#include <korvel/automation.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kHeader = 8;
// A zero byte after an odd byte length, then a whole zero unit, then slack so
// the block size stays even.
constexpr size_t kTrailer = 4;
// Largest byte length whose block size still fits a 32-bit length field.
constexpr size_t kMaxBytes = 0xFFFFFFFFu - kHeader - kTrailer;

unsigned char* BlockOf(BSTR text) { return reinterpret_cast<unsigned char*>(text) - kHeader; }

uint32_t StoredBytes(BSTR text) {
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<unsigned char*>(text) - sizeof(uint32_t), sizeof bytes);
    return bytes;
}

// Allocates a block for `bytes` bytes of text; the text is zeroed, the length
// stored. Null when the size is out of range or memory runs out.
BSTR AllocateBytes(size_t bytes) {
    if (bytes > kMaxBytes) return nullptr;
    auto* block = static_cast<unsigned char*>(std::calloc(1, kHeader + bytes + kTrailer));
    if (!block) return nullptr;
    const auto stored = static_cast<uint32_t>(bytes);
    std::memcpy(block + kHeader - sizeof(uint32_t), &stored, sizeof stored);
    return reinterpret_cast<BSTR>(block + kHeader);
}

size_t UnitCount(const OLECHAR* text) {
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

// Replaces *target with a fresh string of `length` units copied from `text`
// (or the old contents, as far as they go, when `text` is null). `text` may
// point into the old string, so the old one is freed only after the copy.
int Reallocate(BSTR* target, const OLECHAR* text, size_t length) {
    if (!target) return 0;
    if (length > kMaxBytes / sizeof(OLECHAR)) return 0;
    BSTR fresh = AllocateBytes(length * sizeof(OLECHAR));
    if (!fresh) return 0;
    BSTR old = *target;
    const OLECHAR* from = text ? text : old;
    if (from) {
        const size_t available = text ? length : SysStringLen(old);
        std::memcpy(fresh, from, (available < length ? available : length) * sizeof(OLECHAR));
    }
    SysFreeString(old);
    *target = fresh;
    return 1;
}

}  // namespace

KORVEL_API BSTR SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(UnitCount(text)));
}

KORVEL_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    if (length > kMaxBytes / sizeof(OLECHAR)) return nullptr;
    BSTR out = AllocateBytes(size_t{length} * sizeof(OLECHAR));
    // Without source text the caller fills the string in; it starts zeroed.
    if (out && text) std::memcpy(out, text, size_t{length} * sizeof(OLECHAR));
    return out;
}

KORVEL_API BSTR SysAllocStringByteLen(const char* bytes, UINT length) {
    BSTR out = AllocateBytes(length);
    if (out && bytes) std::memcpy(out, bytes, length);
    return out;
}

KORVEL_API int SysReAllocString(BSTR* target, const OLECHAR* text) {
    if (!target) return 0;
    if (!text) {
        SysFreeString(*target);
        *target = nullptr;
        return 1;
    }
    return Reallocate(target, text, UnitCount(text));
}

KORVEL_API int SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length) {
    return Reallocate(target, text, length);
}

KORVEL_API void SysFreeString(BSTR text) {
    if (text) std::free(BlockOf(text));
}

KORVEL_API UINT SysStringLen(BSTR text) { return text ? StoredBytes(text) / sizeof(OLECHAR) : 0; }

KORVEL_API UINT SysStringByteLen(BSTR text) { return text ? StoredBytes(text) : 0; }
