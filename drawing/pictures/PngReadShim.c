/* libpng reading behind a C boundary. */
#include "drawing/pictures/PictureShims.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include <png.h>

/* libpng requires that an error handler does not return; the jump lands at the setjmp in
   korvel_png_read_bgr, which answers 0. */
static void korvel_png_error(png_structp png, png_const_charp message) {
    (void)message;
    png_longjmp(png, 1);
}

/* Replaces libpng's default handler, which prints to stderr; reading goes on after a warning. */
static void korvel_png_warning(png_structp png, png_const_charp message) {
    (void)png;
    (void)message;
}

int korvel_png_read_bgr(FILE* opened, korvel_rows_fn rows, void* context) {
    FILE* volatile file = opened;
    if (!file) return 0;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, korvel_png_error, korvel_png_warning);
    png_infop info = png ? png_create_info_struct(png) : NULL;
    /* Both are assigned after setjmp and read after a jump; without volatile their values would
       then be indeterminate. */
    png_bytepp volatile pointers = NULL;
    png_bytep volatile pixels = NULL;
    /* The one way out for failures, from a failed creation to each later png_error. Buffers not
       yet allocated are null, which free accepts. */
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        free(pointers);
        free(pixels);
        png_destroy_read_struct(png ? &png : NULL, info ? &info : NULL, NULL);
        fclose(file);
        return 0;
    }
    png_init_io(png, file);
    png_read_info(png, info);

    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    int type = png_get_color_type(png, info);
    int depth = png_get_bit_depth(png, info);
    /* At most 2^28 pixels keeps the four-byte buffer within 1 GiB, and the side limit lets both
       sizes fit an int. */
    if (width > (1u << 24) || height > (1u << 24) || (unsigned long long)width * height > (1ull << 28))
        png_error(png, "too large");

    /* The background in 8-bit red, green, blue: the file's bKGD, else white.
     * Compositing is done here on the stored (gamma-encoded) values, as
     * viewers that flatten over a colour do. */
    unsigned char background[3] = {255, 255, 255};
    png_color_16p bkgd = NULL;
    if (png_get_bKGD(png, info, &bkgd)) {
        if (type == PNG_COLOR_TYPE_PALETTE) {
            png_colorp palette = NULL;
            int entries = 0;
            /* An index past the palette's end leaves the background white. */
            if (png_get_PLTE(png, info, &palette, &entries) && bkgd->index < entries) {
                background[0] = palette[bkgd->index].red;
                background[1] = palette[bkgd->index].green;
                background[2] = palette[bkgd->index].blue;
            }
        } else {
            int grey = type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA;
            unsigned values[3] = {grey ? bkgd->gray : bkgd->red, grey ? bkgd->gray : bkgd->green,
                                  grey ? bkgd->gray : bkgd->blue};
            /* Scales from the file's own depth to 8 bits: at depth 4 the top is 15, so 7 becomes 7
               * 255 / 15 = 119. */
            unsigned top = (1u << depth) - 1;
            for (int i = 0; i < 3; ++i) background[i] = (unsigned char)((values[i] > top ? top : values[i]) * 255 / top);
        }
    }

    /* These steps bring every colour type to four 8-bit samples in the order blue, green, red,
       alpha. The filler supplies an opaque alpha where the image has none. */
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if ((type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    /* Makes info describe the transformed rows, so the check below sees the output layout and not
       the file's. */
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != (size_t)width * 4) png_error(png, "unexpected row layout");

    ptrdiff_t stride = 0;
    /* Asked for only after the header passed the checks; a null answer takes the common failure
       path. */
    unsigned char* top = rows(context, (int)width, (int)height, &stride);
    if (!top) png_error(png, "no room");
    /* Blue, green, red, alpha rows first; each becomes three bytes in place. */
    pixels = (png_bytep)malloc((size_t)width * 4 * height);
    pointers = (png_bytepp)malloc(sizeof(png_bytep) * height);
    /* The jump frees whichever of the two was allocated. */
    if (!pixels || !pointers) png_error(png, "no memory");
    for (png_uint_32 y = 0; y < height; ++y) pointers[y] = pixels + (size_t)y * width * 4;
    png_read_image(png, pointers);
    for (png_uint_32 y = 0; y < height; ++y) {
        const unsigned char* from = pointers[y];
        /* A negative stride walks backwards from the top row, giving bottom-up storage. */
        unsigned char* to = top + (ptrdiff_t)y * stride;
        for (png_uint_32 x = 0; x < width; ++x, from += 4, to += 3) {
            /* The background is stored red first, hence 2 - i, and 127 rounds to nearest. Sample
               200 at alpha 128 over white gives (25600 + 32385 + 127) / 255 = 227; alpha 255
               leaves the sample unchanged. */
            unsigned alpha = from[3];
            for (int i = 0; i < 3; ++i)
                to[i] = (unsigned char)((from[i] * alpha + background[2 - i] * (255 - alpha) + 127) / 255);
        }
    }
    free(pointers);
    free(pixels);
    png_destroy_read_struct(&png, &info, NULL);
    fclose(file);
    return 1;
}
