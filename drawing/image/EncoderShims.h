/* C entry points around libjpeg and libpng. Both libraries report errors by
 * jumping out of the failing call; these functions catch every jump inside
 * their own C frames and answer 0, so no jump ever crosses C++ code. The
 * callbacks they call must not throw. */
#ifndef KORVEL_DRAWING_IMAGE_ENCODERSHIMS_H
#define KORVEL_DRAWING_IMAGE_ENCODERSHIMS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A row of pixels by its index from the top of the image; null ends the
 * work with an error. */
typedef const unsigned char* (*korvel_row_fn)(void* context, int row);
/* Writes bytes; answers 1 when all were taken. */
typedef int (*korvel_write_fn)(void* context, const unsigned char* bytes, size_t count);
typedef int (*korvel_flush_fn)(void* context);

struct korvel_output {
    korvel_write_fn write;
    korvel_flush_fn flush;
    void* context;
};

struct korvel_jpeg_params {
    int width;
    int height;
    int bytes_per_pixel; /* 3: blue, green, red; 4: blue, green, red, unused */
    int quality;         /* 1 to 100 */
    int smoothing;       /* 0 to 100 */
    int density;         /* dots per inch; 0 or less writes none */
    korvel_row_fn rows;  /* rows from the top */
    void* row_context;
    struct korvel_output output;
};

/* Baseline JFIF, written in blocks of 4096 bytes. */
int korvel_jpeg_write(const struct korvel_jpeg_params* params, char* message, size_t message_size);

/* The next run of pixels for a histogram: blue, green, red, *count of them
 * (at most the image width); NULL when there are no more. */
typedef const unsigned char* (*korvel_sample_fn)(void* context, int* count);

/* Median-cut reduction of blue-green-red rows to at most `desired` colours
 * (8 to 256) with libjpeg's two-pass quantiser, without dithering. The
 * histogram is built from the runs `samples` hands out, which may leave
 * pixels out; then every row is mapped: `indices` receives one byte per
 * pixel, row r at indices + r * stride. The palette is stored blue, green,
 * red. */
int korvel_quantize_bgr(int width, int height, korvel_sample_fn samples, void* sample_context, korvel_row_fn rows,
                        void* row_context, int desired, unsigned char* indices, ptrdiff_t stride,
                        unsigned char palette[256][3], int* colours, char* message, size_t message_size);

struct korvel_png_params {
    int width;
    int height;
    int interlaced;                   /* Adam7 when not 0 */
    const unsigned char* palette;     /* 256 entries of red, green, blue */
    const unsigned char* alpha;       /* 256 alpha values for tRNS, or null */
    unsigned long pixels_per_metre;   /* pHYs when not 0 */
    const unsigned char* const* rows; /* one index byte per pixel, rows from the top */
    /* The zlib stream of the whole image data when it is compressed
     * already (non-interlaced images only), or null: then the rows are
     * compressed as they are written. */
    const unsigned char* image_data;
    size_t image_data_size;
    struct korvel_output output;
};

/* An 8-bit palette PNG. A failed write ends with "Image data write error." */
int korvel_png_write(const struct korvel_png_params* params, char* message, size_t message_size);

#ifdef __cplusplus
}
#endif

#endif
