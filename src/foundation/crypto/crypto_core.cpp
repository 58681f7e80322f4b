#include "foundation/crypto/crypto_core.h"
#include "foundation/crypto/crypto_core_padded.h"
#include "foundation/crypto/seal_parts.h"

#include "foundation/crypto/key_formats.h"
#include "utils/coro.h"

#include <QtCore/QStringDecoder>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/modes.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// Standard base64 with "=" padding, written and read in place: Qt's own
// codec is an order of magnitude slower, and sealed documents are megabytes.
constexpr char kB64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct B64Table {
    signed char v[256];
    constexpr B64Table() : v() {
        for (int i = 0; i < 256; ++i) v[i] = -1;
        for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(kB64Chars[i])] = static_cast<signed char>(i);
    }
};
constexpr B64Table kB64Table;

constexpr qsizetype b64Length(qsizetype bytes) { return ((bytes + 2) / 3) * 4; }

#if defined(__x86_64__)
// Twelve bytes to sixteen characters a step: the bytes are spread so that
// each 16-bit lane holds two six-bit groups, which two multiplies move into
// place, and a table by range turns each group into its character. A long
// note's save seals hundreds of kilobytes.
__attribute__((target("ssse3"))) qsizetype b64EncodeBlocks(const unsigned char* p, qsizetype n, char* o) {
    const __m128i spread = _mm_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1);
    const __m128i highMask = _mm_set1_epi32(0x0fc0fc00);
    const __m128i highShift = _mm_set1_epi32(0x04000040);
    const __m128i lowMask = _mm_set1_epi32(0x003f03f0);
    const __m128i lowShift = _mm_set1_epi32(0x01000010);
    // By range: 0..25 'A', 26..51 'a', 52..61 '0', 62 '+', 63 '/'.
    const __m128i offsets = _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                          '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
    qsizetype i = 0;
    for (; i + 16 <= n; i += 12) {
        const __m128i in = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), spread);
        const __m128i six = _mm_or_si128(_mm_mulhi_epu16(_mm_and_si128(in, highMask), highShift),
                                         _mm_mullo_epi16(_mm_and_si128(in, lowMask), lowShift));
        __m128i range = _mm_subs_epu8(six, _mm_set1_epi8(51));
        range = _mm_or_si128(range, _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), six), _mm_set1_epi8(13)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_add_epi8(_mm_shuffle_epi8(offsets, range), six));
        o += 16;
    }
    return i;
}
#endif

qsizetype b64EncodeInto(const unsigned char* p, qsizetype n, char* o) {
    char* start = o;
    qsizetype i = 0;
#if defined(__x86_64__)
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) {
        i = b64EncodeBlocks(p, n, o);
        o += i / 3 * 4;
    }
#endif
    for (; i + 2 < n; i += 3) {
        const unsigned v = (unsigned(p[i]) << 16) | (unsigned(p[i + 1]) << 8) | p[i + 2];
        o[0] = kB64Chars[(v >> 18) & 63];
        o[1] = kB64Chars[(v >> 12) & 63];
        o[2] = kB64Chars[(v >> 6) & 63];
        o[3] = kB64Chars[v & 63];
        o += 4;
    }
    if (i < n) {
        const unsigned v = (unsigned(p[i]) << 16) | (i + 1 < n ? unsigned(p[i + 1]) << 8 : 0u);
        o[0] = kB64Chars[(v >> 18) & 63];
        o[1] = kB64Chars[(v >> 12) & 63];
        o[2] = i + 1 < n ? kB64Chars[(v >> 6) & 63] : '=';
        o[3] = '=';
        o += 4;
    }
    return o - start;
}

// Decoded size of a base64 text, or -1 when its length cannot be base64.
// "=" padding is taken only at the end of a text whose length is a multiple of 4.
qsizetype b64DecodedSize(const char* in, qsizetype n, qsizetype* body) {
    qsizetype pad = 0;
    if (n > 0 && n % 4 == 0) {
        if (in[n - 1] == '=') ++pad;
        if (pad && in[n - 2] == '=') ++pad;
    }
    *body = n - pad;
    if (*body % 4 == 1) return -1;
    return (*body / 4) * 3 + (*body % 4 ? *body % 4 - 1 : 0);
}

#if defined(__x86_64__)
// Sixteen characters to twelve bytes a step: each character's nibbles pick
// bit masks that overlap only outside the alphabet, and one table by the high
// nibble maps a class of characters onto its six bits. Sealed documents are
// megabytes of base64, and the byte-at-a-time loop was a third of opening
// one. Stops at the first block with a stranger; the caller's loop finishes.
__attribute__((target("ssse3"))) qsizetype b64DecodeBlocks(const unsigned char* p, qsizetype n, unsigned char* o) {
    const __m128i lutLo = _mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B,
                                        0x1B, 0x1B, 0x1A);
    const __m128i lutHi = _mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10,
                                        0x10, 0x10, 0x10);
    const __m128i lutRoll = _mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i slash = _mm_set1_epi8(0x2F);
    const __m128i pairs = _mm_set1_epi32(0x01400140);
    const __m128i quads = _mm_set1_epi32(0x00011000);
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    qsizetype i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hi = _mm_and_si128(_mm_srli_epi32(in, 4), nibble);
        const __m128i lo = _mm_and_si128(in, nibble);
        const __m128i bad = _mm_and_si128(_mm_shuffle_epi8(lutLo, lo), _mm_shuffle_epi8(lutHi, hi));
        if (_mm_movemask_epi8(_mm_cmpgt_epi8(bad, _mm_setzero_si128())) != 0) break;
        const __m128i roll = _mm_shuffle_epi8(lutRoll, _mm_add_epi8(_mm_cmpeq_epi8(in, slash), hi));
        const __m128i sixes = _mm_add_epi8(in, roll);
        const __m128i merged = _mm_madd_epi16(_mm_maddubs_epi16(sixes, pairs), quads);
        alignas(16) unsigned char bytes[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(bytes), _mm_shuffle_epi8(merged, order));
        std::memcpy(o, bytes, 12);
        o += 12;
    }
    return i;
}

// The same over thirty-two characters, where the processor has AVX2.
__attribute__((target("avx2"))) qsizetype b64DecodeBlocksAvx2(const unsigned char* p, qsizetype n, unsigned char* o) {
    const __m256i lutLo = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B,
                                           0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                           0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i lutHi = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10,
                                           0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10,
                                           0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    const __m256i lutRoll = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4, -65,
                                             -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i slash = _mm256_set1_epi8(0x2F);
    const __m256i pairs = _mm256_set1_epi32(0x01400140);
    const __m256i quads = _mm256_set1_epi32(0x00011000);
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5, 4, 10,
                                           9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    qsizetype i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i hi = _mm256_and_si256(_mm256_srli_epi32(in, 4), nibble);
        const __m256i lo = _mm256_and_si256(in, nibble);
        const __m256i bad = _mm256_and_si256(_mm256_shuffle_epi8(lutLo, lo), _mm256_shuffle_epi8(lutHi, hi));
        if (!_mm256_testz_si256(bad, bad)) break;
        const __m256i roll = _mm256_shuffle_epi8(lutRoll, _mm256_add_epi8(_mm256_cmpeq_epi8(in, slash), hi));
        const __m256i sixes = _mm256_add_epi8(in, roll);
        const __m256i merged = _mm256_madd_epi16(_mm256_maddubs_epi16(sixes, pairs), quads);
        const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(merged, order), lanes);
        alignas(32) unsigned char bytes[32];
        _mm256_store_si256(reinterpret_cast<__m256i*>(bytes), packed);
        std::memcpy(o, bytes, 24);
        o += 24;
    }
    return i;
}

