#include "l10n/locale_resolution.h"

#include <gtest/gtest.h>

namespace {

TEST(LocaleResolution, SettingIsParsedIntoLanguageAndCountry) {
    EXPECT_EQ(localeFromSetting("system"), std::nullopt);
    EXPECT_EQ(localeFromSetting(""), std::nullopt);
    EXPECT_EQ(localeFromSetting("en"), (AppLocale{"en", ""}));
    EXPECT_EQ(localeFromSetting("zh_TW"), (AppLocale{"zh", "TW"}));
    EXPECT_EQ(localeFromSetting("zh_Hant_TW"), (AppLocale{"zh", "Hant"}));
}

TEST(LocaleResolution, ChineseOnlyForChineseLanguageCodes) {
    struct Case {
        const char* setting;
        std::optional<AppLocale> system;
        const char* expected;
    };
    const std::optional<AppLocale> none;
    const Case cases[] = {
        {"zh", AppLocale{"en", "US"}, "zh"},
        {"zh_TW", none, "zh"},
        {"en", AppLocale{"zh", "CN"}, "en"},
        // A requested language without a catalogue gives English, not the system's.
        {"fr", AppLocale{"zh", "CN"}, "en"},
        {"de", none, "en"},
        {"system", AppLocale{"zh", "CN"}, "zh"},
        {"system", AppLocale{"zh", "HK"}, "zh"},
        {"", AppLocale{"zh", "Hant"}, "zh"},
        {"system", AppLocale{"fr", "FR"}, "en"},
        {"system", none, "en"},
        {"iw", none, "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " / " + (c.system ? c.system->name().toStdString() : "no system"));
        const AppLocale chosen = resolveLocale(localeFromSetting(c.setting), c.system);
        EXPECT_EQ(chosen, (AppLocale{c.expected, ""}));
    }
}

TEST(LocaleResolution, DeprecatedCodesCompareByTheirCurrentForm) {
    EXPECT_EQ(canonicalLanguageCode("iw"), "he");
    EXPECT_EQ(canonicalLanguageCode("in"), "id");
    EXPECT_EQ(canonicalLanguageCode("zh"), "zh");
    const QList<AppLocale> supported = {{"en", ""}, {"he", ""}};
    EXPECT_EQ(resolveLocale(AppLocale{"iw", "IL"}, std::nullopt, supported), (AppLocale{"he", ""}));
}

}  // namespace
