#include "app/security/credentialcipher.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDevice>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>

#include <botan/auto_rng.h>
#include <botan/cipher_mode.h>
#include <botan/pwdhash.h>
#include <botan/secmem.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <system_error>

namespace {

constexpr size_t kSaltLength = 16;
constexpr size_t kKeyLength = 32;
constexpr int kEncryptIterations = 10000;

// Texts written by other versions may carry other counts, so the stored count is honoured,
// but only within a range that cannot stall the GUI thread: a settings file is user-editable
// and a count of billions would hang the program at start-up.
constexpr long kMaxIterations = 1000000;

constexpr size_t kSecretLength = 32;
const char kSecretFileName[] = "credential.key";

using SecureBytes = Botan::secure_vector<uint8_t>;

const uint8_t *bytes(const QByteArray &a)
{
    return reinterpret_cast<const uint8_t *>(a.constData());
}

// Empty on any failure, including a library without PBKDF2(SHA-256).
SecureBytes deriveKey(const QString &passphrase, const QByteArray &salt, size_t iterations)
{
    auto family = Botan::PasswordHashFamily::create("PBKDF2(SHA-256)");
    if (!family)
        return {};
    const QByteArray password = passphrase.toUtf8();
    SecureBytes key(kKeyLength);
    family->from_iterations(iterations)->derive_key(key.data(), key.size(), password.constData(),
                                                    size_t(password.size()), bytes(salt),
                                                    size_t(salt.size()));
    return key;
}

// Throws the library's exceptions; the public functions catch them.
QByteArray aes256Cbc(Botan::Cipher_Dir direction, const QByteArray &input, const uint8_t *key,
                     size_t keyLength)
{
    auto mode = Botan::Cipher_Mode::create_or_throw("AES-256/CBC", direction);
    mode->set_key(key, keyLength);
    // No nonce: the chain starts from an all-zero block. The salt at the head of every
    // plain text keeps equal data from giving equal cipher texts.
    mode->start();
    SecureBytes buffer(bytes(input), bytes(input) + input.size());
    mode->finish(buffer);
    return QByteArray(reinterpret_cast<const char *>(buffer.data()), int(buffer.size()));
}

// Only plain decimal digits; anything else (sign, blanks, overflow) is not a count.
long parseIterations(const QByteArray &field)
{
    if (field.isEmpty() || field.size() > 7)
        return 0;
    long value = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

template <typename Operation>
QByteArray runWhileProcessingEvents(const Operation &operation)
{
    std::future<QByteArray> task;
    try {
        task = std::async(std::launch::async, operation);
    } catch (const std::system_error &) {
        // No thread to be had: doing the work here freezes the window briefly, which beats
        // failing to store or read the secret.
        return operation();
    }
    // Spinning keeps the window painted and timers and sockets served; user input stays
    // queued so the user cannot start another action in the middle of this one. The events
    // already waiting are served at least once, however fast the work: what a caller guards
    // against during the work (a second login, say) then meets the guard every time, not
    // only when the work happens to be slow.
    do {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    } while (task.wait_for(std::chrono::seconds(0)) != std::future_status::ready);
    return task.get();
}

bool isSecretText(const QByteArray &text)
{
    if (text.size() != int(kSecretLength * 2))
        return false;
    for (char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
const QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

QByteArray newSecretText()
{
    try {
        Botan::AutoSeeded_RNG rng;
        SecureBytes secret(kSecretLength);
        rng.randomize(secret.data(), secret.size());
        return QByteArray(reinterpret_cast<const char *>(secret.data()), int(secret.size())).toHex();
    } catch (...) {
        return {};
    }
}

} // namespace

void initCryptoLibrary()
{
    // The library sets itself up on first use; the flag keeps any global set-up that a later
    // library version needs to exactly one run, whichever thread gets here first.
    static std::mutex lock;
    static bool initialised = false;
    std::lock_guard<std::mutex> guard(lock);
    if (!initialised)
        initialised = true;
}

QByteArray aes256CbcEncrypt(const QByteArray &input, const QByteArray &key)
{
    try {
        return aes256Cbc(Botan::ENCRYPTION, input, bytes(key), size_t(key.size()));
    } catch (...) {
        return {};
    }
}

QByteArray aes256CbcDecrypt(const QByteArray &input, const QByteArray &key)
{
    try {
        return aes256Cbc(Botan::DECRYPTION, input, bytes(key), size_t(key.size()));
    } catch (...) {
        return {};
    }
}

QByteArray encryptWithPassphrase(const QByteArray &data, const QString &passphrase)
{
    try {
        Botan::AutoSeeded_RNG rng;
        QByteArray salt(int(kSaltLength), Qt::Uninitialized);
        rng.randomize(reinterpret_cast<uint8_t *>(salt.data()), size_t(salt.size()));

        const SecureBytes key = deriveKey(passphrase, salt, kEncryptIterations);
        if (key.empty())
            return {};
        const QByteArray plain = salt.toBase64() + data.toBase64();
        const QByteArray cipher = aes256Cbc(Botan::ENCRYPTION, plain, key.data(), key.size());

        return QByteArray::number(kEncryptIterations) + ':' + salt.toHex() + ':' + cipher.toHex();
    } catch (...) {
        return {};
    }
}

QByteArray decryptWithPassphrase(const QByteArray &storedText, const QString &passphrase)
{
    try {
        const QList<QByteArray> fields = storedText.split(':');
        const long iterations = parseIterations(fields.value(0));
        if (iterations < 1 || iterations > kMaxIterations)
            return {};
        const QByteArray salt = QByteArray::fromHex(fields.value(1));
        const QByteArray cipher = QByteArray::fromHex(fields.value(2));

        const SecureBytes key = deriveKey(passphrase, salt, size_t(iterations));
        if (key.empty())
            return {};
        const QByteArray plain = aes256Cbc(Botan::DECRYPTION, cipher, key.data(), key.size());

        // A wrong passphrase occasionally still yields valid padding; the salt repeated in
        // the plain text tells such garbage apart from the real data.
        const QByteArray saltText = salt.toBase64();
        if (!plain.startsWith(saltText))
            return {};
        const auto decoded = QByteArray::fromBase64Encoding(
            plain.mid(saltText.size()),
            QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
            return {};
        return decoded.decoded;
    } catch (...) {
        return {};
    }
}

QByteArray encryptWithPassphraseAsync(const QByteArray &data, const QString &passphrase)
{
    return runWhileProcessingEvents([data, passphrase] { return encryptWithPassphrase(data, passphrase); });
}

QByteArray decryptWithPassphraseAsync(const QByteArray &storedText, const QString &passphrase)
{
    return runWhileProcessingEvents(
        [storedText, passphrase] { return decryptWithPassphrase(storedText, passphrase); });
}

QString encryptTextWithPassphrase(const QString &text, const QString &passphrase)
{
    return QString::fromLatin1(encryptWithPassphraseAsync(text.toUtf8(), passphrase));
}

bool isCipherStoredForm(const QByteArray &text)
{
    auto isDecimal = [](char c) { return c >= '0' && c <= '9'; };
    auto isHex = [isDecimal](char c) {
        return isDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    auto isRunOf = [](const QByteArray &field, const auto &accept) {
        return !field.isEmpty() && std::all_of(field.cbegin(), field.cend(), accept);
    };

    const QList<QByteArray> fields = text.split(':');
    if (fields.size() != 3)
        return false;
    return isRunOf(fields.at(0), isDecimal)
        && fields.at(1).size() == 32 && isRunOf(fields.at(1), isHex)
        && fields.at(2).size() % 32 == 0 && isRunOf(fields.at(2), isHex);
}

QString secretFromSettingsValue(const QString &value, const QString &configFolder)
{
    // Characters outside Latin-1 become '?', which the stored form never contains.
    const QByteArray stored = value.toLatin1();
    if (!isCipherStoredForm(stored))
        return value;
    const QString passphrase = credentialPassphrase(configFolder);
    if (passphrase.isEmpty())
        return QString();
    return QString::fromUtf8(decryptWithPassphrase(stored, passphrase));
}

QString secretToSettingsValue(const QString &secret, const QString &configFolder, bool *ok)
{
    if (ok)
        *ok = true;
    if (secret.isEmpty())
        return QString();
    const QString passphrase = credentialPassphrase(configFolder);
    const QByteArray stored = passphrase.isEmpty() ? QByteArray() : encryptWithPassphrase(secret.toUtf8(), passphrase);
    if (stored.isEmpty()) {
        if (ok)
            *ok = false;
        return QString();
    }
    return QString::fromLatin1(stored);
}

QString credentialPassphrase(const QString &configFolder)
{
    // Two threads creating the file at once would hand out two different secrets.
    static QMutex lock;
    QMutexLocker locker(&lock);

    if (configFolder.isEmpty())
        return {};
    QDir folder(configFolder);
    if (!folder.exists() && !folder.mkpath(QStringLiteral(".")))
        return {};
    const QString path = folder.filePath(QString::fromLatin1(kSecretFileName));

    // Returns false when the file exists but cannot be read: it must then not be replaced,
    // or every secret stored under it would be lost for good.
    auto readSecret = [&path](QByteArray *secret) {
        QFile file(path);
        if (!file.exists())
            return true;
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = file.read(256).trimmed();
        if (isSecretText(text)) {
            if (file.permissions() & kOthers)
                file.setPermissions(kOwnerOnly);
            *secret = text.toLower();
        }
        return true;
    };

    QByteArray secret;
    if (!readSecret(&secret))
        return {};
    if (!secret.isEmpty())
        return QString::fromLatin1(secret);

    // Missing, or holding no valid secret (which was then never handed out, so nothing was
    // encrypted under it): write a new one.
    const QByteArray created = newSecretText();
    if (created.isEmpty())
        return {};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // Narrow the permissions before the secret is in the file.
    if (!file.setPermissions(kOwnerOnly)) {
        file.cancelWriting();
        return {};
    }
    if (file.write(created + '\n') != created.size() + 1 || !file.commit())
        return {};

    // Another process may have written its own secret at the same moment; the file decides.
    if (!readSecret(&secret) || secret.isEmpty())
        return {};
    return QString::fromLatin1(secret);
}
