// A growable byte buffer for encoded images, shapes and coordinate
// buffers. It never shrinks; growing keeps the old bytes only when asked to.
#ifndef KORVEL_DRAWING_IMAGE_CBYTEBUFFER_H
#define KORVEL_DRAWING_IMAGE_CBYTEBUFFER_H

#include <cstdint>

namespace korvel {

class CByteBuffer {
public:
    // keepContents: whether GetBuffer copies the old bytes when it grows.
    explicit CByteBuffer(bool keepContents = false) : m_keep(keepContents ? 1 : 0) {}
    ~CByteBuffer() { FreeBuffer(); }
    CByteBuffer(const CByteBuffer&) = delete;
    CByteBuffer& operator=(const CByteBuffer&) = delete;

    // A block of at least max(n, 1) bytes; the same block while it is large
    // enough. Throws std::bad_alloc when memory runs out, keeping the old
    // block.
    uint8_t* GetBuffer(int32_t n);
    // Takes ownership of a block from `new uint8_t[size]`, freeing the old one.
    void Attach(uint8_t* block, int32_t size);
    void FreeBuffer();

    uint8_t* GetData() const { return m_data; }
    int32_t GetCapacity() const { return m_capacity; }
    void SetKeepContents(bool keep) { m_keep = keep ? 1 : 0; }

private:
    uint8_t* m_data = nullptr;
    int32_t m_capacity = 0;
    int32_t m_keep = 0;
};

}  // namespace korvel

#endif
