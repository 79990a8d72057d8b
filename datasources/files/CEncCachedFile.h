// A cached file whose content is enciphered with a layer password: the file
// is a sequence of 16-byte blocks, each enciphered on its own, and every read
// from the file deciphers what it brings in.
#ifndef KORVEL_DATASOURCES_FILES_CENCCACHEDFILE_H
#define KORVEL_DATASOURCES_FILES_CENCCACHEDFILE_H

#include "datasources/files/CCachedFile.h"
#include "datasources/files/Crypt.h"

#include <string_view>

namespace korvel {

class CEncCachedFile final : public CCachedFile {
public:
    // A password whose key cannot be set up (an empty one) leaves the cipher
    // unready: every read then raises "Data corrupted.".
    CEncCachedFile(CSysFile* file, int64_t capacity, std::u16string_view password);

    // Reads at the file's position and deciphers; the file's position may
    // end anywhere. A block that cannot be deciphered raises CGenericEx
    // "Data corrupted.".
    uint32_t RawRead(void* buffer, uint32_t count) override;

private:
    Crypt crypt_;
    uint8_t cipherBlock_[Crypt::kBlockSize] = {};
    uint8_t plainBlock_[Crypt::kBlockSize] = {};
};

}  // namespace korvel

#endif
