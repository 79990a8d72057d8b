/*
 * Owns one heap block and replaces it with a larger one when a request exceeds its capacity.
 */
#include "drawing/image/CByteBuffer.h"

#include <cstring>

namespace korvel {

uint8_t* CByteBuffer::GetBuffer(int32_t n) {
    if (n < 1) n = 1;
    if (m_capacity >= n) return m_data;
    uint8_t* block = new uint8_t[static_cast<size_t>(n)];
    if (m_keep && m_data) std::memcpy(block, m_data, static_cast<size_t>(m_capacity));
    delete[] m_data;
    m_data = block;
    m_capacity = n;
    return m_data;
}

void CByteBuffer::Attach(uint8_t* block, int32_t size) {
    // Freeing the block already held would leave m_data dangling, so only its size is updated.
    if (block == m_data) {
        m_capacity = block ? size : 0;
        return;
    }
    delete[] m_data;
    m_data = block;
    m_capacity = block ? size : 0;
}

void CByteBuffer::FreeBuffer() {
    delete[] m_data;
    m_data = nullptr;
    m_capacity = 0;
}

}  // namespace korvel
