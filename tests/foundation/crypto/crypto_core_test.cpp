#include "foundation/crypto/crypto_core.h"
#include "foundation/crypto/crypto_core_padded.h"
#include "foundation/crypto/seal_parts.h"
#include "foundation/crypto/key_formats.h"
#include "support/coro.h"
#include "support/helpers.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <QtCore/QProcess>
#include <QtCore/QTimer>

using namespace crypto_core;

namespace {

SecureBytes keyFromHex(const char* hex) { return SecureBytes::fromByteArray(QByteArray::fromHex(hex)); }

SecureBytes testKey(char fill = 7) { return SecureBytes::fromByteArray(QByteArray(32, fill)); }

Json sealedJson(const QByteArray& sealed) { return json::parse(sealed).value_or(Json()); }

QByteArray withMember(const QByteArray& sealed, const char* key, const Json& value) {
    Json j = sealedJson(sealed);
    j[key] = value;
    return json::dump(j);
}

QByteArray withoutMember(const QByteArray& sealed, const char* key) {
    Json j = sealedJson(sealed);
    j.erase(key);
    return json::dump(j);
}

// Flips one bit of a base64 member's decoded bytes.
QByteArray flipped(const QByteArray& sealed, const char* key) {
    Json j = sealedJson(sealed);
    QByteArray raw = b64d(json::toQ(j[key].get<std::string>()));
    raw[0] = static_cast<char>(raw[0] ^ 0x01);
    j[key] = json::toStd(b64e(raw));
    return json::dump(j);
}

// What an opening gave: its text (with the 64 bytes of room asked for), or
// the error it failed with.
std::string openOutcome(const std::function<QByteArray()>& open) {
    try {
        const QByteArray plain = open();
        if (plain.capacity() - plain.size() < 64) return "no spare room";
        return "text " + plain.toStdString();
    } catch (const CryptoError& e) {
        return "CryptoError " + e.code().toStdString();
    } catch (const AppError& e) {
        return "AppError " + e.code().toStdString();
    }
}

}  // namespace

