#include "platform/local_auth.h"
#include "services/local_auth_service/local_auth_service.h"
#include "support/coro.h"

#include <gtest/gtest.h>

namespace {

class LocalAuthTest : public ::testing::Test {
protected:
    void TearDown() override {
        LocalAuthPlatform::setInstance(nullptr);
        LocalAuthService::resetForTests();
    }

    MemoryLocalAuth* install() {
        auto p = std::make_unique<MemoryLocalAuth>();
        MemoryLocalAuth* raw = p.get();
        LocalAuthPlatform::setInstance(std::move(p));
        LocalAuthService::resetForTests();
        return raw;
    }
};

}  // namespace

TEST_F(LocalAuthTest, ThisPlatformReportsNoLocalAuthentication) {
    LocalAuthPlatform::setInstance(std::make_unique<UnavailableLocalAuth>());
    LocalAuthService::resetForTests();
    EXPECT_FALSE(LocalAuthService::isSupported());
    EXPECT_FALSE(runSync(LocalAuthService::authenticate(QStringLiteral("Verify to unlock vault"))));
}

TEST_F(LocalAuthTest, AuthenticateReturnsThePlatformsAnswerAndFalseOnErrors) {
    MemoryLocalAuth* platform = install();
    EXPECT_TRUE(runSync(LocalAuthService::authenticate(QStringLiteral("Verify to unlock vault"))));
    EXPECT_EQ(platform->lastReason, QStringLiteral("Verify to unlock vault"));
    platform->answer = false;
    EXPECT_FALSE(runSync(LocalAuthService::authenticate(QStringLiteral("r"))));
    platform->failing = true;
    EXPECT_FALSE(runSync(LocalAuthService::authenticate(QStringLiteral("r"))));
    EXPECT_EQ(platform->prompts, 3);
}

TEST_F(LocalAuthTest, SupportIsDecidedOnceForTheProcess) {
    struct Case {
        bool device, canCheck;
        QStringList bio;
        bool expected;
    };
    const Case cases[] = {{true, false, {}, true},
                          {false, true, {}, true},
                          {false, false, {QStringLiteral("face")}, true},
                          {false, false, {}, false}};
    for (const Case& c : cases) {
        MemoryLocalAuth* p = install();
        p->deviceSupported = c.device;
        p->canCheck = c.canCheck;
        p->biometrics = c.bio;
        EXPECT_EQ(LocalAuthService::isSupported(), c.expected);
        p->deviceSupported = !c.expected;  // later changes are not seen
        p->biometrics = {};
        EXPECT_EQ(LocalAuthService::isSupported(), c.expected);
    }

    MemoryLocalAuth* failing = install();
    failing->failing = true;
    EXPECT_FALSE(LocalAuthService::isSupported());
    failing->failing = false;
    EXPECT_FALSE(LocalAuthService::isSupported());
}
