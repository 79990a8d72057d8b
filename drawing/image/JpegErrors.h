/* The error manager both libjpeg shims use: the library's errors jump back
 * to the caller with the library's message instead of ending the process,
 * and its warnings are dropped. Only for C files that include jpeglib.h. */
#ifndef KORVEL_DRAWING_IMAGE_JPEGERRORS_H
#define KORVEL_DRAWING_IMAGE_JPEGERRORS_H

#include <setjmp.h>
#include <stdio.h>

struct error_manager {
    struct jpeg_error_mgr pub;
    jmp_buf jump;
    char* message;
    size_t message_size;
};

static void korvel_jpeg_fail(j_common_ptr cinfo) {
    struct error_manager* errors = (struct error_manager*)cinfo->err;
    if (errors->message && errors->message_size) {
        char text[JMSG_LENGTH_MAX];
        cinfo->err->format_message(cinfo, text);
        snprintf(errors->message, errors->message_size, "%s", text);
    }
    longjmp(errors->jump, 1);
}

static void korvel_jpeg_quiet(j_common_ptr cinfo, int level) {
    (void)cinfo;
    (void)level;
}

/* Sets `errors` up and answers the manager to store in the object's err;
 * the caller still sets the jump point with setjmp(errors->jump). */
static struct jpeg_error_mgr* korvel_jpeg_errors(struct error_manager* errors, char* message, size_t message_size) {
    if (message && message_size) message[0] = 0;
    struct jpeg_error_mgr* manager = jpeg_std_error(&errors->pub);
    manager->error_exit = korvel_jpeg_fail;
    manager->emit_message = korvel_jpeg_quiet;
    errors->message = message;
    errors->message_size = message_size;
    return manager;
}

#endif
