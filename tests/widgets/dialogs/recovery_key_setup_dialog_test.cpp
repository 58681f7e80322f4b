#include "utils/bilingual.h"
#include "widgets/dialogs/recovery_key_setup_dialog.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString kKey = QStringLiteral("2NEpo-7TZRR-rLZSi-2aTw9-DkS1r-Aa2bM-uXk7x-8D2nz-3pPuW-yiPxk");

struct SetupFixture {
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    MemoryClipboard clipboard;

    std::unique_ptr<RecoveryKeySetupDialogState> make(bool mandatory) {
        return std::make_unique<RecoveryKeySetupDialogState>(kKey, mandatory, timers, &clipboard);
    }
};

}  // namespace

TEST(RecoveryKeySetupDialog, OkOnlyWhileConfirmed) {
    SetupFixture fx;
    auto d = fx.make(false);
    d->accept();
    EXPECT_TRUE(d->isOpen()) << "OK is disabled until ticked";
    d->toggleConfirmed();
    d->toggleConfirmed();
    d->accept();
    EXPECT_TRUE(d->isOpen()) << "and again once unticked";
    d->setConfirmed(true);
    d->accept();
    EXPECT_FALSE(d->isOpen());
    EXPECT_TRUE(d->result());

    auto later = fx.make(false);
    later->later();
    EXPECT_FALSE(later->isOpen());
    EXPECT_FALSE(later->result());
    auto escaped = fx.make(false);
    escaped->escapePressed();
    EXPECT_FALSE(escaped->result());
}

TEST(RecoveryKeySetupDialog, MandatoryHasNoWayToPostpone) {
    SetupFixture fx;
    auto d = fx.make(true);
    d->later();
    d->escapePressed();
    EXPECT_TRUE(d->isOpen());
    EXPECT_EQ(d->texts().value(QStringLiteral("title")).toString(), QStringLiteral("New Recovery Key"));
    EXPECT_EQ(d->texts().value(QStringLiteral("confirm")).toString(),
              QStringLiteral("I have securely saved the new recovery key"));
    setInterfaceChinese(true);
    auto zh = fx.make(false);
    EXPECT_EQ(zh->texts().value(QStringLiteral("title")).toString(), QStringLiteral("设置恢复密钥"));
    EXPECT_EQ(zh->texts().value(QStringLiteral("later")).toString(), QStringLiteral("稍后再说"));
    setInterfaceChinese(false);
}

TEST(RecoveryKeySetupDialog, TheClipboardIsClearedThirtySecondsAfterTheLastCopy) {
    SetupFixture fx;
    auto d = fx.make(false);
    d->copyToClipboard();
    EXPECT_TRUE(d->copied());
    EXPECT_EQ(fx.clipboard.text(), kKey);
    fx.timers->advance(20s);
    d->copyToClipboard();
    fx.timers->advance(29999ms);  // 49.999 s
    EXPECT_EQ(fx.clipboard.text(), kKey);
    fx.timers->advance(1ms);  // 50 s
    EXPECT_EQ(fx.clipboard.text(), QString());
    EXPECT_EQ(fx.clipboard.writes(), 3) << "two copies and one clearing";
    fx.timers->advance(60s);
    EXPECT_EQ(fx.clipboard.writes(), 3);
    EXPECT_TRUE(d->copied()) << "the button keeps reading as copied";
}

TEST(RecoveryKeySetupDialog, TheClearingOutlivesTheDialogAndTakesWhateverIsThere) {
    SetupFixture fx;
    {
        auto d = fx.make(false);
        d->copyToClipboard();
        d->setConfirmed(true);
        d->accept();
    }
    fx.timers->advance(10s);
    fx.clipboard.setText(QStringLiteral("copied from elsewhere"));
    fx.timers->advance(20s);
    EXPECT_EQ(fx.clipboard.text(), QString());
}
