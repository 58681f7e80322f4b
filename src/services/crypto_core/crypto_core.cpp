#include "services/crypto_core/crypto_core.h"

#include "services/crypto_core/key_formats.h"
#include "utils/coro.h"

#include <QtCore/QStringDecoder>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

namespace crypto_core {
namespace {

CryptoError formatError(const QString& detail) {
    return CryptoError(QStringLiteral("Sealed data is malformed: %1").arg(detail),
                       QStringLiteral("加密数据格式错误：%1").arg(detail), QStringLiteral("sealed_format"));
}

CryptoError decryptError() {
    return CryptoError(QStringLiteral("Sealed data does not open with this key (wrong key or altered data)"),
                       QStringLiteral("无法用此密钥解密（密钥错误或数据被改动）"), QStringLiteral("decrypt_failed"));
}

// Fetched once: implicit fetching on every call costs more than sealing a
// small value.
const EVP_CIPHER* gcmCipher() {
    static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    return cipher;
}

const EVP_MD* sha256Md() {
    static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return md;
}

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

void requireKey(const SecureBytes& key) {
    if (key.size() != kKeyBytes) {
        throw ArgumentError(QStringLiteral("A key must be exactly 32 bytes"), QStringLiteral("密钥必须为 32 字节"));
    }
}

QByteArray sealToText(const QByteArray& nonce, const GcmOutput& out) {
    const QByteArray n = nonce.toBase64();
    const QByteArray m = out.tag.toBase64();
    const QByteArray c = out.ciphertext.toBase64();
    QByteArray text;
    text.reserve(n.size() + m.size() + c.size() + 32);
    text.append("{\"nonce\":\"").append(n).append("\",\"mac\":\"").append(m).append("\",\"ct\":\"").append(c).append(
        "\"}");
    return text;
}

struct SealedParts {
    QByteArray nonce;
    QByteArray tag;
    QByteArray ciphertext;
};

// The form every writer of this system produces; read without a JSON parser
// because the ciphertext of a large document is megabytes of base64.
bool splitCanonical(const QByteArray& text, QByteArray* n, QByteArray* m, QByteArray* c) {
    static const QByteArray p1 = "{\"nonce\":\"";
    static const QByteArray p2 = "\",\"mac\":\"";
    static const QByteArray p3 = "\",\"ct\":\"";
    static const QByteArray p4 = "\"}";
    if (!text.startsWith(p1) || !text.endsWith(p4)) return false;
    const qsizetype a = p1.size();
    const qsizetype b = text.indexOf('"', a);
    if (b < 0 || text.mid(b, p2.size()) != p2) return false;
    const qsizetype c0 = b + p2.size();
    const qsizetype d = text.indexOf('"', c0);
    if (d < 0 || text.mid(d, p3.size()) != p3) return false;
    const qsizetype e0 = d + p3.size();
    const qsizetype f = text.indexOf('"', e0);
    if (f != text.size() - p4.size()) return false;
    if (text.indexOf('\\') >= 0) return false;
    *n = text.mid(a, b - a);
    *m = text.mid(c0, d - c0);
    *c = text.mid(e0, f - e0);
    return true;
}

QByteArray memberB64(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end()) throw formatError(QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
    if (!it->is_string()) throw formatError(QStringLiteral("\"%1\" is not a string").arg(QLatin1String(key)));
    const std::string& s = it->get_ref<const std::string&>();
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

std::optional<Json> parseSealedObject(const QByteArray& text) {
    auto parsed = json::parse(text);
    if (!parsed) return std::nullopt;
    return parsed;
}

SealedParts splitSealed(const QByteArray& sealed) {
    QByteArray n, m, c;
    if (!splitCanonical(sealed, &n, &m, &c)) {
        std::optional<Json> obj = parseSealedObject(sealed);
        if (!obj) {
            // The older form: the whole sealed text base64-encoded once more.
            QByteArray inner;
            try {
                inner = b64d(sealed.trimmed());
            } catch (const CryptoError&) {
                throw formatError(QStringLiteral("neither sealed JSON nor its base64 form"));
            }
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString innerText = utf8.decode(inner);
            if (utf8.hasError()) throw formatError(QStringLiteral("the base64 form is not UTF-8 text"));
            const QByteArray innerBytes = innerText.toUtf8();
            if (!splitCanonical(innerBytes, &n, &m, &c)) {
                obj = parseSealedObject(innerBytes);
                if (!obj) throw formatError(QStringLiteral("the base64 form holds no JSON"));
            }
        }
        if (obj) {
            if (!obj->is_object()) throw formatError(QStringLiteral("not a JSON object"));
            c = memberB64(*obj, "ct");
            n = memberB64(*obj, "nonce");
            m = memberB64(*obj, "mac");
        }
    }
    SealedParts parts;
    parts.nonce = b64d(n);
    parts.tag = b64d(m);
    parts.ciphertext = b64d(c);
    // A shorter tag would weaken the authentication; another nonce length is
    // not a form this system writes.
    if (parts.nonce.size() != kNonceBytes) throw formatError(QStringLiteral("the nonce is not 12 bytes"));
    if (parts.tag.size() != kTagBytes) throw formatError(QStringLiteral("the tag is not 16 bytes"));
    return parts;
}

QString utf8OrThrow(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString s = utf8.decode(bytes);
    if (utf8.hasError()) throw formatError(QStringLiteral("the plaintext is not UTF-8 text"));
    return s;
}

}  // namespace

QByteArray randBytes(int count) {
    QByteArray out(count, Qt::Uninitialized);
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1) {
        throw CryptoError(QStringLiteral("The secure random generator failed"), QStringLiteral("安全随机数生成失败"),
                          QStringLiteral("rng_failed"));
    }
    return out;
}

SecureBytes randKey() {
    SecureBytes key(kKeyBytes);
    if (RAND_bytes(key.data(), kKeyBytes) != 1) {
        throw CryptoError(QStringLiteral("The secure random generator failed"), QStringLiteral("安全随机数生成失败"),
                          QStringLiteral("rng_failed"));
    }
    return key;
}

QString b64e(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }

QString b64e(const SecureBytes& bytes) {
    QByteArray raw = bytes.toByteArray();
    QString out = b64e(raw);
    wipeBytes(raw);
    return out;
}

QByteArray b64d(const QByteArray& text) {
    auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok) {
        throw CryptoError(QStringLiteral("Malformed base64 text"), QStringLiteral("base64 文本格式错误"),
                          QStringLiteral("bad_base64"));
    }
    return std::move(result.decoded);
}

