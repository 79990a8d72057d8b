// The layer cipher: a 256-bit key derived from a password with MD5, and
// AES-256 applied to each 16-byte block on its own (every block restarts
// the chain from a zero vector, which is ECB), so any block of a file can be
// deciphered without its predecessors.
#ifndef KORVEL_DATASOURCES_FILES_CRYPT_H
#define KORVEL_DATASOURCES_FILES_CRYPT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace korvel {

class Crypt {
public:
    static constexpr size_t kBlockSize = 16;
    static constexpr size_t kKeySize = 32;

    Crypt();
    ~Crypt();
    Crypt(const Crypt&) = delete;
    Crypt& operator=(const Crypt&) = delete;

    // Derives the key and sets up deciphering, and enciphering too when
    // `withEncryption` is set. An empty password fails. Answers 1 or 0.
    int SetKey(std::u16string_view password, int withEncryption);
    // One block; `count` must be 16. Answer 0 before a key was set or when
    // the cipher reports an error.
    int EncryptBlock(const uint8_t* in, size_t count, uint8_t* out);
    int DecryptBlock(const uint8_t* in, size_t count, uint8_t* out);
    // Any number of whole blocks at once (in place allowed); the same result
    // as DecryptBlock on each.
    int DecryptBlocks(const uint8_t* in, size_t count, uint8_t* out);
    int EncryptBlocks(const uint8_t* in, size_t count, uint8_t* out);

    // The key a password gives: MD5 of the low bytes of its units, then MD5
    // of those bytes reversed up to the first zero byte. False for an empty
    // password.
    static bool DeriveKey(std::u16string_view password, uint8_t key[kKeySize]);

private:
    struct Contexts;
    std::unique_ptr<Contexts> contexts_;
    int ready_ = 0;
};

}  // namespace korvel

#endif
