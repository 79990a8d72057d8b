/* libpng writing behind a C boundary. */
#include "drawing/image/EncoderShims.h"

#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include <png.h>
#include <zlib.h>

/* IDAT chunks carry at most this many bytes, as libpng's own do. */
#define IDAT_BYTES 8192

struct state {
    const struct korvel_png_params* params;
    char* message;
    size_t message_size;
    /* The deflate stream of the image data; `deflating` tells the error
     * path to release it. */
    z_stream stream;
    volatile int deflating;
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

/* Writes what the stream has produced as one IDAT chunk and gives the
 * stream the buffer again. */
static void put_idat(png_structp png, struct state* s, unsigned char* buffer) {
    size_t length = IDAT_BYTES - s->stream.avail_out;
    if (length) png_write_chunk(png, (png_const_bytep) "IDAT", buffer, length);
    s->stream.next_out = buffer;
    s->stream.avail_out = IDAT_BYTES;
}

static void deflate_input(png_structp png, struct state* s, const unsigned char* bytes, unsigned length, int flush,
                          unsigned char* buffer) {
    s->stream.next_in = (Bytef*)bytes;
    s->stream.avail_in = length;
    for (;;) {
        int result = deflate(&s->stream, flush);
        if (result == Z_STREAM_END) return;
        if (result != Z_OK && result != Z_BUF_ERROR) png_error(png, "zlib failed to compress the image");
        if (s->stream.avail_out == 0) {
            put_idat(png, s, buffer);
            continue;
        }
        if (s->stream.avail_in == 0 && flush == Z_NO_FLUSH) return;
    }
}

/* The image data of a non-interlaced image too large to be compressed in
 * one piece, every row with filter type 0 (a palette image gains nothing
 * from the others), through a deflate stream of our own instead of
 * libpng's: libpng offers no way to tune the match search. Map images are
 * large areas of one index broken by edges; zlib's level 6 spends most of
 * its time there following hash chains that rarely pay. A quarter of the
 * chain with longer lazy and nice matches gives files about the size of
 * level 6 in three quarters of its time or less. */
static void write_rows(png_structp png, struct state* s) {
    static const unsigned char filter_none = 0;
    const struct korvel_png_params* params = s->params;
    unsigned char buffer[IDAT_BYTES];
    int y;

    memset(&s->stream, 0, sizeof s->stream);
    if (deflateInit2(&s->stream, 6, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        png_error(png, "zlib failed to start");
    s->deflating = 1;
    deflateTune(&s->stream, 16, 64, 258, 32);
    s->stream.next_out = buffer;
    s->stream.avail_out = IDAT_BYTES;
    for (y = 0; y < params->height; ++y) {
        deflate_input(png, s, &filter_none, 1, Z_NO_FLUSH, buffer);
        deflate_input(png, s, params->rows[y], (unsigned)params->width, Z_NO_FLUSH, buffer);
    }
    deflate_input(png, s, NULL, 0, Z_FINISH, buffer);
    put_idat(png, s, buffer);
    s->deflating = 0;
    deflateEnd(&s->stream);
    png_write_chunk(png, (png_const_bytep) "IEND", NULL, 0);
}

/* Image data compressed beforehand, in chunks of the usual size. */
static void write_compressed(png_structp png, const unsigned char* data, size_t size) {
    while (size > 0) {
        size_t length = size < IDAT_BYTES ? size : IDAT_BYTES;
        png_write_chunk(png, (png_const_bytep) "IDAT", data, length);
        data += length;
        size -= length;
    }
    png_write_chunk(png, (png_const_bytep) "IEND", NULL, 0);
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
    s.deflating = 0;
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s, on_error, on_warning);
    if (!png) return 0;
    info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, NULL);
        return 0;
    }
    if (setjmp(png_jmpbuf(png))) {
        if (s.deflating) deflateEnd(&s.stream);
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
    if (params->interlaced) {
        png_write_image(png, (png_bytepp)params->rows);
        png_write_end(png, info);
    } else if (params->image_data) {
        write_compressed(png, params->image_data, params->image_data_size);
    } else {
        write_rows(png, &s);
    }
    png_destroy_write_struct(&png, &info);
    return 1;
}