QByteArray b64d(const QString& text) {
    for (QChar ch : text) {
        if (ch.unicode() > 0x7f) {
            throw CryptoError(QStringLiteral("Malformed base64 text"), QStringLiteral("base64 文本格式错误"),
                              QStringLiteral("bad_base64"));
        }
    }
    return b64d(text.toLatin1());
}

QByteArray sha256(const QByteArray& bytes) {
    QByteArray out(32, Qt::Uninitialized);
    unsigned int len = 0;
    if (EVP_Digest(bytes.constData(), static_cast<size_t>(bytes.size()), reinterpret_cast<unsigned char*>(out.data()),
                   &len, sha256Md(), nullptr) != 1 ||
        len != 32) {
        throw CryptoError(QStringLiteral("SHA-256 failed"), QStringLiteral("SHA-256 计算失败"));
    }
    return out;
}

QString sha256Hex(const QByteArray& bytes) { return QString::fromLatin1(sha256(bytes).toHex()); }

SecureBytes pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt, int iterations, int length) {
    if (iterations < 1) {
        throw ArgumentError(QStringLiteral("The iteration count must be at least 1"),
                            QStringLiteral("迭代次数必须至少为 1"));
    }
    SecureBytes out(length);
    if (PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                          iterations, sha256Md(), length, out.data()) != 1) {
        throw CryptoError(QStringLiteral("Key derivation failed"), QStringLiteral("密钥派生失败"));
    }
    return out;
}

SecureBytes deriveMkBlocking(const QString& password, const MkKdfParams& params) {
    const QByteArray salt = b64d(params.salt);
    QByteArray pwd = password.toUtf8();
    try {
        SecureBytes key = pbkdf2HmacSha256(pwd, salt, params.iter, kKeyBytes);
        wipeBytes(pwd);
        return key;
    } catch (...) {
        wipeBytes(pwd);
        throw;
    }
}

QCoro::Task<SecureBytes> deriveMk(QString password, MkKdfParams params) {
    auto job = [password = std::move(password), params = std::move(params)] { return deriveMkBlocking(password, params); };
    co_return co_await coro::inBackground(std::move(job));
}

GcmOutput aesGcmEncrypt(const SecureBytes& key, const QByteArray& nonce, const QByteArray& plaintext) {
    requireKey(key);
    if (nonce.size() != kNonceBytes) {
        throw ArgumentError(QStringLiteral("fixedNonce must be exactly 12 bytes"),
                            QStringLiteral("fixedNonce 必须正好为 12 字节"));
    }
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    GcmOutput out;
    out.ciphertext.resize(plaintext.size());
    out.tag.resize(kTagBytes);
    int len = 0;
    bool ok = ctx && EVP_EncryptInit_ex2(ctx.get(), gcmCipher(), key.data(),
                                         reinterpret_cast<const unsigned char*>(nonce.constData()), nullptr) == 1;
    if (ok && !plaintext.isEmpty()) {
        ok = EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.ciphertext.data()), &len,
                               reinterpret_cast<const unsigned char*>(plaintext.constData()),
                               static_cast<int>(plaintext.size())) == 1;
    }
    int fin = 0;
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.ciphertext.data()) + len, &fin) == 1;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, out.tag.data()) == 1;
    if (!ok) throw CryptoError(QStringLiteral("Encryption failed"), QStringLiteral("加密失败"));
    return out;
}

