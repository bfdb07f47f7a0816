// Library life cycle and argument checks that need no device.
#include "merc_test_support.h"

#include <atomic>
#include <cctype>
#include <vector>
#include <openssl/evp.h>
#include <openssl/sha.h>

using namespace merc_test;

namespace
{

// Counts the lines countLog receives; atomic so the count holds whichever thread the callback runs
// on. It is never reset, so it sums over both rounds of the test.
std::atomic<int> g_logLines{0};
// Checks the form of each log line. The level may not exceed 5, the log_level that initParam asks
// for, and a line must end with a newline.
void countLog(uint8_t level, const char *text)
{
    EXPECT_LE(level, 5);
    const size_t n = std::strlen(text);
    // ASSERT leaves the function on an empty line, so text[n - 1] below cannot index before the
    // start of the text.
    ASSERT_GT(n, 0u);
    EXPECT_EQ(text[n - 1], '\n');
    ++g_logLines;
}

} // namespace

// The second round shows that a release leaves the library ready for another init. A repeated init
// is refused without adding to the first, so one release is enough to undo both calls and the next
// one reports NOT_INITED.
TEST(MercApi, InitAndReleaseTwice)
{
    const merc_init_param_s p = initParam(countLog);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(merc_init(&p), MERC_RET_OK);
        EXPECT_EQ(merc_init(&p), MERC_RET_ALREADY_INITED);
        EXPECT_EQ(merc_release(), MERC_RET_OK);
        EXPECT_EQ(merc_release(), MERC_RET_NOT_INITED);
    }
    EXPECT_GT(g_logLines.load(), 0) << "the log callback receives the library's lines";
}

TEST(MercApi, VersionIsAvailableBeforeInit)
{
    EXPECT_EQ(merc_get_version(), MERC_PROTOCOL_VERSION);
}

// Uses plain TEST rather than the MercLibrary fixture because that fixture would initialise the
// library first.
TEST(MercApi, CallsBeforeInitReportNotInitialised)
{
    // Starts as a non-null value so that the nullptr check after the refused connect proves the
    // call cleared the output.
    merc_handle_t handle = reinterpret_cast<merc_handle_t>(1);
    const merc_connect_param_s p = connectParam("127.0.0.1", 1, nullptr);
    EXPECT_EQ(merc_connect(&p, &handle), MERC_RET_NOT_INITED);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(merc_disconnect(reinterpret_cast<merc_handle_t>(1)), MERC_RET_NOT_INITED);
    EXPECT_EQ(merc_reboot(reinterpret_cast<merc_handle_t>(1), 0), MERC_RET_NOT_INITED);
    EXPECT_EQ(merc_init(nullptr), MERC_RET_INVALID_PARAM);
}

TEST_F(MercLibrary, ConnectRefusesBadRecordsWithoutTouchingTheNetwork)
{
    struct Case {
        const char *name;
        void (*edit)(merc_connect_param_s &);
        int expected;
    };
    // Each memset row fills its whole array and so leaves no terminating NUL. The unterminated
    // address expects TOO_LONG, not INVALID_PARAM, although a run of '1' is no address either: the
    // length verdict takes precedence.
    const Case cases[] = {
        {"not an address", [](merc_connect_param_s &p) { std::strcpy(p.ip, "camera.local"); }, MERC_RET_INVALID_PARAM},
        {"negative port", [](merc_connect_param_s &p) { p.port = -1; }, MERC_RET_INVALID_PARAM},
        {"port above 65535", [](merc_connect_param_s &p) { p.port = 70000; }, MERC_RET_INVALID_PARAM},
        {"unterminated address", [](merc_connect_param_s &p) { std::memset(p.ip, '1', sizeof p.ip); },
         MERC_RET_TOO_LONG},
        {"unterminated user", [](merc_connect_param_s &p) { std::memset(p.user, 'u', sizeof p.user); },
         MERC_RET_TOO_LONG},
        {"unterminated password", [](merc_connect_param_s &p) { std::memset(p.password, 'p', sizeof p.password); },
         MERC_RET_TOO_LONG},
        {"device needs a newer protocol", [](merc_connect_param_s &p) { p.version = MERC_PROTOCOL_VERSION + 1; },
         MERC_RET_VERSION_MISMATCH},
    };
    for (const Case &c : cases) {
        // Every row starts from a fresh, well-formed record and changes one field, so the expected
        // code can only come from that field.
        merc_connect_param_s p = connectParam("127.0.0.1", 1, nullptr);
        c.edit(p);
        merc_handle_t handle = nullptr;
        EXPECT_EQ(merc_connect(&p, &handle), c.expected) << c.name;
        EXPECT_EQ(handle, nullptr) << c.name;
    }
    merc_handle_t handle = nullptr;
    EXPECT_EQ(merc_connect(nullptr, &handle), MERC_RET_INVALID_PARAM);
    const merc_connect_param_s p = connectParam("127.0.0.1", 1, nullptr);
    EXPECT_EQ(merc_connect(&p, nullptr), MERC_RET_INVALID_PARAM);
}

