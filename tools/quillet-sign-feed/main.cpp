// quillet-sign-feed: signs an update feed for a release package with the
// release's Ed25519 private key, read as PEM from standard input (never from
// the command line). With --print-public-key it prints the key's public half
// as the program's built-in key is written.
#include "update_feed.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace
{
const char kUsage[] = "usage: quillet-sign-feed --version V<a.b.c.d> --package FILE --output FEED.json\n"
                      "                         [--package-url URL] [--app NAME] [--arch ARCH] < key.pem\n"
                      "       quillet-sign-feed --print-public-key < key.pem\n"
                      "\n"
                      "Writes the update feed for FILE, signed with the Ed25519 private key (PEM)\n"
                      "read from standard input. --package-url is the package's URL as the feed\n"
                      "names it, absolute or relative to the feed (default: FILE's name).\n"
                      "Defaults: --app IPCQuillet, --arch x64.\n";

// Status 2 marks bad arguments. Failures with the key, the package or the output return 1 from
// main().
int usageError(const std::string &message)
{
    std::fprintf(stderr, "quillet-sign-feed: %s\n%s", message.c_str(), kUsage);
    return 2;
}

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Returns null for unreadable input, text that is not a private key and keys of another type, so
// the caller has one failure to handle.
Key readPrivateKey()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        return Key(nullptr, &EVP_PKEY_free);
    }
    // Reads at most 64 KiB, which bounds the memory used if something other than a key is piped
    // in.
    const QByteArray pem = input.read(64 * 1024);
    // The BIO reads straight from pem's buffer without copying it, so pem must outlive it.
    // Declaration order takes care of that.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), pem.size()), &BIO_free);
    Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    // PEM can hold other key types, such as RSA. These parse without error and are dropped here.
    if (key && EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
        key.reset();
    }
    return key;
}

// Tests for codes below 0x20, which include tab and line breaks, and for 0x7f. Spaces and
// non-ASCII letters pass.
bool hasControlCharacters(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return true;
        }
    }
    return false;
}
} // namespace

int main(int argc, char **argv)
{
    QString version;
    QString package;
    QString packageUrl;
    QString output;
    QString app = QStringLiteral("IPCQuillet");
    QString arch = QStringLiteral("x64");
    bool printPublicKey = false;
    // Looks for help in a pass of its own, so it works at any position and even beside arguments
    // that the next loop would refuse.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--print-public-key") {
            printPublicKey = true;
            continue;
        }
        // Maps the option to the variable it fills. A repeated option overwrites the earlier
        // value, and variables not named keep their defaults.
        QString *target = option == "--version"       ? &version
                          : option == "--package"     ? &package
                          : option == "--package-url" ? &packageUrl
                          : option == "--output"      ? &output
                          : option == "--app"         ? &app
                          : option == "--arch"        ? &arch
                                                      : nullptr;
        if (!target) {
            return usageError("unknown option " + option);
        }
        // Checked before argv[++i] steps onto the value, which also keeps the loop from reading
        // that value as an option.
        if (i + 1 >= argc) {
            return usageError(option + " needs a value");
        }
        *target = QString::fromLocal8Bit(argv[++i]);
    }

    // These checks apply to signing alone; printing the public key needs none of the values. They
    // come before the key is read, so a wrong argument ends the program without waiting on
    // standard input.
    if (!printPublicKey) {
        int numbers[4];
        // Just the success of the parse matters here; the feed takes the version as the text
        // given.
        if (!parseAppVersion(version, numbers)) {
            return usageError("bad --version \"" + version.toStdString() + "\" (V and four numbers)");
        }
        if (package.isEmpty() || !QFileInfo(package).isFile() || QFileInfo(package).size() <= 0) {
            return usageError("bad --package \"" + package.toStdString() + "\" (a non-empty file)");
        }
        // For a package given as out/app.pkg the feed names app.pkg. The default is filled in
        // before the character check, so a file name is tested like a given URL.
        if (packageUrl.isEmpty()) {
            packageUrl = QFileInfo(package).fileName();
        }
        if (hasControlCharacters(packageUrl)) {
            return usageError("bad --package-url \"" + packageUrl.toStdString() + "\"");
        }
        if (output.isEmpty()) {
            return usageError("--output is missing");
        }
        if (app.isEmpty() || hasControlCharacters(app) || arch.isEmpty() || hasControlCharacters(arch)) {
            return usageError("bad --app or --arch");
        }
    }

    const Key key = readPrivateKey();
    if (!key) {
        std::fprintf(stderr, "quillet-sign-feed: standard input holds no Ed25519 private key (PEM)\n");
        return 1;
    }
    if (printPublicKey) {
        // An Ed25519 public key is 32 bytes. `length` goes in as the buffer's size and comes back
        // as the number of bytes written, hence the second comparison.
        unsigned char raw[32];
        size_t length = sizeof raw;
        if (EVP_PKEY_get_raw_public_key(key.get(), raw, &length) != 1 || length != sizeof raw) {
            std::fprintf(stderr, "quillet-sign-feed: the public key cannot be read\n");
            return 1;
        }
        for (size_t i = 0; i < length; ++i) {
            // Prints one line of comma-separated bytes: 0x0a followed by 0xff gives "0x0a, 0xff".
            std::printf("0x%02x%s", raw[i], i + 1 < length ? ", " : "\n");
        }
        return 0;
    }

    QFile file(package);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the package from the device up to its end, so the file need not fit in memory.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        std::fprintf(stderr, "quillet-sign-feed: %s cannot be read\n", qPrintable(package));
        return 1;
    }
    UpdateFeed feed;
    feed.app = app;
    feed.arch = arch;
    feed.version = version;
    feed.package = packageUrl;
    // Taken from the same open file that was hashed, not from the earlier check of the path.
    feed.size = file.size();
    feed.sha256 = hash.result().toHex();
    // The signature covers this text, not the JSON. The fields above must be filled in first:
    // changing one that enters the text afterwards would make the signature fail to verify.
    const QByteArray message = feedSignedText(feed);
    // Ed25519 signatures are 64 bytes. signatureLength tells OpenSSL how much room there is and
    // receives the size written.
    QByteArray signature(64, '\0');
    size_t signatureLength = 64;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // No digest is named because Ed25519 does its own hashing; OpenSSL requires that argument to
    // be null. The algorithm also takes the message in one call, so EVP_DigestSign is used rather
    // than update and final steps.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &signatureLength,
                       reinterpret_cast<const unsigned char *>(message.constData()),
                       static_cast<size_t>(message.size())) != 1) {
        std::fprintf(stderr, "quillet-sign-feed: signing failed\n");
        return 1;
    }
    feed.signature = signature;
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed or short
    // write leaves an existing feed as it was.
    QSaveFile out(output);
    const QByteArray json = updateFeedToJson(feed);
    if (!out.open(QIODevice::WriteOnly) || out.write(json) != json.size() || !out.commit()) {
        std::fprintf(stderr, "quillet-sign-feed: %s cannot be written\n", qPrintable(output));
        return 1;
    }
    return 0;
}
