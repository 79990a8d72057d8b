// The layer cipher: key derivation, single blocks, the deciphering window
// and the enciphering of files and layers.
#include "datasources/files/CEncCachedFile.h"
#include "datasources/files/Crypt.h"
#include "datasources/files/LayerEncryption.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace korvel {
namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;

// Two lowercase digits per byte, high nibble first, so 0x0A gives "0a". The result can be compared
// with digests and cipher text as other tools print them, and it is also the form in which a key
// goes to openssl's -K option further down.
std::string Hex(const uint8_t* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s.push_back(digits[p[i] >> 4]);
        s.push_back(digits[p[i] & 15]);
    }
    return s;
}

// The 32 key bytes are two digests side by side: the first 16 come from the password, the last 16
// from the password reversed. For "abc" these are the MD5 of "abc" and of "cba"; "K" is its own
// reversal, so its two halves are equal.
TEST(CryptTest, KeyIsMd5OfThePasswordAndOfItsReversal) {
    struct Case {
        std::u16string password;
        // Null where only the success of the derivation is checked.
        const char* key;  // from Python's hashlib
    };
    // U+0161 has the low byte 0x61, which is 'a', so the third password must give the key of
    // "abc". The characters of the last one all have a zero low byte; such a password is still
    // accepted because it isn't empty.
    const Case cases[] = {
        {u"abc", "900150983cd24fb0d6963f7d28e17f723944b025c9ca7eec3154b44666ae04a0"},
        {u"K", "a5f3c6a11b03839d46af9fb43c97c188a5f3c6a11b03839d46af9fb43c97c188"},
        // Only the low bytes count.
        {u"\u0161bc", "900150983cd24fb0d6963f7d28e17f723944b025c9ca7eec3154b44666ae04a0"},
        {u"\u4100\u4200\u4300", nullptr},
    };
    for (const Case& c : cases) {
        uint8_t key[32];
        ASSERT_TRUE(Crypt::DeriveKey(c.password, key));
        if (c.key) { EXPECT_EQ(Hex(key, 32), c.key) << ToUtf8(c.password); }
    }
    // The reversal stops at the first zero byte: "a\0c" reverses to itself.
    uint8_t a[32];
    ASSERT_TRUE(Crypt::DeriveKey(std::u16string(u"a\u0100c"), a));
    // The low bytes are 61 00 63. Reversing all three would give 63 00 61 and a different second
    // digest, so equal halves show that the part after the zero never reaches the front.
    EXPECT_EQ(Hex(a, 16), Hex(a + 16, 16));
    uint8_t none[32];
    // An empty password gives no key, and the return value is the only sign of it, so callers have
    // to test it.
    EXPECT_FALSE(Crypt::DeriveKey(u"", none));
}

TEST(CryptTest, BlocksMatchOpenSslAes256Ecb) {
    // `openssl enc -aes-256-ecb -nopad -K <key of "abc">`.
    const std::string plain = "0123456789abcdefFEDCBA9876543210";
    Crypt crypt;
    // The 1 asks for a key that can encipher as well as decipher. With 0, EncryptBlock refuses, as
    // the next test shows.
    ASSERT_EQ(crypt.SetKey(u"abc", 1), 1);
    uint8_t out[32];
    ASSERT_EQ(crypt.EncryptBlock(reinterpret_cast<const uint8_t*>(plain.data()), 16, out), 1);
    ASSERT_EQ(crypt.EncryptBlock(reinterpret_cast<const uint8_t*>(plain.data()) + 16, 16, out + 16), 1);
    EXPECT_EQ(Hex(out, 32), "c2cf2fb632e320382f815c6c091fe7b45f3e1eb59e44341c54148bcf6eda7074");
    uint8_t back[16];
    // The second block is deciphered without the first. This works because ECB doesn't chain
    // blocks, and reading from the middle of a file depends on it.
    ASSERT_EQ(crypt.DecryptBlock(out + 16, 16, back), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 16), plain.substr(16));
}

