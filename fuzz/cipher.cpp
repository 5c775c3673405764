// The cipher's stored form, "<iterations>:<salt hex>:<cipher text hex>", as settings files
// keep secrets, and the raw AES-256-CBC decryption under a key taken from the input.
// Promises: a settings value not in the stored form is kept as it is (clear text of an older
// version); what the raw decryption gives encrypts back to the very cipher text; nothing
// throws.

#include <QByteArray>
#include <QString>

#include "app/security/credentialcipher.h"
#include "fuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool initialised = (initCryptoLibrary(), true);
    Q_UNUSED(initialised)
    // The installation's key file is created on first use: in a folder of the run's own.
    static const QString configFolder = orvaneFuzzScratchFolder();
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));

    // Costly key derivations (up to a million rounds) are the stored form's own business;
    // a fuzzer would spend its time in them, so it gets few of them.
    const QByteArray iterations = input.left(input.indexOf(':'));
    if (iterations.size() <= 4) {
        decryptWithPassphrase(input, QStringLiteral("fuzz passphrase"));
        const QString value = QString::fromUtf8(input.constData(), input.size());
        const QString secret = secretFromSettingsValue(value, configFolder);
        if (!isCipherStoredForm(value.toLatin1()))
            ORVANE_FUZZ_CHECK(secret == value);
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
