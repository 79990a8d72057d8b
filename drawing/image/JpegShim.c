/* libjpeg compression behind a C boundary. */
#include "drawing/image/EncoderShims.h"

#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include <jpeglib.h>
#include <jerror.h>

#include "drawing/image/JpegErrors.h"

/* Also the size of each full write to the sink: 10000 bytes of JPEG arrive as 4096, 4096 and a
   last 1808. */
enum { kBlockBytes = 4096 };

/* `pub` must stay the first member: libjpeg holds only a pointer to it, which the callbacks cast
   back to the whole struct. */
struct destination {
    struct jpeg_destination_mgr pub;
    struct korvel_output output;
    JOCTET buffer[kBlockBytes];
};

static void start_destination(j_compress_ptr cinfo) {
    struct destination* d = (struct destination*)cinfo->dest;
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = kBlockBytes;
}

static boolean empty_destination(j_compress_ptr cinfo) {
    struct destination* d = (struct destination*)cinfo->dest;
    /* The full block is written without looking at free_in_buffer, which libjpeg need not have
       updated here. A refused write does not return: ERREXIT jumps back into korvel_jpeg_write. */
    if (!d->output.write(d->output.context, d->buffer, kBlockBytes)) ERREXIT(cinfo, JERR_FILE_WRITE);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = kBlockBytes;
    return TRUE;
}

static void end_destination(j_compress_ptr cinfo) {
    struct destination* d = (struct destination*)cinfo->dest;
    size_t left = kBlockBytes - d->pub.free_in_buffer;
    if (left > 0 && !d->output.write(d->output.context, d->buffer, left)) ERREXIT(cinfo, JERR_FILE_WRITE);
    if (d->output.flush && !d->output.flush(d->output.context)) ERREXIT(cinfo, JERR_FILE_WRITE);
}

int korvel_jpeg_write(const struct korvel_jpeg_params* params, char* message, size_t message_size) {
    struct jpeg_compress_struct cinfo;
    struct error_manager errors;
    struct destination destination;
    /* Volatile because it changes after setjmp and is read after the jump; otherwise its value
       there would be indeterminate. */
    volatile int created = 0;
    int y;

    memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = korvel_jpeg_errors(&errors, message, message_size);
    if (setjmp(errors.jump)) {
        if (created) jpeg_destroy_compress(&cinfo);
        return 0;
    }
    jpeg_create_compress(&cinfo);
    created = 1;

    memset(&destination, 0, sizeof destination);
    destination.pub.init_destination = start_destination;
    destination.pub.empty_output_buffer = empty_destination;
    destination.pub.term_destination = end_destination;
    destination.output = params->output;
    /* Set only after jpeg_create_compress, which clears the object apart from its error manager. */
    cinfo.dest = &destination.pub;

    cinfo.image_width = (JDIMENSION)params->width;
    cinfo.image_height = (JDIMENSION)params->height;
    /* The rows stay in the bitmap's own order: the library reads blue,
     * green, red and skips the fourth byte itself. */
    cinfo.input_components = params->bytes_per_pixel;
    cinfo.in_color_space = params->bytes_per_pixel == 4 ? JCS_EXT_BGRX : JCS_EXT_BGR;
    /* Needs in_color_space already set, and resets smoothing and density, so those must follow it. */
    jpeg_set_defaults(&cinfo);
    cinfo.smoothing_factor = params->smoothing;
    if (params->density > 0) {
        cinfo.density_unit = 1;
        /* The field has 16 bits: 70000 is held at 65535, where a bare cast would wrap to 4464. */
        cinfo.X_density = (UINT16)(params->density > 65535 ? 65535 : params->density);
        cinfo.Y_density = cinfo.X_density;
    }
    jpeg_set_quality(&cinfo, params->quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    for (y = 0; y < params->height; ++y) {
        JSAMPROW row = (JSAMPROW)params->rows(params->row_context, y);
        /* A missing row abandons the image through the error jump; blocks already handed to the
           sink stay there. */
        if (!row) ERREXIT(&cinfo, JERR_BAD_STATE);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return 1;
}
