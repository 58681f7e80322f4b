#include "core/sync/encrypted_index_codec.h"
#include "foundation/crypto/key_formats.h"
#include "support/json_text.h"
#include "sync_test_fixture.h"

using sync_test::SyncFixture;

namespace tessik::detail_encrypted_index_codec_test {

QCoro::Task<std::optional<QString>> answer(std::optional<QString> password, int* asked) {
    ++*asked;
    co_return password;
}

}  // namespace tessik::detail_encrypted_index_codec_test

TEST_F(SyncFixture, TheCodecSealsCompactlyAndNeverFailsToDecode) {
    const Json doc = parseJson(R"({"version":3,"files":{"a":{"ts":1,"size":2}}})");
    const QByteArray sealed = runSync(codec->encodeAsync(doc));
    EXPECT_TRUE(crypto_core::looksLikeSecretBoxJson(sealed));
    EXPECT_EQ(crypto_core::decryptBytesWithDek(key, sealed), json::dump(doc));
    EXPECT_NE(runSync(codec->encodeAsync(doc)), sealed);  // a fresh nonce every time

    const struct {
        const char* name;
        QByteArray text;
        const char* value;
        bool sealedForm;
        bool opened;
    } cases[] = {
        {"sealed", sealed, R"({"version":3,"files":{"a":{"ts":1,"size":2}}})", true, true},
        {"blank", "  \n\t ", R"({"files":{}})", false, false},
        {"plain", R"(  {"files":{"b":{}}})", R"({"files":{"b":{}}})", false, false},
        {"plain array", "[1]", R"({"files":{}})", false, false},
        {"garbage", "not json", R"({"files":{}})", false, false},
        {"sealed, not an object inside", crypto_core::encryptBytesWithDek(key, "[1,2]"), R"({"files":{}})", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EncryptedIndexCodec::Decoded d = runSync(codec->decodeDetailed(c.text));
        EXPECT_EQ(d.value, parseJson(c.value));
        EXPECT_EQ(d.sealed, c.sealedForm);
        EXPECT_EQ(d.opened, c.opened);
    }
    // Sealed under another key: the sealed object itself, without "files".
    const QByteArray foreign = crypto_core::encryptBytesWithDek(crypto_core::randKey(), json::dump(doc));
    const EncryptedIndexCodec::Decoded d = runSync(codec->decodeDetailed(foreign));
    EXPECT_TRUE(d.sealed);
    EXPECT_FALSE(d.opened);
    EXPECT_FALSE(d.value.contains("files"));
    EXPECT_TRUE(d.value.contains("ct"));
}

TEST_F(SyncFixture, TheKeySupplierPrefersTheOpenVaultAndDerivesOnceOtherwise) {
    namespace t = tessik::detail_encrypted_index_codec_test;
    const MkKdfParams params = MkKdfParams::newDefault(1000);
    write(QStringLiteral("mk.json"), json::dump(params.toJson()));
    const SecureBytes derived = crypto_core::deriveMkBlocking(QStringLiteral("pw"), params);
    int asked = 0;
    std::optional<SecureBytes> open;
    auto codec = EncryptedIndexCodec::withMkJson([&asked] { return t::answer(QStringLiteral("pw"), &asked); },
                                                 [&open] { return open; }, vault);
    const QByteArray sealed = runSync(codec->encodeAsync(parseJson(R"({"x":1})")));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(crypto_core::decryptBytesWithDek(derived, sealed), QByteArray(R"({"x":1})"));
    // Cached: no second question, and the cached key serves every later use.
    for (int use = 0; use < 3; ++use) EXPECT_EQ(runSync(codec->decodeAsync(sealed)), parseJson(R"({"x":1})")) << use;
    EXPECT_EQ(asked, 1);
    // After invalidation the open vault's key comes first, and no question.
    open = crypto_core::randKey();
    codec->invalidateCache();
    const QByteArray underOpen = runSync(codec->encodeAsync(parseJson(R"({"x":2})")));
    EXPECT_EQ(crypto_core::decryptBytesWithDek(*open, underOpen), QByteArray(R"({"x":2})"));
    EXPECT_EQ(asked, 1);
    // Two that need the key at once get it from one question.
    open.reset();
    codec->invalidateCache();
    auto first = codec->encodeAsync(parseJson(R"({"x":3})"));
    auto second = codec->encodeAsync(parseJson(R"({"x":4})"));
    EXPECT_EQ(crypto_core::decryptBytesWithDek(derived, runSync(std::move(second))), QByteArray(R"({"x":4})"));
    EXPECT_EQ(crypto_core::decryptBytesWithDek(derived, runSync(std::move(first))), QByteArray(R"({"x":3})"));
    EXPECT_EQ(asked, 2);
    // Whitespace never asks for a key.
    auto askingCodec = EncryptedIndexCodec::withMkJson([&asked] { return t::answer(std::nullopt, &asked); },
                                                       [] { return std::optional<SecureBytes>(); }, vault);
    EXPECT_EQ(runSync(askingCodec->decodeAsync("   ")), parseJson(R"({"files":{}})"));
    EXPECT_EQ(asked, 2);
}

TEST_F(SyncFixture, WithoutAPasswordOrAnMkJsonTheCodecCannotSeal) {
    namespace t = tessik::detail_encrypted_index_codec_test;
    int asked = 0;
    auto none = [] { return std::optional<SecureBytes>(); };
    auto refusing = EncryptedIndexCodec::withMkJson([&asked] { return t::answer(QString(), &asked); }, none, vault);
    try {
        runSync(refusing->encodeAsync(Json::object()));
        ADD_FAILURE() << "sealed without a key";
    } catch (const StateError& e) {
        EXPECT_EQ(e.en(), QStringLiteral("mk.json not found, cannot derive master key"));
        EXPECT_EQ(e.zh(), QStringLiteral("mk.json 不存在，无法派生主密钥"));
    }
    EXPECT_EQ(asked, 0);
    write(QStringLiteral("mk.json"), json::dump(MkKdfParams::newDefault(1000).toJson()));
    try {
        runSync(refusing->encodeAsync(Json::object()));
        ADD_FAILURE() << "sealed without a key";
    } catch (const StateError& e) {
        EXPECT_EQ(e.en(), QStringLiteral("SYNC_NEEDS_PASSWORD"));
    }
    EXPECT_EQ(asked, 1);
    // Opening the same way falls back to reading the text as it is.
    const QByteArray sealed = crypto_core::encryptBytesWithDek(crypto_core::randKey(), "{}");
    EXPECT_FALSE(runSync(refusing->decodeAsync(sealed)).contains("files"));
}
