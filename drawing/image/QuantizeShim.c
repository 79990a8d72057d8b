/* libjpeg's two-pass colour quantiser, driven directly on in-memory rows.
 * The quantiser is a module of the decompressor; a decompress object that
 * never reads a file is enough to run it: it needs the memory manager, the
 * error manager and the output description. */
#include "drawing/image/EncoderShims.h"

#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include <jpeglib.h>
#include <jerror.h>
#include <jpegint.h>

#include "drawing/image/JpegErrors.h"

int korvel_quantize_bgr(int width, int height, korvel_sample_fn samples, void* sample_context, korvel_row_fn rows,
                        void* row_context, int desired, unsigned char* indices, ptrdiff_t stride,
                        unsigned char palette[256][3], int* colours, char* message, size_t message_size) {
    struct jpeg_decompress_struct cinfo;
    struct error_manager errors;
    volatile int created = 0;
    int y, i;

    memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = korvel_jpeg_errors(&errors, message, message_size);
    if (setjmp(errors.jump)) {
        if (created) jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    jpeg_create_decompress(&cinfo);
    created = 1;

    cinfo.output_width = (JDIMENSION)width;
    cinfo.output_height = (JDIMENSION)height;
    /* Blue-green-red: the quantiser weighs each component by its colour. */
    cinfo.out_color_space = JCS_EXT_BGR;
    cinfo.out_color_components = 3;
    cinfo.output_components = 3;
    cinfo.quantize_colors = TRUE;
    cinfo.two_pass_quantize = TRUE;
    cinfo.enable_2pass_quant = TRUE;
    cinfo.dither_mode = JDITHER_NONE;
    cinfo.desired_number_of_colors = desired;
    jinit_2pass_quantizer(&cinfo);

    /* The histogram pass reads the width afresh for every call, so runs of
     * any length up to the width can be fed as one-row calls. */
    cinfo.cquantize->start_pass(&cinfo, TRUE);
    for (;;) {
        int count = 0;
        JSAMPROW in = (JSAMPROW)samples(sample_context, &count);
        if (!in) break;
        if (count <= 0 || count > width) ERREXIT(&cinfo, JERR_BAD_STATE);
        cinfo.output_width = (JDIMENSION)count;
        cinfo.cquantize->color_quantize(&cinfo, &in, NULL, 1);
    }
    cinfo.output_width = (JDIMENSION)width;
    /* Choosing the colours happens when the histogram pass ends. */
    cinfo.cquantize->finish_pass(&cinfo);

    cinfo.cquantize->start_pass(&cinfo, FALSE);
    for (y = 0; y < height; ++y) {
        JSAMPROW in = (JSAMPROW)rows(row_context, y);
        JSAMPROW out = indices + (ptrdiff_t)y * stride;
        if (!in) ERREXIT(&cinfo, JERR_BAD_STATE);
        cinfo.cquantize->color_quantize(&cinfo, &in, &out, 1);
    }
    cinfo.cquantize->finish_pass(&cinfo);

    *colours = cinfo.actual_number_of_colors;
    memset(palette, 0, 256 * 3);
    for (i = 0; i < cinfo.actual_number_of_colors && i < 256; ++i) {
        palette[i][0] = cinfo.colormap[0][i];
        palette[i][1] = cinfo.colormap[1][i];
        palette[i][2] = cinfo.colormap[2][i];
    }
    jpeg_destroy_decompress(&cinfo);
    return 1;
}
