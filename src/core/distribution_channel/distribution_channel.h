#pragma once
// The distribution channel of this build: whether the interface language is
// fixed and which web addresses the application names. Chosen when the
// program is built (the CMake cache value TESSIK_CHANNEL, "global" or "sc");
// nothing is read from a file or changed while it runs.
#include <QtCore/QString>

#include <optional>

enum class DistributionChannel { global, sc };

// One channel's own values; an absent one falls back to the product's.
struct ChannelConfig {
    std::optional<QString> locale;
    std::optional<QString> websiteUrl;
    std::optional<QString> supportEmail;
    std::optional<QString> termsUrl;
    std::optional<QString> privacyUrl;
    std::optional<QString> updateFeedUrl;
};

namespace distribution {

ChannelConfig configFor(DistributionChannel channel);

// The values of a configuration with the product defaults filled in.
bool languageLocked(const ChannelConfig& config);
QString websiteUrl(const ChannelConfig& config);
QString supportEmail(const ChannelConfig& config);
QString termsUrl(const ChannelConfig& config);
QString privacyUrl(const ChannelConfig& config);
QString updateFeedUrl(const ChannelConfig& config);
// The product's download page, for a feed entry that names no link.
QString downloadPageUrl();

}  // namespace distribution

// The build's channel and its values.
DistributionChannel kChannel();
const ChannelConfig& kChannelConfig();
bool kLanguageLocked();
QString kWebsiteUrl();
QString kSupportEmail();
QString kTermsUrl();
QString kPrivacyUrl();
QString kUpdateFeedUrl();
