#include "platform/url_launcher.h"
#include "support/helpers.h"
#include "utils/heap_release_probe.h"
#include "utils/platform_utils.h"
#include "utils/sanitizer_runtime.h"

#include <QtCore/QProcess>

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

// The tests run on glibc's allocator; the helper on the one the application
// links. Each must be the one expected, glibc's arenas seen only under glibc,
// and freed memory handed back by the same call whichever serves.
TEST(PlatformUtils, FreedMemoryGoesBackWhicheverAllocatorServes) {
    using heap_release_probe::Figures;
#if defined(TESSIK_SANITIZER_RUNTIME)
    const HeapAllocator tests = HeapAllocator::other;
#else
    const HeapAllocator tests = HeapAllocator::glibc;
#endif
    const HeapAllocator program = TESSIK_PROGRAM_ALLOCATOR_MIMALLOC ? HeapAllocator::mimalloc : tests;

    QProcess helper;
    helper.start(helperPath(QStringLiteral("heap_release_helper")), {});
    ASSERT_TRUE(helper.waitForFinished(60000));
    Figures inHelper;
    ASSERT_TRUE(heap_release_probe::parse(helper.readAllStandardOutput().constData(), inHelper));

    struct Case {
        const char* where;
        Figures figures;
        HeapAllocator expected;
    };
    for (const Case& c : {Case{"the tests' process", heap_release_probe::measure(), tests},
                          Case{"the program's allocator", inHelper, program}}) {
        SCOPED_TRACE(c.where);
        const Figures& f = c.figures;
        EXPECT_EQ(f.allocator, int(c.expected));
        EXPECT_EQ(f.seesArenas, c.expected == HeapAllocator::glibc ? 1 : 0);
        // A sanitiser's runtime keeps freed blocks in its quarantine.
        if (c.expected == HeapAllocator::other) continue;
        const long made = heap_release_probe::kMadeKb;
        EXPECT_GT(f.heldKb - f.baseKb, made * 9 / 10);
        EXPECT_GT(f.freedKb - f.baseKb, made / 2) << "freed blocks stay resident until handed back";
        // glibc gives back nearly all; mimalloc the spans whose segment is
        // wholly free at once, the rest after its delay.
        EXPECT_LT(f.returnedKb - f.baseKb, (f.freedKb - f.baseKb) * 3 / 4);
    }
}

// A block kept by the hundred thousand takes no size class above its own
// under either allocator: a saved form shrunk in place stayed whole under
// mimalloc, and a block of 8 KiB of text with Qt's header took 10 KiB.
TEST(PlatformUtils, KeptBlocksTakeNoLargerRoomThanTheyNeed) {
    QProcess helper;
    helper.start(helperPath(QStringLiteral("heap_release_helper")), {QStringLiteral("fits")});
    ASSERT_TRUE(helper.waitForFinished(60000));
    const std::vector<heap_release_probe::Fit> inHelper =
        heap_release_probe::parseFits(helper.readAllStandardOutput().constData());
    const std::vector<heap_release_probe::Fit> here = heap_release_probe::fits();
    for (const auto* fits : {&here, &inHelper}) {
        SCOPED_TRACE(fits == &here ? "the tests' process" : "the program's allocator");
        ASSERT_EQ(fits->size(), 4u);
        for (const heap_release_probe::Fit& f : *fits) EXPECT_LE(f.given, f.most) << f.what;
    }
}

}  // namespace