// RFC 7914 section 11 and the widely published PBKDF2-HMAC-SHA256 vectors.
TEST(CryptoCore, Pbkdf2MatchesPublishedVectors) {
    struct Case {
        const char* password;
        const char* salt;
        int iterations;
        int length;
        const char* hex;
    };
    const Case cases[] = {
        {"passwd", "salt", 1, 64,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b845"
         "b1e30bd509112041d3a19783"},
        {"Password", "NaCl", 80000, 64,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b51c9b3176a272bde"
         "bba1d078478f62b397f33c8d"},
        {"password", "salt", 1, 32, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {"password", "salt", 4096, 32, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
    };
    for (const Case& c : cases) {
        const SecureBytes out = pbkdf2HmacSha256(c.password, c.salt, c.iterations, c.length);
        EXPECT_EQ(out.toByteArray().toHex(), QByteArray(c.hex)) << c.password << " / " << c.iterations;
    }
    EXPECT_THROW(pbkdf2HmacSha256("p", "s", 0, 32), ArgumentError);
}

// The derivation hashes from precomputed pad states; OpenSSL's own PBKDF2 is
// the reference for the shapes the published vectors miss: keys around and
// past the block size (hashed first), empty and long salts, outputs that end
// inside a block or span several.
TEST(CryptoCore, Pbkdf2AgreesWithOpenSslAcrossKeySaltAndOutputShapes) {
    struct Case {
        int passwordBytes;
        int saltBytes;
        int iterations;
        int length;
    };
    const Case cases[] = {
        {0, 16, 3, 32},   {1, 0, 2, 32},    {63, 16, 5, 32},  {64, 16, 5, 32},  {65, 16, 5, 32},
        {200, 16, 7, 32}, {8, 100, 2, 32},  {8, 55, 2, 32},   {8, 56, 2, 32},   {8, 16, 1, 1},
        {8, 16, 9, 31},   {8, 16, 9, 33},   {8, 16, 9, 64},   {8, 16, 9, 100},  {32, 32, 1000, 32},
    };
    for (const Case& c : cases) {
        QByteArray password(c.passwordBytes, '\0');
        QByteArray salt(c.saltBytes, '\0');
        for (int i = 0; i < password.size(); ++i) password[i] = char(i * 7 + 1);
        for (int i = 0; i < salt.size(); ++i) salt[i] = char(255 - i * 3);
        QByteArray expected(c.length, '\0');
        ASSERT_EQ(PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                                    reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                                    c.iterations, EVP_sha256(), c.length, reinterpret_cast<unsigned char*>(expected.data())),
                  1);
        EXPECT_EQ(pbkdf2HmacSha256(password, salt, c.iterations, c.length).toByteArray().toHex(), expected.toHex())
            << c.passwordBytes << "-byte key, " << c.saltBytes << "-byte salt, " << c.iterations << " iterations, "
            << c.length << " bytes";
    }
}

TEST(CryptoCore, DeriveMkFeedsUtf8PasswordAndDecodedSaltToPbkdf2) {
    const MkKdfParams params(b64e(QByteArray("salt")), 4096);
    const SecureBytes key = runSync(deriveMk(QStringLiteral("password"), params));
    EXPECT_EQ(key.toByteArray().toHex(), QByteArray("c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"));

    const QString chinese = QStringLiteral("密码 pässwörd");
    EXPECT_EQ(runSync(deriveMk(chinese, params)), pbkdf2HmacSha256(chinese.toUtf8(), "salt", 4096, 32));
    EXPECT_THROW(runSync(deriveMk(chinese, MkKdfParams(QStringLiteral("not base64!"), 10))), CryptoError);
}

TEST(CryptoCore, DeriveMkLeavesTheEventLoopRunning) {
    int ticks = 0;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    // Long enough to be seen: a blocking derivation would starve the timer.
    (void)runSync(deriveMk(QStringLiteral("pw"), MkKdfParams(b64e(QByteArray(16, 'x')), 300000)));
    EXPECT_GT(ticks, 3);
}

// The AES-256 cases (13 to 15, no associated data) of the GCM standard's test vectors.
TEST(CryptoCore, AesGcmMatchesNistVectors) {
    struct Case {
        const char* key;
        const char* iv;
        const char* plain;
        const char* cipher;
        const char* tag;
    };
    const Case cases[] = {
        {"0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000", "", "",
         "530f8afbc74536b9a963b4f1c4cb738b"},
        {"0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000",
         "00000000000000000000000000000000", "cea7403d4d606b6e074ec5d3baf39d18", "d0d1c8a799996bf0265b98b5d48ab919"},
        {"feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
         "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0d"
         "e657ba637b391aafd255",
         "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba"
         "7a0abcc9f662898015ad",
         "b094dac5d93471bdec1a502270e3cc6c"},
    };
    for (const Case& c : cases) {
        const SecureBytes key = keyFromHex(c.key);
        const QByteArray iv = QByteArray::fromHex(c.iv);
        const GcmOutput out = aesGcmEncrypt(key, iv, QByteArray::fromHex(c.plain));
        EXPECT_EQ(out.ciphertext.toHex(), QByteArray(c.cipher));
        EXPECT_EQ(out.tag.toHex(), QByteArray(c.tag));
        EXPECT_EQ(aesGcmDecrypt(key, iv, out.ciphertext, out.tag).toHex(), QByteArray(c.plain));
        // The sealed-text reader opens the same bytes in the stored form.
        const QByteArray sealed = "{\"nonce\":\"" + iv.toBase64() + "\",\"mac\":\"" + out.tag.toBase64() +
                                  "\",\"ct\":\"" + out.ciphertext.toBase64() + "\"}";
        EXPECT_EQ(decryptBytesWithDek(key, sealed).toHex(), QByteArray(c.plain));
    }
}

TEST(CryptoCore, SealedTextHasTheStoredShapeAndRoundTrips) {
    const SecureBytes key = testKey();
    const QString text = QStringLiteral("Grüße, 你好 — notes");
    const QByteArray sealed = encryptTextWithDek(key, text);
    EXPECT_FALSE(sealed.contains(' '));
    EXPECT_FALSE(sealed.contains('\n'));
    const Json j = sealedJson(sealed);
    ASSERT_TRUE(j.is_object());
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"nonce", "mac", "ct"}));
    EXPECT_EQ(j["nonce"].get<std::string>().size(), 16u);
    EXPECT_EQ(j["mac"].get<std::string>().size(), 24u);
    EXPECT_EQ(b64d(json::toQ(j["ct"].get<std::string>())).size(), text.toUtf8().size());
    EXPECT_EQ(decryptTextWithDek(key, sealed), text);

    // The older form: the whole sealed text base64-encoded once more.
    EXPECT_EQ(decryptTextWithDek(key, sealed.toBase64()), text);
    // Two sealings of one text differ (fresh nonce), both open.
    const QByteArray again = encryptTextWithDek(key, text);
    EXPECT_NE(again, sealed);
    EXPECT_EQ(decryptTextWithDek(key, again), text);

    const QByteArray empty = encryptTextWithDek(key, QString());
    EXPECT_EQ(sealedJson(empty)["ct"], "");
    EXPECT_EQ(decryptTextWithDek(key, empty), QString());

    // A hand-formatted object with other member order and spacing still opens.
    const Json parts = sealedJson(sealed);
    Json reordered = Json::object();
    reordered["ct"] = parts["ct"];
    reordered["mac"] = parts["mac"];
    reordered["nonce"] = parts["nonce"];
    EXPECT_EQ(decryptTextWithDek(key, json::dumpPretty(reordered)), text);
}

