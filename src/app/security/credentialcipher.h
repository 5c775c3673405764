#pragma once

#include <QByteArray>
#include <QString>

// Passphrase cipher for secrets kept in settings files (proxy and broker passwords).
//
// Stored form: "<iterations>:<salt hex>:<cipher text hex>", the key derived with
// PBKDF2-HMAC-SHA-256 (32 bytes, 16-byte random salt, 10000 iterations when encrypting) and
// the cipher text the AES-256-CBC encryption (zero IV, PKCS#7) of Base64(salt) + Base64(data).
//
// None of these functions throws: every failure gives empty bytes (or an empty text). Note
// that empty data also decrypts to empty bytes, so callers store an empty secret as an empty
// value rather than encrypting it.

// Prepares the cryptography library; the program's entry point calls it once before anything
// else. Safe to call again and from any thread.
void initCryptoLibrary();

QByteArray encryptWithPassphrase(const QByteArray &data, const QString &passphrase);
QByteArray decryptWithPassphrase(const QByteArray &storedText, const QString &passphrase);

// The same operations run on a thread of their own while the calling thread keeps processing
// pending events other than user input. Timers, network replies and other slots can therefore
// run before these calls return.
QByteArray encryptWithPassphraseAsync(const QByteArray &data, const QString &passphrase);
QByteArray decryptWithPassphraseAsync(const QByteArray &storedText, const QString &passphrase);

// The text's UTF-8 bytes through encryptWithPassphraseAsync; the stored form as text.
QString encryptTextWithPassphrase(const QString &text, const QString &passphrase);

// True when text has the stored form: decimal digits, 32 hexadecimal digits and a non-empty
// run of hexadecimal digits whose length is a multiple of 32, joined by colons. Anything else
// in a password key is a clear-text value from an older version.
bool isCipherStoredForm(const QByteArray &text);

// A secret as a settings file keeps it (the proxy password): a value in the stored form is
// decrypted under credentialPassphrase(configFolder) and read as UTF-8, giving an empty text
// when that fails; any other value was written in clear by an older version and is returned
// unchanged.
QString secretFromSettingsValue(const QString &value, const QString &configFolder);

// The value under which a settings file keeps secret: empty for an empty secret, otherwise
// the stored form of its UTF-8 bytes under credentialPassphrase(configFolder). Never the
// clear text: when the secret cannot be encrypted, *ok becomes false and the result is empty.
QString secretToSettingsValue(const QString &secret, const QString &configFolder, bool *ok = nullptr);

// Whole-message AES-256-CBC with an all-zero IV and PKCS#7 padding. The key must be 32 bytes.
QByteArray aes256CbcEncrypt(const QByteArray &input, const QByteArray &key);
QByteArray aes256CbcDecrypt(const QByteArray &input, const QByteArray &key);

// The passphrase every stored secret of this installation is encrypted under: a random
// 32-byte secret (as 64 lower-case hexadecimal digits) kept in "credential.key" inside
// configFolder, readable by the owner only. Created on first use, read back afterwards.
// Returns an empty text when the file can be neither read nor created; callers must then not
// store secrets.
QString credentialPassphrase(const QString &configFolder);