enum class B64Simd { None, Ssse3, Avx2 };

B64Simd b64Simd() {
    static const B64Simd level = __builtin_cpu_supports("avx2")    ? B64Simd::Avx2
                                 : __builtin_cpu_supports("ssse3") ? B64Simd::Ssse3
                                                                   : B64Simd::None;
    return level;
}
#endif

// Decodes `n` characters without padding; -1 on a character outside the alphabet.
qsizetype b64DecodeInto(const char* in, qsizetype n, unsigned char* o) {
    const auto* p = reinterpret_cast<const unsigned char*>(in);
    unsigned char* start = o;
    qsizetype i = 0;
#if defined(__x86_64__)
    const B64Simd simd = b64Simd();
    if (simd == B64Simd::Avx2) {
        i = b64DecodeBlocksAvx2(p, n, o);
        o += i / 4 * 3;
    }
    if (simd != B64Simd::None) {
        const qsizetype more = b64DecodeBlocks(p + i, n - i, o);
        i += more;
        o += more / 4 * 3;
    }
#endif
    for (; i + 3 < n; i += 4) {
        const int a = kB64Table.v[p[i]], b = kB64Table.v[p[i + 1]], c = kB64Table.v[p[i + 2]], d = kB64Table.v[p[i + 3]];
        if ((a | b | c | d) < 0) return -1;
        const unsigned v = (unsigned(a) << 18) | (unsigned(b) << 12) | (unsigned(c) << 6) | unsigned(d);
        o[0] = static_cast<unsigned char>(v >> 16);
        o[1] = static_cast<unsigned char>(v >> 8);
        o[2] = static_cast<unsigned char>(v);
        o += 3;
    }
    const qsizetype rest = n - i;
    if (rest == 1) return -1;
    if (rest > 1) {
        const int a = kB64Table.v[p[i]], b = kB64Table.v[p[i + 1]], c = rest == 3 ? kB64Table.v[p[i + 2]] : 0;
        if ((a | b | c) < 0) return -1;
        const unsigned v = (unsigned(a) << 18) | (unsigned(b) << 12) | (unsigned(c) << 6);
        *o++ = static_cast<unsigned char>(v >> 16);
        if (rest == 3) *o++ = static_cast<unsigned char>(v >> 8);
    }
    return o - start;
}

QByteArray toB64(const QByteArray& in) {
    QByteArray out(b64Length(in.size()), Qt::Uninitialized);
    b64EncodeInto(reinterpret_cast<const unsigned char*>(in.constData()), in.size(), out.data());
    return out;
}

std::optional<QByteArray> fromB64(QByteArrayView in) {
    qsizetype body = 0;
    const qsizetype size = b64DecodedSize(in.data(), in.size(), &body);
    if (size < 0) return std::nullopt;
    QByteArray out(size, Qt::Uninitialized);
    if (b64DecodeInto(in.data(), body, reinterpret_cast<unsigned char*>(out.data())) != size) return std::nullopt;
    return out;
}

CryptoError base64Error() {
    return CryptoError(QStringLiteral("Malformed base64 text"), QStringLiteral("base64 文本格式错误"),
                       QStringLiteral("bad_base64"));
}

// The cipher runs through a small buffer, so that sealing and opening a large
// document allocate only their result.
constexpr qsizetype kChunkBytes = 3 * 4096;
constexpr qsizetype kChunkChars = 4 * 4096;

constexpr char kP1[] = "{\"nonce\":\"";
constexpr char kP2[] = "\",\"mac\":\"";
constexpr char kP3[] = "\",\"ct\":\"";
constexpr char kP4[] = "\"}";
constexpr qsizetype kL1 = sizeof(kP1) - 1, kL2 = sizeof(kP2) - 1, kL3 = sizeof(kP3) - 1, kL4 = sizeof(kP4) - 1;

QByteArray sealStreaming(const SecureBytes& key, const QByteArray& nonce, const char* plain, qsizetype n) {
    requireKey(key);
    if (nonce.size() != kNonceBytes) {
        throw ArgumentError(QStringLiteral("fixedNonce must be exactly 12 bytes"),
                            QStringLiteral("fixedNonce 必须正好为 12 字节"));
    }
    QByteArray text(kL1 + 16 + kL2 + 24 + kL3 + b64Length(n) + kL4, Qt::Uninitialized);
    char* o = text.data();
    std::memcpy(o, kP1, kL1);
    o += kL1;
    o += b64EncodeInto(reinterpret_cast<const unsigned char*>(nonce.constData()), kNonceBytes, o);
    std::memcpy(o, kP2, kL2);
    o += kL2;
    char* macSlot = o;
    o += 24;
    std::memcpy(o, kP3, kL3);
    o += kL3;

    CtxPtr ctx(EVP_CIPHER_CTX_new());
    bool ok = ctx && EVP_EncryptInit_ex2(ctx.get(), gcmCipher(), key.data(),
                                         reinterpret_cast<const unsigned char*>(nonce.constData()), nullptr) == 1;
    unsigned char buf[kChunkBytes];
    for (qsizetype off = 0; ok && off < n; off += kChunkBytes) {
        const int len = static_cast<int>(std::min(kChunkBytes, n - off));
        int outl = 0;
        ok = EVP_EncryptUpdate(ctx.get(), buf, &outl, reinterpret_cast<const unsigned char*>(plain) + off, len) == 1 &&
             outl == len;
        if (ok) o += b64EncodeInto(buf, outl, o);
    }
    int fin = 0;
    unsigned char tag[kTagBytes];
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), buf, &fin) == 1 && fin == 0;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag) == 1;
    if (!ok) throw CryptoError(QStringLiteral("Encryption failed"), QStringLiteral("加密失败"));
    b64EncodeInto(tag, kTagBytes, macSlot);
    std::memcpy(o, kP4, kL4);
    return text;
}

