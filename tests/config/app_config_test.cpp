#include "config/app_config.h"
#include "config/qv_config.h"
#include "l10n/s.h"

#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>

namespace {

TEST(AppConfig, StageFromVersion) {
    struct Case {
        const char* version;
        std::optional<QString> stage;
    };
    const Case cases[] = {
        {"1.4.0", std::nullopt},
        {"1.4.0+12", std::nullopt},
        {"1.4.0-beta", "Beta"},
        {"1.4.0-beta+12", "Beta"},
        {"1.4.0-beta.2+57", "Beta.2"},
        {"2.0.0-rc-1", "Rc"},
        {"1.4.0-", "Release"},
        {"1.4.0-+57", "Release"},
        {"1.0.0-RC", "RC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(AppConfig::stageFromVersion(c.version), c.stage);
    }
}

TEST(AppConfig, InitReportsThisBuild) {
    AppConfig::init();
    EXPECT_EQ(AppConfig::version(), QStringLiteral(TESSIK_VERSION));
    EXPECT_TRUE(QRegularExpression("^[0-9]+$").match(AppConfig::buildNumber()).hasMatch()) << AppConfig::buildNumber().toStdString();
    EXPECT_EQ(AppConfig::stage(), AppConfig::stageFromVersion(TESSIK_VERSION).value_or("Release"));
    EXPECT_EQ(AppConfig::displayVersion(), AppConfig::version() + " (Stage: " + AppConfig::stage() + ", Build " +
                                               AppConfig::buildNumber() + ")");

    const QString date = AppConfig::buildDate();
    EXPECT_TRUE(QRegularExpression("^[0-9]+-[0-9]{2}-[0-9]{2}$").match(date).hasMatch()) << date.toStdString();
    EXPECT_TRUE(QDate::fromString(date, Qt::ISODate).isValid());
    EXPECT_TRUE(AppConfig::legalese().contains(date.left(4)));
}

TEST(AppConfig, LabelsFollowTheInterfaceLanguage) {
    S::init(std::make_shared<AppLocalizationsZh>());
    EXPECT_EQ(AppConfig::buildDatePrefix(), "编译日期:");
    EXPECT_EQ(QVConfig::defaultFont(), "系统默认");
    S::init(std::make_shared<AppLocalizationsEn>());
    EXPECT_EQ(AppConfig::buildDatePrefix(), "Build Date:");
    EXPECT_EQ(QVConfig::defaultFont(), "System Default");
    S::resetForTesting();

    EXPECT_TRUE(QVConfig::isDefaultFont(""));
    EXPECT_TRUE(QVConfig::isDefaultFont("系统默认"));
    EXPECT_TRUE(QVConfig::isDefaultFont("System Default"));
    EXPECT_FALSE(QVConfig::isDefaultFont("Noto Sans CJK SC"));
}

}  // namespace
