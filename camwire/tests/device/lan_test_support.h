#pragma once
// Helpers of the LAN settings tests.
#include <string>

#include "kmessage_parse.h"

namespace lantest
{

// Installs a password encryptor like the MERC client library's for the
// scope: printable cipher text and key, success code 100.
class FakeEncryptor
{
  public:
    static constexpr const char *kKey = "KEY-0123456789";
    FakeEncryptor() { KMessageParse::setPasswordEncryptor(&encrypt); }
    ~FakeEncryptor() { KMessageParse::setPasswordEncryptor(nullptr); }
    FakeEncryptor(const FakeEncryptor &) = delete;
    FakeEncryptor &operator=(const FakeEncryptor &) = delete;

    static std::string cipherOf(const std::string &password)
    {
        return "CIPHER-" + std::string(password.rbegin(), password.rend());
    }

  private:
    static int encrypt(const char *password, char *cipherOut64, char *keyOut32)
    {
        const std::string cipher = cipherOf(password).substr(0, 63);
        cipher.copy(cipherOut64, cipher.size());
        cipherOut64[cipher.size()] = '\0';
        const std::string key(kKey);
        key.copy(keyOut32, key.size());
        keyOut32[key.size()] = '\0';
        return 100;
    }
};

} // namespace lantest