// `next` gives the parts in order, each valid until the next call, and none
// at the end.
void sealPartsInto(const SecureBytes& key, const QByteArray& nonce,
                   const std::function<std::optional<QByteArrayView>()>& next, const SealSink& sink) {
    requireKey(key);
    if (nonce.size() != kNonceBytes) {
        throw ArgumentError(QStringLiteral("fixedNonce must be exactly 12 bytes"),
                            QStringLiteral("fixedNonce 必须正好为 12 字节"));
    }
    qsizetype at = 0;
    const auto put = [&](const char* data, qsizetype n) {
        sink.append(data, n);
        at += n;
    };
    char small[24];
    put(kP1, kL1);
    put(small, b64EncodeInto(reinterpret_cast<const unsigned char*>(nonce.constData()), kNonceBytes, small));
    put(kP2, kL2);
    const qsizetype macAt = at;
    std::memset(small, 'A', sizeof small);
    put(small, 24);
    put(kP3, kL3);

    CtxPtr ctx(EVP_CIPHER_CTX_new());
    bool ok = ctx && EVP_EncryptInit_ex2(ctx.get(), gcmCipher(), key.data(),
                                         reinterpret_cast<const unsigned char*>(nonce.constData()), nullptr) == 1;
    // Base64 goes out in whole groups of three bytes; the rest waits for the
    // next part, so the text is the one of the joined parts.
    unsigned char buf[kChunkBytes + 2];
    char text[kChunkChars + 4];
    qsizetype held = 0;
    while (ok) {
        const std::optional<QByteArrayView> given = next();
        if (!given) break;
        const QByteArrayView part = *given;
        for (qsizetype off = 0; ok && off < part.size(); off += kChunkBytes) {
            const int len = static_cast<int>(std::min(kChunkBytes, part.size() - off));
            int outl = 0;
            ok = EVP_EncryptUpdate(ctx.get(), buf + held, &outl,
                                   reinterpret_cast<const unsigned char*>(part.data()) + off, len) == 1 &&
                 outl == len;
            if (!ok) break;
            held += outl;
            const qsizetype whole = held / 3 * 3;
            put(text, b64EncodeInto(buf, whole, text));
            std::memmove(buf, buf + whole, static_cast<size_t>(held - whole));
            held -= whole;
        }
    }
    int fin = 0;
    unsigned char tag[kTagBytes];
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), buf + held, &fin) == 1 && fin == 0;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag) == 1;
    if (!ok) throw CryptoError(QStringLiteral("Encryption failed"), QStringLiteral("加密失败"));
    put(text, b64EncodeInto(buf, held, text));
    put(kP4, kL4);
    sink.patch(macAt, small, b64EncodeInto(tag, kTagBytes, small));
}

// The three members of a sealed text as views into `owner` or the input.
struct SealedView {
    QByteArrayView nonce, mac, ct;
    std::string owner[3];
};

// The form every writer of this system produces; read without a JSON parser
// because the ciphertext of a large document is megabytes of base64.
bool splitCanonical(QByteArrayView text, SealedView* v) {
    if (!text.startsWith(QByteArrayView(kP1, kL1)) || !text.endsWith(QByteArrayView(kP4, kL4))) return false;
    const qsizetype a = kL1;
    const qsizetype b = text.indexOf('"', a);
    if (b < 0 || !text.sliced(b).startsWith(QByteArrayView(kP2, kL2))) return false;
    const qsizetype c0 = b + kL2;
    const qsizetype d = text.indexOf('"', c0);
    if (d < 0 || !text.sliced(d).startsWith(QByteArrayView(kP3, kL3))) return false;
    const qsizetype e0 = d + kL3;
    const qsizetype f = text.indexOf('"', e0);
    if (f != text.size() - kL4) return false;
    v->nonce = text.sliced(a, b - a);
    v->mac = text.sliced(c0, d - c0);
    v->ct = text.sliced(e0, f - e0);
    return true;
}

// splitCanonical for a text whose ciphertext is taken to run to its closing
// quote, which is not looked for in it: a quote there is no base64, so the
// text then fails to open and is split again by splitCanonical. A search
// of each note's ciphertext for it was a twentieth of opening the note.
bool splitCanonicalToEnd(QByteArrayView text, SealedView* v) {
    const qsizetype n = text.size();
    if (n < kL1 + kL2 + kL3 + kL4 || std::memcmp(text.data(), kP1, kL1) != 0 ||
        std::memcmp(text.data() + n - kL4, kP4, kL4) != 0) {
        return false;
    }
    const qsizetype a = kL1;
    const qsizetype b = text.indexOf('"', a);
    if (b < 0 || n - b < kL2 || std::memcmp(text.data() + b, kP2, kL2) != 0) return false;
    const qsizetype c0 = b + kL2;
    const qsizetype d = text.indexOf('"', c0);
    if (d < 0 || n - d < kL3 || std::memcmp(text.data() + d, kP3, kL3) != 0) return false;
    const qsizetype e0 = d + kL3;
    const qsizetype f = n - kL4;
    if (f < e0) return false;
    v->nonce = text.sliced(a, b - a);
    v->mac = text.sliced(c0, d - c0);
    v->ct = text.sliced(e0, f - e0);
    return true;
}

void memberInto(const Json& obj, const char* key, std::string& owner, QByteArrayView& view) {
    auto it = obj.find(key);
    if (it == obj.end()) throw formatError(QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
    if (!it->is_string()) throw formatError(QStringLiteral("\"%1\" is not a string").arg(QLatin1String(key)));
    owner = it->get<std::string>();
    view = QByteArrayView(owner.data(), static_cast<qsizetype>(owner.size()));
}

bool viewFromJson(const QByteArray& text, SealedView* v) {
    std::optional<Json> obj = json::parse(text);
    if (!obj) return false;
    if (!obj->is_object()) throw formatError(QStringLiteral("not a JSON object"));
    memberInto(*obj, "ct", v->owner[0], v->ct);
    memberInto(*obj, "nonce", v->owner[1], v->nonce);
    memberInto(*obj, "mac", v->owner[2], v->mac);
    return true;
}

// Finds the members of `sealed`, unwrapping the older base64 form into `inner`.
void splitSealed(const QByteArray& sealed, QByteArray& inner, SealedView* v) {
    if (splitCanonical(sealed, v) || viewFromJson(sealed, v)) return;
    // The older form: the whole sealed text base64-encoded once more.
    std::optional<QByteArray> decoded = fromB64(QByteArrayView(sealed).trimmed());
    if (!decoded) throw formatError(QStringLiteral("neither sealed JSON nor its base64 form"));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString innerText = utf8.decode(*decoded);
    if (utf8.hasError()) throw formatError(QStringLiteral("the base64 form is not UTF-8 text"));
    inner = innerText.toUtf8();
    if (splitCanonical(inner, v) || viewFromJson(inner, v)) return;
    throw formatError(QStringLiteral("the base64 form holds no JSON"));
}

// fromB64 of a member that should decode to `want` bytes, written to `out`
// when it does: no allocation for the nonce and tag of every opening. -1
// when it is no base64 (as fromB64 judges), its decoded size otherwise.
qsizetype b64DecodeSized(QByteArrayView in, unsigned char* out, qsizetype want) {
    qsizetype body = 0;
    const qsizetype size = b64DecodedSize(in.data(), in.size(), &body);
    if (size < 0) return -1;
    if (size != want) return fromB64(in) ? size : -1;
    return b64DecodeInto(in.data(), body, out) == size ? size : -1;
}

// Decrypts the `body` base64 characters of `v.ct` into `plain` (sized for
// them) a chunk at a time through `ctx`, keyed with its nonce, and checks the
// tag. False when the cipher refuses; a chunk that is no base64 wipes `plain`
// and throws.
bool decryptChunks(EVP_CIPHER_CTX* ctx, const SealedView& v, qsizetype body, unsigned char* tag, QByteArray& plain) {
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    unsigned char buf[kChunkBytes];
    qsizetype pos = 0;
    bool ok = true;
    for (qsizetype off = 0; ok && off < body; off += kChunkChars) {
        const qsizetype len = std::min(kChunkChars, body - off);
        const qsizetype got = b64DecodeInto(v.ct.data() + off, len, buf);
        if (got < 0) {
            wipeBytes(plain);
            throw base64Error();
        }
        int outl = 0;
        ok = EVP_DecryptUpdate(ctx, out + pos, &outl, buf, static_cast<int>(got)) == 1;
        pos += outl;
    }
    ok = ok && pos == plain.size() && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, tag) == 1;
    int fin = 0;
    return ok && EVP_DecryptFinal_ex(ctx, out + pos, &fin) == 1;
}

