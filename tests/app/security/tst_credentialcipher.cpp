/*
 * Checks passphrase encryption both against itself and against fixed texts produced by the OpenSSL
 * command line, so an error made the same way in both directions still shows up. Stored texts have
 * the form count, salt and hex ciphertext joined by colons, and the reject rows damage one part of
 * a sound text at a time. The raw AES functions are tested apart from the text format, and the
 * asynchronous forms are tested for keeping the event loop alive. The last three tests cover the
 * file that holds the generated passphrase: creation, reuse, replacement, and refusal when it
 * cannot be read.
 */
#include "app/security/credentialcipher.h"

#include <QFile>
#include <QFileDevice>
#include <QList>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <unistd.h>

namespace {

// Reference texts made independently of this code with the OpenSSL 3.0 command line:
//   key = openssl kdf -keylen 32 -kdfopt digest:SHA256 -kdfopt pass:<passphrase, UTF-8>
//                     -kdfopt hexsalt:<salt> -kdfopt iter:<count> PBKDF2
//   P   = base64(salt bytes) followed by base64(data)
//   ct  = printf %s "$P" | openssl enc -aes-256-cbc -K <key> -iv 00000000000000000000000000000000
// stored text = <count>:<salt>:<ct as lower-case hex>.
const QString kPassphrase = QStringLiteral("pässwörd €");

// data "Proxy secret 42!", salt 000102..0f, 10000 iterations;
// key 8c2bfc9e58052cbb189188c589eb2d499dfd481c7ab6d536bcad5a6bb7155656,
// P "AAECAwQFBgcICQoLDA0ODw==UHJveHkgc2VjcmV0IDQyIQ==".
const QByteArray kReference = QByteArrayLiteral(
    "10000:000102030405060708090a0b0c0d0e0f:"
    "623b0226785026ac7822f16329441d37df4d0dcef890717f38ae991de4995c5a"
    "fe5ab9c4fef4eb8bf240d753d515ef40851851af6c39f640953369eac9089ac6");
// The 64 hex digits become the 32 bytes of an AES-256 key. Having the derived key at hand lets the
// raw AES functions be tested without running the key derivation.
const QByteArray kReferenceKey =
    QByteArray::fromHex("8c2bfc9e58052cbb189188c589eb2d499dfd481c7ab6d536bcad5a6bb7155656");
// 24 Base64 characters of salt and 24 of data make 48 bytes, exactly three blocks. PKCS#7 then
// adds a fourth, which is why the ciphertext in kReference has 64 bytes, or 128 hex digits.
const QByteArray kReferencePlain = QByteArrayLiteral("AAECAwQFBgcICQoLDA0ODw==UHJveHkgc2VjcmV0IDQyIQ==");

// data "older text", salt 00112233445566778899aabbccddeeff, 1000 iterations.
const QByteArray kCount1000 = QByteArrayLiteral(
    "1000:00112233445566778899aabbccddeeff:"
    "995129e78bcf979bdf5b3309edc658bce97708a4b324c13d94c67bbdbde216d1"
    "7898a6727219aa066116bf6214289b66");

// data "slow one", salt f0e1d2c3b4a5968778695a4b3c2d1e0f, 1000000 iterations (the highest
// count accepted), so decrypting it takes long enough to watch the event loop.
const QByteArray kSlow = QByteArrayLiteral(
    "1000000:f0e1d2c3b4a5968778695a4b3c2d1e0f:"
    "a51eea7d2545ad75f9d4ebefa061393b2a9a72c32f9589a01ea85e62d035895d"
    "1cafaed04081982da015dcac76f217bf");

// data "Proxy secret 42!", salt 000102..0f, 1000001 iterations: a sound text whose count is
// one over the highest accepted, so only the limit makes it fail.
const QByteArray kOverCap = QByteArrayLiteral(
    "1000001:000102030405060708090a0b0c0d0e0f:"
    "8efb4e224ab339ab1e108a185523e741c141da01eccb9243468b25ef6b627315"
    "81cd897d4a9a78a57d12bf5ffd7c9b5016ae58066ce6fb49d20665280a8e7e49");

// Key derived with salt 000102..0f (field 2) but P built with the reversed salt
// 0f0e0d..00: padding and Base64 are valid, only the repeated salt disagrees.
const QByteArray kSaltMismatch = QByteArrayLiteral(
    "10000:000102030405060708090a0b0c0d0e0f:"
    "1eedff75c7f03bb0265541cfd0b0a5d639ea226a3894409c06884b03dc86b5d6"
    "88d01917634dbe3fa0b75f6c0e2fb952ff832c8888008b9f524b0ae0517e08f5");

// Upper-case digits are refused, as the stored form is lower case. Empty text passes, so callers
// compare the length separately.
bool isLowerHex(const QByteArray &text)
{
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Replaces one colon-separated field and leaves the others byte for byte as they were, so a row
// fails for the one field it changes. The index must name an existing field, because the list is
// not extended.
QByteArray withField(const QByteArray &stored, int index, const QByteArray &value)
{
    QList<QByteArray> fields = stored.split(':');
    fields[index] = value;
    return fields.join(':');
}

} // namespace

class tst_credentialcipher : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void sameDataGivesDifferentTexts();
    void decryptsForeignTexts_data();
    void decryptsForeignTexts();
    void rejectsBadTexts_data();
    void rejectsBadTexts();
    void aesMatchesReference();
    void asyncFormsKeepEventsFlowing();
    void passphraseFileCreatedOnceOwnerOnly();
    void passphraseFileWithoutSecretIsReplaced();
    void unreadablePassphraseFileIsKept();
};

