/* libjpeg decompression behind a C boundary. */
#include "drawing/pictures/PictureShims.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

#include "drawing/image/JpegErrors.h"

/* One decompressor with the stream it owns and the state that lets it be started again and again.
   Opening leaves a header read (ready), starting uses that header up and sets started, and rows
   come only while started is set. The entry points that call libjpeg first set errors.jump in
   their own frame, since jumping into a frame that has returned is undefined. */
struct korvel_jpeg_decoder {
    struct jpeg_decompress_struct cinfo;
    struct error_manager errors;
    FILE* file;
    int started;
    int ready; /* a header has been read and nothing started since */
    int cmyk;
    unsigned char* scratch; /* one CMYK scanline */
};

/* Ends what was begun and reads the header again from the file's start. */
static int restart(struct korvel_jpeg_decoder* d) {
    jpeg_abort_decompress(&d->cinfo);
    d->started = 0;
    if (fseek(d->file, 0, SEEK_SET) != 0) return 0;
    /* Setting the source again drops the bytes buffered from the old file position, which do not
       belong to the rewound stream. */
    jpeg_stdio_src(&d->cinfo, d->file);
    d->ready = jpeg_read_header(&d->cinfo, TRUE) == JPEG_HEADER_OK;
    return d->ready;
}

struct korvel_jpeg_decoder* korvel_jpeg_open(FILE* file) {
    if (!file) return NULL;
    struct korvel_jpeg_decoder* volatile d = (struct korvel_jpeg_decoder*)calloc(1, sizeof *d);
    if (!d) {
        fclose(file);
        return NULL;
    }
    d->file = file;
    d->cinfo.err = korvel_jpeg_errors(&d->errors, NULL, 0);
    /* Errors from creating the decompressor or reading the header land here. The calloc left
       cinfo.mem null, so destroying works even if creation failed early. */
    if (setjmp(d->errors.jump)) {
        jpeg_destroy_decompress(&d->cinfo);
        fclose(d->file);
        free(d);
        return NULL;
    }
    jpeg_create_decompress(&d->cinfo);
    jpeg_stdio_src(&d->cinfo, d->file);
    if (jpeg_read_header(&d->cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&d->cinfo);
        fclose(d->file);
        free(d);
        return NULL;
    }
    d->ready = 1;
    d->cmyk = d->cinfo.jpeg_color_space == JCS_CMYK || d->cinfo.jpeg_color_space == JCS_YCCK;
    return d;
}

void korvel_jpeg_info(const struct korvel_jpeg_decoder* d, int* width, int* height, int* components) {
    *width = (int)d->cinfo.image_width;
    *height = (int)d->cinfo.image_height;
    *components = d->cinfo.jpeg_color_space == JCS_GRAYSCALE ? 1 : 3;
}

int korvel_jpeg_start(struct korvel_jpeg_decoder* d, int denominator, int* width, int* height) {
    if (setjmp(d->errors.jump)) {
        jpeg_abort_decompress(&d->cinfo);
        d->started = 0;
        return 0;
    }
    /* The first start after opening uses the header already read; later ones must rewind, as
       libjpeg only decodes forward. */
    if (d->started || !d->ready) {
        if (!restart(d)) return 0;
    }
    d->cinfo.scale_num = 1;
    d->cinfo.scale_denom = (unsigned int)denominator;
    if (d->cinfo.jpeg_color_space == JCS_GRAYSCALE)
        d->cinfo.out_color_space = JCS_GRAYSCALE;
    else if (d->cmyk)
        d->cinfo.out_color_space = JCS_CMYK;
    else
        d->cinfo.out_color_space = JCS_EXT_BGR;
    /* Cleared before the call: a jump out of it leaves the header used up, and the next start must
       read it again. */
    d->ready = 0;
    jpeg_start_decompress(&d->cinfo);
    d->started = 1;
    /* The output width depends on the denominator, so the scanline is allocated anew for each
       start. */
    free(d->scratch);
    d->scratch = NULL;
    if (d->cmyk) {
        d->scratch = (unsigned char*)malloc((size_t)d->cinfo.output_width * 4);
        if (!d->scratch) {
            jpeg_abort_decompress(&d->cinfo);
            d->started = 0;
            return 0;
        }
    }
    *width = (int)d->cinfo.output_width;
    *height = (int)d->cinfo.output_height;
    return 1;
}

int korvel_jpeg_read_row(struct korvel_jpeg_decoder* d, unsigned char* row) {
    if (!d->started || d->cinfo.output_scanline >= d->cinfo.output_height) return 0;
    if (setjmp(d->errors.jump)) {
        jpeg_abort_decompress(&d->cinfo);
        d->started = 0;
        return 0;
    }
    /* CMYK pixels take four bytes and would overrun the caller's three-byte pixels, so they go
       through scratch. */
    JSAMPROW target = d->cmyk ? d->scratch : row;
    if (jpeg_read_scanlines(&d->cinfo, &target, 1) != 1) return 0;
    if (d->cmyk) {
        /* Adobe stores CMYK inverted: each channel times K gives the colour. */
        for (JDIMENSION x = 0; x < d->cinfo.output_width; ++x) {
            /* Yellow gives blue, magenta green and cyan red: stored 255, 128, 0 with K 255 becomes
               blue 0, green 128, red 255. */
            const unsigned char* p = d->scratch + x * 4;
            row[x * 3] = (unsigned char)(p[2] * p[3] / 255);
            row[x * 3 + 1] = (unsigned char)(p[1] * p[3] / 255);
            row[x * 3 + 2] = (unsigned char)(p[0] * p[3] / 255);
        }
    }
    return 1;
}

void korvel_jpeg_close(struct korvel_jpeg_decoder* d) {
    if (!d) return;
    /* A jump while destroying skips only the destroy; the file and memory are still released. */
    if (!setjmp(d->errors.jump)) jpeg_destroy_decompress(&d->cinfo);
    fclose(d->file);
    free(d->scratch);
    free(d);
}