QByteArray openStreaming(const SecureBytes& key, const SealedView& v, qsizetype spare = 0, QByteArray plain = {}) {
    requireKey(key);
    const std::optional<QByteArray> nonce = fromB64(v.nonce);
    const std::optional<QByteArray> tag = fromB64(v.mac);
    if (!nonce || !tag) throw base64Error();
    // A shorter tag would weaken the authentication; another nonce length is
    // not a form this system writes.
    if (nonce->size() != kNonceBytes) throw formatError(QStringLiteral("the nonce is not 12 bytes"));
    if (tag->size() != kTagBytes) throw formatError(QStringLiteral("the tag is not 16 bytes"));
    qsizetype body = 0;
    const qsizetype size = b64DecodedSize(v.ct.data(), v.ct.size(), &body);
    if (size < 0) throw base64Error();

    plain.reserve(size + std::max<qsizetype>(spare, 0));
    plain.resize(size);
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    bool ok = ctx && EVP_DecryptInit_ex2(ctx.get(), gcmCipher(), key.data(),
                                         reinterpret_cast<const unsigned char*>(nonce->constData()), nullptr) == 1;
    QByteArray tagCopy = *tag;
    ok = ok && decryptChunks(ctx.get(), v, body, reinterpret_cast<unsigned char*>(tagCopy.data()), plain);
    if (!ok) {
        wipeBytes(plain);
        throw decryptError();
    }
    return plain;
}

// openStreaming for one of many texts opened in a row, through `ctx`: set
// up for the cipher once (`keyed` tells whether it is) and given only the
// key and nonce after, the nonce and tag decoded on the stack. Fails as
// openStreaming fails.
QByteArray openThrough(EVP_CIPHER_CTX* ctx, bool& keyed, const SecureBytes& key, const SealedView& v, qsizetype spare,
                       QByteArray plain) {
    requireKey(key);
    unsigned char nonce[kNonceBytes];
    unsigned char tag[kTagBytes];
    const qsizetype nonceSize = b64DecodeSized(v.nonce, nonce, kNonceBytes);
    const qsizetype tagSize = b64DecodeSized(v.mac, tag, kTagBytes);
    if (nonceSize < 0 || tagSize < 0) throw base64Error();
    if (nonceSize != kNonceBytes) throw formatError(QStringLiteral("the nonce is not 12 bytes"));
    if (tagSize != kTagBytes) throw formatError(QStringLiteral("the tag is not 16 bytes"));
    qsizetype body = 0;
    const qsizetype size = b64DecodedSize(v.ct.data(), v.ct.size(), &body);
    if (size < 0) throw base64Error();

    plain.reserve(size + std::max<qsizetype>(spare, 0));
    plain.resize(size);
    if (!keyed) keyed = EVP_DecryptInit_ex2(ctx, gcmCipher(), nullptr, nullptr, nullptr) == 1;
    bool ok = keyed && EVP_DecryptInit_ex2(ctx, nullptr, key.data(), nonce, nullptr) == 1;
    ok = ok && decryptChunks(ctx, v, body, tag, plain);
    if (!ok) {
        // Set up afresh next time: a failed opening may leave it in any state.
        keyed = false;
        wipeBytes(plain);
        throw decryptError();
    }
    return plain;
}

QString utf8OrThrow(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString s = utf8.decode(bytes);
    if (utf8.hasError()) throw formatError(QStringLiteral("the plaintext is not UTF-8 text"));
    return s;
}

}  // namespace

void initForProcess() {
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}