// Sealing streams through a fixed buffer: sizes around its edges must give
// exactly what the one-shot cipher and Qt's base64 give.
TEST(CryptoCore, StreamedSealingMatchesTheOneShotCipherAtEverySize) {
    const SecureBytes key = testKey(3);
    for (int size : {0, 1, 2, 3, 4, 12287, 12288, 12289, 3 * 12288, 3 * 12288 + 2, 100000}) {
        const QByteArray plain = randBytes(size);
        const QByteArray sealed = encryptBytesWithDekDeterministic(key, plain);
        const GcmOutput expected = aesGcmEncrypt(key, contentNonce(plain), plain);
        const Json j = sealedJson(sealed);
        EXPECT_EQ(QByteArray::fromStdString(j["ct"].get<std::string>()), expected.ciphertext.toBase64()) << size;
        EXPECT_EQ(QByteArray::fromStdString(j["mac"].get<std::string>()), expected.tag.toBase64()) << size;
        EXPECT_EQ(decryptBytesWithDek(key, sealed), plain) << size;
        EXPECT_EQ(b64d(expected.ciphertext.toBase64()), expected.ciphertext) << size;
    }
}

// Sealing from parts writes the very text the whole-text sealer gives: cuts
// inside a base64 group, empty parts and parts across the cipher's buffer
// must not change a byte, and the tag lands in its slot.
TEST(CryptoCore, SealingFromPartsGivesTheTextOfTheJoinedParts) {
    const SecureBytes key = testKey(5);
    const QByteArray plain = randBytes(3 * 12288 + 7);
    const std::vector<std::vector<qsizetype>> cutsOf = {
        {}, {1}, {2, 4}, {0, 0, 5}, {12287, 12289}, {1, 2, 3, 4, 5, 6, 7}, {3 * 12288 + 7}, {100, 20000, 36000}};
    for (const std::vector<qsizetype>& cuts : cutsOf) {
        std::vector<QByteArrayView> parts;
        qsizetype from = 0;
        for (qsizetype cut : cuts) {
            parts.push_back(QByteArrayView(plain).sliced(from, cut - from));
            from = cut;
        }
        parts.push_back(QByteArrayView(plain).sliced(from));
        QByteArray out;
        SealSink sink;
        sink.append = [&out](const char* data, qsizetype n) { out.append(data, n); };
        sink.patch = [&out](qsizetype offset, const char* data, qsizetype n) {
            ASSERT_LE(offset + n, out.size());
            std::memcpy(out.data() + offset, data, size_t(n));
        };
        encryptPartsWithDekInto(key, contentNonce(plain), parts, sink);
        EXPECT_EQ(out, encryptBytesWithDekDeterministic(key, plain)) << cuts.size() << " cuts";
        // Asked for one at a time, each part its own copy let go after use.
        QByteArray pulled;
        sink.append = [&pulled](const char* data, qsizetype n) { pulled.append(data, n); };
        sink.patch = [&pulled](qsizetype offset, const char* data, qsizetype n) {
            ASSERT_LE(offset + n, pulled.size());
            std::memcpy(pulled.data() + offset, data, size_t(n));
        };
        size_t next = 0;
        const PartSource source = [&]() -> std::optional<QByteArray> {
            if (next == parts.size()) return std::nullopt;
            return parts[next++].toByteArray();
        };
        encryptPartsWithDekInto(key, contentNonce(plain), source, sink);
        EXPECT_EQ(next, parts.size());
        EXPECT_EQ(pulled, out) << cuts.size() << " cuts, pulled";
    }
    // The random-nonce form opens like any other sealed text.
    QByteArray out;
    SealSink sink;
    sink.append = [&out](const char* data, qsizetype n) { out.append(data, n); };
    sink.patch = [&out](qsizetype offset, const char* data, qsizetype n) { out.replace(offset, n, QByteArray(data, n)); };
    encryptPartsWithDekInto(key, {QByteArrayView("ab"), QByteArrayView(), QByteArrayView("cdef")}, sink);
    EXPECT_EQ(decryptBytesWithDek(key, out), QByteArray("abcdef"));
    EXPECT_THROW(encryptPartsWithDekInto(key, QByteArray(11, 'n'), std::vector<QByteArrayView>{}, sink), ArgumentError);
}

TEST(CryptoCore, Sha256OfPartsIsTheDigestOfTheJoinedBytes) {
    // Published digests of "abc" and of nothing.
    const QString abc = QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Hex(std::vector<QByteArrayView>{}), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    const std::vector<std::vector<QByteArrayView>> cuts = {
        {"abc"}, {"a", "bc"}, {"ab", "c"}, {"", "abc", ""}, {"a", "", "b", "", "c"}};
    for (const std::vector<QByteArrayView>& parts : cuts) EXPECT_EQ(sha256Hex(parts), abc) << parts.size() << " parts";
    // Past the digest's block size, cut across block boundaries.
    const QByteArray long_ = randBytes(64 * 5 + 3);
    const QByteArrayView v(long_);
    EXPECT_EQ(sha256Hex({v.first(63), v.sliced(63, 2), v.sliced(65)}), sha256Hex(long_));
}

