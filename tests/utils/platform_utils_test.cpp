#include "platform/url_launcher.h"
#include "utils/platform_utils.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace {

TEST(PlatformUtils, OnlyWebAndMailLinksAreLaunchable) {
    struct Case {
        const char* text;
        bool allowed;
    };
    const Case cases[] = {
        {"https://example.com/help", true},
        {"http://example.com", true},
        {"HTTPS://Example.com/A?b=c#d", true},
        {"  https://example.com  ", true},
        {"mailto:support@example.com", true},
        {"mailto:", false},
        {"https://", false},
        {"http:/no-host", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<script>x</script>", false},
        {"ftp://example.com/file", false},
        {"smb://server/share", false},
        {"tessik://note/1", false},
        {"/home/user/notes", false},
        {"example.com", false},
        {"", false},
        {"https://exa mple.com", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(launchableUrl(c.text).has_value(), c.allowed);
    }
}

class SafeLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto l = std::make_unique<MemoryUrlLauncher>();
        launcher = l.get();
        UrlLauncher::setInstance(std::move(l));
    }
    void TearDown() override { UrlLauncher::setInstance(nullptr); }
    MemoryUrlLauncher* launcher = nullptr;
};

TEST_F(SafeLaunchTest, HandsAdmittedLinksToTheDesktop) {
    EXPECT_TRUE(safeLaunchUrl("https://example.com/guide"));
    EXPECT_FALSE(safeLaunchUrl("file:///etc/passwd"));
    EXPECT_FALSE(safeLaunchUrl("not a url at all"));
    ASSERT_EQ(launcher->opened().size(), 1);
    EXPECT_EQ(launcher->opened().first(), QUrl("https://example.com/guide"));
}

TEST_F(SafeLaunchTest, UnavailableOrFailingHandlerIsNotAnError) {
    launcher->setCanOpen(false);
    EXPECT_FALSE(safeLaunchUrl("https://example.com"));
    launcher->setCanOpen(true);
    launcher->setFailing(true);
    EXPECT_NO_THROW(EXPECT_FALSE(safeLaunchUrl("https://user:secret@example.com/?token=x")));
    EXPECT_TRUE(launcher->opened().isEmpty());
}

TEST(PlatformUtils, SandboxFacts) {
    EXPECT_FALSE(isMacSandbox());
    EXPECT_TRUE(isInsideSandboxContainer("/Users/a/Library/Containers/com.tessik/Data/Documents"));
    EXPECT_FALSE(isInsideSandboxContainer("/home/a/Documents"));
    EXPECT_FALSE(isInsideSandboxContainer("/Users/a/Library/Containers"));

    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", "/home/ann");
    EXPECT_EQ(realUserDocumentsPath(), "/home/ann/Documents");
    qunsetenv("HOME");
    EXPECT_EQ(realUserDocumentsPath(), "/Users/unknown/Documents");
    qputenv("HOME", savedHome);
}

TEST(PlatformUtils, WorkRunsOnceOffTheCallersArena) {
    struct Ran {
        int runs = 0;
        std::thread::id on;
        std::optional<bool> onMain;
    };
    const auto runOff = [](std::optional<bool> callerOnMain) {
        Ran ran;
        runOffCallersArena(callerOnMain, [&ran] {
            ++ran.runs;
            ran.on = std::this_thread::get_id();
            ran.onMain = onMainArena();
        });
        return ran;
    };
    // Nothing to keep apart from: the work runs here.
    const Ran unknown = runOff(std::nullopt);
    EXPECT_EQ(unknown.runs, 1);
    EXPECT_EQ(unknown.on, std::this_thread::get_id());

    const std::optional<bool> here = onMainArena();
    const Ran apart = runOff(here);
    EXPECT_EQ(apart.runs, 1);
    if (!here) {
        // An allocator without glibc's arenas: nothing to tell apart.
        EXPECT_EQ(apart.on, std::this_thread::get_id());
        return;
    }
    // The test's main thread allocates from the main arena.
    EXPECT_TRUE(*here);
    EXPECT_NE(apart.on, std::this_thread::get_id());
    EXPECT_EQ(apart.onMain, std::optional<bool>(false));
}

}  // namespace