namespace {
// Before main and before the other initialisers of the program: only the
// first set-up of the library decides, and a program whose main forgot the
// call (a vault maker) crashed at exit now and then, when a pool thread that
// had sealed was still ending beside the clean-up.
__attribute__((constructor(101))) void initBeforeMain() { initForProcess(); }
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

QString b64e(const QByteArray& bytes) { return QString::fromLatin1(toB64(bytes)); }

QString b64e(const SecureBytes& bytes) {
    QByteArray raw = bytes.toByteArray();
    QString out = b64e(raw);
    wipeBytes(raw);
    return out;
}

SecureBytes b64eSecure(const SecureBytes& bytes) {
    SecureBytes out(b64Length(bytes.size()));
    b64EncodeInto(bytes.data(), bytes.size(), reinterpret_cast<char*>(out.data()));
    return out;
}

QByteArray b64d(const QByteArray& text) {
    std::optional<QByteArray> decoded = fromB64(text);
    if (!decoded) throw base64Error();
    return std::move(*decoded);
}

QByteArray b64d(const QString& text) {
    for (QChar ch : text) {
        if (ch.unicode() > 0x7f) throw base64Error();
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

QString sha256Hex(const std::vector<QByteArrayView>& parts) {
    Sha256Stream hash;
    for (const QByteArrayView& part : parts) hash.add(part);
    return hash.hex();
}

struct Sha256Stream::Context {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
};

Sha256Stream::Sha256Stream() : ctx_(std::make_unique<Context>()) {
    ok_ = ctx_->md && EVP_DigestInit_ex(ctx_->md.get(), sha256Md(), nullptr) == 1;
}

Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::add(QByteArrayView bytes) {
    ok_ = ok_ && EVP_DigestUpdate(ctx_->md.get(), bytes.data(), static_cast<size_t>(bytes.size())) == 1;
}

QString Sha256Stream::hex() {
    QByteArray out(32, Qt::Uninitialized);
    unsigned int len = 0;
    ok_ = ok_ && EVP_DigestFinal_ex(ctx_->md.get(), reinterpret_cast<unsigned char*>(out.data()), &len) == 1 && len == 32;
    if (!ok_) throw CryptoError(QStringLiteral("SHA-256 failed"), QStringLiteral("SHA-256 计算失败"));
    return QString::fromLatin1(out.toHex());
}

// No fuzz target derives a key, and the derivation's loops run alike for any
// input: the fuzzer's coverage there (a call at every comparison) told it
// nothing and was, instrumented, most of the derivation's time.
#if defined(__clang__)
#define TESSIK_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define TESSIK_NO_COVERAGE
#endif

namespace {

// One SHA-256 block holding a 32-byte message that follows a 64-byte block
// already hashed: HMAC's inner hash of a U, and its outer hash of that.
struct HmacTailBlock {
    unsigned char bytes[SHA256_CBLOCK] = {};
    HmacTailBlock() {
        bytes[SHA256_DIGEST_LENGTH] = 0x80;
        const quint64 bits = (SHA256_CBLOCK + SHA256_DIGEST_LENGTH) * 8;
        for (int i = 0; i < 8; ++i) bytes[SHA256_CBLOCK - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    }
};

TESSIK_NO_COVERAGE void storeState(const SHA256_CTX& c, unsigned char* out) {
    for (int i = 0; i < 8; ++i) {
        out[4 * i] = static_cast<unsigned char>(c.h[i] >> 24);
        out[4 * i + 1] = static_cast<unsigned char>(c.h[i] >> 16);
        out[4 * i + 2] = static_cast<unsigned char>(c.h[i] >> 8);
        out[4 * i + 3] = static_cast<unsigned char>(c.h[i]);
    }
}

}  // namespace

// PBKDF2 on SHA-256's block function. The key's two padded blocks are hashed
// once; every later iteration is then two blocks from those states. The
// library's PKCS5_PBKDF2_HMAC copies and wipes two digest contexts an
// iteration, which cost more than the hashing: most of an unlock's
// 600,000 iterations.
TESSIK_NO_COVERAGE SecureBytes pbkdf2HmacSha256(const QByteArray& password, const QByteArray& salt, int iterations, int length) {
    if (iterations < 1) {
        throw ArgumentError(QStringLiteral("The iteration count must be at least 1"),
                            QStringLiteral("迭代次数必须至少为 1"));
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    unsigned char key[SHA256_CBLOCK] = {};
    if (password.size() > SHA256_CBLOCK) {
        SHA256(reinterpret_cast<const unsigned char*>(password.constData()), static_cast<size_t>(password.size()), key);
    } else if (!password.isEmpty()) {
        std::memcpy(key, password.constData(), static_cast<size_t>(password.size()));
    }
    unsigned char pad[SHA256_CBLOCK];
    SHA256_CTX inner0;
    SHA256_CTX outer0;
    for (int i = 0; i < SHA256_CBLOCK; ++i) pad[i] = key[i] ^ 0x36;
    SHA256_Init(&inner0);
    SHA256_Update(&inner0, pad, sizeof pad);
    for (int i = 0; i < SHA256_CBLOCK; ++i) pad[i] = key[i] ^ 0x5c;
    SHA256_Init(&outer0);
    SHA256_Update(&outer0, pad, sizeof pad);

    SecureBytes out(length);
    HmacTailBlock innerBlock;
    HmacTailBlock outerBlock;
    unsigned char t[SHA256_DIGEST_LENGTH];
    SHA256_CTX c;
    for (quint32 index = 1; qsizetype(index - 1) * SHA256_DIGEST_LENGTH < length; ++index) {
        // U1 = HMAC(salt || INT(index)), the only message of its own length.
        const unsigned char be[4] = {static_cast<unsigned char>(index >> 24), static_cast<unsigned char>(index >> 16),
                                     static_cast<unsigned char>(index >> 8), static_cast<unsigned char>(index)};
        c = inner0;
        SHA256_Update(&c, salt.constData(), static_cast<size_t>(salt.size()));
        SHA256_Update(&c, be, sizeof be);
        SHA256_Final(outerBlock.bytes, &c);
        c = outer0;
        SHA256_Update(&c, outerBlock.bytes, SHA256_DIGEST_LENGTH);
        SHA256_Final(innerBlock.bytes, &c);
        std::memcpy(t, innerBlock.bytes, sizeof t);
        for (int n = 1; n < iterations; ++n) {
            c = inner0;
            SHA256_Transform(&c, innerBlock.bytes);
            storeState(c, outerBlock.bytes);
            c = outer0;
            SHA256_Transform(&c, outerBlock.bytes);
            storeState(c, innerBlock.bytes);
            for (int i = 0; i < SHA256_DIGEST_LENGTH; ++i) t[i] ^= innerBlock.bytes[i];
        }
        const qsizetype at = qsizetype(index - 1) * SHA256_DIGEST_LENGTH;
        std::memcpy(out.data() + at, t, static_cast<size_t>(std::min<qsizetype>(SHA256_DIGEST_LENGTH, length - at)));
    }
#pragma GCC diagnostic pop
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(pad, sizeof pad);
    OPENSSL_cleanse(&inner0, sizeof inner0);
    OPENSSL_cleanse(&outer0, sizeof outer0);
    OPENSSL_cleanse(&c, sizeof c);
    OPENSSL_cleanse(innerBlock.bytes, sizeof innerBlock.bytes);
    OPENSSL_cleanse(outerBlock.bytes, sizeof outerBlock.bytes);
    OPENSSL_cleanse(t, sizeof t);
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

QCoro::Task<SecureBytes> deriveKey(SecureBytes secret, MkKdfParams params) {
    auto job = [secret = std::move(secret), params = std::move(params)] {
        const QByteArray salt = b64d(params.salt);
        const QByteArray view = QByteArray::fromRawData(reinterpret_cast<const char*>(secret.data()), secret.size());
        return pbkdf2HmacSha256(view, salt, params.iter, kKeyBytes);
    };
    co_return co_await coro::inBackground(std::move(job));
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
    return sealStreaming(key, randBytes(kNonceBytes), plaintext.constData(), plaintext.size());
}

namespace {

std::function<std::optional<QByteArrayView>()> sealViewsOf(const std::vector<QByteArrayView>& parts) {
    return [&parts, at = size_t(0)]() mutable -> std::optional<QByteArrayView> {
        if (at == parts.size()) return std::nullopt;
        return parts[at++];
    };
}

std::function<std::optional<QByteArrayView>()> sealPulledFrom(const PartSource& source) {
    return [&source, held = QByteArray()]() mutable -> std::optional<QByteArrayView> {
        std::optional<QByteArray> part = source();
        if (!part) return std::nullopt;
        held = std::move(*part);
        return QByteArrayView(held);
    };
}

}  // namespace

void encryptPartsWithDekInto(const SecureBytes& key, const std::vector<QByteArrayView>& parts, const SealSink& sink) {
    sealPartsInto(key, randBytes(kNonceBytes), sealViewsOf(parts), sink);
}

void encryptPartsWithDekInto(const SecureBytes& key, const QByteArray& nonce, const std::vector<QByteArrayView>& parts,
                             const SealSink& sink) {
    sealPartsInto(key, nonce, sealViewsOf(parts), sink);
}

void encryptPartsWithDekInto(const SecureBytes& key, const PartSource& parts, const SealSink& sink) {
    sealPartsInto(key, randBytes(kNonceBytes), sealPulledFrom(parts), sink);
}

void encryptPartsWithDekInto(const SecureBytes& key, const QByteArray& nonce, const PartSource& parts,
                             const SealSink& sink) {
    sealPartsInto(key, nonce, sealPulledFrom(parts), sink);
}

QByteArray encryptTextWithDek(const SecureBytes& key, const QString& text) {
    QByteArray utf8 = text.toUtf8();
    QByteArray sealed = encryptBytesWithDek(key, utf8);
    wipeBytes(utf8);
    return sealed;
}

QByteArray decryptBytesWithDek(const SecureBytes& key, const QByteArray& sealed) {
    return decryptBytesWithDekPadded(key, sealed, 0);
}

QByteArray decryptBytesWithDekPadded(const SecureBytes& key, const QByteArray& sealed, qsizetype spareCapacity) {
    QByteArray inner;
    SealedView view;
    splitSealed(sealed, inner, &view);
    return openStreaming(key, view, spareCapacity);
}

QByteArray decryptBytesWithDekPadded(const SecureBytes& key, const QByteArray& sealed, qsizetype spareCapacity,
                                     QByteArray buffer) {
    QByteArray inner;
    SealedView view;
    splitSealed(sealed, inner, &view);
    return openStreaming(key, view, spareCapacity, std::move(buffer));
}

bool decodeSealedAhead(const QByteArray& sealed, qsizetype spareCapacity, SealedAhead& into) {
    QByteArray inner;
    SealedView view;
    try {
        splitSealed(sealed, inner, &view);
    } catch (const std::exception&) {
        return false;
    }
    if (b64DecodeSized(view.nonce, into.nonce, kNonceBytes) != kNonceBytes) return false;
    if (b64DecodeSized(view.mac, into.tag, kTagBytes) != kTagBytes) return false;
    qsizetype body = 0;
    const qsizetype size = b64DecodedSize(view.ct.data(), view.ct.size(), &body);
    if (size < 0) return false;
    into.text.reserve(size + std::max<qsizetype>(spareCapacity, 0));
    into.text.resize(size);
    if (b64DecodeInto(view.ct.data(), body, reinterpret_cast<unsigned char*>(into.text.data())) != size) {
        into.text.resize(0);
        return false;
    }
    // The characters shared where a text already holds them: the sealed
    // bytes, or the older form's decoded inner text.
    const auto holds = [&](const QByteArray& text) {
        return !text.isEmpty() && view.ct.data() >= text.constData() &&
               view.ct.data() + body <= text.constData() + text.size();
    };
    if (holds(sealed) || holds(inner)) {
        into.source = holds(sealed) ? sealed : inner;
        into.sourceAt = view.ct.data() - into.source.constData();
    } else {
        // One a parser took apart: its characters kept apart.
        into.source = QByteArray(view.ct.data(), body);
        into.sourceAt = 0;
    }
    into.sourceChars = body;
    return true;
}

QByteArray openSealedAhead(const SecureBytes& key, SealedAhead&& ahead) {
    QByteArray plain = std::move(ahead.text);
    requireKey(key);
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    bool ok = ctx && EVP_DecryptInit_ex2(ctx.get(), gcmCipher(), key.data(), ahead.nonce, nullptr) == 1;
    // In place, in pieces whose lengths fit the cipher's int.
    constexpr qsizetype kPiece = qsizetype(1) << 20;
    auto* at = reinterpret_cast<unsigned char*>(plain.data());
    for (qsizetype off = 0; ok && off < plain.size(); off += kPiece) {
        const int len = static_cast<int>(std::min(kPiece, plain.size() - off));
        int outl = 0;
        ok = EVP_DecryptUpdate(ctx.get(), at + off, &outl, at + off, len) == 1 && outl == len;
    }
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, ahead.tag) == 1;
    int fin = 0;
    ok = ok && EVP_DecryptFinal_ex(ctx.get(), at + plain.size(), &fin) == 1;
    if (!ok) {
        wipeBytes(plain);
        throw decryptError();
    }
    return plain;
}

namespace {

const EVP_CIPHER* ctrCipher() {
    static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CTR", nullptr);
    return cipher;
}

// GCM's keystream for a 12-byte nonce over [from, from + len) of the text
// (`from` a whole number of blocks): block i is XORed with the cipher of the
// nonce followed by the 32-bit big-endian count i + 2.
bool keystreamInto(const SecureBytes& key, const unsigned char* nonce, const unsigned char* in, unsigned char* out,
                   qsizetype from, qsizetype len) {
    unsigned char iv[16];
    std::memcpy(iv, nonce, kNonceBytes);
    const auto count = static_cast<uint32_t>(2 + from / 16);
    iv[12] = static_cast<unsigned char>(count >> 24);
    iv[13] = static_cast<unsigned char>(count >> 16);
    iv[14] = static_cast<unsigned char>(count >> 8);
    iv[15] = static_cast<unsigned char>(count);
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    bool ok = ctx && EVP_EncryptInit_ex2(ctx.get(), ctrCipher(), key.data(), iv, nullptr) == 1;
    constexpr qsizetype kStep = qsizetype(1) << 20;
    for (qsizetype off = 0; ok && off < len; off += kStep) {
        const int n = static_cast<int>(std::min(kStep, len - off));
        int outl = 0;
        ok = EVP_EncryptUpdate(ctx.get(), out + from + off, &outl, in + from + off, n) == 1 && outl == n;
    }
    return ok;
}

// After every ciphertext byte went through `ctx`: whether the sealed tag is
// the one they make (`to` takes nothing more in this mode).
bool tagMatches(EVP_CIPHER_CTX* ctx, const SealedAhead& ahead, unsigned char* to) {
    unsigned char tag[kTagBytes];
    std::memcpy(tag, ahead.tag, kTagBytes);
    int fin = 0;
    return EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, tag) == 1 &&
           EVP_DecryptFinal_ex(ctx, to, &fin) == 1;
}

// Whether the tag verifies over the ciphertext, which is only read: opened
// a step at a time into a small room, wiped after.
bool tagVerifiesOver(const SecureBytes& key, const SealedAhead& ahead) {
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    bool ok = ctx && EVP_DecryptInit_ex2(ctx.get(), gcmCipher(), key.data(), ahead.nonce, nullptr) == 1;
    constexpr qsizetype kStep = qsizetype(1) << 16;
    QByteArray room(kStep, Qt::Uninitialized);
    auto* to = reinterpret_cast<unsigned char*>(room.data());
    const auto* from = reinterpret_cast<const unsigned char*>(ahead.text.constData());
    for (qsizetype off = 0; ok && off < ahead.text.size(); off += kStep) {
        const int n = static_cast<int>(std::min(kStep, ahead.text.size() - off));
        int outl = 0;
        ok = EVP_DecryptUpdate(ctx.get(), to, &outl, from + off, n) == 1 && outl == n;
    }
    ok = ok && tagMatches(ctx.get(), ahead, to);
    wipeBytes(room);
    return ok;
}

// Whether the tag verifies over the ciphertext decoded again from its base64
// (`ahead.text` is being opened in place meanwhile): decoded and opened a
// step at a time into small rooms, wiped after. The decode is the one that
// made `ahead.text`, so the bytes checked are the bytes opened.
bool tagVerifies(const SecureBytes& key, const SealedAhead& ahead, qsizetype textBytes) {
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    bool ok = ctx && EVP_DecryptInit_ex2(ctx.get(), gcmCipher(), key.data(), ahead.nonce, nullptr) == 1;
    ok = ok && ahead.sourceAt >= 0 && ahead.sourceChars >= 0 &&
         ahead.sourceAt + ahead.sourceChars <= ahead.source.size();
    QByteArray room(kChunkBytes * 2, Qt::Uninitialized);
    auto* sealedPart = reinterpret_cast<unsigned char*>(room.data());
    auto* to = sealedPart + kChunkBytes;
    const char* chars = ahead.source.constData() + (ok ? ahead.sourceAt : 0);
    qsizetype opened = 0;
    for (qsizetype off = 0; ok && off < ahead.sourceChars; off += kChunkChars) {
        const qsizetype len = std::min(kChunkChars, ahead.sourceChars - off);
        const qsizetype got = b64DecodeInto(chars + off, len, sealedPart);
        int outl = 0;
        ok = got >= 0 && EVP_DecryptUpdate(ctx.get(), to, &outl, sealedPart, static_cast<int>(got)) == 1 && outl == got;
        opened += got;
    }
    ok = ok && opened == textBytes;
    ok = ok && tagMatches(ctx.get(), ahead, to);
    wipeBytes(room);
    return ok;
}

}  // namespace

bool OpenedApart::fits(qsizetype textBytes) {
    // The count of 32 bits must not wrap: GCM's wraps within them, the
    // counter mode's would carry.
    return textBytes >= 0 && textBytes / 16 < qsizetype(0xFFFFFFF0);
}

OpenedApart::OpenedApart(const SecureBytes& key, SealedAhead& ahead, int lanes) {
    requireKey(key);
    if (!fits(ahead.text.size())) return;
    auto* text = reinterpret_cast<unsigned char*>(ahead.text.data());
    open(key, ahead, text, text, lanes, true);
}

OpenedApart::OpenedApart(const SecureBytes& key, const SealedAhead& ahead, unsigned char* out, int lanes) {
    requireKey(key);
    if (!fits(ahead.text.size())) return;
    open(key, ahead, reinterpret_cast<const unsigned char*>(ahead.text.constData()), out, lanes, false);
}

void OpenedApart::open(const SecureBytes& key, const SealedAhead& ahead, const unsigned char* in, unsigned char* out,
                       int lanes, bool fromSource) {
    // Before the check starts: opened in place, the text may be taken away
    // once this returns.
    const qsizetype size = ahead.text.size();
    const auto check = [key, &ahead, size, fromSource] {
        return fromSource ? tagVerifies(key, ahead, size) : tagVerifiesOver(key, ahead);
    };
    try {
        check_ = std::thread([this, check] { verdict_ = check(); });
    } catch (const std::system_error&) {
        verdict_ = check();
    }
    const int n = std::max(lanes, 1);
    // Whole blocks to each thread.
    const qsizetype share = (size / n + 15) / 16 * 16;
    std::vector<std::thread> helpers;
    std::vector<char> done(static_cast<size_t>(n), 0);
    auto part = [&](int i) {
        const qsizetype from = std::min(size, share * i);
        const qsizetype to = i == n - 1 ? size : std::min(size, share * (i + 1));
        done[static_cast<size_t>(i)] = keystreamInto(key, ahead.nonce, in, out, from, to - from) ? 1 : 0;
    };
    try {
        for (int i = 1; i < n; ++i) helpers.emplace_back(part, i);
    } catch (const std::system_error&) {
        // The parts without a thread are written here.
    }
    part(0);
    for (size_t i = 0; i < helpers.size(); ++i) helpers[i].join();
    for (int i = static_cast<int>(helpers.size()) + 1; i < n; ++i) part(i);
    written_ = std::all_of(done.begin(), done.end(), [](char d) { return d != 0; });
}

OpenedApart::~OpenedApart() {
    if (check_.joinable()) check_.join();
}

bool OpenedApart::verified() {
    if (check_.joinable()) check_.join();
    return written_ && verdict_;
}

struct SealOpener::Cipher {
    CtxPtr ctx;
    bool keyed = false;
};

SealOpener::SealOpener() : cipher_(std::make_unique<Cipher>()) {}

// Freeing the context cleanses its key schedule.
SealOpener::~SealOpener() = default;

QByteArray SealOpener::open(const SecureBytes& key, const QByteArray& sealed, qsizetype spareCapacity,
                            QByteArray buffer) {
    Cipher& c = *cipher_;
    if (!c.ctx) c.ctx.reset(EVP_CIPHER_CTX_new());
    SealedView view;
    // A text that does not open so is split and opened as below, so that it
    // fails (or opens) with the same words.
    if (c.ctx && splitCanonicalToEnd(sealed, &view)) {
        try {
            return openThrough(c.ctx.get(), c.keyed, key, view, spareCapacity, std::move(buffer));
        } catch (...) {
            buffer = QByteArray();
        }
    }
    QByteArray inner;
    splitSealed(sealed, inner, &view);
    if (!c.ctx) return openStreaming(key, view, spareCapacity, std::move(buffer));
    return openThrough(c.ctx.get(), c.keyed, key, view, spareCapacity, std::move(buffer));
}

QString decryptTextWithDek(const SecureBytes& key, const QByteArray& sealed) {
    return utf8OrThrow(decryptBytesWithDek(key, sealed));
}

QByteArray contentNonce(const QByteArray& content) { return sha256(content).left(kNonceBytes); }

QByteArray encryptBytesWithDekDeterministic(const SecureBytes& key, const QByteArray& plaintext) {
    return sealStreaming(key, contentNonce(plaintext), plaintext.constData(), plaintext.size());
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
    return sealStreaming(key, fixedNonce, plaintext.constData(), plaintext.size());
}

bool looksLikeSecretBoxJson(const QByteArray& text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    if (i >= text.size() || text[i] != '{') return false;
    SealedView view;
    if (splitCanonical(text, &view)) return true;
    auto obj = json::parse(text);
    return obj && obj->is_object() && obj->contains("ct") && obj->contains("nonce") && obj->contains("mac");
}

namespace {

Wrapped wrapDekWithNonce(const SecureBytes& kek, const SecureBytes& dek, const QByteArray& nonce) {
    QByteArray raw = dek.toByteArray();
    GcmOutput out = aesGcmEncrypt(kek, nonce, raw);
    wipeBytes(raw);
    return Wrapped{b64e(out.ciphertext), b64e(nonce), b64e(out.tag)};
}

}  // namespace

Wrapped wrapDek(const SecureBytes& kek, const SecureBytes& dek) { return wrapDekWithNonce(kek, dek, randBytes(kNonceBytes)); }

NewWrappedKey newWrappedKey(const SecureBytes& kek, int extraBytes) {
    SecureBytes drawn(kKeyBytes + kNonceBytes + std::max(extraBytes, 0));
    if (RAND_bytes(drawn.data(), int(drawn.size())) != 1) {
        throw CryptoError(QStringLiteral("The secure random generator failed"), QStringLiteral("安全随机数生成失败"),
                          QStringLiteral("rng_failed"));
    }
    const auto* at = reinterpret_cast<const char*>(drawn.data());
    NewWrappedKey made;
    made.key = SecureBytes(at, kKeyBytes);
    made.wrap = wrapDekWithNonce(kek, made.key, QByteArray(at + kKeyBytes, kNonceBytes));
    made.extra = QByteArray(at + kKeyBytes + kNonceBytes, drawn.size() - kKeyBytes - kNonceBytes);
    return made;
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

namespace {

#if defined(__x86_64__)
// AES-256 on the processor's own instructions, as the block cipher of
// OpenSSL's GCM functions: through the EVP interface each unwrap of a
// 32-byte key looked up its nonce's and tag's parameters by name, which
// cost more than the cipher's own work. The GCM functions check the tag.
struct alignas(16) Aes256Keys {
    __m128i round[15];
};

__m128i spreadKey(__m128i key) {
    key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
    key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
    return _mm_xor_si128(key, _mm_slli_si128(key, 4));
}

__attribute__((target("aes"))) __m128i oddRoundKey(__m128i twoBefore, __m128i before) {
    return _mm_xor_si128(spreadKey(twoBefore), _mm_shuffle_epi32(_mm_aeskeygenassist_si128(before, 0), 0xaa));
}

__attribute__((target("aes"))) void expandAes256(const unsigned char* key, Aes256Keys& out) {
    __m128i* r = out.round;
    r[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
    r[1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + 16));
    auto even = [](__m128i twoBefore, __m128i assist) {
        return _mm_xor_si128(spreadKey(twoBefore), _mm_shuffle_epi32(assist, 0xff));
    };
    r[2] = even(r[0], _mm_aeskeygenassist_si128(r[1], 0x01));
    r[3] = oddRoundKey(r[1], r[2]);
    r[4] = even(r[2], _mm_aeskeygenassist_si128(r[3], 0x02));
    r[5] = oddRoundKey(r[3], r[4]);
    r[6] = even(r[4], _mm_aeskeygenassist_si128(r[5], 0x04));
    r[7] = oddRoundKey(r[5], r[6]);
    r[8] = even(r[6], _mm_aeskeygenassist_si128(r[7], 0x08));
    r[9] = oddRoundKey(r[7], r[8]);
    r[10] = even(r[8], _mm_aeskeygenassist_si128(r[9], 0x10));
    r[11] = oddRoundKey(r[9], r[10]);
    r[12] = even(r[10], _mm_aeskeygenassist_si128(r[11], 0x20));
    r[13] = oddRoundKey(r[11], r[12]);
    r[14] = even(r[12], _mm_aeskeygenassist_si128(r[13], 0x40));
}

__attribute__((target("aes"))) void aes256EncryptBlock(const unsigned char in[16], unsigned char out[16],
                                                       const void* keys) {
    const __m128i* r = static_cast<const Aes256Keys*>(keys)->round;
    __m128i block = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), r[0]);
    for (int i = 1; i < 14; ++i) block = _mm_aesenc_si128(block, r[i]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_aesenclast_si128(block, r[14]));
}

bool hasAesInstructions() {
    static const bool has = __builtin_cpu_supports("aes");
    return has;
}
#endif

}  // namespace

struct DekUnwrapper::Cipher {
    CtxPtr ctx;
    bool keyed = false;
#if defined(__x86_64__)
    // Set up on the first unwrap; none without AES instructions.
    std::unique_ptr<Aes256Keys> aes;
    GCM128_CONTEXT* gcm = nullptr;
    bool gcmTried = false;

    GCM128_CONTEXT* gcmFor(const SecureBytes& kek) {
        if (gcmTried) return gcm;
        gcmTried = true;
        if (!hasAesInstructions() || kek.size() != kKeyBytes) return nullptr;
        aes = std::make_unique<Aes256Keys>();
        expandAes256(kek.data(), *aes);
        gcm = CRYPTO_gcm128_new(aes.get(), aes256EncryptBlock);
        return gcm;
    }
    // Releasing the GCM context cleanses it (its hash key included).
    ~Cipher() {
        if (gcm) CRYPTO_gcm128_release(gcm);
        if (aes) OPENSSL_cleanse(aes.get(), sizeof *aes);
    }
#endif
};

DekUnwrapper::DekUnwrapper(const SecureBytes& kek) : kek_(kek), cipher_(std::make_unique<Cipher>()) {}

// Freeing the contexts cleanses their key schedules.
DekUnwrapper::~DekUnwrapper() = default;

SecureBytes DekUnwrapper::unwrap(const Json& wrap) {
    // The usual wrap: three strings of the sizes wrapDek writes. Anything
    // else, or a wrap that does not open, takes unwrapDek's own road, so that
    // it fails (or opens) exactly as there.
    auto slow = [&] { return unwrapDek(kek_, Wrapped::fromJson(wrap)); };
    if (kek_.size() != kKeyBytes || !wrap.is_object()) return slow();
    const std::string* parts[3] = {nullptr, nullptr, nullptr};
    for (const auto& [key, value] : wrap.get_ref<const Json::object_t&>()) {
        // Compared inline: a call for each comparison of a member's name.
        const std::string_view name(key);
        const int at = name == "ct" ? 0 : name == "nonce" ? 1 : name == "mac" ? 2 : -1;
        if (at < 0) continue;
        if (!value.is_string()) return slow();
        parts[at] = &value.get_ref<const std::string&>();
    }
    if (!parts[0] || !parts[1] || !parts[2]) return slow();
    // Room for a key (or a little more) and its nonce and tag.
    constexpr qsizetype kMaxCt = 64;
    unsigned char ct[kMaxCt + 3], nonce[kNonceBytes + 3], tag[kTagBytes + 3];
    auto decode = [](const std::string& text, unsigned char* out, qsizetype room) -> qsizetype {
        qsizetype body = 0;
        const qsizetype size = b64DecodedSize(text.data(), qsizetype(text.size()), &body);
        if (size < 0 || size > room) return -1;
        return b64DecodeInto(text.data(), body, out) == size ? size : -1;
    };
    const qsizetype ctSize = decode(*parts[0], ct, kMaxCt);
    if (ctSize <= 0 || decode(*parts[1], nonce, kNonceBytes) != kNonceBytes ||
        decode(*parts[2], tag, kTagBytes) != kTagBytes) {
        return slow();
    }
    Cipher& c = *cipher_;
#if defined(__x86_64__)
    if (GCM128_CONTEXT* gcm = c.gcmFor(kek_)) {
        CRYPTO_gcm128_setiv(gcm, nonce, kNonceBytes);
        SecureBytes key(ctSize);
        if (CRYPTO_gcm128_decrypt(gcm, ct, key.data(), size_t(ctSize)) == 0 &&
            CRYPTO_gcm128_finish(gcm, tag, kTagBytes) == 0) {
            return key;
        }
        // What unwrapDek throws for a wrap of these sizes that does not open.
        throw decryptError();
    }
#endif
    if (!c.ctx) c.ctx.reset(EVP_CIPHER_CTX_new());
    bool ok = c.ctx != nullptr;
    if (ok && !c.keyed) c.keyed = EVP_DecryptInit_ex2(c.ctx.get(), gcmCipher(), kek_.data(), nullptr, nullptr) == 1;
    ok = ok && c.keyed && EVP_DecryptInit_ex2(c.ctx.get(), nullptr, nullptr, nonce, nullptr) == 1;
    SecureBytes key(ctSize);
    int len = 0;
    ok = ok && EVP_DecryptUpdate(c.ctx.get(), key.data(), &len, ct, static_cast<int>(ctSize)) == 1 && len == ctSize;
    ok = ok && EVP_CIPHER_CTX_ctrl(c.ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag) == 1;
    int fin = 0;
    ok = ok && EVP_DecryptFinal_ex(c.ctx.get(), key.data() + len, &fin) == 1;
    if (!ok) {
        // Keyed afresh next time: a failed opening may leave the context in
        // any state.
        c.keyed = false;
        return slow();
    }
    return key;
}

QCoro::Task<QByteArray> encryptStringInBackground(SecureBytes key, QString text) {
    auto job = [key = std::move(key), text = std::move(text)] { return encryptTextWithDek(key, text); };
    co_return co_await coro::inBackground(std::move(job));
}

Json decryptAndParse(const SecureBytes& key, const QByteArray& sealed) {
    QByteArray plain = decryptBytesWithDek(key, sealed);
    auto obj = json::parseObject(plain);
    wipeBytes(plain);
    if (!obj) throw formatError(QStringLiteral("the opened content is not a JSON object"));
    return std::move(*obj);
}

QCoro::Task<Json> decryptAndParseInBackground(SecureBytes key, QByteArray sealed) {
    auto job = [key = std::move(key), sealed = std::move(sealed)] { return decryptAndParse(key, sealed); };
    co_return co_await coro::inBackground(std::move(job));
}

}  // namespace crypto_core
