#pragma once
// The vault's cryptography: AES-256-GCM sealing in the "sealed text" form,
// key wrapping, PBKDF2-HMAC-SHA256 key derivation, SHA-256 and random bytes.
// Keys are 32 bytes. Nothing here keeps state between calls, so every
// function may run on any thread.
#include "foundation/crypto/secure_bytes.h"
#include "utils/errors.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <vector>

class MkKdfParams;
struct Wrapped;
struct NewWrappedKey;

// Sealed data that is malformed or does not open under the key.
class CryptoError : public AppError {
public:
    using AppError::AppError;
};

namespace crypto_core {

constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;

// The crypto library's own exit-time clean-up frees its global state while
// threads that still hold per-thread state of it may be running; their exit
// handlers then touch freed memory. Its state stays until the process is gone
// instead. Runs on its own when the program starts, before main; calling it
// again changes nothing.
void initForProcess();

// Cryptographically secure random bytes.
QByteArray randBytes(int count);
SecureBytes randKey();

// Standard base64 (RFC 4648, with "=" padding).
QString b64e(const QByteArray& bytes);
QString b64e(const SecureBytes& bytes);
// The base64 text of a key, kept as secret bytes.
SecureBytes b64eSecure(const SecureBytes& bytes);
// Strict decoding; CryptoError (code "bad_base64") on anything malformed.
QByteArray b64d(const QString& text);
QByteArray b64d(const QByteArray& text);

QByteArray sha256(const QByteArray& bytes);
// 64 lowercase hex digits.
QString sha256Hex(const QByteArray& bytes);
// The same of the parts' bytes one after another, without joining them.
QString sha256Hex(const std::vector<QByteArrayView>& parts);

// SHA-256 of a text handed over piece by piece as it is made: a long text
// need never be built whole. CryptoError from hex() when OpenSSL failed.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;
    void add(QByteArrayView bytes);
    // 64 lowercase hex digits; once.
    QString hex();

private:
    struct Context;
    std::unique_ptr<Context> ctx_;
    bool ok_ = false;
};

// PBKDF2 with HMAC-SHA256. ArgumentError when iterations < 1.
SecureBytes pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt, int iterations, int length);
// The master-key derivation on the calling thread (workers, tools).
SecureBytes deriveMkBlocking(const QString& password, const MkKdfParams& params);
// The master-key derivation on a background worker; never blocks the caller.
QCoro::Task<SecureBytes> deriveMk(QString password, MkKdfParams params);
// The same derivation from secret bytes (the text of a recovery key), which
// stay in wiped buffers throughout.
QCoro::Task<SecureBytes> deriveKey(SecureBytes secret, MkKdfParams params);

// Raw AES-256-GCM without associated data.
struct GcmOutput {
    QByteArray ciphertext;
    QByteArray tag;
};
GcmOutput aesGcmEncrypt(const SecureBytes& key, const QByteArray& nonce, const QByteArray& plaintext);
// CryptoError (code "decrypt_failed") when the tag does not verify.
QByteArray aesGcmDecrypt(const SecureBytes& key, const QByteArray& nonce, const QByteArray& ciphertext,
                         const QByteArray& tag);

// Sealed text: compact JSON {"nonce","mac","ct"} of base64 strings.
QByteArray encryptBytesWithDek(const SecureBytes& key, const QByteArray& plaintext);
QByteArray encryptTextWithDek(const SecureBytes& key, const QString& text);
// Accepts the JSON form and the same text base64-encoded once more.
// CryptoError on a malformed input (code "sealed_format") or a failed tag
// check (code "decrypt_failed").
QByteArray decryptBytesWithDek(const SecureBytes& key, const QByteArray& sealed);
QString decryptTextWithDek(const SecureBytes& key, const QByteArray& sealed);

// Where a sealed text goes while it is made: `append` takes it in order, and
// `patch` then writes the tag over the slot left for it at `offset` (the tag
// comes last but stands before the ciphertext).
struct SealSink {
    std::function<void(const char* data, qsizetype n)> append;
    std::function<void(qsizetype offset, const char* data, qsizetype n)> patch;
};
// The sealed text of the parts joined, byte for byte what the sealers above
// give for the joined text and the same nonce, made without joining the parts
// or holding the sealed text: a document of megabytes goes straight to a file.
void encryptPartsWithDekInto(const SecureBytes& key, const std::vector<QByteArrayView>& parts, const SealSink& sink);
void encryptPartsWithDekInto(const SecureBytes& key, const QByteArray& nonce, const std::vector<QByteArrayView>& parts,
                             const SealSink& sink);

// The nonce of deterministic sealing: the first 12 bytes of SHA-256(content).
QByteArray contentNonce(const QByteArray& content);
// Sealing whose nonce comes from the content, so the same content under the
// same key always gives the same text (and different contents never share a
// nonce). `fixedNonce`, when a caller passes one, must be exactly that nonce:
// a nonce chosen any other way could repeat under the key.
QByteArray encryptBytesWithDekDeterministic(const SecureBytes& key, const QByteArray& plaintext);
QByteArray encryptBytesWithDekDeterministic(const SecureBytes& key, const QByteArray& plaintext,
                                            const QByteArray& fixedNonce);

// Whether the text is sealed text in its JSON form: after leading blanks it
// starts with "{", parses as an object and has "ct", "nonce" and "mac".
bool looksLikeSecretBoxJson(const QByteArray& text);

Wrapped wrapDek(const SecureBytes& kek, const SecureBytes& dek);
// A fresh data key, its wrap under `kek` and `extraBytes` more random bytes
// (a new note's id), drawn from the secure generator in one call: for a few
// bytes each call costs far more than what it draws.
NewWrappedKey newWrappedKey(const SecureBytes& kek, int extraBytes);
// CryptoError when the wrap does not open under `kek` or is malformed.
SecureBytes unwrapDek(const SecureBytes& kek, const Wrapped& wrapped);

// Opens many wraps made under one key: the cipher is keyed once, not once a
// wrap (most of a wrap's opening), and a wrap is read from its stored form
// without copies. For one thread; its key and cipher state are wiped when it
// goes.
class DekUnwrapper {
public:
    explicit DekUnwrapper(const SecureBytes& kek);
    ~DekUnwrapper();
    DekUnwrapper(const DekUnwrapper&) = delete;
    DekUnwrapper& operator=(const DekUnwrapper&) = delete;

    // unwrapDek(kek, Wrapped::fromJson(wrap)), failures included.
    SecureBytes unwrap(const Json& wrap);
    bool opensUnder(const SecureBytes& kek) const { return kek_ == kek; }

private:
    SecureBytes kek_;
    struct Cipher;
    std::unique_ptr<Cipher> cipher_;
};

// Large documents are sealed and opened off the calling thread; the worker
// gets copies of the key and the text and shares nothing.
QCoro::Task<QByteArray> encryptStringInBackground(SecureBytes key, QString text);
// Opens and parses; CryptoError when the content is not a JSON object.
Json decryptAndParse(const SecureBytes& key, const QByteArray& sealed);
// The same on a worker.
QCoro::Task<Json> decryptAndParseInBackground(SecureBytes key, QByteArray sealed);

}  // namespace crypto_core