void tst_credentialcipher::roundTrip_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("cipherHexDigits");

    // P = 24 Base64 characters of the salt + 4 * ceil(n / 3); PKCS#7 always adds a block part.
    QTest::newRow("empty") << QByteArray() << 64;
    // Nine bytes give 24 + 4 * 3 = 36 bytes of P, padded to 48, hence 96 hex digits. The empty row
    // has the 24 salt characters alone, padded to 32 bytes, hence 64 digits.
    QTest::newRow("nine bytes") << QByteArrayLiteral("123456789") << 96;
    // Includes the zero byte and bytes above 127, so data cut at a terminator or passed through a
    // text conversion would not come back whole.
    QByteArray binary;
    for (int i = 0; i < 256; ++i)
        binary.append(char(i));
    // P = 24 + 4 * 86 = 368 bytes, a whole number of blocks, so padding adds a full block.
    QTest::newRow("all byte values") << binary << 2 * (368 + 16);
}

// Checks the shape of the stored text before decrypting it, since a round trip alone would also
// pass for a format that other readers of these texts could not parse.
void tst_credentialcipher::roundTrip()
{
    QFETCH(QByteArray, data);
    QFETCH(int, cipherHexDigits);

    const QByteArray stored = encryptWithPassphrase(data, kPassphrase);
    const QList<QByteArray> fields = stored.split(':');
    QCOMPARE(fields.size(), 3);
    // New texts are written with 10000 iterations. Decryption takes the count from the text
    // instead, which is what lets the 1000-iteration reference be read as well.
    QCOMPARE(fields[0], QByteArrayLiteral("10000"));
    QCOMPARE(fields[1].size(), 32);
    QVERIFY(isLowerHex(fields[1]));
    QCOMPARE(fields[2].size(), cipherHexDigits);
    QVERIFY(isLowerHex(fields[2]));

    QCOMPARE(decryptWithPassphrase(stored, kPassphrase), data);
}

void tst_credentialcipher::sameDataGivesDifferentTexts()
{
    const QByteArray data = QByteArrayLiteral("hunter2");
    const QByteArray first = encryptWithPassphrase(data, kPassphrase);
    const QByteArray second = encryptWithPassphrase(data, kPassphrase);
    QVERIFY(!first.isEmpty());
    QVERIFY(first != second);
    // The salts themselves must differ, which makes the derived keys differ too. Comparing whole
    // texts alone would not show where the difference comes from.
    QVERIFY(first.split(':').value(1) != second.split(':').value(1));
    QCOMPARE(decryptWithPassphrase(first, kPassphrase), data);
    QCOMPARE(decryptWithPassphrase(second, kPassphrase), data);
}

