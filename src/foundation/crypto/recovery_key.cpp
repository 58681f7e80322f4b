#include "foundation/crypto/recovery_key.h"

#include "foundation/crypto/crypto_core.h"

#include <openssl/crypto.h>

#include <vector>

namespace {

constexpr char kAlphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
constexpr int kChecksumBytes = 4;

int digitOf(QChar ch) {
    const char16_t c = ch.unicode();
    for (int i = 0; i < 58; ++i) {
        if (kAlphabet[i] == c) return i;
    }
    return -1;
}

QByteArray checksumOf(const QByteArray& bytes) {
    return crypto_core::sha256(crypto_core::sha256(bytes)).left(kChecksumBytes);
}

QString group(const QString& text) {
    QStringList parts;
    for (qsizetype i = 0; i < text.size(); i += 5) parts << text.mid(i, 5);
    return parts.join(QLatin1Char('-'));
}

}  // namespace

QString RecoveryKey::base58Encode(const QByteArray& bytes) {
    qsizetype zeros = 0;
    while (zeros < bytes.size() && bytes[zeros] == 0) ++zeros;
    // Base-58 digits, least significant first.
    std::vector<unsigned char> digits;
    for (qsizetype i = zeros; i < bytes.size(); ++i) {
        int carry = static_cast<unsigned char>(bytes[i]);
        for (auto& d : digits) {
            carry += d * 256;
            d = static_cast<unsigned char>(carry % 58);
            carry /= 58;
        }
        while (carry > 0) {
            digits.push_back(static_cast<unsigned char>(carry % 58));
            carry /= 58;
        }
    }
    QString out(zeros, QLatin1Char('1'));
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) out.append(QLatin1Char(kAlphabet[*it]));
    std::fill(digits.begin(), digits.end(), 0);
    return out;
}

std::optional<QByteArray> RecoveryKey::base58Decode(const QString& text) {
    qsizetype ones = 0;
    while (ones < text.size() && text[ones] == QLatin1Char('1')) ++ones;
    // Bytes, least significant first.
    std::vector<unsigned char> bytes;
    for (qsizetype i = ones; i < text.size(); ++i) {
        const int d = digitOf(text[i]);
        if (d < 0) return std::nullopt;
        int carry = d;
        for (auto& b : bytes) {
            carry += b * 58;
            b = static_cast<unsigned char>(carry & 0xff);
            carry >>= 8;
        }
        while (carry > 0) {
            bytes.push_back(static_cast<unsigned char>(carry & 0xff));
            carry >>= 8;
        }
    }
    QByteArray out(ones, '\0');
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) out.append(static_cast<char>(*it));
    std::fill(bytes.begin(), bytes.end(), 0);
    return out;
}

SecureBytes RecoveryKey::generate() { return crypto_core::randKey(); }

QString RecoveryKey::encode(const SecureBytes& key) {
    QByteArray payload = key.toByteArray();
    payload.append(checksumOf(payload));
    const QString text = group(base58Encode(payload));
    wipeBytes(payload);
    return text;
}

std::optional<SecureBytes> RecoveryKey::decode(const QString& text) {
    QString compact;
    compact.reserve(text.size());
    for (QChar ch : text) {
        if (ch == QLatin1Char('-') || ch.isSpace()) continue;
        compact.append(ch);
    }
    if (compact.isEmpty()) return std::nullopt;
    std::optional<QByteArray> raw = base58Decode(compact);
    if (!raw || raw->size() < kChecksumBytes + 1) return std::nullopt;
    QByteArray body = raw->left(raw->size() - kChecksumBytes);
    const QByteArray sum = raw->right(kChecksumBytes);
    const QByteArray expected = checksumOf(body);
    const bool ok = CRYPTO_memcmp(sum.constData(), expected.constData(), kChecksumBytes) == 0;
    SecureBytes key = SecureBytes::fromByteArray(body);
    wipeBytes(body);
    wipeBytes(*raw);
    if (!ok) return std::nullopt;
    return key;
}
