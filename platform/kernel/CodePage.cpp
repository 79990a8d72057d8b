/*
 * Converts between code page bytes and UTF-16 through iconv, with UTF-8 going to the separate
 * helpers. A page number is first resolved from its alias, then looked up in a per-thread cache of
 * converters that hold one handle for each direction. Both conversions reset the handle, feed
 * iconv in chunks, substitute whatever it refuses and resume after it, then flush what it still
 * holds. Bytes that the page leaves unassigned are found once, when the converter is built, and
 * both directions use that record so these bytes survive a round trip.
 */
#include "platform/kernel/CodePage.h"

#include "platform/comrt/WideString.h"

#include <bit>
#include <cerrno>
#include <iconv.h>
#include <memory>
#include <unordered_map>

namespace korvel::kernel {

static_assert(std::endian::native == std::endian::little, "UTF-16 units are handed to iconv as UTF-16LE");

namespace {

constexpr char16_t kReplacement = 0xFFFD;
const iconv_t kNoHandle = reinterpret_cast<iconv_t>(-1);

// Callers test the result for negative numbers before using it as a page.
int ResolvePage(int codePage) {
    switch (codePage) {
        case CP_ACP:
        case CP_THREAD_ACP: return 1252;
        case CP_OEMCP: return 437;
        case CP_MACCP: return 10000;
        default: return codePage;
    }
}

std::string IconvName(int page) {
    if (page == 20127) return "ASCII";
    // The part number is the distance from 28590, so 28605 becomes ISO-8859-15.
    if (page >= 28591 && page <= 28606) return "ISO-8859-" + std::to_string(page - 28590);
    switch (page) {
        case 10000: return "MACINTOSH";
        case 20866: return "KOI8-R";
        case 21866: return "KOI8-U";
        case 20932:
        case 51932: return "EUC-JP";
        case 54936: return "GB18030";
        default: return "CP" + std::to_string(page);
    }
}

// The Windows pages whose unassigned bytes 0x80-0x9F decode to the C1
// control of the same value.
bool KeepsControlBytes(int page) {
    return (page >= 1250 && page <= 1258) || page == 874;
}

class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (handle_ != kNoHandle) iconv_close(handle_);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool IsOpen() const { return handle_ != kNoHandle; }
    iconv_t Get() const { return handle_; }
    // Calling iconv without buffers puts the handle back in its initial shift state, so nothing is
    // left over from an earlier conversion.
    void Reset() const { iconv(handle_, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t handle_;
};

// Both directions for one page. Handles carry shift state, so they are
// never shared between threads.
struct Converter {
    // Tries each byte 0x80-0x9F alone on the decoder and records those it refuses. The 32
    // candidates fit the 32-bit mask, with 0x80 at bit 0 and 0x81 at bit 1.
    explicit Converter(int page)
        : page(page), decoder("UTF-16LE", IconvName(page).c_str()), encoder(IconvName(page).c_str(), "UTF-16LE") {
        if (decoder.IsOpen() && KeepsControlBytes(page)) {
            for (int b = 0x80; b <= 0x9F; ++b) {
                char byte = static_cast<char>(b);
                char* in = &byte;
                size_t inLeft = 1;
                char out[8];
                char* outPtr = out;
                size_t outLeft = sizeof out;
                decoder.Reset();
                if (iconv(decoder.Get(), &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1))
                    unassignedControls |= 1u << (b - 0x80);
            }
        }
    }
    bool IsValid() const { return decoder.IsOpen() && encoder.IsOpen(); }
    bool IsUnassigned(unsigned byte) const {
        // The range test must come before the shift, since callers also pass whole UTF-16 units
        // and a shift of 32 or more is undefined.
        return byte >= 0x80 && byte <= 0x9F && (unassignedControls & (1u << (byte - 0x80)));
    }

    int page;
    IconvHandle decoder;
    IconvHandle encoder;
    uint32_t unassignedControls = 0;
};

// Pages that failed to open stay cached too, so asking again does not retry iconv_open. The
// pointer belongs to the calling thread's cache and must not be kept: a later call for another
// page may clear the table.
const Converter* ConverterFor(int page) {
    thread_local std::unordered_map<int, std::unique_ptr<Converter>> cache;
    auto found = cache.find(page);
    if (found == cache.end()) {
        // Hosts may pass any number; keep the table small regardless.
        if (cache.size() >= 64) cache.clear();
        found = cache.emplace(page, std::make_unique<Converter>(page)).first;
    }
    return found->second->IsValid() ? found->second.get() : nullptr;
}

// Builds units byte by byte, so the buffer needs no alignment for char16_t: the bytes 3D D8 become
// 0xD83D.
void AppendUnits(std::u16string& out, const char* bytes, size_t count) {
    const size_t start = out.size();
    out.resize(start + count / 2);
    for (size_t i = 0; i < count / 2; ++i)
        out[start + i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                               (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
}

}  // namespace

bool IsValidCodePage(int codePage) {
    const int page = ResolvePage(codePage);
    if (page < 0) return false;
    // UTF-8 needs no iconv handle, so it is valid whatever the C library offers.
    if (page == CP_UTF8) return true;
    return ConverterFor(page) != nullptr;
}

std::u16string MultiByteToWide(int codePage, std::string_view bytes) {
    const int page = ResolvePage(codePage);
    if (page < 0) return {};
    if (page == CP_UTF8) return FromUtf8(bytes);
    const Converter* converter = ConverterFor(page);
    if (!converter) return {};

    std::u16string out;
    out.reserve(bytes.size());
    const iconv_t cd = converter->decoder.Get();
    converter->decoder.Reset();
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char chunk[4096];
    while (inLeft > 0) {
        char* outPtr = chunk;
        size_t outLeft = sizeof chunk;
        const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // Saved at once, because appending to the string may allocate and change errno.
        const int error = errno;
        // iconv may have converted good text before it stopped, and that has to go in ahead of any
        // replacement.
        AppendUnits(out, chunk, sizeof chunk - outLeft);
        // E2BIG only means that the chunk is full; the input pointer has already moved on, so the
        // next round continues from there.
        if (result != static_cast<size_t>(-1) || error == E2BIG) continue;
        // EILSEQ (a bad sequence) or EINVAL (cut short at the end): one
        // replacement for the offending byte, then carry on after it.
        const auto bad = static_cast<unsigned char>(*in);
        // In page 1252, a byte 0x81 that the decoder refuses becomes U+0081 instead of U+FFFD.
        out += converter->IsUnassigned(bad) ? static_cast<char16_t>(bad) : kReplacement;
        ++in;
        --inLeft;
        converter->decoder.Reset();
    }
    char* outPtr = chunk;
    size_t outLeft = sizeof chunk;
    // A null input asks iconv to write out any character it has been holding back, which would
    // otherwise be lost at the end of the text.
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    AppendUnits(out, chunk, sizeof chunk - outLeft);
    return out;
}

std::string WideToMultiByte(int codePage, std::u16string_view text) {
    const int page = ResolvePage(codePage);
    if (page < 0) return {};
    if (page == CP_UTF8) return ToUtf8(text);
    const Converter* converter = ConverterFor(page);
    if (!converter) return {};

    std::string out;
    out.reserve(text.size());
    const iconv_t cd = converter->encoder.Get();
    converter->encoder.Reset();
    // Units are little-endian in memory (asserted above), which is what the
    // encoder reads.
    char* in = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
    // iconv counts bytes, two for each unit.
    size_t inLeft = text.size() * 2;
    char chunk[4096];
    while (inLeft > 1) {
        char* outPtr = chunk;
        size_t outLeft = sizeof chunk;
        const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const int error = errno;
        out.append(chunk, sizeof chunk - outLeft);
        if (result != static_cast<size_t>(-1) || error == E2BIG) continue;
        // Turns the bytes left back into an index: with 10 units and 8 bytes left, the refused
        // unit is number 6.
        const size_t position = text.size() - inLeft / 2;
        const char16_t unit = text[position];
        size_t skip = 1;
        // A surrogate pair is one character, so both halves are skipped for a single "?".
        if (unit >= 0xD800 && unit <= 0xDBFF && position + 1 < text.size() && text[position + 1] >= 0xDC00 &&
            text[position + 1] <= 0xDFFF)
            skip = 2;
        if (converter->IsUnassigned(unit))
            out += static_cast<char>(unit);  // the byte this control came from
        else
            out += '?';
        in += 2 * skip;
        inLeft -= 2 * skip;
        converter->encoder.Reset();
    }
    char* outPtr = chunk;
    size_t outLeft = sizeof chunk;
    // Pages with shift states may need closing bytes that return the output to its initial state;
    // they are written here.
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(chunk, sizeof chunk - outLeft);
    return out;
}

}  // namespace korvel::kernel