TEST(CryptTest, RefusesWithoutKey) {
    Crypt crypt;
    uint8_t block[16] = {}, out[16];
    EXPECT_EQ(crypt.DecryptBlock(block, 16, out), 0);
    // A refused SetKey leaves the object without a key, so the EncryptBlock after it must still
    // return 0.
    EXPECT_EQ(crypt.SetKey(u"", 1), 0);
    EXPECT_EQ(crypt.EncryptBlock(block, 16, out), 0);
    // A reader's key cannot encipher.
    ASSERT_EQ(crypt.SetKey(u"x", 0), 1);
    EXPECT_EQ(crypt.EncryptBlock(block, 16, out), 0);
    // A key for deciphering is set by now, so the length is what gets refused: a block is 16
    // bytes, and 15 won't do.
    EXPECT_EQ(crypt.DecryptBlock(block, 15, out), 0);
}

class EncryptedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 5000 is a multiple of neither 16 nor 4096. It makes 312 whole blocks and 8 bytes, or one
        // page and 904 bytes, so the tests meet a partly filled last block and last page.
        plain_.resize(5000);
        // i * 31 alone would repeat every 256 bytes. The shifted term changes that, so a read that
        // lands 256 bytes off returns other bytes and is noticed.
        for (size_t i = 0; i < plain_.size(); ++i) plain_[i] = static_cast<char>((i * 31) ^ (i >> 3));
        temp_.Write("layer.bin", plain_);
        EncryptFileInPlace(temp_.Wide("layer.bin"), u"secret");
    }
    TempFolder temp_;
    // The text before enciphering, kept as the reference for what is read back.
    std::string plain_;
};

TEST_F(EncryptedFileTest, GrowsToWholePagesAndChangesEveryBlock) {
    const std::string enciphered = ReadFile(temp_.Path() / "layer.bin");
    ASSERT_EQ(enciphered.size(), 8192u);
    // Covers the 312 blocks filled with plain bytes. The last 8 bytes are left out because their
    // block also holds fill.
    for (size_t block = 0; block < plain_.size() / 16; ++block)
        EXPECT_NE(enciphered.substr(block * 16, 16), plain_.substr(block * 16, 16)) << block;
}

TEST_F(EncryptedFileTest, ReadsBackAtAnyOffset) {
    CSysFile file;
    ASSERT_TRUE(file.Open(temp_.Wide("layer.bin"), CSysFile::modeRead));
    struct Case {
        int64_t position;
        uint32_t count;
        int64_t capacity;
    };
    // With a window of 64 bytes, reading 100 from 7 takes 7 to 15 as the head, the whole blocks
    // from 16 to 95, and 96 to 106 as the tail. The last case starts one byte into the third
    // block, since 33 = 2 * 16 + 1.
    const Case cases[] = {
        {5, 3, 64},       // inside one block
        {0, 16, 64},      // one whole block
        {15, 2, 64},      // across a block boundary
        {7, 100, 64},     // over the window: head, whole blocks, tail
        {4090, 12, 256},  // across a page boundary
        {1, 4999, 30720}, // all but the first byte
        {33, 1000, 4096},
    };
    for (const Case& c : cases) {
        // A new window for each case, so that no case can be answered from bytes an earlier one
        // deciphered.
        CEncCachedFile cached(&file, c.capacity, u"secret");
        cached.Seek(c.position, 0);
        std::string buffer(c.count, '\0');
        ASSERT_EQ(cached.Read(buffer.data(), c.count), c.count) << c.position;
        EXPECT_EQ(buffer, plain_.substr(static_cast<size_t>(c.position), c.count)) << c.position << "+" << c.count;
    }
}

TEST_F(EncryptedFileTest, RawReadAtAnOddOffsetDeciphersOneBlock) {
    CSysFile file;
    ASSERT_TRUE(file.Open(temp_.Wide("layer.bin"), CSysFile::modeRead));
    CEncCachedFile cached(&file, 64, u"secret");
    // The position is set on the file underneath, not on the cached one, because RawRead starts
    // where that file stands. Byte 21 is the sixth of the block at 16, so the whole block must be
    // deciphered to return bytes 21 to 23.
    file.Seek(21, CSysFile::begin);
    char out[3];
    ASSERT_EQ(cached.RawRead(out, 3), 3u);
    EXPECT_EQ(std::string(out, 3), plain_.substr(21, 3));
}

