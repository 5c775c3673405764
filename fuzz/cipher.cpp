// The cipher's stored form, "<iterations>:<salt hex>:<cipher text hex>", as settings files
// keep secrets, and the raw AES-256-CBC decryption under a key taken from the input.
// Promises: a settings value not in the stored form is kept as it is (clear text of an older
// version); the program's own stored form of the input (and of its secret, the way a settings
// file keeps it) decrypts back to the input; what the raw decryption gives encrypts back to
// the very cipher text; nothing throws.

#include <QByteArray>
#include <QString>

#include "app/security/credentialcipher.h"
#include "fuzzcheck.h"

namespace {

// The key derivation rounds the program writes into every stored form.
constexpr long kProgramIterations = 10000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool initialised = (initCryptoLibrary(), true);
    Q_UNUSED(initialised)
    // The installation's key file is created on first use: in a folder of the run's own.
    static const QString configFolder = orvaneFuzzScratchFolder();
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));

    // Costly key derivations (up to a million rounds) are the stored form's own business; a
    // fuzzer would spend its time in them, so it gets none above the program's own count.
    bool counted = false;
    const long iterations = input.left(input.indexOf(':')).toLong(&counted);
    if (!counted || iterations <= kProgramIterations) {
        decryptWithPassphrase(input, QStringLiteral("fuzz passphrase"));
        const QString value = QString::fromUtf8(input.constData(), input.size());
        const QString secret = secretFromSettingsValue(value, configFolder);
        if (!isCipherStoredForm(value.toLatin1()))
            ORVANE_FUZZ_CHECK(secret == value);
    }

    // Empty data decrypts to empty bytes as any failure does; it is never stored encrypted.
    if (!input.isEmpty() && input.size() <= 4096) {
        const QByteArray stored = encryptWithPassphrase(input, QStringLiteral("fuzz passphrase"));
        ORVANE_FUZZ_CHECK(isCipherStoredForm(stored));
        ORVANE_FUZZ_CHECK(decryptWithPassphrase(stored, QStringLiteral("fuzz passphrase")) == input);
        const QString secret = QString::fromUtf8(input.constData(), input.size());
        bool ok = false;
        const QString value = secretToSettingsValue(secret, configFolder, &ok);
        // The secret is read back through QString::fromUtf8(QByteArray), which ends at a NUL;
        // no password a user types holds one.
        const int nul = secret.indexOf(QChar(0));
        ORVANE_FUZZ_CHECK(ok && secretFromSettingsValue(value, configFolder) == (nul < 0 ? secret : secret.left(nul)));
    }

    if (input.size() >= 32) {
        const QByteArray key = input.left(32);
        const QByteArray cipherText = input.mid(32);
        const QByteArray clear = aes256CbcDecrypt(cipherText, key);
        if (!clear.isEmpty())
            ORVANE_FUZZ_CHECK(aes256CbcEncrypt(clear, key) == cipherText);
    }
    return 0;
}
