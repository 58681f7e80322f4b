#include "core/distribution_channel/distribution_channel.h"

// Given by the build (src/CMakeLists.txt) for this file only.
#ifndef TESSIK_CHANNEL_SC
#define TESSIK_CHANNEL_SC 0
#endif

namespace tessik::detail_distribution_channel {
const char* const kProductSite = "https://tessiknotes.com";
const char* const kProductContact = "support@tessiknotes.com";
const char* const kChineseSite = "https://www.tessiknotes.cn";
}  // namespace tessik::detail_distribution_channel

namespace distribution {

ChannelConfig configFor(DistributionChannel channel) {
    namespace d = tessik::detail_distribution_channel;
    if (channel == DistributionChannel::global) return {};
    const QString site = QString::fromLatin1(d::kChineseSite);
    ChannelConfig sc;
    sc.locale = QStringLiteral("zh");
    sc.websiteUrl = site + QStringLiteral("/tessik");
    sc.supportEmail = QStringLiteral("support@tessiknotes.cn");
    sc.termsUrl = site + QStringLiteral("/tessik/terms");
    sc.privacyUrl = site + QStringLiteral("/tessik/privacy");
    sc.updateFeedUrl = site + QStringLiteral("/tessik/releases/latest.json");
    return sc;
}

bool languageLocked(const ChannelConfig& config) { return config.locale.has_value(); }

QString websiteUrl(const ChannelConfig& config) {
    return config.websiteUrl.value_or(QString::fromLatin1(tessik::detail_distribution_channel::kProductSite));
}

QString supportEmail(const ChannelConfig& config) {
    return config.supportEmail.value_or(QString::fromLatin1(tessik::detail_distribution_channel::kProductContact));
}

QString termsUrl(const ChannelConfig& config) {
    return config.termsUrl.value_or(QString::fromLatin1(tessik::detail_distribution_channel::kProductSite) +
                                    QStringLiteral("/en/terms"));
}

QString privacyUrl(const ChannelConfig& config) {
    return config.privacyUrl.value_or(QString::fromLatin1(tessik::detail_distribution_channel::kProductSite) +
                                      QStringLiteral("/en/privacy"));
}

QString updateFeedUrl(const ChannelConfig& config) {
    return config.updateFeedUrl.value_or(QString::fromLatin1(tessik::detail_distribution_channel::kProductSite) +
                                         QStringLiteral("/releases/latest.json"));
}

QString downloadPageUrl() {
    return QString::fromLatin1(tessik::detail_distribution_channel::kProductSite) + QStringLiteral("/download");
}

}  // namespace distribution

DistributionChannel kChannel() { return TESSIK_CHANNEL_SC ? DistributionChannel::sc : DistributionChannel::global; }

const ChannelConfig& kChannelConfig() {
    static const ChannelConfig config = distribution::configFor(kChannel());
    return config;
}

bool kLanguageLocked() { return distribution::languageLocked(kChannelConfig()); }
QString kWebsiteUrl() { return distribution::websiteUrl(kChannelConfig()); }
QString kSupportEmail() { return distribution::supportEmail(kChannelConfig()); }
QString kTermsUrl() { return distribution::termsUrl(kChannelConfig()); }
QString kPrivacyUrl() { return distribution::privacyUrl(kChannelConfig()); }
QString kUpdateFeedUrl() { return distribution::updateFeedUrl(kChannelConfig()); }