void tst_credentialcipher::decryptsForeignTexts_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("openssl reference") << kReference << QByteArrayLiteral("Proxy secret 42!");
    // The added field makes four after splitting. Decryption must take the first three and not
    // insist on an exact field count.
    QTest::newRow("fourth field ignored") << kReference + ":ffff" << QByteArrayLiteral("Proxy secret 42!");
    QTest::newRow("count 1000") << kCount1000 << QByteArrayLiteral("older text");
}

void tst_credentialcipher::decryptsForeignTexts()
{
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, data);
    QCOMPARE(decryptWithPassphrase(stored, kPassphrase), data);
}

void tst_credentialcipher::rejectsBadTexts_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("passphrase");

    const QByteArray cipher = kReference.split(':').at(2);
    // Differs from the right passphrase in one letter, "a" for "ä". A wrong key can by chance
    // yield valid padding, but with a fixed text and passphrase the outcome of this row is the
    // same on every run.
    QTest::newRow("wrong passphrase") << kReference << QStringLiteral("passwörd €");
    // The copy is needed because replace() edits in place and kReference is const. What remains is
    // one long field with no salt or ciphertext to find.
    QTest::newRow("no colons") << QByteArray(kReference).replace(':', "") << kPassphrase;
    QTest::newRow("empty third field") << withField(kReference, 2, QByteArray()) << kPassphrase;
    QTest::newRow("no third field") << kReference.left(kReference.lastIndexOf(':')) << kPassphrase;
    // Two hex digits are one byte, so 63 bytes are left, which is not a multiple of the 16-byte
    // block.
    QTest::newRow("partial block") << withField(kReference, 2, cipher.left(cipher.size() - 2)) << kPassphrase;
    QTest::newRow("count 0") << withField(kReference, 0, "0") << kPassphrase;
    QTest::newRow("count over the cap") << kOverCap << kPassphrase;
    // This is 2^32 + 1. Cut down to 32 bits it would become 1 and look like an acceptable count,
    // so the range has to be checked on the full number.
    QTest::newRow("huge count") << withField(kReference, 0, "4294967297") << kPassphrase;
    QTest::newRow("count not a number") << withField(kReference, 0, "ten") << kPassphrase;
    QTest::newRow("negative count") << withField(kReference, 0, "-10000") << kPassphrase;
    QTest::newRow("salt mismatch") << kSaltMismatch << kPassphrase;
    QTest::newRow("empty text") << QByteArray() << kPassphrase;
}

void tst_credentialcipher::rejectsBadTexts()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, passphrase);
    // Failure is reported as empty bytes. Encrypted empty data also decrypts to an empty value, as
    // the "empty" row of roundTrip shows, so comparing the result with empty does not tell the two
    // apart.
    QCOMPARE(decryptWithPassphrase(stored, passphrase), QByteArray());
}

// Works on raw bytes with a ready key. If this passes while decryptsForeignTexts fails, the fault
// lies in the key derivation or the text format, not in the cipher.
void tst_credentialcipher::aesMatchesReference()
{
    const QByteArray cipher = QByteArray::fromHex(kReference.split(':').at(2));
    QCOMPARE(aes256CbcEncrypt(kReferencePlain, kReferenceKey), cipher);
    QCOMPARE(aes256CbcDecrypt(cipher, kReferenceKey), kReferencePlain);

    // Failures come back as empty bytes rather than exceptions.
    QCOMPARE(aes256CbcEncrypt(kReferencePlain, kReferenceKey.left(16)), QByteArray());
    // A length of 31 fits no AES variant, while the 16 bytes used above would be a valid AES-128
    // key. Both must be refused.
    QCOMPARE(aes256CbcDecrypt(cipher, kReferenceKey.left(31)), QByteArray());
    QCOMPARE(aes256CbcDecrypt(cipher.left(cipher.size() - 1), kReferenceKey), QByteArray());
}

