#include "foundation/crypto/recovery_key.h"
#include "foundation/crypto/crypto_core.h"

#include <gtest/gtest.h>

TEST(RecoveryKey, Base58MatchesKnownEncodings) {
    struct Case {
        QByteArray bytes;
        const char* text;
    };
    const Case cases[] = {
        {QByteArray(), ""},
        {QByteArray(1, '\0'), "1"},
        {QByteArray("Hello World!"), "2NEpo7TZRRrLZSi2U"},
        {QByteArray::fromHex("0000287fb4cd"), "11233QC4"},
        {QByteArray("The quick brown fox jumps over the lazy dog"),
         "7DdiPPYtxLjCD3wA1po2rvZHTDYjkZYiEtazrfiwJcwnKCizhGFhBGHeRdx"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecoveryKey::base58Encode(c.bytes), QString::fromLatin1(c.text));
        EXPECT_EQ(RecoveryKey::base58Decode(QString::fromLatin1(c.text)), c.bytes) << c.text;
    }
}

TEST(RecoveryKey, EncodedKeysDecodeToTheSameBytesIncludingLeadingZeros) {
    std::vector<SecureBytes> keys;
    for (int i = 0; i < 20; ++i) keys.push_back(RecoveryKey::generate());
    QByteArray zeros = crypto_core::randBytes(32);
    zeros[0] = 0;
    zeros[1] = 0;
    keys.push_back(SecureBytes::fromByteArray(zeros));
    for (const SecureBytes& key : keys) {
        const QString text = RecoveryKey::encode(key);
        const QStringList groups = text.split(QLatin1Char('-'));
        EXPECT_GE(groups.size(), 9);
        for (int i = 0; i + 1 < groups.size(); ++i) EXPECT_EQ(groups[i].size(), 5) << qPrintable(text);
        EXPECT_LE(groups.last().size(), 5);
        EXPECT_EQ(RecoveryKey::decode(text), key) << qPrintable(text);
    }
    EXPECT_TRUE(RecoveryKey::encode(keys.back()).startsWith(QStringLiteral("11")));
}

TEST(RecoveryKey, TypingVariantsAreAcceptedAndTyposAreCaught) {
    const SecureBytes key = RecoveryKey::generate();
    const QString text = RecoveryKey::encode(key);
    QString compact = text;
    compact.remove(QLatin1Char('-'));
    QString spaced = text;
    spaced.replace(QLatin1Char('-'), QLatin1Char(' '));
    QString lines = text;
    lines.replace(QLatin1Char('-'), QStringLiteral("\n"));
    for (const QString& variant : {compact, spaced, lines, QStringLiteral("  ") + text + QStringLiteral(" \n")}) {
        EXPECT_EQ(RecoveryKey::decode(variant), key) << qPrintable(variant);
    }

    // Every single-character change is caught by the checksum.
    const QString alphabet = QStringLiteral("123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz");
    for (int i = 0; i < compact.size(); ++i) {
        QString typo = compact;
        typo[i] = alphabet[(alphabet.indexOf(typo[i]) + 1) % alphabet.size()];
        EXPECT_FALSE(RecoveryKey::isValid(typo)) << i;
    }
    for (QChar outside : {QChar(u'0'), QChar(u'O'), QChar(u'I'), QChar(u'l')}) {
        QString bad = compact;
        bad[3] = outside;
        EXPECT_FALSE(RecoveryKey::isValid(bad));
    }
    for (const char* junk : {"", " - - ", "2NEpo", "1111"}) EXPECT_FALSE(RecoveryKey::isValid(QString::fromLatin1(junk))) << junk;
    // Keys of another length pass as long as the checksum holds.
    QByteArray shortPayload("abc");
    shortPayload.append(crypto_core::sha256(crypto_core::sha256("abc")).left(4));
    EXPECT_EQ(RecoveryKey::decode(RecoveryKey::base58Encode(shortPayload))->toByteArray(), QByteArray("abc"));
}