TEST(CryptoCore, EveryCorruptionOfSealedTextFailsWithItsReason) {
    const SecureBytes key = testKey();
    const QByteArray good = encryptTextWithDek(key, QStringLiteral("secret body"));
    struct Case {
        const char* name;
        QByteArray input;
        QString code;
        SecureBytes key;
    };
    const QString format = QStringLiteral("sealed_format");
    const QString decrypt = QStringLiteral("decrypt_failed");
    const QString base64 = QStringLiteral("bad_base64");
    const std::vector<Case> cases = {
        {"nonce bit flipped", flipped(good, "nonce"), decrypt, key},
        {"mac bit flipped", flipped(good, "mac"), decrypt, key},
        {"ct bit flipped", flipped(good, "ct"), decrypt, key},
        {"wrong key", good, decrypt, testKey(8)},
        {"nonce missing", withoutMember(good, "nonce"), format, key},
        {"mac missing", withoutMember(good, "mac"), format, key},
        {"ct missing", withoutMember(good, "ct"), format, key},
        {"nonce not a string", withMember(good, "nonce", 12), format, key},
        {"mac null", withMember(good, "mac", nullptr), format, key},
        {"ct a list", withMember(good, "ct", Json::array()), format, key},
        {"nonce not base64", withMember(good, "nonce", "@@@@"), base64, key},
        {"ct not base64", withMember(good, "ct", "a b c"), base64, key},
        {"nonce 8 bytes", withMember(good, "nonce", json::toStd(b64e(QByteArray(8, 'n')))), format, key},
        {"tag 12 bytes", withMember(good, "mac", json::toStd(b64e(QByteArray(12, 't')))), format, key},
        {"truncated", good.left(good.size() - 7), format, key},
        {"empty", QByteArray(), format, key},
        {"a JSON list", "[1,2,3]", format, key},
        {"null", "null", format, key},
        {"base64 of garbage", QByteArray("not sealed at all").toBase64(), format, key},
    };
    for (const Case& c : cases) {
        try {
            (void)decryptBytesWithDek(c.key, c.input);
            ADD_FAILURE() << c.name << ": opened";
        } catch (const CryptoError& e) {
            EXPECT_EQ(e.code(), c.code) << c.name << ": " << e.what();
            EXPECT_FALSE(e.zh().isEmpty());
        }
    }
}

TEST(CryptoCore, DeterministicSealingTakesItsNonceFromTheContent) {
    const SecureBytes key = testKey();
    const QByteArray image = QByteArray("PNG bytes ") + QByteArray(100, 'p');
    const QByteArray a = encryptBytesWithDekDeterministic(key, image);
    const QByteArray b = encryptBytesWithDekDeterministic(key, image);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b64d(json::toQ(sealedJson(a)["nonce"].get<std::string>())), sha256(image).left(12));
    EXPECT_EQ(decryptBytesWithDek(key, a), image);
    EXPECT_NE(sealedJson(encryptBytesWithDekDeterministic(key, image + "x"))["nonce"], sealedJson(a)["nonce"]);

    // A caller's nonce is accepted only when it is the content's own.
    EXPECT_EQ(encryptBytesWithDekDeterministic(key, image, contentNonce(image)), a);
    for (int len : {11, 13}) {
        try {
            (void)encryptBytesWithDekDeterministic(key, image, QByteArray(len, 'n'));
            ADD_FAILURE() << len;
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.en(), QStringLiteral("fixedNonce must be exactly 12 bytes"));
        }
    }
    try {
        (void)encryptBytesWithDekDeterministic(key, image, contentNonce("another image"));
        ADD_FAILURE() << "a foreign nonce was used";
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("nonce_mismatch"));
    }
}

TEST(CryptoCore, WrappedKeysOpenOnlyUnderTheirKey) {
    const SecureBytes kek = testKey(1);
    const SecureBytes dek = randKey();
    const Wrapped w = wrapDek(kek, dek);
    EXPECT_EQ(b64d(w.ct).size(), 32);
    EXPECT_EQ(unwrapDek(kek, w), dek);
    EXPECT_THROW(unwrapDek(testKey(2), w), CryptoError);
    EXPECT_NE(wrapDek(kek, dek).nonce, w.nonce);

    EXPECT_EQ(json::dumpString(w.toJson()),
              QStringLiteral("{\"ct\":\"%1\",\"nonce\":\"%2\",\"mac\":\"%3\"}").arg(w.ct, w.nonce, w.mac));
    EXPECT_EQ(Wrapped::fromJson(w.toJson()), w);
    for (const char* member : {"ct", "nonce", "mac"}) {
        Json missing = w.toJson();
        missing.erase(member);
        EXPECT_THROW(Wrapped::fromJson(missing), TypeError) << member;
        Json wrongType = w.toJson();
        wrongType[member] = 5;
        EXPECT_THROW(Wrapped::fromJson(wrongType), TypeError) << member;
    }
}

