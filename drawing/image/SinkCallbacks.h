// C callbacks that let the library shims write through IWriteImageData.
// They never throw: a failure is a 0 answer the shim turns into its own
// error.
#ifndef KORVEL_DRAWING_IMAGE_SINKCALLBACKS_H
#define KORVEL_DRAWING_IMAGE_SINKCALLBACKS_H

#include "drawing/image/EncoderShims.h"
#include "drawing/image/IWriteImageData.h"

#include <algorithm>
#include <cstdint>

namespace korvel {

inline int WriteToSink(void* context, const unsigned char* bytes, size_t count) noexcept {
    auto* sink = static_cast<IWriteImageData*>(context);
    try {
        while (count > 0) {
            uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(count, 1u << 30));
            if (!sink->Write(bytes, chunk)) return 0;
            bytes += chunk;
            count -= chunk;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

inline int FlushSink(void* context) noexcept {
    try {
        return static_cast<IWriteImageData*>(context)->Flush() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

inline korvel_output SinkOutput(IWriteImageData* sink) { return korvel_output{WriteToSink, FlushSink, sink}; }

}  // namespace korvel

#endif
