// libjpeg's error handling for our JPEG reader and writer: an error leaves through longjmp back
// to the guarded call's setjmp with libjpeg's message kept, and warnings are dropped (corrupt
// data the reader can still show, as the toolkit's reader does; cut-off data is caught by the
// reader's source instead). No C++ object with a destructor may live between the setjmp and the
// libjpeg calls.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace orvane {

struct JpegErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

inline void jpeg_error_exit(j_common_ptr info)
{
    auto *err = reinterpret_cast<JpegErrorManager *>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

// Makes err the error manager to hand to a codec (its `err` field) before it is created.
inline jpeg_error_mgr *use_jpeg_errors(JpegErrorManager &err)
{
    jpeg_error_mgr *base = jpeg_std_error(&err.base);
    err.base.error_exit = jpeg_error_exit;
    err.base.output_message = [](j_common_ptr) {};
    err.message[0] = '\0';
    return base;
}

} // namespace orvane
