#include "l10n/s.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

namespace {

class STest : public ::testing::Test {
protected:
    void SetUp() override { S::resetForTesting(); }
    void TearDown() override { S::resetForTesting(); }
};

TEST_F(STest, CurrentBeforeAnyInitRaises) {
    try {
        S::current();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("S.current 为空！\n")));
    }
    // Inline texts produced that early (error paths, tools) fall back to English.
    EXPECT_FALSE(interfaceIsChinese());
    EXPECT_EQ(bilingual("Save", "保存"), "Save");
}

TEST_F(STest, BilingualFollowsTheStoredCatalogue) {
    S::init(std::make_shared<AppLocalizationsZh>());
    EXPECT_TRUE(interfaceIsChinese());
    EXPECT_EQ(bilingual("Save", "保存"), "保存");
    EXPECT_EQ(StateError("Vault is locked", "库已锁定").message(), "库已锁定");

    S::init(std::make_shared<AppLocalizationsEn>());
    EXPECT_FALSE(interfaceIsChinese());
    EXPECT_EQ(bilingual("Save", "保存"), "Save");
    EXPECT_EQ(S::current()->localeName(), "en");
}

TEST_F(STest, InitWithoutCatalogueKeepsThePreviousOne) {
    S::init(nullptr, "fr");
    EXPECT_FALSE(S::hasCurrent());
    const auto zh = std::make_shared<AppLocalizationsZh>();
    S::init(zh);
    S::init(nullptr, "fr");
    EXPECT_EQ(S::current(), zh);
    EXPECT_TRUE(interfaceIsChinese());
}

TEST_F(STest, LocaleSettingChoosesTheCatalogue) {
    S::initFromSetting("zh_TW");
    EXPECT_NE(dynamic_cast<const AppLocalizationsZh*>(S::current().get()), nullptr);
    const auto first = S::current();
    // A rebuild in the same language keeps the object; a change replaces it.
    S::initFromSetting("zh");
    EXPECT_EQ(S::current(), first);
    S::initFromSetting("en");
    EXPECT_NE(dynamic_cast<const AppLocalizationsEn*>(S::current().get()), nullptr);
    EXPECT_EQ(bilingual("Save", "保存"), "Save");
    S::initFromSetting("fr");
    EXPECT_EQ(S::current()->localeName(), "en");
}

TEST_F(STest, SetInterfaceChineseStoresTheMatchingCatalogue) {
    setInterfaceChinese(true);
    EXPECT_EQ(S::current()->localeName(), "zh");
    setInterfaceChinese(false);
    EXPECT_EQ(S::current()->localeName(), "en");
}

}  // namespace
