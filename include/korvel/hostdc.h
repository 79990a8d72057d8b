// Device contexts over a host's own pixels.
//
// A Map copies its picture into a device context (ICMap.DrawMapHdc) and
// hands out the context of its own bitmap (ICMap.MapHdc). A host makes a
// context over pixels it can read with the library's drawing functions,
// under their usual names:
//
//     BITMAPINFO info{};
//     info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB};
//     void* bits = nullptr;
//     HDC dc = CreateCompatibleDC(nullptr);
//     HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
//     HGDIOBJ previous = SelectObject(dc, section);
//     map->DrawMapHdc(reinterpret_cast<intptr_t>(dc), 0, 0, VARIANT_FALSE);
//     GdiFlush();  // the pixels at `bits` are now the map's
//     SelectObject(dc, previous);
//     DeleteObject(section);
//     DeleteDC(dc);
//
// Sections are 24 or 32 bits per pixel, blue, green, red; rows are padded to
// four bytes and stored bottom-up for a positive height, top-down for a
// negative one. The section's memory belongs to the library: it lives until
// DeleteObject and no context has the section selected any more. Handles are
// checked: a stale or foreign handle makes a call fail instead of touching
// freed memory.
#ifndef KORVEL_HOSTDC_H
#define KORVEL_HOSTDC_H

#include <korvel/automation.h>

using BOOL = int;

struct HDC__;
struct HBITMAP__;
using HDC = HDC__*;
using HBITMAP = HBITMAP__*;
// Any drawing object: a bitmap, pen, brush, font or region.
using HGDIOBJ = void*;

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // positive: rows stored bottom-up
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;

// A memory device context; select a section into it before drawing. `hdc`
// may be null. Null for a stale `hdc`.
KORVEL_API HDC CreateCompatibleDC(HDC hdc);
KORVEL_API BOOL DeleteDC(HDC hdc);
// A zero-filled section; `*bits` receives its pixels. `section` and
// `offset` must be null and 0.
KORVEL_API HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, void* section,
                                    DWORD offset);
// Selects `object` into the context and answers the one it replaces; null
// on failure.
KORVEL_API HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// A context that still has the object selected keeps using it.
KORVEL_API BOOL DeleteObject(HGDIOBJ object);
// Finishes pending drawing, so the section's pixels can be read.
KORVEL_API BOOL GdiFlush();
// Copies DIB rows into the context, unstretched or stretched to the nearest
// pixel (rop 0x00CC0020, copy); raster format modules draw with these.
KORVEL_API int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int sourceX, int sourceY,
                                 UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
KORVEL_API int StretchDIBits(HDC hdc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                             int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

#endif