// The asynchronous forms still return their result directly to the caller. What sets them apart is
// that events are processed while the caller waits.
void tst_credentialcipher::asyncFormsKeepEventsFlowing()
{
    bool timerFired = false;
    // A zero timer fires only once events are processed. Nothing else in this function runs an
    // event loop before the flag is checked, so a set flag proves that the decrypting call did.
    QTimer::singleShot(0, this, [&timerFired] { timerFired = true; });
    QCOMPARE(decryptWithPassphraseAsync(kSlow, kPassphrase), QByteArrayLiteral("slow one"));
    QVERIFY2(timerFired, "pending events were not processed while the task ran");

    // Leaves "10000:0001", which has no third field. A failure inside the task must arrive as the
    // same empty result that the synchronous form gives.
    QCOMPARE(decryptWithPassphraseAsync(kReference.left(10), kPassphrase), QByteArray());

    const QByteArray data = QByteArrayLiteral("async secret");
    // Crossing the two forms, encrypting with one and decrypting with the other, shows that they
    // share one stored format.
    QCOMPARE(decryptWithPassphrase(encryptWithPassphraseAsync(data, kPassphrase), kPassphrase), data);

    const QString text = QStringLiteral("Grüße, €");
    const QString stored = encryptTextWithPassphrase(text, kPassphrase);
    QCOMPARE(stored.section(QLatin1Char(':'), 0, 0), QStringLiteral("10000"));
    // A stored text holds just digits, colons and hex letters, so toLatin1() loses nothing. The
    // decrypted bytes are UTF-8, which the umlauts and the euro sign would expose if another
    // encoding were used.
    QCOMPARE(QString::fromUtf8(decryptWithPassphrase(stored.toLatin1(), kPassphrase)), text);
}

void tst_credentialcipher::passphraseFileCreatedOnceOwnerOnly()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // This folder does not exist yet inside the temporary directory, so the first call has to
    // create it along with the file.
    const QString folder = dir.filePath(QStringLiteral("config"));
    const QString keyFile = folder + QStringLiteral("/credential.key");

    const QString first = credentialPassphrase(folder);
    QCOMPARE(first.size(), 64);
    QVERIFY(isLowerHex(first.toLatin1()));
    QVERIFY(QFile::exists(keyFile));
    // The mask covers every permission bit of group and others. A single one of them set on the
    // file would make the passphrase available beyond its owner.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions permissions = QFile::permissions(keyFile);
    QCOMPARE(permissions & others, QFileDevice::Permissions());
    QVERIFY(permissions.testFlag(QFileDevice::ReadOwner));
    QVERIFY(permissions.testFlag(QFileDevice::WriteOwner));

    QFile file(keyFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    file.close();

    QCOMPARE(credentialPassphrase(folder), first);
    // Comparing the raw bytes catches a second call that rewrites the file, even if it returned
    // the same passphrase.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);

    // A second installation gets its own secret.
    QTemporaryDir other;
    QVERIFY(other.isValid());
    const QString second = credentialPassphrase(other.path());
    QCOMPARE(second.size(), 64);
    QVERIFY(second != first);

    // Without a folder there is nowhere to keep a secret, so the result is empty instead of a
    // passphrase that would be lost afterwards.
    QCOMPARE(credentialPassphrase(QString()), QString());
}

void tst_credentialcipher::passphraseFileWithoutSecretIsReplaced()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("credential.key")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a secret\n");
    file.close();

    const QString secret = credentialPassphrase(dir.path());
    QCOMPARE(secret.size(), 64);
    // The second call can return the same value only if the new secret really replaced the old
    // content on disk.
    QCOMPARE(credentialPassphrase(dir.path()), secret);
}

void tst_credentialcipher::unreadablePassphraseFileIsKept()
{
    if (::geteuid() == 0)
        QSKIP("the superuser reads files whatever their permissions");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = credentialPassphrase(dir.path());
    QVERIFY(!first.isEmpty());
    const QString keyFile = dir.filePath(QStringLiteral("credential.key"));

    // The file stays writable but cannot be read, so code that overwrote it on a read error would
    // succeed in doing so and be caught by the last comparison.
    QVERIFY(QFile::setPermissions(keyFile, QFileDevice::WriteOwner));
    // An empty result is required here, not a fresh secret. Replacing the file would make texts
    // encrypted with the old passphrase impossible to decrypt once the permissions were restored.
    QCOMPARE(credentialPassphrase(dir.path()), QString());
    QVERIFY(QFile::setPermissions(keyFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(credentialPassphrase(dir.path()), first);
}

QTEST_GUILESS_MAIN(tst_credentialcipher)
#include "tst_credentialcipher.moc"