TEST_F(EncryptedFileTest, AWrongPasswordReadsOtherBytes) {
    CSysFile file;
    ASSERT_TRUE(file.Open(temp_.Wide("layer.bin"), CSysFile::modeRead));
    CEncCachedFile cached(&file, 64, u"Secret");
    std::string buffer(32, '\0');
    // The read still reports all 32 bytes. A wrong password shows only in the contents, so a
    // caller has to recognise it there.
    ASSERT_EQ(cached.Read(buffer.data(), 32), 32u);
    EXPECT_NE(buffer, plain_.substr(0, 32));
}

// A file enciphered by another program, `openssl enc -aes-256-ecb -nopad`
// with the key a password gives, reads back at any offset.
TEST(EncryptedFileOracleTest, OpenSslEncipheredFileReadsBack) {
    TempFolder temp;
    // 4144 bytes are 259 whole blocks, as -nopad requires, but not whole pages, so the reader must
    // also cope with a file that ends inside a page.
    std::string plain(4096 + 48, '\0');
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>((i * 7) ^ (i >> 5));
    temp.Write("plain.bin", plain);
    uint8_t key[32];
    ASSERT_TRUE(Crypt::DeriveKey(u"open sesame", key));
    const std::string command = "openssl enc -aes-256-ecb -nopad -K " + Hex(key, 32) + " -in '" +
                                (temp.Path() / "plain.bin").string() + "' -out '" + (temp.Path() / "enc.bin").string() +
                                "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "openssl is not installed";
    // Without padding the size is unchanged, so an offset in the enciphered file is the same
    // offset in the plain text.
    ASSERT_EQ(std::filesystem::file_size(temp.Path() / "enc.bin"), plain.size());
    CSysFile file;
    ASSERT_TRUE(file.Open(temp.Wide("enc.bin"), CSysFile::modeRead));
    // {3, 4141} and {4127, 17} both end exactly at the last byte, 4144. The second takes one byte
    // of the block before the last and then the whole last block.
    const std::pair<int64_t, uint32_t> reads[] = {{0, 1}, {5, 3}, {17, 30}, {4095, 2}, {3, 4141}, {4127, 17}};
    for (const auto& [position, count] : reads) {
        CEncCachedFile cached(&file, 1024, u"open sesame");
        cached.Seek(position, 0);
        std::string buffer(count, '\0');
        ASSERT_EQ(cached.Read(buffer.data(), count), count) << position;
        EXPECT_EQ(buffer, plain.substr(static_cast<size_t>(position), count)) << position << "+" << count;
    }
}

TEST(EncryptFileInPlaceTest, HundredBytesBecomeOnePage) {
    TempFolder temp;
    const std::string plain(100, 'q');
    temp.Write("small", plain);
    EncryptFileInPlace(temp.Wide("small"), u"p");
    EXPECT_EQ(std::filesystem::file_size(temp.Path() / "small"), 4096u);
    CSysFile file;
    ASSERT_TRUE(file.Open(temp.Wide("small"), CSysFile::modeRead));
    // The window is larger than the one-page file, so it can't be filled completely.
    CEncCachedFile cached(&file, 30720, u"p");
    std::string back(100, '\0');
    // The file is now 4096 bytes long and nothing read here tells where the text ended. The caller
    // has to know the plain length, here 100.
    ASSERT_EQ(cached.Read(back.data(), 100), 100u);
    EXPECT_EQ(back, plain);
}

TEST(EncryptFileInPlaceTest, Refusals) {
    TempFolder temp;
    temp.Write("f", "abc");
    // Caught by hand because the message is checked too. The line after the call is reached only
    // when nothing was thrown.
    try {
        EncryptFileInPlace(temp.Wide("f"), u"");
        ADD_FAILURE() << "an empty password must fail";
    } catch (const CGenericEx& e) {
        EXPECT_EQ(e.Message(), u"Cannot initialize encryption engine.");
    }
    // The password has to be refused before anything is written, or the file would be left
    // damaged.
    EXPECT_EQ(ReadFile(temp.Path() / "f"), "abc");
    EXPECT_THROW(EncryptFileInPlace(temp.Wide("missing"), u"x"), CFileException);
}

}  // namespace
}  // namespace korvel