TEST_F(MercLibrary, UnknownHandlesAreRefused)
{
    char reply[16];
    uint32_t length = sizeof reply;
    for (merc_handle_t h : {static_cast<merc_handle_t>(nullptr), reinterpret_cast<merc_handle_t>(0xdeadbeef)}) {
        EXPECT_EQ(merc_disconnect(h), MERC_RET_INVALID_HANDLE);
        EXPECT_EQ(merc_reboot(h, 0), MERC_RET_INVALID_HANDLE);
        EXPECT_EQ(merc_get_datetime(h, 0, reply, &length), MERC_RET_INVALID_HANDLE);
        // The length 3 counts the two braces and the terminating NUL, so the body is well formed
        // and only the handle is at fault.
        EXPECT_EQ(merc_set_video(h, 0, "{}", 3), MERC_RET_INVALID_HANDLE);
    }
    // No connection is open, so handle 1 is unknown too. Getting INVALID_PARAM here and in the
    // next two calls shows that arguments are judged before the handle is looked up.
    EXPECT_EQ(merc_set_video(reinterpret_cast<merc_handle_t>(1), 0, nullptr, 3), MERC_RET_INVALID_PARAM);
    EXPECT_EQ(merc_get_datetime(reinterpret_cast<merc_handle_t>(1), 0, nullptr, &length), MERC_RET_INVALID_PARAM);
    EXPECT_EQ(merc_set_heartbeat_param(reinterpret_cast<merc_handle_t>(1), 0, 4), MERC_RET_INVALID_PARAM);
}

namespace
{

// Reverses mer_encrypt_password independently with OpenSSL: SHA-256 of the key text gives 32
// bytes, the first 16 serve as the AES-128 key and the last 16 as the CBC initialisation vector.
std::string decryptPassword(const char *cipherText, const char *keyText)
{
    unsigned char hash[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(keyText), std::strlen(keyText), hash);
    unsigned char cipher[64];
    const int decoded =
        EVP_DecodeBlock(cipher, reinterpret_cast<const unsigned char *>(cipherText), int(std::strlen(cipherText)));
    // EVP_DecodeBlock counts the bytes that '=' stands for as data, so they are taken off again. A
    // 16-byte cipher text is 24 characters ending in "==", decodes to 18 and gives 18 - 2 = 16;
    // CBC decryption needs that whole multiple of 16.
    const int padding = int(std::strlen(cipherText)) > 1 && cipherText[std::strlen(cipherText) - 1] == '='
                            ? (cipherText[std::strlen(cipherText) - 2] == '=' ? 2 : 1)
                            : 0;
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    unsigned char plain[64];
    int n = 0;
    int tail = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, hash, hash + 16);
    EVP_DecryptUpdate(ctx, plain, &n, cipher, decoded - padding);
    // Fails when the block padding is wrong, as it usually is with a wrong key; "<bad>" then
    // differs from every password tested.
    const int ok = EVP_DecryptFinal_ex(ctx, plain + n, &tail);
    EVP_CIPHER_CTX_free(ctx);
    return ok == 1 ? std::string(reinterpret_cast<char *>(plain), size_t(n + tail)) : std::string("<bad>");
}

} // namespace

TEST(MercApi, EncryptedPasswordIsPrintableAndDecryptsWithItsKey)
{
    // Covers the empty password, a short one and 31 characters, the longest accepted; the
    // 32-character call further down must report TOO_LONG.
    for (const std::string &password : std::vector<std::string>{"", "admin123", std::string(31, 'x')}) {
        char output[64];
        char key[32];
        // Filling with a non-zero byte means a NUL found below was written by the call and was not
        // there by chance.
        std::memset(output, 0x7f, sizeof output);
        std::memset(key, 0x7f, sizeof key);
        ASSERT_EQ(mer_encrypt_password(password.c_str(), output, key), MERC_RET_OK) << password;
        ASSERT_NE(std::memchr(output, '\0', sizeof output), nullptr);
        ASSERT_NE(std::memchr(key, '\0', sizeof key), nullptr);
        for (const char *p = output; *p; ++p)
            EXPECT_TRUE(std::isprint(static_cast<unsigned char>(*p)));
        // Searching for an empty string always succeeds at position 0, so the empty password is
        // replaced by "\x01", which printable output cannot contain.
        EXPECT_EQ(std::string(output).find(password.empty() ? "\x01" : password), std::string::npos);
        EXPECT_EQ(decryptPassword(output, key), password);
    }
    char output[64];
    char key[32];
    EXPECT_EQ(mer_encrypt_password(std::string(32, 'x').c_str(), output, key), MERC_RET_TOO_LONG);
    EXPECT_EQ(mer_encrypt_password(nullptr, output, key), MERC_RET_INVALID_PARAM);
}
