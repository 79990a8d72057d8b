// The Map's pictures: encoded into memory or a file (the bitmap is freed
// afterwards), under a unique temporary name, or copied into a host's
// device context (the bitmap is kept for the next copy).
#include "map/CGeoMap.h"

#include "drawing/image/CImageMemFile.h"
#include "geometry/common/Exceptions.h"
#include "geometry/common/PathHelpers.h"
#include "platform/comrt/BStr.h"
#include "platform/kernel/Uuid.h"
#include "typelib/ErrorReport.h"

#include <algorithm>

namespace korvel {

namespace {

std::u16string_view ExtensionOf(int format) {
    switch (format) {
        case mcBMP: return u".bmp";
        case mcPNG: return u".png";
        case mcGIF: return u".gif";
        default: return u".jpg";
    }
}

// "temp_" + the UUID's 36 characters with each hyphen made an "A" + the
// format's extension.
std::u16string TempImageName(int format) {
    std::u16string text = kernel::UuidToText(kernel::NewUuid());
    std::replace(text.begin(), text.end(), u'-', u'A');
    std::u16string name = u"temp_" + text;
    name += ExtensionOf(format);
    return name;
}

}  // namespace

void CGeoMap::PrepareImageForOutput() {
    if (m_outputResolution > 0) m_imageResolution = m_outputResolution;
    m_image->SetFormat(m_imageFormat);
    m_image->SetJpegQuality(m_jpegQuality);
    m_image->SetInterlaced(m_interlaced);
    m_image->SetResolution(m_imageResolution);
    // PNG and GIF make the back colour transparent by the image opacity.
    m_image->SetTransparentColor(m_backColor);
    m_image->SetOpacity(m_imageOpacity);
}

HRESULT CGeoMap::get_Image(VARIANT* pVal) {
    if (!pVal) return E_POINTER;
    VariantClear(pVal);
    // A size no encoder takes is refused before it is drawn.
    const HRESULT hr = !PictureFits(m_imageFormat, true) ? E_OUTOFMEMORY : Guarded([&] {
        Render(nullptr);
        PrepareImageForOutput();
        return CImageMemFile::ToVariant(*m_image, pVal) ? S_OK : E_OUTOFMEMORY;
    });
    // Success or not, the bitmap goes.
    ReleaseBitmap();
    return hr;
}

bool CGeoMap::SaveImageTo(std::u16string_view path) {
    bool saved = false;
    try {
        if (!PictureFits(m_imageFormat, false)) throw CUserException();
        Render(nullptr);
        PrepareImageForOutput();
        saved = m_image->SaveToFile(path) != 0;
    } catch (...) {
        saved = false;
    }
    ReleaseBitmap();
    return saved;
}

HRESULT CGeoMap::SaveImage(BSTR Filename, VARIANT_BOOL* result) {
    if (!result) return E_POINTER;
    *result = VARIANT_FALSE;
    if (SaveImageTo(BStr(Filename).View())) *result = VARIANT_TRUE;
    return S_OK;
}

HRESULT CGeoMap::SaveTempImage(BSTR tempDir, BSTR* result) {
    if (!result) return E_POINTER;
    if (SysStringLen(tempDir) == 0) return E_INVALIDARG;
    return Guarded([&] {
        std::u16string name = TempImageName(m_imageFormat);
        const std::u16string folder(tempDir, SysStringLen(tempDir));
        if (!SaveImageTo(MakeFilePath(folder, name))) name.clear();
        *result = BStr(name).Detach();
        return S_OK;
    });
}

HRESULT CGeoMap::DrawMapHdc(intptr_t hdc, int32_t X, int32_t Y, VARIANT_BOOL repaint) {
    HDC target = reinterpret_cast<HDC>(hdc);
    if (repaint || !HasBitmap()) {
        m_abort = 0;
        m_windowDc = target;
        m_breakCounter = 0;
        try {
            Render(&m_breaker);
        } catch (...) {
        }
        // The host's context is only borrowed for this call.
        m_windowDc = nullptr;
    }
    if (HasBitmap() && target) {
        // Never more than the bitmap holds.
        const int width = std::min(m_width, m_image->GetWidth());
        const int height = std::min(m_height, m_image->GetHeight());
        BitBlt(target, X, Y, width, height, m_image->GetDC(), 0, 0, SRCCOPY);
    }
    return S_OK;
}

}  // namespace korvel
