#include "platform/url_launcher.h"

#include <gtest/gtest.h>

namespace {

// Without a GUI application no handler can be asked, so headless runs never
// start a browser.
TEST(DesktopUrlLauncher, RefusesWithoutAGuiApplication) {
    DesktopUrlLauncher launcher;
    EXPECT_FALSE(launcher.canOpen(QUrl("https://example.com")));
    EXPECT_FALSE(launcher.open(QUrl("https://example.com")));
}

}  // namespace