// The keyed-once unwrapper against unwrapDek itself: every wrap opens to the
// same key or fails with the same error, and a failure in the middle of a
// run leaves the wraps after it opening.
// One opener through texts under different keys, failures among them (a
// failed opening leaves its cipher in any state): each gives what a single
// opening gives, and the one after a failure opens again.
TEST(CryptoCore, AnOpenerOpensAndFailsAsTheSingleOpening) {
    const SecureBytes a = testKey(1);
    const SecureBytes b = testKey(2);
    const SecureBytes shortKey = SecureBytes::fromByteArray(QByteArray(16, 3));
    const QByteArray underA = encryptTextWithDek(a, QStringLiteral("under the first key"));
    const QByteArray underB = encryptTextWithDek(b, QString(5000, QLatin1Char('b')));
    const QByteArray empty = encryptTextWithDek(a, QString());
    const struct {
        const char* what;
        const SecureBytes& key;
        QByteArray sealed;
    } cases[] = {
        {"first key", a, underA},
        {"second key", b, underB},
        {"an empty text", a, empty},
        {"wrong key", b, underA},
        {"first key after a wrong one", a, underA},
        {"mac altered", a, flipped(underA, "mac")},
        {"ct altered", b, flipped(underB, "ct")},
        {"second key after an altered text", b, underB},
        {"nonce not base64", a, withMember(underA, "nonce", "@@@@")},
        {"nonce of 8 bytes", a, withMember(underA, "nonce", json::toStd(b64e(QByteArray(8, 'n'))))},
        {"tag of 12 bytes", a, withMember(underA, "mac", json::toStd(b64e(QByteArray(12, 't'))))},
        {"tag not base64 and of the wrong size", a, withMember(underA, "mac", "@@")},
        {"ct not base64", a, withMember(underA, "ct", "a b c")},
        {"an escaped quote inside ct", a, withMember(underA, "ct", "AAAA\"AAAA")},
        {"a bare quote inside ct", a, QByteArray(underA).insert(underA.size() - 6, '"')},
        {"not sealed", a, "[1,2,3]"},
        {"a short key", shortKey, underA},
        {"first key at the end", a, underA},
    };
    SealOpener opener;
    QByteArray buffer;
    for (const auto& c : cases) {
        const std::string expected = openOutcome([&] { return decryptBytesWithDekPadded(c.key, c.sealed, 64); });
        EXPECT_EQ(openOutcome([&] {
                      buffer = opener.open(c.key, c.sealed, 64, std::move(buffer));
                      return buffer;
                  }),
                  expected)
            << c.what;
    }
}

// A text decoded ahead of its key opens to what the single opening gives,
// in the memory it was decoded into; a text of no form that opens is not
// decoded (its caller opens it as before), and the memory stays the caller's.
TEST(CryptoCore, ATextDecodedAheadOpensAndFailsAsTheSingleOpening) {
    const SecureBytes a = testKey(1);
    const SecureBytes b = testKey(2);
    const SecureBytes shortKey = SecureBytes::fromByteArray(QByteArray(16, 3));
    QByteArray large(2'500'000, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i) large[i] = static_cast<char>('a' + (i * 7919) % 26);
    const QByteArray underA = encryptTextWithDek(a, QStringLiteral("under the first key"));
    const QByteArray largeUnderB = encryptBytesWithDek(b, large);
    QByteArray largeBadMiddle = largeUnderB;
    largeBadMiddle[largeBadMiddle.size() / 2] = '*';
    const struct {
        const char* what;
        const SecureBytes& key;
        QByteArray sealed;
        bool decodes;
    } cases[] = {
        {"first key", a, underA, true},
        {"large, in pieces", b, largeUnderB, true},
        {"members in another order", a, withMember(underA, "nonce", sealedJson(underA)["nonce"]), true},
        {"the older base64 form", a, b64e(underA).toLatin1(), true},
        {"an empty text", a, encryptTextWithDek(a, QString()), true},
        {"wrong key", b, underA, true},
        {"mac altered", a, flipped(underA, "mac"), true},
        {"large, ct altered", b, flipped(largeUnderB, "ct"), true},
        {"a short key", shortKey, underA, true},
        {"nonce not base64", a, withMember(underA, "nonce", "@@@@"), false},
        {"nonce of 8 bytes", a, withMember(underA, "nonce", json::toStd(b64e(QByteArray(8, 'n')))), false},
        {"tag of 12 bytes", a, withMember(underA, "mac", json::toStd(b64e(QByteArray(12, 't')))), false},
        {"ct missing", a, withoutMember(underA, "ct"), false},
        {"large, ct not base64 in the middle", b, largeBadMiddle, false},
        {"not sealed", a, "[1,2,3]", false},
    };
    for (const auto& c : cases) {
        const std::string expected = openOutcome([&] { return decryptBytesWithDekPadded(c.key, c.sealed, 64); });
        SealedAhead ahead;
        ahead.text.reserve(3'500'000);
        const char* memory = ahead.text.constData();
        ASSERT_EQ(decodeSealedAhead(c.sealed, 64, ahead), c.decodes) << c.what;
        EXPECT_EQ(ahead.text.constData(), memory) << c.what;
        if (!c.decodes) {
            EXPECT_TRUE(ahead.text.isEmpty()) << c.what;
            continue;
        }
        EXPECT_EQ(openOutcome([&] {
                      QByteArray plain = openSealedAhead(c.key, std::move(ahead));
                      EXPECT_EQ(plain.constData(), memory) << c.what;
                      return plain;
                  }),
                  expected)
            << c.what;
    }
}

