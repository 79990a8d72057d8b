/*
 * Derives an AES-256 key from a password and runs whole 16-byte blocks through OpenSSL in ECB
 * mode, each block independent of the others. SetKey must succeed before the block methods work;
 * until then they return 0. The single-block methods check the size and pass on to the multi-block
 * ones, which share Transform.
 */
#include "datasources/files/Crypt.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace korvel {

// Owns both OpenSSL contexts; either may be null, which the free function accepts.
struct Crypt::Contexts {
    EVP_CIPHER_CTX* encrypt = nullptr;
    EVP_CIPHER_CTX* decrypt = nullptr;
    ~Contexts() {
        EVP_CIPHER_CTX_free(encrypt);
        EVP_CIPHER_CTX_free(decrypt);
    }
};

Crypt::Crypt() : contexts_(std::make_unique<Contexts>()) {}
Crypt::~Crypt() = default;

namespace {

bool Md5(const uint8_t* data, size_t length, uint8_t digest[16]) {
    unsigned int size = 0;
    return EVP_Digest(data, length, digest, &size, EVP_md5(), nullptr) == 1 && size == 16;
}

// A fresh AES-256 context without padding. Each call of the cipher then
// works block by block.
EVP_CIPHER_CTX* MakeContext(const uint8_t key[Crypt::kKeySize], bool encrypt) {
    // With padding on, deciphering would hold back the last block of a call, and Transform's check
    // of the produced size would fail.
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx) return nullptr;
    const int ok = encrypt ? EVP_EncryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key, nullptr)
                           : EVP_DecryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key, nullptr);
    if (ok != 1 || EVP_CIPHER_CTX_set_padding(ctx, 0) != 1) {
        EVP_CIPHER_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

int Transform(EVP_CIPHER_CTX* ctx, bool encrypt, const uint8_t* in, size_t count, uint8_t* out) {
    if (!ctx || !in || !out || count % Crypt::kBlockSize != 0) return 0;
    while (count > 0) {
        // OpenSSL takes an int length, so large inputs go in steps of at most 2147483632 bytes,
        // the largest multiple of 16 that fits.
        const size_t step = std::min<size_t>(count, size_t(INT_MAX) & ~size_t(Crypt::kBlockSize - 1));
        int produced = 0;
        const int ok = encrypt ? EVP_EncryptUpdate(ctx, out, &produced, in, static_cast<int>(step))
                               : EVP_DecryptUpdate(ctx, out, &produced, in, static_cast<int>(step));
        if (ok != 1 || produced != static_cast<int>(step)) return 0;
        in += step;
        out += step;
        count -= step;
    }
    return 1;
}

}  // namespace

// The first 16 key bytes are the MD5 of the password, the last 16 the MD5 of its reversal: "abc"
// gives MD5("abc") then MD5("cba"). Only the low byte of each UTF-16 unit counts, so characters
// differing just in the high byte give the same key.
bool Crypt::DeriveKey(std::u16string_view password, uint8_t key[kKeySize]) {
    if (password.empty()) return false;
    std::vector<uint8_t> narrow(password.size());
    for (size_t i = 0; i < password.size(); ++i) narrow[i] = static_cast<uint8_t>(password[i] & 0xFF);
    // String reversal stops at the first zero byte; what follows stays put.
    std::vector<uint8_t> reversed = narrow;
    const auto zero = std::find(reversed.begin(), reversed.end(), uint8_t{0});
    std::reverse(reversed.begin(), zero);
    return Md5(narrow.data(), narrow.size(), key) && Md5(reversed.data(), reversed.size(), key + 16);
}

int Crypt::SetKey(std::u16string_view password, int withEncryption) {
    // Readiness is dropped first, so a failure on the way leaves the object refusing work instead
    // of using the old key.
    ready_ = 0;
    EVP_CIPHER_CTX_free(contexts_->encrypt);
    EVP_CIPHER_CTX_free(contexts_->decrypt);
    contexts_->encrypt = contexts_->decrypt = nullptr;
    uint8_t key[kKeySize];
    if (!DeriveKey(password, key)) return 0;
    // Enciphering is set up only on request, deciphering in either case.
    if (withEncryption) {
        contexts_->encrypt = MakeContext(key, true);
        if (!contexts_->encrypt) return 0;
    }
    contexts_->decrypt = MakeContext(key, false);
    if (!contexts_->decrypt) return 0;
    ready_ = 1;
    return 1;
}

int Crypt::EncryptBlock(const uint8_t* in, size_t count, uint8_t* out) {
    if (count != kBlockSize) return 0;
    return EncryptBlocks(in, count, out);
}

int Crypt::DecryptBlock(const uint8_t* in, size_t count, uint8_t* out) {
    if (count != kBlockSize) return 0;
    return DecryptBlocks(in, count, out);
}

int Crypt::EncryptBlocks(const uint8_t* in, size_t count, uint8_t* out) {
    if (!ready_) return 0;
    // After SetKey without encryption the context is null, and Transform answers 0.
    return Transform(contexts_->encrypt, true, in, count, out);
}

int Crypt::DecryptBlocks(const uint8_t* in, size_t count, uint8_t* out) {
    if (!ready_) return 0;
    return Transform(contexts_->decrypt, false, in, count, out);
}

}  // namespace korvel
