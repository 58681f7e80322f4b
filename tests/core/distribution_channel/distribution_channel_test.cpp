// The channel table: a global build names the product's pages and leaves the
// language to the user; the Chinese channel fixes Chinese and names its own.
#include "core/distribution_channel/distribution_channel.h"

#include <gtest/gtest.h>

#include <QtCore/QUrl>

namespace distribution_channel_test {

TEST(DistributionChannelTest, EachChannelGivesItsOwnPagesAndLanguage) {
    const ChannelConfig global = distribution::configFor(DistributionChannel::global);
    const ChannelConfig sc = distribution::configFor(DistributionChannel::sc);
    EXPECT_FALSE(distribution::languageLocked(global));
    EXPECT_TRUE(distribution::languageLocked(sc));
    EXPECT_EQ(sc.locale, std::optional<QString>(QStringLiteral("zh")));

    struct Case {
        const char* name;
        QString (*get)(const ChannelConfig&);
        const char* globalPath;
        const char* scPath;
    };
    const Case cases[] = {
        {"website", distribution::websiteUrl, "", "/tessik"},
        {"terms", distribution::termsUrl, "/en/terms", "/tessik/terms"},
        {"privacy", distribution::privacyUrl, "/en/privacy", "/tessik/privacy"},
        {"feed", distribution::updateFeedUrl, "/releases/latest.json", "/tessik/releases/latest.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl g(c.get(global));
        const QUrl s(c.get(sc));
        EXPECT_EQ(g.scheme(), QStringLiteral("https"));
        EXPECT_EQ(s.scheme(), QStringLiteral("https"));
        EXPECT_EQ(g.path(), QString::fromLatin1(c.globalPath));
        EXPECT_EQ(s.path(), QString::fromLatin1(c.scPath));
        EXPECT_NE(g.host(), s.host());
    }
    EXPECT_TRUE(distribution::supportEmail(global).contains(QLatin1Char('@')));
    EXPECT_NE(distribution::supportEmail(global), distribution::supportEmail(sc));
    // This build is the global one unless configured otherwise.
    EXPECT_EQ(kChannel(), DistributionChannel::global);
    EXPECT_FALSE(kLanguageLocked());
    EXPECT_EQ(kUpdateFeedUrl(), distribution::updateFeedUrl(global));
}

}  // namespace distribution_channel_test
