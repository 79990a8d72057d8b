/* libpng writing behind a C boundary. */
#include "drawing/image/EncoderShims.h"

#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include <png.h>

struct state {
    const struct korvel_png_params* params;
    char* message;
    size_t message_size;
};

static void on_error(png_structp png, png_const_charp text) {
    struct state* s = (struct state*)png_get_error_ptr(png);
    if (s->message && s->message_size) snprintf(s->message, s->message_size, "%s", text);
    png_longjmp(png, 1);
}

static void on_warning(png_structp png, png_const_charp text) {
    (void)png;
    (void)text;
}

static void on_write(png_structp png, png_bytep data, png_size_t length) {
    struct state* s = (struct state*)png_get_io_ptr(png);
    const struct korvel_output* out = &s->params->output;
    if (!out->write(out->context, data, length)) png_error(png, "Image data write error.");
}

static void on_flush(png_structp png) {
    struct state* s = (struct state*)png_get_io_ptr(png);
    const struct korvel_output* out = &s->params->output;
    if (out->flush && !out->flush(out->context)) png_error(png, "Image data write error.");
}

int korvel_png_write(const struct korvel_png_params* params, char* message, size_t message_size) {
    struct state s;
    png_structp png;
    png_infop info = NULL;
    png_color palette[256];
    int i;

    if (message && message_size) message[0] = 0;
    s.params = params;
    s.message = message;
    s.message_size = message_size;
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s, on_error, on_warning);
    if (!png) return 0;
    info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, NULL);
        return 0;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_set_write_fn(png, &s, on_write, on_flush);
    png_set_IHDR(png, info, (png_uint_32)params->width, (png_uint_32)params->height, 8, PNG_COLOR_TYPE_PALETTE,
                 params->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (params->pixels_per_metre > 0)
        png_set_pHYs(png, info, (png_uint_32)params->pixels_per_metre, (png_uint_32)params->pixels_per_metre,
                     PNG_RESOLUTION_METER);
    for (i = 0; i < 256; ++i) {
        palette[i].red = params->palette[i * 3];
        palette[i].green = params->palette[i * 3 + 1];
        palette[i].blue = params->palette[i * 3 + 2];
    }
    png_set_PLTE(png, info, palette, 256);
    if (params->alpha) png_set_tRNS(png, info, (png_bytep)params->alpha, 256, NULL);
    png_write_info(png, info);
    png_write_image(png, (png_bytepp)params->rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return 1;
}
