/* C entry points around libpng and libjpeg for reading. Both libraries
 * report errors by jumping out of the failing call; each function here
 * catches the jump inside its own frame and answers 0 (or null), so no jump
 * crosses C++ code. Callbacks must not throw. */
#ifndef KORVEL_DRAWING_PICTURES_PICTURESHIMS_H
#define KORVEL_DRAWING_PICTURES_PICTURESHIMS_H

#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Told the picture's size, answers where its rows go: the address of the
 * top row and, in *stride, the bytes from one row to the next (negative
 * for bottom-up storage). Null stops the read with an error. */
typedef unsigned char* (*korvel_rows_fn)(void* context, int width, int height, ptrdiff_t* stride);

/* Files come as streams the caller opened (the library opens no path
 * itself); these functions take them over and close them. */

/* A PNG file as blue, green, red rows: 16-bit samples reduced to 8,
 * palettes and greys expanded, transparency composited over the file's
 * background colour (bKGD) or else over white. */
int korvel_png_read_bgr(FILE* file, korvel_rows_fn rows, void* context); /* closes the file */

/* A JPEG file read scanline by scanline, optionally reduced by 2, 4 or 8
 * through the library's scaled decoding. Grey-scale files give one byte
 * per pixel; every other colour space gives blue, green, red (CMYK and
 * YCCK, as Adobe writes them, are converted). */
struct korvel_jpeg_decoder;

/* Reads the header from the file, which the decoder closes (also when it
 * answers null: the file is no JPEG). */
struct korvel_jpeg_decoder* korvel_jpeg_open(FILE* file);
/* The full size and 1 (grey) or 3 components. */
void korvel_jpeg_info(const struct korvel_jpeg_decoder* decoder, int* width, int* height, int* components);
/* Starts decoding from the start of the file at 1/denominator of the size
 * (1, 2, 4 or 8), ending any decoding in progress; the output size is
 * returned. 0 on error. */
int korvel_jpeg_start(struct korvel_jpeg_decoder* decoder, int denominator, int* width, int* height);
/* The next output row, width x components bytes; 0 on error or after the
 * last row. */
int korvel_jpeg_read_row(struct korvel_jpeg_decoder* decoder, unsigned char* row);
void korvel_jpeg_close(struct korvel_jpeg_decoder* decoder);

#ifdef __cplusplus
}
#endif

#endif
