// Fuzz target: decryption of a received LDRP body with the configured key.
// Input: the header's 8-byte nonce, one byte choosing the output capacity,
// then the cipher text. The output buffer is exactly the capacity given, so
// a write past it is caught.
#include "ldrp_aes.h"
#include "ldrp_fuzz_instance.h"
#include "ldrp_message.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 9)
        return 0;
    const ldrp::AesIv iv = ldrp::buildIv(ldrp::readLe64(data));
    // 0: the dispatcher's capacity; otherwise a smaller one, in blocks.
    const size_t capacity = data[8] == 0 ? ldrp::kMaxBody : (data[8] % 81) * ldrp::kAesBlock;
    const uint8_t *cipher = data + 9;
    const size_t cipherLength = size - 9;

    std::vector<uint8_t> in(cipher, cipher + cipherLength);
    std::vector<uint8_t> out(capacity);
    size_t outLength = capacity;
    if (ldrp_fuzz::library().decryptData(&iv, in.data(), in.size(), out.data(), &outLength) == MER_RET_OK)
        ldrp_fuzz::touch(out.data(), outLength);
    return 0;
}