QByteArray aesGcmDecrypt(const SecureBytes& key, const QByteArray& nonce, const QByteArray& ciphertext,
                         const QByteArray& tag) {
    requireKey(key);
    if (nonce.size() != kNonceBytes) throw formatError(QStringLiteral("the nonce is not 12 bytes"));
    if (tag.size() != kTagBytes) throw formatError(QStringLiteral("the tag is not 16 bytes"));
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    QByteArray plain(ciphertext.size(), Qt::Uninitialized);
    int len = 0;
    bool ok = ctx && EVP_DecryptInit_ex2(ctx.get(), gcmCipher(), key.data(),
                                         reinterpret_cast<const unsigned char*>(nonce.constData()), nullptr) == 1;
    if (ok && !ciphertext.isEmpty()) {
        ok = EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                               reinterpret_cast<const unsigned char*>(ciphertext.constData()),
                               static_cast<int>(ciphertext.size())) == 1;
    }
    QByteArray tagCopy = tag;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tagCopy.data()) == 1;
    int fin = 0;
    ok = ok && EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &fin) == 1;
    if (!ok) {
        wipeBytes(plain);
        throw decryptError();
    }
    return plain;
}

QByteArray encryptBytesWithDek(const SecureBytes& key, const QByteArray& plaintext) {
    const QByteArray nonce = randBytes(kNonceBytes);
    return sealToText(nonce, aesGcmEncrypt(key, nonce, plaintext));
}

QByteArray encryptTextWithDek(const SecureBytes& key, const QString& text) {
    return encryptBytesWithDek(key, text.toUtf8());
}

QByteArray decryptBytesWithDek(const SecureBytes& key, const QByteArray& sealed) {
    SealedParts parts = splitSealed(sealed);
    return aesGcmDecrypt(key, parts.nonce, parts.ciphertext, parts.tag);
}

QString decryptTextWithDek(const SecureBytes& key, const QByteArray& sealed) {
    return utf8OrThrow(decryptBytesWithDek(key, sealed));
}

QByteArray contentNonce(const QByteArray& content) { return sha256(content).left(kNonceBytes); }

QByteArray encryptBytesWithDekDeterministic(const SecureBytes& key, const QByteArray& plaintext) {
    const QByteArray nonce = contentNonce(plaintext);
    return sealToText(nonce, aesGcmEncrypt(key, nonce, plaintext));
}

QByteArray encryptBytesWithDekDeterministic(const SecureBytes& key, const QByteArray& plaintext,
                                            const QByteArray& fixedNonce) {
    if (fixedNonce.size() != kNonceBytes) {
        throw ArgumentError(QStringLiteral("fixedNonce must be exactly 12 bytes"),
                            QStringLiteral("fixedNonce 必须正好为 12 字节"));
    }
    if (fixedNonce != contentNonce(plaintext)) {
        throw ArgumentError(QStringLiteral("fixedNonce does not match the content hash"),
                            QStringLiteral("fixedNonce 与内容哈希不符"), QStringLiteral("nonce_mismatch"));
    }
    return encryptBytesWithDekDeterministic(key, plaintext);
}

bool looksLikeSecretBoxJson(const QByteArray& text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    if (i >= text.size() || text[i] != '{') return false;
    QByteArray n, m, c;
    if (splitCanonical(text, &n, &m, &c)) return true;
    auto obj = json::parse(text);
    return obj && obj->is_object() && obj->contains("ct") && obj->contains("nonce") && obj->contains("mac");
}

Wrapped wrapDek(const SecureBytes& kek, const SecureBytes& dek) {
    const QByteArray nonce = randBytes(kNonceBytes);
    QByteArray raw = dek.toByteArray();
    GcmOutput out = aesGcmEncrypt(kek, nonce, raw);
    wipeBytes(raw);
    return Wrapped{b64e(out.ciphertext), b64e(nonce), b64e(out.tag)};
}

SecureBytes unwrapDek(const SecureBytes& kek, const Wrapped& wrapped) {
    const QByteArray ct = b64d(wrapped.ct);
    const QByteArray nonce = b64d(wrapped.nonce);
    const QByteArray tag = b64d(wrapped.mac);
    QByteArray raw = aesGcmDecrypt(kek, nonce, ct, tag);
    SecureBytes key = SecureBytes::fromByteArray(raw);
    wipeBytes(raw);
    return key;
}

QCoro::Task<QByteArray> encryptStringInBackground(SecureBytes key, QString text) {
    auto job = [key = std::move(key), text = std::move(text)] { return encryptTextWithDek(key, text); };
    co_return co_await coro::inBackground(std::move(job));
}

QCoro::Task<Json> decryptAndParseInBackground(SecureBytes key, QByteArray sealed) {
    auto job = [key = std::move(key), sealed = std::move(sealed)] {
        QByteArray plain = decryptBytesWithDek(key, sealed);
        auto obj = json::parseObject(plain);
        wipeBytes(plain);
        if (!obj) throw formatError(QStringLiteral("the opened content is not a JSON object"));
        return std::move(*obj);
    };
    co_return co_await coro::inBackground(std::move(job));
}

}  // namespace crypto_core