// A text opened on several threads, in place of its ciphertext or into room
// of its own, is the single opening's text, whatever its length against the
// cipher's blocks, the threads' shares and the steps of the check's decode,
// and whichever form holds the ciphertext; it verifies exactly when the
// single opening opens.
TEST(CryptoCore, ATextOpenedApartIsTheSingleOpeningsText) {
    const SecureBytes a = testKey(1);
    const SecureBytes b = testKey(2);
    // 12,288 bytes are one step of the check's decode.
    for (const qsizetype size : {qsizetype(0), qsizetype(15), qsizetype(16), qsizetype(17), qsizetype(12'287),
                                 qsizetype(12'288), qsizetype(12'289), qsizetype(1'000'003)}) {
        QByteArray text(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i) text[i] = static_cast<char>((i * 7919) % 251);
        const QByteArray sealed = encryptBytesWithDek(a, text);
        const struct {
            const char* what;
            const SecureBytes& key;
            QByteArray sealed;
        } cases[] = {
            {"as sealed", a, sealed},
            {"members in another order", a, withMember(sealed, "nonce", sealedJson(sealed)["nonce"])},
            {"the older base64 form", a, b64e(sealed).toLatin1()},
            {"wrong key", b, sealed},
            {"mac altered", a, flipped(sealed, "mac")},
            {"ct altered", a, size > 0 ? flipped(sealed, "ct") : flipped(sealed, "mac")},
            {"older form, ct altered", a, b64e(size > 0 ? flipped(sealed, "ct") : flipped(sealed, "mac")).toLatin1()},
        };
        for (const auto& c : cases) {
            const bool opens = openOutcome([&] { return decryptBytesWithDek(c.key, c.sealed); }) ==
                               openOutcome([&] { return text; });
            for (const bool inPlace : {true, false}) {
                for (const int lanes : {1, 3, 4, 7}) {
                    SCOPED_TRACE(testing::Message() << size << " bytes, " << c.what << ", " << lanes << " threads"
                                                    << (inPlace ? ", in place" : ", apart"));
                    SealedAhead ahead;
                    ASSERT_TRUE(decodeSealedAhead(c.sealed, 0, ahead));
                    const QByteArray ciphertext = QByteArray(ahead.text.constData(), ahead.text.size());
                    const char* memory = ahead.text.constData();
                    QByteArray out(ahead.text.size(), Qt::Uninitialized);
                    bool verified = false;
                    if (inPlace) {
                        OpenedApart opening(c.key, ahead, lanes);
                        verified = opening.verified();
                        out = ahead.text;
                        EXPECT_EQ(ahead.text.constData(), memory);
                    } else {
                        OpenedApart opening(c.key, ahead, reinterpret_cast<unsigned char*>(out.data()), lanes);
                        verified = opening.verified();
                        EXPECT_EQ(ahead.text, ciphertext) << "the ciphertext is only read";
                    }
                    EXPECT_EQ(verified, opens);
                    // The text's bytes are the counter mode's whichever key:
                    // the right key's where nothing was altered.
                    if (c.key == a && opens) EXPECT_EQ(out, text);
                    if (size > 0 && c.key == a && std::string(c.what).ends_with("ct altered")) EXPECT_NE(out, text);
                }
            }
        }
    }
}

TEST(CryptoCore, UnwrapperOpensAndFailsAsUnwrapDek) {
    const SecureBytes kek = testKey(1);
    const SecureBytes dek = randKey();
    const Json good = wrapDek(kek, dek).toJson();
    auto with = [&](const char* member, const Json& value) {
        Json j = good;
        j[member] = value;
        return j;
    };
    auto without = [&](const char* member) {
        Json j = good;
        j.erase(member);
        return j;
    };
    auto flippedByte = [&](const char* member) {
        QByteArray raw = b64d(json::toQ(good[member].get<std::string>()));
        raw[1] = static_cast<char>(raw[1] ^ 0x40);
        return with(member, json::toStd(b64e(raw)));
    };
    const SecureBytes shortKey = SecureBytes::fromByteArray(QByteArray(16, 3));
    const struct {
        const char* what;
        Json wrap;
    } cases[] = {
        {"good", good},
        {"another key's wrap", wrapDek(testKey(2), dek).toJson()},
        {"ct altered", flippedByte("ct")},
        {"mac altered", flippedByte("mac")},
        {"nonce altered", flippedByte("nonce")},
        {"ct missing", without("ct")},
        {"mac not a string", with("mac", 5)},
        {"nonce of 8 bytes", with("nonce", json::toStd(b64e(QByteArray(8, 1))))},
        {"mac of 12 bytes", with("mac", json::toStd(b64e(QByteArray(12, 1))))},
        {"ct not base64", with("ct", "@@@@")},
        {"ct not ASCII", with("ct", "\xc3\xa9" "AAA")},
        {"ct empty", with("ct", "")},
        {"ct of 80 bytes", with("ct", json::toStd(b64e(QByteArray(80, 1))))},
        {"an extra member", with("extra", "x")},
        {"not an object", Json::array({1, 2})},
        {"good again", good},
    };
    // What a call gives: the key, or the failure's type and code.
    auto outcome = [](const std::function<SecureBytes()>& open) -> QString {
        try {
            return QStringLiteral("key ") + b64e(open());
        } catch (const CryptoError& e) {
            return QStringLiteral("CryptoError ") + e.code();
        } catch (const AppError& e) {
            return QStringLiteral("AppError ") + e.code();
        }
    };
    for (const SecureBytes* key : {&kek, &shortKey}) {
        DekUnwrapper unwrapper(*key);
        for (const auto& c : cases) {
            const QString expected = outcome([&] { return unwrapDek(*key, Wrapped::fromJson(c.wrap)); });
            EXPECT_EQ(outcome([&] { return unwrapper.unwrap(c.wrap); }), expected) << c.what;
        }
    }
    DekUnwrapper unwrapper(kek);
    EXPECT_EQ(unwrapper.unwrap(good), dek);
    EXPECT_THROW(unwrapper.unwrap(wrapDek(testKey(2), dek).toJson()), CryptoError);
    for (int i = 0; i < 3; ++i) {
        const SecureBytes other = randKey();
        EXPECT_EQ(unwrapper.unwrap(wrapDek(kek, other).toJson()), other);
    }
    // Under keys of every byte, each unwrapper's own round keys.
    for (int i = 0; i < 4; ++i) {
        const SecureBytes randomKek = randKey();
        DekUnwrapper under(randomKek);
        for (int j = 0; j < 3; ++j) {
            const SecureBytes other = randKey();
            EXPECT_EQ(under.unwrap(wrapDek(randomKek, other).toJson()), other);
        }
        EXPECT_THROW(under.unwrap(good), CryptoError);
    }
}

TEST(CryptoCore, KdfParamsReadAndWriteTheirFixedForm) {
    const MkKdfParams a = MkKdfParams::newDefault();
    const MkKdfParams b = MkKdfParams::newDefault();
    EXPECT_EQ(a.iter, 600000);
    EXPECT_EQ(b64d(a.salt).size(), 16);
    EXPECT_NE(a.salt, b.salt);
    EXPECT_EQ(json::dumpString(a.toJson()),
              QStringLiteral("{\"salt\":\"%1\",\"iter\":600000,\"kdf\":\"pbkdf2-hmac-sha256\"}").arg(a.salt));

    const MkKdfParams real = MkKdfParams::fromJson(json::parse(QByteArray("{\"salt\":\"c2FsdA==\",\"iter\":600000.0}")).value());
    EXPECT_EQ(real.iter, 600000);
    EXPECT_EQ(real.salt, QStringLiteral("c2FsdA=="));

    const char* bad[] = {
        "{\"iter\":1000}",
        "{\"salt\":\"c2FsdA==\"}",
        "{\"salt\":5,\"iter\":1000}",
        "{\"salt\":\"c2FsdA==\",\"iter\":\"1000\"}",
        "{\"salt\":\"c2FsdA==\",\"iter\":0}",
        "{\"salt\":\"c2FsdA==\",\"iter\":-3}",
        "{\"salt\":\"c2FsdA==\",\"iter\":1e12}",
        "[]",
    };
    for (const char* text : bad) {
        EXPECT_THROW(MkKdfParams::fromJson(json::parse(QByteArray(text)).value()), TypeError) << text;
    }
}

TEST(CryptoCore, Base64IsStrict) {
    EXPECT_EQ(b64d(QStringLiteral("aGVsbG8=")), QByteArray("hello"));
    for (const char* bad : {"aGVs bG8=", "aGVsbG8*", "a===", "é"}) {
        EXPECT_THROW(b64d(QString::fromUtf8(bad)), CryptoError) << bad;
    }
}

// Long texts are read sixteen characters at a time: every byte value at every
// place of a block, and every length around a block's end, must be taken or
// refused exactly as a strict decoder does.
TEST(CryptoCore, Base64AgreesWithAStrictDecoderAtEveryPlaceAndLength) {
    QByteArray bytes;  // every byte value, each at several offsets in a block
    for (int i = 0; i < 800; ++i) bytes.append(char((i * 73 + 11) & 0xff));
    const QByteArray text = bytes.left(36).toBase64();  // 48 characters, no padding
    const auto strict = QByteArray::AbortOnBase64DecodingErrors;
    for (int at = 0; at < text.size(); ++at) {
        for (int c = 1; c < 256; ++c) {
            QByteArray t = text;
            t[at] = char(c);
            const auto expected = QByteArray::fromBase64Encoding(t, strict);
            if (expected) {
                EXPECT_EQ(b64d(t), *expected) << at << " " << c;
            } else {
                EXPECT_THROW(b64d(t), CryptoError) << at << " " << c;
            }
        }
    }
    for (int n = 0; n <= bytes.size(); ++n) {
        const QByteArray part = bytes.left(n);
        EXPECT_EQ(b64d(part.toBase64()), part) << n;
        EXPECT_EQ(b64e(part), QString::fromLatin1(part.toBase64())) << n;
    }
}

TEST(CryptoCore, LargeDocumentsAreSealedAndOpenedInTheBackground) {
    const SecureBytes key = testKey();
    Json doc = Json::object();
    doc["format"] = "qvnote.primary";
    doc["body"] = std::string(20000, 'x');
    const QByteArray sealed = runSync(encryptStringInBackground(key, json::dumpString(doc)));
    EXPECT_EQ(runSync(decryptAndParseInBackground(key, sealed)), doc);

    const QByteArray list = encryptTextWithDek(key, QStringLiteral("[1,2]"));
    EXPECT_THROW(runSync(decryptAndParseInBackground(key, list)), CryptoError);
    EXPECT_THROW(runSync(decryptAndParseInBackground(testKey(9), sealed)), CryptoError);
}

TEST(CryptoCore, SecureBytesCopiesOwnTheirBuffer) {
    SecureBytes a(QByteArray("0123456789").constData(), 10);
    SecureBytes b = a;
    b.data()[0] = 'X';
    EXPECT_EQ(a.toByteArray(), QByteArray("0123456789"));
    SecureBytes c = std::move(a);
    EXPECT_TRUE(a.isEmpty());  // NOLINT(bugprone-use-after-move): moved-from is empty by design
    EXPECT_EQ(c.size(), 10);
    c.wipe();
    EXPECT_TRUE(c.isEmpty());
}

// The app quits while pool threads may still be sealing; the process must
// end cleanly rather than crash in the crypto library's exit-time clean-up,
// also where main never set the library up (a vault maker that forgot
// crashed now and then; this child, without the library's own set-up, at
// most of its exits).
TEST(CryptoCoreExit, ProcessEndsCleanlyWhileThreadsStillSeal) {
    for (const QString mode : {QStringLiteral("keep"), QStringLiteral("default")}) {
        for (int run = 0; run < 12; ++run) {
            QProcess child;
            child.start(helperPath(QStringLiteral("crypto_exit_helper")), {mode});
            ASSERT_TRUE(child.waitForFinished(20000)) << mode.toStdString() << " " << run;
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit)
                << mode.toStdString() << " " << run << " " << child.readAllStandardError().toStdString();
            EXPECT_EQ(child.exitCode(), 0) << mode.toStdString() << " " << run;
        }
    }
}

// A new key drawn with its wrap's nonce and extra bytes in one call: each
// part fresh, the wrap opening to the key under its key alone.
TEST(CryptoCore, ANewWrappedKeyOpensToItsKeyAndItsPartsAreFresh) {
    const SecureBytes kek = testKey(1);
    const NewWrappedKey a = newWrappedKey(kek, 16);
    const NewWrappedKey b = newWrappedKey(kek, 16);
    EXPECT_EQ(a.key.size(), 32);
    EXPECT_EQ(a.extra.size(), 16);
    EXPECT_EQ(unwrapDek(kek, a.wrap), a.key);
    EXPECT_THROW(unwrapDek(testKey(2), a.wrap), CryptoError);
    EXPECT_NE(a.key, b.key);
    EXPECT_NE(a.wrap.nonce, b.wrap.nonce);
    EXPECT_NE(a.extra, b.extra);
    // The parts of one draw do not overlap.
    EXPECT_NE(a.key.toByteArray().right(16), a.extra);
    EXPECT_NE(b64d(a.wrap.nonce), a.extra.left(12));
    EXPECT_NE(b64d(a.wrap.nonce), a.key.toByteArray().right(12));
    EXPECT_TRUE(newWrappedKey(kek, 0).extra.isEmpty());
}
