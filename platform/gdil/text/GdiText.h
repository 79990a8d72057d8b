// Fonts and text output of the drawing layer, with the names and argument
// shapes of the platform calls the drawing code was written for.
//
// Conventions kept from that platform (its exact pixels are not):
// - A negative lfHeight is the em size in pixels, a positive one the cell
//   height (ascent + descent); 0 asks for a default cell of 16 pixels.
// - lfEscapement turns the text counter-clockwise on screen, in tenths of a
//   degree, about the TextOutW reference point. With the default alignment
//   (TA_LEFT | TA_TOP) that point is the top-left corner of the text cell,
//   and the whole cell turns about it.
// - Text is aliased for the default, draft, proof and non-antialiased
//   qualities, grey-antialiased for ANTIALIASED_QUALITY and subpixel
//   (RGB) antialiased for the two ClearType qualities.
// - Advances are whole pixels and the same in every quality, so a text
//   measured on one surface occupies the same width drawn on another.
//   There is no kerning; GetTextExtentPoint32W is the sum of the advances.
// - "&" is an ordinary character everywhere: DrawTextW does no prefix
//   processing, with or without DT_NOPREFIX.
// - A DC without a selected font uses the default font (16-pixel cell,
//   sans-serif).
// - Face names are resolved through fontconfig, so "Arial" finds its metric
//   twin Liberation Sans, and an unknown face a sans-serif default. With
//   SYMBOL_CHARSET, a character code c (0-255) reaches a symbol font's
//   glyph at 0xF000 + c; "Wingdings" itself, when it is not installed, is
//   drawn with Symbola through a table of the Unicode characters that
//   match its glyphs.
//
// Every function may be called from any thread; the font engine serialises
// its own work.
#ifndef KORVEL_PLATFORM_GDIL_TEXT_GDITEXT_H
#define KORVEL_PLATFORM_GDIL_TEXT_GDITEXT_H

#include "platform/gdil/Gdi.h"

constexpr int LF_FACESIZE = 32;

struct LOGFONTW {
    LONG lfHeight;
    LONG lfWidth;  // ignored: glyphs keep their designed proportions
    LONG lfEscapement;
    LONG lfOrientation;  // ignored: glyphs turn with the escapement
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};

struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

// 16.16 fixed point: value + fract / 65536.
struct FIXED {
    WORD fract;
    int16_t value;
};

// A 2 x 2 matrix for GetGlyphOutlineW, acting on glyph coordinates with y
// pointing up: x' = eM11 x + eM12 y, y' = eM21 x + eM22 y. It applies after
// the font's own escapement, so the matrix (cos a, sin a, -sin a, cos a)
// undoes an escapement of a degrees.
struct MAT2 {
    FIXED eM11;
    FIXED eM12;
    FIXED eM21;
    FIXED eM22;
};

// The black box of a glyph in whole pixels and where it lies from the glyph
// origin (x to the right, y up to the top of the box), and the advance
// vector to the next origin (y up).
struct GLYPHMETRICS {
    UINT gmBlackBoxX;
    UINT gmBlackBoxY;
    POINT gmptGlyphOrigin;
    int16_t gmCellIncX;
    int16_t gmCellIncY;
};

// Weights.
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_THIN = 100;
constexpr LONG FW_LIGHT = 300;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_MEDIUM = 500;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;
constexpr LONG FW_HEAVY = 900;

// Character sets.
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;

// Precisions, pitches (kept, without effect).
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_PITCH = 0;

// Output qualities.
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE PROOF_QUALITY = 2;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE CLEARTYPE_QUALITY = 5;
constexpr BYTE CLEARTYPE_NATURAL_QUALITY = 6;

// DrawTextW formats. DT_WORDBREAK and DT_EXPANDTABS are accepted and
// ignored: lines break only at line feeds and carriage returns.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;

// GetGlyphOutlineW formats: metrics only, the character given as a code or
// (with GGO_GLYPH_INDEX) as a glyph index of the font.
constexpr UINT GGO_METRICS = 0;
constexpr UINT GGO_GLYPH_INDEX = 0x0080;

HFONT CreateFontIndirectW(const LOGFONTW* font);

// Draws at the reference point (x, y) as the DC's text alignment places it,
// in the text colour; OPAQUE mode fills the text cell with the background
// colour first. TA_UPDATECP is not supported (the current position stays).
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int length);

// Lines break at "\r\n", "\n" and "\r" (a break at the very end starts no
// new line) unless DT_SINGLELINE; each line is placed in the rectangle by
// DT_LEFT, DT_CENTER or DT_RIGHT (DT_CENTER wins over DT_RIGHT), line after
// line at the cell height, and clipped to it unless DT_NOCLIP. DT_CALCRECT
// draws nothing and sets right and bottom to fit the text (rotation aside).
// A rotated font turns the block of lines about the rectangle's top-left.
// A length of -1 means a text ended by 0. Answers the height of the text.
int DrawTextW(HDC hdc, LPCWSTR text, int length, RECT* rect, UINT format);

// cx: the sum of the advances; cy: the cell height. Unrotated.
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, SIZE* size);
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics);

// GGO_METRICS of one glyph under the font's escapement and then `matrix`
// (null: identity). Answers 0 on success, GDI_ERROR otherwise; other
// formats are not supported.
DWORD GetGlyphOutlineW(HDC hdc, UINT character, UINT format, GLYPHMETRICS* metrics, DWORD bufferSize, void* buffer,
                       const MAT2* matrix);

// number * numerator / denominator, rounded half away from zero; -1 when
// the denominator is 0 or the result leaves int32.
int MulDiv(int number, int numerator, int denominator);

#endif
